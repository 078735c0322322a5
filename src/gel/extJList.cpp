/*
 * Ties a search field to a list view in both directions. Typing goes through searchFor(), which
 * scans the view's model from the top and selects a row; clicking a row writes its text back into
 * the field. Both sides read entries through entryText(), so they work on the column the view
 * displays. The list may be null, in which case the view has no model from here.
 */
#include "gel/extJList.h"

#include "model/CombiList.h"

#include <QEvent>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QTimer>

namespace pelnora {

extJList::extJList(CombiList *list, QListView *listWidget, QWidget *parent)
    : QWidget(parent), list(list), search(new QLineEdit(this)),
      proteinList(listWidget ? listWidget : new QListView(this))
{
    proteinList->setParent(this);
    if (list) {
        proteinList->setModel(list);
        // A CombiList shows its display names in column 1.
        proteinList->setModelColumn(1);
    }
    jbInit();
}

extJList::extJList(CombiList *list, QWidget *parent) : extJList(list, nullptr, parent) {}

extJList::extJList(QWidget *parent) : extJList(nullptr, nullptr, parent) {}

extJList::~extJList() = default;

void extJList::jbInit()
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The field on top, 10 pixels from the top, left and right.
    auto *fieldBox = new QGridLayout;
    fieldBox->setContentsMargins(10, 10, 10, 0);
    fieldBox->addWidget(search, 0, 0);
    layout->addLayout(fieldBox, 0, 0);
    layout->addWidget(proteinList, 1, 0);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(1, 1);

    // textEdited is sent for typing but not for setText(), so the text that proteinList_clicked()
    // writes into the field does not start a new search.
    connect(search, &QLineEdit::textEdited, this, &extJList::search_textEdited);
    search->installEventFilter(this);
    connect(proteinList, &QAbstractItemView::clicked, this, &extJList::proteinList_clicked);
}

// Needs a view with a model; the callers check for one or hold a selected row.
QString extJList::entryText(int row) const
{
    QAbstractItemModel *m = proteinList->model();
    return m->data(m->index(row, proteinList->modelColumn()), Qt::DisplayRole).toString();
}

int extJList::searchFor(const QString &text)
{
    if (list)
        list->update();
    QAbstractItemModel *m = proteinList->model();
    if (!m)
        return -1;
    const QLocale locale;
    const QString wanted = locale.toLower(text);
    const int n = m->rowCount();
    for (int r = 0; r < n; ++r) {
        // Compares by character code, not by the locale's sort order, and stops at the first
        // match. With "Abc", "Bcd", "Cde" the text "b" selects row 1; an empty text selects row 0
        // if there are rows.
        if (QString::compare(locale.toLower(entryText(r)), wanted, Qt::CaseSensitive) >= 0) {
            const QModelIndex i = m->index(r, proteinList->modelColumn());
            if (QItemSelectionModel *sel = proteinList->selectionModel()) {
                sel->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
            }
            proteinList->scrollTo(i);
            return r;
        }
    }
    return -1;
}

void extJList::search_textEdited(const QString &text) { searchFor(text); }

void extJList::proteinList_clicked()
{
    // The selected indexes come in no fixed order, so the topmost row is searched for: rows 7 and
    // 3 give 3.
    QItemSelectionModel *sel = proteinList->selectionModel();
    int first = -1;
    if (sel)
        for (const QModelIndex &i : sel->selectedIndexes())
            if (first < 0 || i.row() < first)
                first = i.row();
    search->setText(first < 0 ? QString() : entryText(first));
}

bool extJList::eventFilter(QObject *watched, QEvent *event)
{
    // Delayed until the event loop runs again, so that the field's own handling of the release is
    // over before the text is selected.
    if (watched == search && event->type() == QEvent::MouseButtonRelease)
        QTimer::singleShot(0, search, &QLineEdit::selectAll);
    return QWidget::eventFilter(watched, event);
}

} // namespace pelnora
