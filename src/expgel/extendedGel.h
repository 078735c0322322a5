#pragma once
// The virtual gel drawn over an experimental gel image: a gel whose spots
// are placed in image pixels by the calibration (an expCalculator) and shown
// through the image view's image-to-screen transform, so it can be painted
// over the zoomed image and its hit tests and tool tips answer screen
// positions. It is never shown itself; the view paints it into its buffer.
// Each view has its own transform object; the gel holds that one.

#include "gel/gel.h"
#include "render/ImageTransform.h"

#include <QSize>

namespace pelnora
{

class extendedGel : public gel
{
    Q_OBJECT

  public:
    // A gel over the master's proteins and groups (the experimental gel
    // window, which forwards them to the main window).
    explicit extendedGel(simpleMaster *master, QWidget *parent = nullptr);
    ~extendedGel() override;

    // The view's transform; the identity until set.
    void setMatrix(ImageTransformPtr transform);
    const ImageTransformPtr &getMatrix() const { return matrix; }

    // The size of the image the gel lies over; its visible ranges are
    // those of the image's edges.
    void setImageSize(const QSize &size) { imageSize = size; }
    QSize getGelSize() const override { return imageSize; }

    // A calculator pixel (image pixels) on screen and back, through the
    // view's transform, each coordinate as floor(v + 0.5).
    QPoint transformSpot(int x, int y) override;
    QPoint inverseTransformSpot(int x, int y) override;
    // The calibration's pI at image column x (0 is taken as 1).
    float getPh(int x) override;
    // The calibration's MW in daltons at image row y (0 is taken as 1).
    float getMass(int y) override;

  private:
    ImageTransformPtr matrix;
    QSize imageSize;
};

} // namespace pelnora
