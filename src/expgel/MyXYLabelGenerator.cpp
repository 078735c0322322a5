/*
 * Bounds-checked lookup by item index; a null QString results outside the list.
 */
#include "expgel/MyXYLabelGenerator.h"

namespace pelnora
{

QString MyXYLabelGenerator::generateLabel(const QAbstractSeries *, int, int item) const
{
    if (item >= 0 && item < labels.size())
        return labels.at(item);
    return QString();
}

} // namespace pelnora
