#pragma once
// The range state of a gel (pH across, MW down, running-time correction) and
// its pixel mapping, free of any widget. The gel component derives from it,
// supplies its size through getGelSize() and repaints in repaintGel().

#include "render/GelRangeState.h"
#include "render/PositionCalculator.h"
#include "render/gelSettings.h"

#include <QPoint>
#include <memory>
#include <optional>

namespace pelnora
{

class GelRange : public GelRangeState
{
  public:
    // Creates the default calculator targeting this range unless told not to.
    explicit GelRange(bool withDefaultCalculator = true);
    virtual ~GelRange();

    GelRange(const GelRange &) = delete;
    GelRange &operator=(const GelRange &) = delete;

    // Called when an applied range record wants the gel repainted.
    virtual void repaintGel() {}

    // Plain range: mass1 at the bottom edge, mass2 at the top edge; resets
    // the correction to 1.0 and updates the calculator. No repaint.
    virtual void setGel(float mass1, float mass2, float ph1, float ph2);
    // Calibration from two marker bands (masses in daltons, migration
    // distances, gel length in the same unit) on the current pH range.
    virtual void setGel(float cmass1, float cmass2, float dist1, float dist2, float length);
    // Keeps s as the actual setting and applies it: its MW range (plain or
    // calibrated), then its pH range, then a repaint.
    virtual void setGel(const gelSettings &s);

    // Sets the pH range and updates the calculator.
    void setPhRange(float ph1, float ph2);

    // pH at a pixel column.
    virtual float getPh(int x);
    // MW in daltons at a pixel row (updates the calculator first).
    virtual float getMass(int y);
    // MW in kDa at a pixel row.
    virtual float getValue(double y);

    void addPositionCalculator(std::shared_ptr<PositionCalculator> c);
    std::shared_ptr<PositionCalculator> getPositionCalculator() const { return calculator; }
    // Detaches the calculator from this range (it targets nothing afterwards).
    void detachPositionCalculator();

    // Screen point of a calculator pixel and back: the identity here.
    virtual QPoint transformSpot(int x, int y) { return QPoint(x, y); }
    virtual QPoint inverseTransformSpot(int x, int y) { return QPoint(x, y); }

    const gelSettings *getActualSetting() const
    {
        return actualSetting ? &*actualSetting : nullptr;
    }
    gelSettings *getActualSetting() { return actualSetting ? &*actualSetting : nullptr; }
    void setActualSetting(std::optional<gelSettings> s) { actualSetting = std::move(s); }
    const gelSettings *getDefaultSetting() const
    {
        return defaultSetting ? &*defaultSetting : nullptr;
    }
    void setDefaultSetting(std::optional<gelSettings> s) { defaultSetting = std::move(s); }

    // The masses at the top and bottom of a gel of the given length whose
    // bands of mass m1 and m2 ran d1 and d2 far: {top, bottom}.
    static std::pair<float, float> calibrate(float m1, float m2, float d1, float d2, float length);

  protected:
    std::shared_ptr<PositionCalculator> calculator;
    std::optional<gelSettings> actualSetting;
    std::optional<gelSettings> defaultSetting;
};

} // namespace pelnora
