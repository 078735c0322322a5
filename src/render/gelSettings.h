#pragma once
// The range record the gel panel and the calibration apply to a gel: either a
// plain MW range (top and bottom) or the calibration from two marker bands.

#include <QColor>
#include <limits>

namespace pelnora
{

class gelSettings
{
  public:
    // Colours only: numbers 0, slope and axis NaN, correction 1.0.
    gelSettings();
    // Plain range mode, pH 3.0 to 10.0.
    gelSettings(float mass1, float mass2);
    // Plain range mode: mass1 at the top edge, mass2 at the bottom edge.
    gelSettings(float mass1, float mass2, float ph1, float ph2);
    // Calibration mode, pH 3.0 to 10.0.
    gelSettings(float cmass1, float cmass2, float dist1, float dist2, float length);
    // Calibration mode: marker bands cmass1 at dist1 and cmass2 at dist2 on a gel of the given
    // length.
    gelSettings(float cmass1, float cmass2, float dist1, float dist2, float length, float ph1,
                float ph2);

    // True when mass1 or mass2 is a number.
    bool isPlainRange() const;

    float getMW1() const { return mass1; }
    void setMW1(float v) { mass1 = v; }
    float getMW2() const { return mass2; }
    void setMW2(float v) { mass2 = v; }
    float getCMass1() const { return cmass1; }
    void setCMass1(float v) { cmass1 = v; }
    float getCMass2() const { return cmass2; }
    void setCMass2(float v) { cmass2 = v; }
    float getDist1() const { return dist1; }
    void setDist1(float v) { dist1 = v; }
    float getDist2() const { return dist2; }
    void setDist2(float v) { dist2 = v; }
    float getRealLength() const { return real_length; }
    void setRealLength(float v) { real_length = v; }
    float getSlope() const { return slope; }
    float getAxis() const { return axis; }
    float getCorrection() const { return correction; }
    void setCorrection(float v) { correction = v; }
    float getPh1() const { return ph1; }
    void setPh1(float v) { ph1 = v; }
    float getPh2() const { return ph2; }
    void setPh2(float v) { ph2 = v; }
    QColor getGelColor() const { return gel_color; }
    void setGelColor(const QColor &c) { gel_color = c; }
    QColor getSpotColor() const { return spot_color; }
    void setSpotColor(const QColor &c) { spot_color = c; }

  private:
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

    float mass1 = 0.0f;
    float mass2 = 0.0f;
    float cmass1 = 0.0f;
    float cmass2 = 0.0f;
    float dist1 = 0.0f;
    float dist2 = 0.0f;
    float real_length = 0.0f;
    float slope = kNaN;
    float axis = kNaN;
    float correction = 1.0f;
    float ph1 = 0.0f;
    float ph2 = 0.0f;
    QColor gel_color = QColor(236, 233, 178);
    QColor spot_color = QColor(Qt::black);
};

} // namespace pelnora
