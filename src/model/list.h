#pragma once
// A list model over a growable list of values that shows nothing: its size
// and element queries have no implementation and throw std::logic_error.
// Holders change arraylist directly and call update() afterwards.

#include <QAbstractListModel>
#include <QVariant>
#include <vector>

namespace pelnora
{

class list : public QAbstractListModel
{
    Q_OBJECT

  public:
    explicit list(QObject *parent = nullptr);

    // Not implemented: both throw std::logic_error.
    int getSize() const;
    QVariant getElementAt(int i) const;

    // Tells the views that the whole list changed (a model reset).
    void update();
    // Removes the element at i and tells the views; an index out of range
    // changes nothing.
    void removeElementAt(int i);

    // The views see the rows of arraylist without a text for any of them.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    std::vector<QVariant> arraylist;
};

} // namespace pelnora
