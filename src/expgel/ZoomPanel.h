#pragma once
// The scanned gel of an experimental gel view with its two magnifications
// and its image-to-screen transform. The transform object is made once and
// only ever changed in place, so the overlay gel and the landmark drawing
// that hold it see every zoom and scroll step.

#include "render/ImageTransform.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

namespace pelnora
{

class ZoomPanel : public QWidget
{
    Q_OBJECT

  public:
    explicit ZoomPanel(const QImage &image, QWidget *parent = nullptr);
    ~ZoomPanel() override;

    // The identity transform and magnifications 1.0.
    void reset();
    // Puts image point (x, y) at the top-left corner at the current magnifications.
    void setImagePos(int x, int y);
    // Multiplies the magnifications; the transform follows at the next setImagePos.
    void magnify(double zx, double zy);

    double getZoomX() const { return magX; }
    double getZoomY() const { return magY; }
    const ImageTransformPtr &getMatrix() const { return matrix; }
    const QImage &getImage() const { return image; }

    // A screen point in image pixels, each coordinate as floor(v + 0.5).
    QPoint getImageCoordinates(const QPoint &p) const;
    // The image size at the current magnifications.
    QSize getPreferredSize() const;
    QSize sizeHint() const override { return getPreferredSize(); }

    // Black over size, then the image through the transform.
    void paintTo(QPainter &g, const QSize &size) const;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QImage image;
    double magX = 1.0;
    double magY = 1.0;
    ImageTransformPtr matrix;
};

} // namespace pelnora
