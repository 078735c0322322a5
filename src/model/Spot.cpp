#include "model/Spot.h"

#include "base/JavaNum.h"

#include <mutex>

namespace pelnora {

namespace {

std::mutex &matrixLock() {
    static std::mutex m;
    return m;
}

QTransform &sharedMatrix() {
    static QTransform t;
    return t;
}

} // namespace

Spot::Spot(int x, int y, ProteinPtr p) : QPoint(x, y), protein(std::move(p)) {}

QPoint Spot::getTransformedPoint() const {
    const QPointF q = getMatrix().map(QPointF(x(), y()));
    return QPoint(javanum::roundPixel(q.x()), javanum::roundPixel(q.y()));
}

void Spot::setMatrix(const QTransform &transform) {
    std::lock_guard<std::mutex> g(matrixLock());
    sharedMatrix() = transform;
}

QTransform Spot::getMatrix() {
    std::lock_guard<std::mutex> g(matrixLock());
    return sharedMatrix();
}

} // namespace pelnora
