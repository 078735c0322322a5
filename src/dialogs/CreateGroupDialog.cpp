/*
 * Builds the group dialog and carries pasted names through to a new group. The add handler splits
 * the text, looks up each piece among the master's proteins and appends the matches to the shared
 * list, which is also the model of the view on the right, so additions, removals and drops work on
 * one object. Create passes that list and a name to the creator. Closing by button, Escape or
 * window frame runs through this_windowClosing(), whose flag lets the creator be told once before
 * the dialog is deleted.
 */
#include "dialogs/CreateGroupDialog.h"

#include "base/Prompter.h"
#include "model/Masters.h"
#include "model/ProteinGroupElement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include "gel/DragDropProtList.h"
#include "gel/extJList.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace pelnora
{

// A null master leaves the dialog without an owner window, and a null list is replaced by a fresh
// empty one, so the handlers can dereference proteins without a check.
CreateGroupDialog::CreateGroupDialog(GUIMaster *m, GroupCreator *c, std::shared_ptr<CombiList> list)
    : QDialog(m ? qobject_cast<QWidget *>(m->getFrame()) : nullptr), master(m), creator(c),
      proteins(list ? std::move(list) : std::make_shared<CombiList>())
{
    setWindowTitle(QStringLiteral("New group"));
    setModal(false);
    // Closing also deletes the object, so the dialog must be created with new, and a pointer to it
    // must not be used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    jbInit();
    adjustSize();
}

CreateGroupDialog::~CreateGroupDialog() = default;

void CreateGroupDialog::jbInit()
{
    // Input
    auto *input = new QGroupBox(QStringLiteral("Input"), this);
    auto *inputLayout = new QGridLayout(input);
    inputLayout->addWidget(
        new QLabel(QStringLiteral("Enter a list of proteins (name or accession nr.):"), input), 0,
        0, 1, 3);
    tp_proteins = new QPlainTextEdit(input);
    tp_proteins->setToolTip(
        QStringLiteral("Paste or enter a list of protein-names\\nor accession numbers seperated "
                       "by a delimiter.\\n These"));
    inputLayout->addWidget(tp_proteins, 1, 0, 1, 3);
    inputLayout->addWidget(new QLabel(QStringLiteral("Delimiter:"), input), 2, 0);
    tf_delimiter = new QLineEdit(QStringLiteral(","), input);
    inputLayout->addWidget(tf_delimiter, 2, 1);
    cb_casesensitive = new QCheckBox(QStringLiteral("Case-sensitive"), input);
    cb_casesensitive->setChecked(false);
    inputLayout->addWidget(cb_casesensitive, 2, 2);

    // The two buttons between the panels
    Button_add = new QPushButton(QStringLiteral("->"), this);
    QFont bold = Button_add->font();
    bold.setBold(true);
    bold.setPointSize(14);
    Button_add->setFont(bold);
    Button_remove = new QPushButton(this);
    Button_remove->setIcon(
        QIcon(QStringLiteral(":/icons/cancel.ico.gif")));
    Button_remove->setToolTip(QStringLiteral("Remove selected proteins from list"));
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(Button_add);
    middle->addWidget(Button_remove);
    middle->addStretch();

    // Selected Proteins
    auto *selected = new QGroupBox(QStringLiteral("Selected Proteins"), this);
    auto *selectedLayout = new QVBoxLayout(selected);
    // A searchable list that also takes proteins dropped from other lists.
    auto *view = new DragDropProtList;
    ejl_group_prot = new extJList(proteins.get(), view, selected);
    // The view does not take ownership of its model; the dialog's shared pointer is what keeps the
    // list alive while it is shown.
    view->setModel(proteins.get()); // the short names
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setToolTip(QStringLiteral("List of proteins that will be included in the new group "));
    selectedLayout->addWidget(ejl_group_prot);

    auto *panels = new QHBoxLayout;
    panels->addWidget(input, 1);
    panels->addLayout(middle);
    panels->addWidget(selected, 1);

    // Group name
    auto *name = new QGroupBox(QStringLiteral("Group name:"), this);
    auto *nameLayout = new QVBoxLayout(name);
    tf_groupname = new QLineEdit(name);
    nameLayout->addWidget(tf_groupname);

    Button_OK =
        new QPushButton(QIcon(QStringLiteral(":/icons/ok.gif")),
                        QStringLiteral("Create"), this);
    Button_Cancel = new QPushButton(
        QIcon(QStringLiteral(":/icons/cancel.ico.gif")),
        QStringLiteral("Cancel"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the name or
    // delimiter field would then press one of them. With this off on all four, a group is not
    // created by a stray Enter.
    Button_OK->setAutoDefault(false);
    Button_Cancel->setAutoDefault(false);
    Button_add->setAutoDefault(false);
    Button_remove->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_OK);
    buttons->addWidget(Button_Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panels, 1);
    layout->addWidget(name);
    layout->addLayout(buttons);

    connect(Button_add, &QPushButton::clicked, this, [this] { Button_add_actionPerformed(); });
    connect(Button_remove, &QPushButton::clicked, this,
            [this] { Button_remove_actionPerformed(); });
    connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OK_actionPerformed(); });
    connect(Button_Cancel, &QPushButton::clicked, this,
            [this] { Button_Cancel_actionPerformed(); });
}

