/*
 * Orders elements by name alone, case-sensitively, so two with different numbers can compare as
 * equal.
 */
#include "model/element.h"

namespace pelnora
{

int element::compareTo(const element &other) const
{
    return QString::compare(name, other.name, Qt::CaseSensitive);
}

int element::compareTo(const std::any &o) const
{
    return compareTo(std::any_cast<const element &>(o));
}

} // namespace pelnora
