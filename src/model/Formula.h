#pragma once
// A mapping between a value and a vertical pixel position, in both
// directions.

namespace pelnora
{

class Formula
{
  public:
    virtual ~Formula() = default;
    virtual int getPixelPositionY(float value) = 0;
    virtual float getValue(int position) = 0;
};

} // namespace pelnora
