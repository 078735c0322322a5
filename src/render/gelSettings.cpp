#include "render/gelSettings.h"

#include <cmath>

namespace pelnora
{

gelSettings::gelSettings() = default;

gelSettings::gelSettings(float m1, float m2) : gelSettings(m1, m2, 3.0f, 10.0f) {}

gelSettings::gelSettings(float m1, float m2, float p1, float p2)
    : mass1(m1), mass2(m2), ph1(p1), ph2(p2)
{
}

gelSettings::gelSettings(float c1, float c2, float d1, float d2, float length)
    : gelSettings(c1, c2, d1, d2, length, 3.0f, 10.0f)
{
}

gelSettings::gelSettings(float c1, float c2, float d1, float d2, float length, float p1, float p2)
    : mass1(kNaN), mass2(kNaN), cmass1(c1), cmass2(c2), dist1(d1), dist2(d2), real_length(length),
      ph1(p1), ph2(p2)
{
}

bool gelSettings::isPlainRange() const
{
    return !std::isnan(mass1) || !std::isnan(mass2);
}

} // namespace pelnora
