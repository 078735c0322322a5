#pragma once
// A gene of the codon-usage calculation: forwards to the CodingRegion it wraps
// and orders genes by their CAI, highest first.

#include "model/CodingRegion.h"

#include <QString>
#include <memory>

namespace pelnora::pelnoracodon
{

class CodingRegionAdapter : public CodingRegion
{
  public:
    // Holds a record of its own (empty DNA, CAI 0.0).
    CodingRegionAdapter();
    // Shares ownership of the region. A null pointer is not allowed.
    explicit CodingRegionAdapter(std::shared_ptr<CodingRegion> region);
    // Refers to a region that the caller keeps alive for the adapter's life.
    explicit CodingRegionAdapter(CodingRegion &region);

    QString getDNASequence() const override;
    void setDNASequence(const QString &dna) override;
    double getCAI() const override;
    void setCAI(double cai) override;

    // -1 when this CAI is greater than the other's, 1 when smaller, 0 when
    // equal. An undefined (NaN) CAI ranks below every number; two undefined
    // values are equal, so the order is a strict weak ordering.
    int compareTo(const CodingRegionAdapter &other) const;
    static int compareCAI(double a, double b);

    // The wrapped region.
    CodingRegion *getCodingRegion() const { return cr.get(); }

  private:
    std::shared_ptr<CodingRegion> cr;
};

} // namespace pelnora::pelnoracodon
