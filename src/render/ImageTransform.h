#pragma once
// The image-to-screen transform of one experimental gel view: image pixels
// (those of the unzoomed image, which the landmarks and the calibration use)
// to the view's screen pixels. The view owns one; its overlay gel and the
// drawing of its landmarks hold the very same object, so a zoom or scroll
// step reaches both at once, and a second view has a transform of its own.
// It only ever scales and translates. Used on the GUI thread only.

#include <QPoint>
#include <QPointF>
#include <QTransform>
#include <memory>

namespace pelnora
{

class ImageTransform
{
  public:
    const QTransform &matrix() const { return m; }
    // Replaces the transform; a singular one keeps the identity as its inverse.
    void setMatrix(const QTransform &t);

    // An image point on screen and back, each coordinate as floor(v + 0.5).
    QPoint map(int x, int y) const;
    QPoint inverseMap(int x, int y) const;
    // The same without rounding.
    QPointF mapF(const QPointF &p) const { return m.map(p); }
    QPointF inverseMapF(const QPointF &p) const { return inv.map(p); }

  private:
    QTransform m;
    QTransform inv;
};

using ImageTransformPtr = std::shared_ptr<ImageTransform>;

} // namespace pelnora
