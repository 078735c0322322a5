#include "render/gelSettings.h"

#include "model/GelDefaults.h"
#include "render/GelRange.h"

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

void gelSettings::setGel(GelRange &g) const
{
    if (isPlainRange()) {
        // A calibration with the bands at both ends of the gel puts mass1 at
        // the top edge and mass2 at the bottom edge.
        const float bottom = mass2 == 0.0f ? 0.1f : mass2;
        g.setGel(mass1, bottom, 0.0f, geldefaults::CALIBRATION_LENGTH,
                 geldefaults::CALIBRATION_LENGTH);
    } else {
        g.setGel(cmass1, cmass2, dist1, dist2, real_length);
    }
    g.setPhRange(ph1, ph2);
    g.repaintGel();
}

} // namespace pelnora
