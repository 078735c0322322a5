#include "dialogs/XMLImportDialog.h"

#include "base/Prompter.h"
#include "dialogs/QtProgressMonitor.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"
#include "service/client/XMLImport.h"
#include "service/client/XMLParser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pelnora::kavodra
{

// Receives what the older readers deliver: experiments and the proteins with
// signals go to the dialog; a failure (already reported by the reader) ends
// the waiting state and leaves the organism list alone.
class XMLImportDialog::OlderReceiver : public XMLImportAcceptor
{
  public:
    explicit OlderReceiver(XMLImportDialog *d) : dialog(d) {}
    void setSpecies(const std::optional<QStringList> &) override { dialog->setWaiting(false); }
    void setArrayExperiments(const std::vector<ArrayExperiment> &e) override
    {
        dialog->setArrayExperiments(e);
    }
    void setWaiting(bool b) override { dialog->setWaiting(b); }
    void setProteins(std::shared_ptr<CombiList> list) override { dialog->setProteins(list); }
    bool isWaiting() const override { return false; }
    QObject *getComponent() override { return dialog; }

  private:
    // Not owned. The dialog owns this receiver through older, so the pointer stays valid for the
    // receiver's whole life.
    XMLImportDialog *dialog;
};

// proteins starts as an empty list, not null, because jbInit gives it to the view and the search
// handler loops over it before any delivery has come.
XMLImportDialog::XMLImportDialog(GUIMaster *m, const QUrl &url)
    : QDialog(m ? qobject_cast<QWidget *>(m->getFrame()) : nullptr), master(m), service(url),
      proteins(std::make_shared<CombiList>()), older(std::make_unique<OlderReceiver>(this))
{
    setWindowTitle(QStringLiteral("Talvenor XML-Import"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    jbInit();
    adjustSize();

    imp = new XMLImport(service, this, this);
    // The proxy must be set before the first request below. It is also kept in the members because
    // startParser passes it to each reader; without a usable proxy those stay an empty host and
    // port 0.
    if (auto *net = dynamic_cast<GUINETMaster *>(master)) {
        if (!net->getProxy().isEmpty() && net->getProxyPort() > 0) {
            proxy = net->getProxy();
            proxyPort = net->getProxyPort();
            imp->setProxy(proxy, proxyPort);
        }
    }
    imp->getTalvenorSpecies();
}

XMLImportDialog::~XMLImportDialog() = default;

void XMLImportDialog::jbInit()
{
    combo_organism = new QComboBox(this);
    combo_organism->addItem(loadingMessage);
    tf_search = new QLineEdit(this);
    list_proteins = new QListView(this);
    list_proteins->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view does not own its model; the shared pointer in proteins keeps the list alive while
    // it is shown.
    list_proteins->setModel(proteins.get());
    list_proteins->setModelColumn(1);

    auto *array = new QGroupBox(QStringLiteral("Array-Data"), this);
    auto *arrayLayout = new QGridLayout(array);
    tf_experiment = new QLineEdit(array);
    tf_experiment->setReadOnly(true);
    tf_comment = new QLineEdit(array);
    tf_comment->setReadOnly(true);
    combo_experiment = new QComboBox(array);
    combo_experiment->addItem(noExperiment);
    b_get = new QPushButton(QStringLiteral("GET"), array);
    arrayLayout->addWidget(new QLabel(QStringLiteral("Experiment:"), array), 0, 0);
    arrayLayout->addWidget(tf_experiment, 0, 1);
    arrayLayout->addWidget(new QLabel(QStringLiteral("Comment:"), array), 1, 0);
    arrayLayout->addWidget(tf_comment, 1, 1);
    arrayLayout->addWidget(combo_experiment, 2, 0);
    arrayLayout->addWidget(b_get, 2, 1);

    cb_group = new QCheckBox(QStringLiteral("Import to group:"), this);
    combo_groups = new QComboBox(this);
    if (master)
        for (const auto &g : *master->getGroups())
            combo_groups->addItem(g->getGroupName());
    combo_groups->setEnabled(false);

    b_import = new QPushButton(QStringLiteral("Import"), this);
    b_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a QDialog are auto-default, so without this Return in the search field could
    // press Import or Cancel.
    b_import->setAutoDefault(false);
    b_cancel->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select organism:"), this));
    layout->addWidget(combo_organism);
    layout->addWidget(new QLabel(QStringLiteral("Select protein(s):"), this));
    layout->addWidget(tf_search);
    layout->addWidget(list_proteins);
    layout->addWidget(array);
    auto *group = new QHBoxLayout;
    group->addWidget(cb_group);
    group->addWidget(combo_groups);
    layout->addLayout(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(b_import);
    buttons->addWidget(b_cancel);
    layout->addLayout(buttons);

    // activated fires only on a choice by the user, so filling the combo box in setSpecies starts
    // no request.
    connect(combo_organism, &QComboBox::activated, this,
            [this] { combo_organism_actionPerformed(); });
    // currentIndexChanged also fires on changes made by code, so refilling the experiments in
    // setArrayExperiments empties the name and comment fields too.
    connect(combo_experiment, &QComboBox::currentIndexChanged, this,
            [this] { combo_experiment_actionPerformed(); });
    // textEdited ignores setText, so the name that list_proteins_clicked writes into the field
    // does not start a search, which would replace a multiple selection by one row.
    connect(tf_search, &QLineEdit::textEdited, this,
            [this](const QString &t) { tf_search_textEdited(t); });
    connect(list_proteins, &QListView::clicked, this, [this] { list_proteins_clicked(); });
    connect(cb_group, &QCheckBox::clicked, this, [this] { cb_group_actionPerformed(); });
    connect(b_get, &QPushButton::clicked, this, [this] { b_get_actionPerformed(); });
    connect(b_import, &QPushButton::clicked, this, [this] { b_import_actionPerformed(); });
    connect(b_cancel, &QPushButton::clicked, this, [this] { close(); });
}

// Takes over a parser created with new: it is a thread that deletes itself once finished, so
// callers must set it up before this call and not keep the pointer.
template <typename Parser> void XMLImportDialog::startParser(Parser *parser)
{
    parser->setProxy(proxy, proxyPort);
    connect(parser, &QThread::finished, parser, &QObject::deleteLater);
    parser->start();
}

void XMLImportDialog::setSpecies(const std::optional<QStringList> &names)
{
    combo_organism->clear();
    // No value means that the request failed. An empty list is a success and leaves just the
    // prompt in the combo box.
    if (!names) {
        combo_organism->addItem(errorEntry);
        Prompter::instance().message(this, XMLParser::errorText, QStringLiteral("Network error"),
                                     Prompter::Icon::Error);
        return;
    }
    combo_organism->addItem(selectionMessage);
    combo_organism->addItems(*names);
}

void XMLImportDialog::setArrayExperiments(const std::vector<ArrayExperiment> &list)
{
    experiments = list;
    combo_experiment->clear();
    // The placeholder takes index 0, so experiment k of the vector sits at combo index k + 1; the
    // handlers subtract 1 to get back.
    combo_experiment->addItem(noExperiment);
    for (const ArrayExperiment &e : experiments)
        combo_experiment->addItem(e.toString());
}

void XMLImportDialog::setWaiting(bool b)
{
    if (b)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// A null list changes nothing, not even the wait cursor. Otherwise setModel gives the view a new
// selection model, so rows chosen in the former list are no longer selected.
void XMLImportDialog::setProteins(std::shared_ptr<CombiList> list)
{
    if (!list)
        return;
    proteins = std::move(list);
    list_proteins->setModel(proteins.get());
    list_proteins->setModelColumn(1);
    setWaiting(false);
}

void XMLImportDialog::combo_organism_actionPerformed()
{
    const QString organism = combo_organism->currentText();
    if (organism == selectionMessage || organism == loadingMessage || organism == errorEntry)
        return;
    // The two answers may arrive in either order; each fills its own part of the dialog.
    imp->getProteinList(organism);
    XMLRequest request;
    request.setArrayExperimentsOutput(organism);
    startParser(new XMLArrayExpParser(request, service, older.get()));
}

void XMLImportDialog::combo_experiment_actionPerformed()
{
    // Combo index 3 means experiments[2]. The placeholder gives -1 and an emptied combo box -2;
    // both count as not chosen and clear the fields.
    const int i = combo_experiment->currentIndex() - 1;
    const bool chosen = i >= 0 && i < static_cast<int>(experiments.size());
    tf_experiment->setText(chosen ? experiments[std::size_t(i)].getName() : QString());
    tf_comment->setText(chosen ? experiments[std::size_t(i)].getComment() : QString());
}

void XMLImportDialog::b_get_actionPerformed()
{
    const int i = combo_experiment->currentIndex() - 1;
    const QString organism = combo_organism->currentText();
    // findText gives -1 for an unknown text and 0 for the first entry, which is the prompt or a
    // loading or error message, so only entries from index 1 on are taken as organisms.
    if (i < 0 || i >= static_cast<int>(experiments.size()) ||
        combo_organism->findText(organism) <= 0 || organism == errorEntry)
        return;
    XMLRequest request;
    request.setProteinListOutput(organism, experiments[std::size_t(i)].getNo());
    auto *parser = new XMLProteinParser(request, service, older.get());
    parser->setMonitorFactory([](QObject *parent, const QString &message, int max) {
        return std::make_unique<QtProgressMonitor>(qobject_cast<QWidget *>(parent), message,
                                                   QString(), 0, max);
    });
    // The wait cursor set here stays until setProteins gets a list, or until the receiver's
    // setSpecies or setWaiting(false) reports the end.
    setWaiting(true);
    startParser(parser);
}

// Case is ignored and the first match in list order wins: "ab" selects "ABC1" if it comes before
// "Abd". Emptied text matches every name and so selects row 0; without a match the selection stays
// as it was.
void XMLImportDialog::tf_search_textEdited(const QString &text)
{
    const QString wanted = text.toLower();
    for (int row = 0; row < proteins->size(); ++row) {
        if (proteins->get(row)->getShortName().toLower().startsWith(wanted)) {
            // Column 1 is the one the view shows, so the index has to lie in it for the selection
            // to be visible.
            const QModelIndex index = proteins->index(row, 1);
            list_proteins->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            list_proteins->scrollTo(index);
            return;
        }
    }
}

void XMLImportDialog::list_proteins_clicked()
{
    const QModelIndex current = list_proteins->currentIndex();
    if (current.isValid())
        tf_search->setText(proteins->get(current.row())->getShortName());
}

void XMLImportDialog::cb_group_actionPerformed()
{
    combo_groups->setEnabled(cb_group->isChecked());
}

void XMLImportDialog::b_import_actionPerformed()
{
    selected.clear();
    std::vector<int> rows;
    for (const QModelIndex &i : list_proteins->selectionModel()->selectedIndexes())
        rows.push_back(i.row());
    // std::unique drops only neighbouring duplicates, so the rows must be sorted first; this also
    // puts the proteins in list order, not selection order. Selected indexes 7, 2, 2 become rows 2
    // and 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        selected.push_back(proteins->get(row));
    if (selected.empty()) {
        Prompter::instance().message(this, QStringLiteral("Please select at least one Protein"),
                                     QStringLiteral("Error"), Prompter::Icon::Error);
        return;
    }
    if (master) {
        // With no groups to choose from the index is -1, and the import goes ahead without a group
        // even if the box is checked.
        if (cb_group->isChecked() && combo_groups->currentIndex() >= 0)
            master->fireImport(this, combo_groups->currentText());
        else
            master->fireImport(this);
    }
    // Has to follow fireImport, because closing also schedules the deletion of this dialog, which
    // holds the chosen proteins.
    close();
}

} // namespace pelnora::kavodra
