/*
 * Maps an image point in double precision and rounds only the result, so the spot itself keeps its
 * coordinates.
 */
#include "model/Spot.h"

#include "base/JavaNum.h"

namespace pelnora {

Spot::Spot(int x, int y, ProteinPtr p) : QPoint(x, y), protein(std::move(p)) {}

QPoint Spot::getTransformedPoint(const QTransform &matrix) const {
    const QPointF q = matrix.map(QPointF(x(), y()));
    return QPoint(javanum::roundPixel(q.x()), javanum::roundPixel(q.y()));
}

} // namespace pelnora
