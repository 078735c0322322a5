/*
 * Wraps each region in an adapter that shares it, so a CAI set through an adapter reaches the
 * caller's object; a null region throws.
 */
#include "predict/CalculateCAI.h"

namespace pelnora::pelnoracodon
{

CalculateCAI::CalculateCAI(const QList<std::shared_ptr<CodingRegion>> &collection)
{
    regions.reserve(collection.size());
    for (const auto &region : collection)
        regions.append(CodingRegionAdapter(region));
}

QHash<QString, double> CalculateCAI::calculate(int type)
{
    GlobalCAICalculation calculation(regions);
    return calculation.getGCAI(type);
}

} // namespace pelnora::pelnoracodon
