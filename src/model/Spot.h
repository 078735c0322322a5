#pragma once
// A landmark on an experimental gel image: an integer image point tied to
// the protein it marks. Where it shows on screen depends on the view that
// draws it: each experimental gel view owns its image-to-screen transform and
// passes it in, so two views never share one.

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

    // The point mapped through a view's image-to-screen transform, each
    // coordinate rounded as floor(v + 0.5).
    QPoint getTransformedPoint(const QTransform &matrix) const;

    // The same spot: equal point and the same protein object.
    bool operator==(const Spot &other) const {
        return x() == other.x() && y() == other.y() && protein == other.protein;
    }
    bool operator!=(const Spot &other) const { return !(*this == other); }

  private:
    ProteinPtr protein;
};

} // namespace pelnora