void CreateGroupDialog::Button_add_actionPerformed()
{
    // The delimiter is a regular expression; white space after it belongs to
    // the delimiter.
    const QRegularExpression splitter(tf_delimiter->text() + QStringLiteral("\\s*"));
    if (!splitter.isValid()) {
        Prompter::instance().message(
            this,
            QStringLiteral("The delimiter is not a valid regular expression:\n") +
                splitter.errorString(),
            QStringLiteral("Error"), Prompter::Icon::Error);
        return;
    }
    ProteinGroupElement *all = master ? master->getAllProteins() : nullptr;
    if (!all)
        return;
    const bool exact = cb_casesensitive->isChecked();
    // Matches are gathered first and added in one call, in the order typed. Pieces that match no
    // protein are passed over without a message.
    std::vector<ProteinPtr> found;
    for (const QString &piece : tp_proteins->toPlainText().split(splitter)) {
        // An empty piece (two delimiters in a row, a delimiter at either end)
        // names nothing; looked up it would match a record without accession.
        if (piece.isEmpty() || (!exact && piece.trimmed().isEmpty()))
            continue;
        const ProteinPtr p = all->getProtein(piece, CombiList::ALL, exact);
        // Two checks keep the list free of duplicates: contains() covers proteins already listed,
        // and the search in found covers one named twice in the same text, for example by its name
        // and again by its accession number.
        if (p && !proteins->contains(p) && std::find(found.begin(), found.end(), p) == found.end())
            found.push_back(p);
    }
    if (!found.empty())
        proteins->addAll(found);
}

void CreateGroupDialog::Button_remove_actionPerformed()
{
    // The selected rows themselves are removed, so that of two proteins with
    // the same short name the selected one goes.
    QList<int> rows;
    for (const QModelIndex &i : ejl_group_prot->getJList()->selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    // Rows are turned into proteins before anything is removed, because each removal shifts the
    // rows below it: with rows 1 and 3 selected, removing row 1 would make the old row 3 row 2.
    std::vector<ProteinPtr> chosen;
    for (int r : rows)
        if (r >= 0 && r < proteins->size())
            chosen.push_back(proteins->get(r));
    for (const ProteinPtr &p : chosen)
        proteins->remove(p);
}

void CreateGroupDialog::Button_OK_actionPerformed()
{
    QString name = tf_groupname->text();
    // Without a name the user is asked for one. Cancelling that prompt or leaving it empty returns
    // to the open dialog with the collected proteins intact; an answer is also written to the
    // field.
    if (name.isEmpty()) {
        QString answer;
        if (!Prompter::instance().input(this, QStringLiteral("Please enter a group name."),
                                        QStringLiteral("Invalid Groupname"), QString(), &answer) ||
            answer.isEmpty())
            return;
        tf_groupname->setText(answer);
        name = answer;
    }
    // The creator receives a reference to the dialog's own list, so this call has to come before
    // finish(), which starts the deletion. An empty list is passed on like any other.
    if (creator)
        creator->newGroup(name, *proteins);
    finish();
}

void CreateGroupDialog::Button_Cancel_actionPerformed()
{
    finish();
}

// Runs twice when a button closes the dialog: once from finish() and again from the close event
// that close() sends. The flag is set before the creator is called, so a nested call during
// removeDialog() also returns at once.
void CreateGroupDialog::this_windowClosing()
{
    if (finished)
        return;
    finished = true;
    if (creator)
        creator->removeDialog(this);
}

void CreateGroupDialog::finish()
{
    this_windowClosing();
    close();
}

// The base class handler is deliberately not called: for a visible dialog it calls reject(), which
// here leads to finish() and so to another close().
void CreateGroupDialog::closeEvent(QCloseEvent *event)
{
    this_windowClosing();
    event->accept();
}

// Escape arrives here. Going through finish() gives it the same unregistering and closing as the
// Cancel button.
void CreateGroupDialog::reject()
{
    finish();
}

} // namespace pelnora
