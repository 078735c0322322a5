#include "render/GelRange.h"

#include "base/NumberText.h"
#include "model/GelDefaults.h"

#include <cmath>
#include <limits>

namespace pelnora
{

GelRange::GelRange(bool withDefaultCalculator)
{
    if (withDefaultCalculator)
        calculator = std::make_shared<defaultPositionCalculator>(this);
}

GelRange::~GelRange()
{
    detachPositionCalculator();
}

void GelRange::detachPositionCalculator()
{
    // The calculator is shared and may already serve another gel, so its target is cleared only
    // while it is still this one.
    if (calculator && calculator->getTargetGel() == this)
        calculator->setTargetGel(nullptr);
}

void GelRange::setGel(float m1, float m2, float p1, float p2)
{
    // Resets the correction, so a caller wanting another value must set it after this call.
    correction = 1.0f;
    mass1 = m1;
    mass2 = m2;
    ph1 = p1;
    ph2 = p2;
    if (calculator)
        calculator->update();
}

// Fits distance = s * ln(mass) + b through two markers and solves for the masses at distances 0
// and length. Masses must be positive and differ, as must the distances. Markers 100000 at 100 and
// 10000 at 300 with length 400 give about 316228 and 3162.
std::pair<float, float> GelRange::calibrate(float m1, float m2, float d1, float d2, float length)
{
    const float ln1 = static_cast<float>(std::log(static_cast<double>(m1)));
    const float ln2 = static_cast<float>(std::log(static_cast<double>(m2)));
    const float s = (d2 - d1) / (ln2 - ln1);
    const float b = d1 - s * ln1;
    const float top = static_cast<float>(std::exp(static_cast<double>(-b / s)));
    const float bottom = static_cast<float>(std::exp(static_cast<double>((length - b) / s)));
    return {top, bottom};
}

void GelRange::setGel(float cmass1, float cmass2, float dist1, float dist2, float length)
{
    const auto [top, bottom] = calibrate(cmass1, cmass2, dist1, dist2, length);
    setGel(bottom, top, ph1, ph2);
    actualSetting = gelSettings(cmass1, cmass2, dist1, dist2, length, 3.0f, 10.0f);
}

void GelRange::setGel(const gelSettings &s)
{
    actualSetting = s;
    if (s.isPlainRange()) {
        // A calibration with the bands at both ends of the gel puts mass1 at
        // the top edge and mass2 at the bottom edge.
        const float bottom = s.getMW2() == 0.0f ? 0.1f : s.getMW2();
        setGel(s.getMW1(), bottom, 0.0f, geldefaults::CALIBRATION_LENGTH,
               geldefaults::CALIBRATION_LENGTH);
    } else {
        setGel(s.getCMass1(), s.getCMass2(), s.getDist1(), s.getDist2(), s.getRealLength());
    }
    setPhRange(s.getPh1(), s.getPh2());
    repaintGel();
}

void GelRange::setPhRange(float p1, float p2)
{
    ph1 = p1;
    ph2 = p2;
    if (calculator)
        calculator->update();
}

float GelRange::getPh(int x)
{
    return calculator ? calculator->getpH(x) : std::numeric_limits<float>::quiet_NaN();
}

float GelRange::getMass(int y)
{
    if (!calculator)
        return std::numeric_limits<float>::quiet_NaN();
    calculator->update();
    return static_cast<float>(std::exp(static_cast<double>(calculator->getlogMW(y))));
}

float GelRange::getValue(double y)
{
    return getMass(numtext::roundPixel(y)) / 1000.0f;
}

void GelRange::addPositionCalculator(std::shared_ptr<PositionCalculator> c)
{
    if (calculator != c)
        detachPositionCalculator();
    calculator = std::move(c);
    if (calculator) {
        calculator->setTargetGel(this);
        calculator->update();
    }
}

} // namespace pelnora
