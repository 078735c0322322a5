#pragma once
// The exchangeable mapping between a protein's (pI, ln MW) and a gel pixel.

#include "render/GelRangeState.h"

#include <QPoint>

namespace pelnora
{

class PositionCalculator
{
  public:
    virtual ~PositionCalculator();

    // Copies the target gel's size and ranges, then calculate(). Does
    // nothing while no gel is targeted.
    virtual void update();
    virtual void setTargetGel(GelRangeState *gel);
    GelRangeState *getTargetGel() const { return targetGel; }

    virtual float getpH(int x) = 0;
    virtual float getlogMW(int y) = 0;
    // Pixel of a pI and the natural logarithm of an MW in daltons.
    virtual QPoint getPosition(float pH, float lnMW) = 0;
    virtual void calculate() = 0;

    int getGelWidth() const { return gelWidth; }
    int getGelHeight() const { return gelHeight; }
    float getMW1() const { return MW1; }
    float getMW2() const { return MW2; }
    float getPh1() const { return ph1; }
    float getPh2() const { return ph2; }

  protected:
    GelRangeState *targetGel = nullptr;
    int gelWidth = 0;
    int gelHeight = 0;
    float MW1 = 0.0f; // MW at the bottom edge
    float MW2 = 0.0f; // MW at the top edge
    float ph1 = 0.0f;
    float ph2 = 0.0f;
};

// The gel's own mapping: linear in pH across, linear in ln(MW) down.
class defaultPositionCalculator : public PositionCalculator
{
  public:
    defaultPositionCalculator() = default;
    explicit defaultPositionCalculator(GelRangeState *gel) { targetGel = gel; }

    float getpH(int x) override;
    // Reads the running-time correction of the target gel (1.0 without one).
    float getlogMW(int y) override;
    QPoint getPosition(float pH, float lnMW) override;
    void calculate() override;

    float getSlopeX() const { return slopex; }
    float getSlopeY() const { return slopey; }
    float getInterceptX() const { return interceptx; }
    float getInterceptY() const { return intercepty; }

  private:
    float slopex = 0.0f;
    float slopey = 0.0f;
    float interceptx = 0.0f;
    float intercepty = 0.0f;
};

} // namespace pelnora
