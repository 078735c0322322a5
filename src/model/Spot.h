#pragma once
// A landmark on an experimental gel image: an integer image point tied to
// the protein it marks. All spots share one image-to-screen transform, the
// identity until the gel view sets it.

#include "model/Protein.h"

#include <QPoint>
#include <QTransform>

namespace pelnora {

class Spot : public QPoint {
  public:
    // (0, 0) and no protein.
    Spot() = default;
    Spot(int x, int y, ProteinPtr protein);

    ProteinPtr getProtein() const { return protein; }
    void setProtein(ProteinPtr p) { protein = std::move(p); }

    // The point mapped through the shared transform, each coordinate
    // rounded as floor(v + 0.5).
    QPoint getTransformedPoint() const;

    // Replaces the transform shared by all spots. The view calls it again
    // after every zoom or scroll step.
    static void setMatrix(const QTransform &transform);
    static QTransform getMatrix();

    // The same spot: equal point and the same protein object.
    bool operator==(const Spot &other) const {
        return x() == other.x() && y() == other.y() && protein == other.protein;
    }
    bool operator!=(const Spot &other) const { return !(*this == other); }

  private:
    ProteinPtr protein;
};

} // namespace pelnora
