/*
 * Maps spots between image and screen through a replaceable transform and answers pI and mass from
 * the calculator.
 */
#include "expgel/extendedGel.h"

#include <limits>

namespace pelnora
{

extendedGel::extendedGel(simpleMaster *master, QWidget *parent)
    : gel(master, parent), matrix(std::make_shared<ImageTransform>())
{
}

extendedGel::~extendedGel() = default;

void extendedGel::setMatrix(ImageTransformPtr transform)
{
    // A null argument becomes a fresh transform, so the mapping methods can dereference matrix
    // without a test.
    matrix = transform ? std::move(transform) : std::make_shared<ImageTransform>();
}

QPoint extendedGel::transformSpot(int x, int y)
{
    return matrix->map(x, y);
}

QPoint extendedGel::inverseTransformSpot(int x, int y)
{
    return matrix->inverseMap(x, y);
}

float extendedGel::getPh(int x)
{
    // NaN marks a missing calibration; callers must test with std::isnan, as NaN equals nothing.
    if (!calculator)
        return std::numeric_limits<float>::quiet_NaN();
    return calculator->getpH(x == 0 ? 1 : x);
}

float extendedGel::getMass(int y)
{
    if (!calculator)
        return std::numeric_limits<float>::quiet_NaN();
    return calculator->getlogMW(y == 0 ? 1 : y);
}

} // namespace pelnora
