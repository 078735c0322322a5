#include "render/ImageTransform.h"

#include "base/NumberText.h"

namespace pelnora
{

namespace
{

QPoint rounded(const QPointF &p)
{
    return QPoint(numtext::roundPixel(p.x()), numtext::roundPixel(p.y()));
}

} // namespace

void ImageTransform::setMatrix(const QTransform &t)
{
    m = t;
    bool ok = false;
    inv = t.inverted(&ok);
    if (!ok)
        inv = QTransform();
}

QPoint ImageTransform::map(int x, int y) const
{
    return rounded(m.map(QPointF(x, y)));
}

QPoint ImageTransform::inverseMap(int x, int y) const
{
    return rounded(inv.map(QPointF(x, y)));
}

} // namespace pelnora
