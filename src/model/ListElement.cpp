/*
 * Keeps the protein vector and tells attached Qt views of each change: adding and removing
 * announce the one row they touch, while clearing and sorting reset the whole model.
 */
#include "model/ListElement.h"

#include <algorithm>

namespace pelnora
{

ListElement::ListElement(QObject *parent) : QAbstractListModel(parent) {}

void ListElement::addElement(const ProteinPtr &p)
{
    if (!p || std::find(data_.begin(), data_.end(), p) != data_.end())
        return;
    // The new row goes to the end, so its number is the size before the push.
    const int row = size();
    beginInsertRows(QModelIndex(), row, row);
    data_.push_back(p);
    endInsertRows();
}

void ListElement::removeElementAt(int i)
{
    if (i < 0 || i >= size())
        return;
    beginRemoveRows(QModelIndex(), i, i);
    data_.erase(data_.begin() + i);
    endRemoveRows();
}

void ListElement::clear()
{
    beginResetModel();
    data_.clear();
    endResetModel();
}

const ProteinPtr &ListElement::get(int i) const
{
    return data_.at(static_cast<std::size_t>(i));
}

QString ListElement::getElementAt(int i) const
{
    return get(i)->getName();
}

void ListElement::sort()
{
    // Sorting a copy keeps the comparisons, which build lower-cased names, outside the reset; only
    // the move happens inside it.
    std::vector<ProteinPtr> array = data_;
    std::stable_sort(array.begin(), array.end(),
                     [](const ProteinPtr &a, const ProteinPtr &b) { return a->compareTo(*b) < 0; });
    beginResetModel();
    data_ = std::move(array);
    endResetModel();
}

int ListElement::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : size();
}

QVariant ListElement::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= size() || role != Qt::DisplayRole)
        return QVariant();
    return getElementAt(index.row());
}

} // namespace pelnora
