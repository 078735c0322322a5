#include "render/PositionCalculator.h"

#include "base/NumberText.h"

#include <cmath>

namespace pelnora
{

PositionCalculator::~PositionCalculator() = default;

void PositionCalculator::setTargetGel(GelRangeState *gel)
{
    targetGel = gel;
}

void PositionCalculator::update()
{
    if (!targetGel)
        return;
    const QSize size = targetGel->getGelSize();
    gelWidth = size.width();
    gelHeight = size.height();
    MW1 = targetGel->getMass1();
    MW2 = targetGel->getMass2();
    ph1 = targetGel->getPh1();
    ph2 = targetGel->getPh2();
    calculate();
}

void defaultPositionCalculator::calculate()
{
    const float lnDiff =
        static_cast<float>(std::log(static_cast<double>(MW1)) - std::log(static_cast<double>(MW2)));
    // Puts MW2 at row 0 and MW1 at the full height: with height 400, MW1 10000 and MW2 100000 the
    // slope is about -173.7 and the intercept about 2000.
    slopey = static_cast<float>(gelHeight) / lnDiff;
    intercepty = -slopey * static_cast<float>(std::log(static_cast<double>(MW2)));
    slopex = static_cast<float>(gelWidth) / (ph2 - ph1);
    interceptx = -slopex * ph1;
}

QPoint defaultPositionCalculator::getPosition(float pH, float lnMW)
{
    const float x = pH * slopex + interceptx;
    const float y = lnMW * slopey + intercepty;
    return QPoint(numtext::roundPixel(static_cast<double>(x)),
                  numtext::roundPixel(static_cast<double>(y)));
}

float defaultPositionCalculator::getpH(int x)
{
    return (static_cast<float>(x) - interceptx) / slopex;
}

float defaultPositionCalculator::getlogMW(int y)
{
    // Read from the gel at each call, so a new correction applies without update(); at 2.0, row
    // 200 reads as row 100.
    const float correction = targetGel ? targetGel->getCorrection() : 1.0f;
    return (static_cast<float>(y) / correction - intercepty) / slopey;
}

} // namespace pelnora
