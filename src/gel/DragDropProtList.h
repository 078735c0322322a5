#pragma once
// DragDropProtList: a protein list widget from which the selected proteins
// can be dragged and onto which proteins can be dropped. Its model is a
// CombiListSorter or a CombiList; a drag carries the proteins shown at the
// selected rows, in row order; a drop adds each carried protein that the
// receiving list does not hold yet (shared records, never copies). Nothing is
// ever removed from the list a drag started in.

#include "model/Protein.h"

#include <QListView>
#include <vector>

class QMimeData;

namespace pelnora {

class CombiList;
class TransferableProtein;

class DragDropProtList : public QListView {
    Q_OBJECT

  public:
    explicit DragDropProtList(QWidget *parent = nullptr);
    ~DragDropProtList() override;

    // Shows a CombiList by its display names, a CombiListSorter by its field.
    // The selection follows its proteins through the model's updates.
    void setModel(QAbstractItemModel *model) override;

    // The proteins shown at the selected rows, in row order.
    std::vector<ProteinPtr> getSelectedProteins() const;
    // The list that dropped proteins go to: the model, or the sorter's list.
    CombiList *getReceivingList() const;
    // The drag data of the current selection (owned by the caller).
    TransferableProtein *createTransferable() const;
    // Adds the proteins of dropped data to the receiving list; false (and an
    // error on standard error) for data without proteins.
    bool drop(const QMimeData *data);
    // True while the last drag-and-drop event was a drop onto this list.
    bool isTarget() const { return target; }

  protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    // A model reset keeps the selected proteins selected, where they are now.
    // The list changes before it announces the reset, so the selection is
    // remembered as proteins whenever it changes.
    void rememberSelection();
    void restoreSelection();

    bool target = false;
    std::vector<ProteinPtr> savedSelection;
    ProteinPtr savedCurrent;
    QMetaObject::Connection resetEnds, selectionChanges, currentChanges;
};

} // namespace pelnora
