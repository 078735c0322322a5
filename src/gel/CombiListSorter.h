#pragma once
// CombiListSorter: a list model that shows a CombiList sorted by one text
// field of its proteins (short name, accession, name or locus tag), compared
// without regard to letter case; proteins with equal texts keep their list
// order. It keeps the mapping between view rows and list positions: row i of
// the view shows the protein at position getViewToModelIndex(i) of the list.
//
// It is a one-column proxy model over the CombiList: view selections map to
// list rows through getViewToModelIndex / getModelToViewIndex (or
// mapToSource / mapFromSource). Every change of the list re-sorts it; the
// first sort happens at the first change after construction.
//
// Proteins dragged from it carry the shared records (TransferableProtein);
// proteins dropped onto it are added to the list unless already there.

#include "model/CombiList.h"

#include <QAbstractProxyModel>
#include <QPointer>
#include <QString>
#include <vector>

namespace pelnora {

class CombiListSorter : public QAbstractProxyModel {
    Q_OBJECT

  public:
    // Field codes; any other code behaves as short_name.
    static constexpr int short_name = 0;
    static constexpr int acc_no = 1;
    static constexpr int name = 2;
    static constexpr int locus_tag = 3;

    // A view row: the position of its protein in the list.
    struct row {
        int combiindex;
    };

    explicit CombiListSorter(CombiList *list, QObject *parent = nullptr);
    ~CombiListSorter() override;

    // The size of the list.
    int getSize() const;
    // The text of the shown field of the protein at view row i.
    QString getElementAt(int i) const;
    // The protein shown at view row i; null outside the view.
    ProteinPtr getObjectAt(int i) const;
    // The list position shown at view row i; -1 outside the view.
    int getViewToModelIndex(int i) const;
    // The view row of list position j; -1 outside the list.
    int getModelToViewIndex(int j) const;
    // Stores the code and updates the list, which re-sorts this view.
    void setListField(int code);
    int getListField() const { return listField; }
    CombiList *getCombiList() const { return model.data(); }

    // The text of field code of p (empty when missing).
    static QString fieldText(const Protein &p, int code);

    // Qt proxy model.
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Drag and drop of shared protein records.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

  public slots:
    // List events: rebuild the mapping in list order, sort, tell the views.
    void contentsChanged();
    void intervalAdded();
    void intervalRemoved();

  private:
    void rebuild();
    void sort();
    void listAboutToChange();
    void listChanged();

    QPointer<CombiList> model;
    int listField = 0;
    std::vector<row> view2model;
    std::vector<int> model2view;
    bool resetOpen = false;
};

} // namespace pelnora
