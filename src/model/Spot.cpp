#include "model/Spot.h"

#include "base/NumberText.h"

namespace pelnora {

Spot::Spot(int x, int y, ProteinPtr p) : QPoint(x, y), protein(std::move(p)) {}

QPoint Spot::getTransformedPoint(const QTransform &matrix) const {
    const QPointF q = matrix.map(QPointF(x(), y()));
    return QPoint(numtext::roundPixel(q.x()), numtext::roundPixel(q.y()));
}

} // namespace pelnora
