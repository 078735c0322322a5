#pragma once
// A list model of proteins, each shown by its full name. A protein is held
// at most once (identity); sort() orders the list by the proteins' natural
// order (their lower-cased short names).

#include "model/Protein.h"

#include <QAbstractListModel>
#include <vector>

namespace pelnora
{

class ListElement : public QAbstractListModel
{
    Q_OBJECT

  public:
    explicit ListElement(QObject *parent = nullptr);

    // Appends p unless it is already in the list (or null).
    void addElement(const ProteinPtr &p);
    // Removes the protein at i; an index out of range changes nothing.
    void removeElementAt(int i);
    void clear();
    // The protein at i; throws std::out_of_range for an index out of range.
    const ProteinPtr &get(int i) const;
    int size() const { return static_cast<int>(data_.size()); }
    int getSize() const { return size(); }
    // The full name of the protein at i; throws std::out_of_range.
    QString getElementAt(int i) const;
    // Stable sort by the natural order of the proteins, then a model reset.
    void sort();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  private:
    std::vector<ProteinPtr> data_;
};

} // namespace pelnora
