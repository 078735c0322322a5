#include "expgel/ZoomPanel.h"

#include "base/NumberText.h"
#include "render/ExpGelGeometry.h"
#include "render/ExpGelPainter.h"

#include <QPainter>

namespace pelnora
{

ZoomPanel::ZoomPanel(const QImage &img, QWidget *parent)
    : QWidget(parent), image(img), matrix(std::make_shared<ImageTransform>())
{
    resize(image.size());
    reset();
}

ZoomPanel::~ZoomPanel() = default;

void ZoomPanel::reset()
{
    magX = 1.0;
    magY = 1.0;
    matrix->setMatrix(QTransform());
}

void ZoomPanel::setImagePos(int x, int y)
{
    matrix->setMatrix(gelview::imagePosTransform(x, y, magX, magY));
}

void ZoomPanel::magnify(double zx, double zy)
{
    // Factors accumulate, so two calls with 2.0 give 4.0; getPreferredSize() follows at once,
    // before the transform does.
    magX *= zx;
    magY *= zy;
}

QPoint ZoomPanel::getImageCoordinates(const QPoint &p) const
{
    return matrix->inverseMap(p.x(), p.y());
}

QSize ZoomPanel::getPreferredSize() const
{
    return QSize(numtext::toInt(image.width() * magX), numtext::toInt(image.height() * magY));
}

void ZoomPanel::paintTo(QPainter &g, const QSize &size) const
{
    gelview::paintImage(g, image, matrix->matrix(), size);
}

void ZoomPanel::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    paintTo(g, size());
}

} // namespace pelnora
