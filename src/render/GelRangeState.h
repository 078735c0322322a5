#pragma once
// What a position calculator reads of the gel it maps: the size in pixels, the
// pH range across, the MW range down and the running-time correction. GelRange
// derives from it and adds the calculator and the range records.

#include <QSize>

namespace pelnora
{

class GelRangeState
{
  public:
    virtual ~GelRangeState() = default;

    // The gel's size in pixels; the stored size unless a component supplies its own.
    virtual QSize getGelSize() const { return gelSize; }
    void setGelSize(const QSize &size) { gelSize = size; }

    float getPh1() const { return ph1; }
    float getPh2() const { return ph2; }
    float getMass1() const { return mass1; }
    float getMass2() const { return mass2; }
    void setMass1(float v) { mass1 = v; }
    void setMass2(float v) { mass2 = v; }
    float getCorrection() const { return correction; }
    void setCorrection(float v) { correction = v; }

  protected:
    float ph1 = 3.0f;
    float ph2 = 10.0f;
    float mass1 = 0.0f; // bottom edge
    float mass2 = 0.0f; // top edge
    float correction = 1.0f;
    QSize gelSize;
};

} // namespace pelnora
