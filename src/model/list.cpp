/*
 * Keeps attached views in step with the public vector by pairing the model's begin and end calls.
 */
#include "model/list.h"

#include <stdexcept>

namespace pelnora
{

list::list(QObject *parent) : QAbstractListModel(parent) {}

int list::getSize() const
{
    throw std::logic_error("list::getSize is not implemented");
}

QVariant list::getElementAt(int) const
{
    throw std::logic_error("list::getElementAt is not implemented");
}

void list::update()
{
    // A reset names no rows, so it fits whatever change the holder made to arraylist.
    beginResetModel();
    endResetModel();
}

void list::removeElementAt(int i)
{
    if (i < 0 || i >= static_cast<int>(arraylist.size()))
        return;
    beginRemoveRows(QModelIndex(), i, i);
    arraylist.erase(arraylist.begin() + i);
    endRemoveRows();
}

int list::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(arraylist.size());
}

QVariant list::data(const QModelIndex &, int) const
{
    return QVariant();
}

} // namespace pelnora
