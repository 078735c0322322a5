/*
 * Keeps a list view's selection tied to proteins instead of rows, and moves proteins between lists
 * by drag and drop. Each change of the selection or the current row stores the proteins behind it;
 * when the model ends a reset, their present rows are looked up and selected again. Rows of a
 * CombiListSorter go through its view mapping, while rows of a CombiList are list positions; with
 * another model the selection reads as empty and drops are refused. A drag wraps the selected
 * proteins in a TransferableProtein, and a drop hands such data to the receiving list.
 */
#include "gel/DragDropProtList.h"

#include "gel/CombiListSorter.h"
#include "gel/TransferableProtein.h"
#include "model/CombiList.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <algorithm>
#include <unordered_map>

namespace pelnora {

DragDropProtList::DragDropProtList(QWidget *parent) : QListView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    // The position of a drop is not used when proteins are added, so no insertion mark is drawn.
    setDropIndicatorShown(false);
    // Uniform rows keep lists of 100 000 proteins fast to lay out.
    setUniformItemSizes(true);
}

DragDropProtList::~DragDropProtList() = default;

void DragDropProtList::setModel(QAbstractItemModel *m)
{
    disconnect(resetEnds);
    disconnect(selectionChanges);
    disconnect(currentChanges);
    // The saved proteins belong to the previous model and must not be selected in the new one at
    // its first reset.
    savedSelection.clear();
    savedCurrent.reset();
    // The base class creates a new selection model here, so the connections to selectionModel()
    // below have to come after this call.
    QListView::setModel(m);
    // A CombiList shows its display names in column 1; a sorter has one column.
    setModelColumn(qobject_cast<CombiList *>(m) ? 1 : 0);
    if (m) {
        // Connected after the base class made its own reset connection, so the restore runs once
        // the view has cleared itself. That clearing emits no selectionChanged, which is why the
        // saved proteins survive it.
        resetEnds =
            connect(m, &QAbstractItemModel::modelReset, this, &DragDropProtList::restoreSelection);
        selectionChanges = connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                   &DragDropProtList::rememberSelection);
        currentChanges = connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                                 &DragDropProtList::rememberSelection);
    }
}

void DragDropProtList::rememberSelection()
{
    savedSelection = getSelectedProteins();
    savedCurrent.reset();
    const QModelIndex c = currentIndex();
    if (c.isValid()) {
        if (auto *sorter = qobject_cast<CombiListSorter *>(model()))
            savedCurrent = sorter->getObjectAt(c.row());
        else if (auto *list = qobject_cast<CombiList *>(model()); list && c.row() < list->size())
            savedCurrent = list->get(c.row());
    }
}

void DragDropProtList::restoreSelection()
{
    // Works on copies, because setCurrentIndex and select below trigger rememberSelection, which
    // overwrites both members.
    const std::vector<ProteinPtr> wanted = savedSelection;
    const ProteinPtr current = savedCurrent;
    savedSelection.clear();
    savedCurrent.reset();
    QAbstractItemModel *m = model();
    QItemSelectionModel *sel = selectionModel();
    if (!m || !sel || (wanted.empty() && !current))
        return;
    // Rows of the wanted proteins, looked up through one pass over the list.
    auto *sorter = qobject_cast<CombiListSorter *>(m);
    CombiList *list = sorter ? sorter->getCombiList() : qobject_cast<CombiList *>(m);
    if (!list)
        return;
    // Maps each wanted protein to its list position, with -1 for not found. The raw pointers stay
    // valid as keys because wanted and current hold the records.
    std::unordered_map<const Protein *, int> position;
    for (const auto &p : wanted)
        position.emplace(p.get(), -1);
    if (current)
        position.emplace(current.get(), -1);
    for (int j = 0; j < list->size(); ++j) {
        auto it = position.find(list->get(j).get());
        // The first position wins if a protein stands in the list twice.
        if (it != position.end() && it->second < 0)
            it->second = j;
    }
    auto viewRow = [&](const Protein *p) {
        const int j = position[p];
        if (j < 0)
            return -1;
        return sorter ? sorter->getModelToViewIndex(j) : j;
    };
    std::vector<int> rows;
    for (const auto &p : wanted)
        if (const int r = viewRow(p.get()); r >= 0)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelection selection;
    const int column = modelColumn();
    // Joins neighbouring rows into ranges: rows 2, 3, 4, 7 give the ranges 2 to 4 and 7 to 7.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t k = i;
        while (k + 1 < rows.size() && rows[k + 1] == rows[k] + 1)
            ++k;
        selection.select(m->index(rows[i], column), m->index(rows[k], column));
        i = k + 1;
    }
    // NoUpdate moves the current row without touching the selection.
    if (current)
        if (const int r = viewRow(current.get()); r >= 0)
            sel->setCurrentIndex(m->index(r, column), QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty())
        sel->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<ProteinPtr> DragDropProtList::getSelectedProteins() const
{
    std::vector<ProteinPtr> proteins;
    if (!selectionModel() || !model())
        return proteins;
    std::vector<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        rows.push_back(i.row());
    // Selected indexes come in no fixed order, so sorting gives the row order and unique drops
    // repeats.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (auto *sorter = qobject_cast<CombiListSorter *>(model())) {
        for (int r : rows)
            if (ProteinPtr p = sorter->getObjectAt(r))
                proteins.push_back(std::move(p));
    } else if (auto *list = qobject_cast<CombiList *>(model())) {
        for (int r : rows)
            if (r >= 0 && r < list->size())
                proteins.push_back(list->get(r));
    }
    return proteins;
}

CombiList *DragDropProtList::getReceivingList() const
{
    if (auto *sorter = qobject_cast<CombiListSorter *>(model()))
        return sorter->getCombiList();
    return qobject_cast<CombiList *>(model());
}

TransferableProtein *DragDropProtList::createTransferable() const
{
    return new TransferableProtein(getSelectedProteins());
}

bool DragDropProtList::drop(const QMimeData *data)
{
    // Set before the data is looked at, so a refused drop counts as a drop onto this list too.
    target = true;
    CombiList *list = getReceivingList();
    if (!list)
        return false;
    // A result of 0 is still a success; a negative one is not.
    return TransferableProtein::dropInto(*list, data) >= 0;
}

void DragDropProtList::startDrag(Qt::DropActions)
{
    // Cleared before exec(), which returns only when the drag is over; a drop back onto this list
    // sets it again meanwhile.
    target = false;
    TransferableProtein *data = createTransferable();
    // No QDrag owns the data yet, so it is deleted here. After setMimeData the drag owns it.
    if (data->getProteins().empty()) {
        delete data;
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The proteins stay in this list whatever the drop did.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// Without acceptance here Qt would send the view no move or drop events for this drag.
void DragDropProtList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(TransferableProtein::MIME_TYPE))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragDropProtList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(TransferableProtein::MIME_TYPE))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragDropProtList::dragLeaveEvent(QDragLeaveEvent *event) { event->accept(); }

void DragDropProtList::dropEvent(QDropEvent *event)
{
    // Taken as a copy, so that the source of the drag removes nothing.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    drop(event->mimeData());
}

} // namespace pelnora
