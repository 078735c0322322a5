#pragma once
// The soft spot fill: black, opaque at the spot centre and fading linearly
// to transparent at the radius. SpotPaint is the fill style; its context
// produces the pixels of any device rectangle.

#include <QImage>

namespace pelnora
{

class SpotPaintContext
{
  public:
    SpotPaintContext(double mx, double my, double radius) : mx(mx), my(my), radius(radius) {}

    // A w x h raster (ARGB32: alpha in the top byte, then red, green, blue)
    // of the device pixels from (x, y): black with the fade's alpha.
    QImage getRaster(int x, int y, int w, int h) const;
    // Alpha of the device pixel (px, py).
    int alphaAt(int px, int py) const;
    void dispose() {}

    double getMx() const { return mx; }
    double getMy() const { return my; }
    double getRadius() const { return radius; }

  private:
    double mx;
    double my;
    double radius;
};

class SpotPaint
{
  public:
    // The fill reports itself opaque although its alpha varies.
    static constexpr int OPAQUE = 1;

    SpotPaint(int mx, int my, int radius) : mx(mx), my(my), radius(radius) {}

    SpotPaintContext createContext() const { return SpotPaintContext(mx, my, radius); }
    int getTransparency() const { return OPAQUE; }

    int getMx() const { return mx; }
    int getMy() const { return my; }
    int getRadius() const { return radius; }

  private:
    int mx;
    int my;
    int radius;
};

} // namespace pelnora
