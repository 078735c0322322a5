/*
 * Forwards DNA and CAI access to one region held by shared pointer, whichever constructor was
 * used. Copies of an adapter refer to the same region, so a value set through one shows in the
 * others.
 */
#include "predict/CodingRegionAdapter.h"

#include <cmath>
#include <stdexcept>

namespace pelnora::pelnoracodon
{

namespace
{

// The record of an adapter made without a region.
class OwnRecord : public CodingRegion
{
  public:
    QString getDNASequence() const override { return DNASequence; }
    void setDNASequence(const QString &dna) override { DNASequence = dna; }
    double getCAI() const override { return CAI; }
    void setCAI(double cai) override { CAI = cai; }

  private:
    QString DNASequence;
    double CAI = 0.0;
};

} // namespace

CodingRegionAdapter::CodingRegionAdapter() : cr(std::make_shared<OwnRecord>()) {}

CodingRegionAdapter::CodingRegionAdapter(std::shared_ptr<CodingRegion> region)
    : cr(std::move(region))
{
    // Tested once here, because the forwarding methods dereference cr without a check.
    if (!cr)
        throw std::invalid_argument("CodingRegionAdapter: no coding region");
}

// The empty owner means that destroying the adapter does not delete the region.
CodingRegionAdapter::CodingRegionAdapter(CodingRegion &region)
    : cr(std::shared_ptr<CodingRegion>(), &region) // non-owning alias
{
}

QString CodingRegionAdapter::getDNASequence() const
{
    return cr->getDNASequence();
}

void CodingRegionAdapter::setDNASequence(const QString &dna)
{
    cr->setDNASequence(dna);
}

double CodingRegionAdapter::getCAI() const
{
    return cr->getCAI();
}

void CodingRegionAdapter::setCAI(double cai)
{
    cr->setCAI(cai);
}

int CodingRegionAdapter::compareCAI(double a, double b)
{
    // NaN is settled first: it compares false with every number, so it would otherwise count as
    // equal to all of them and upset a sort.
    const bool na = std::isnan(a);
    const bool nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    // The sign is reversed: 0.8 against 0.3 gives -1, which sorts the higher CAI first.
    if (a > b)
        return -1;
    if (a < b)
        return 1;
    return 0;
}

int CodingRegionAdapter::compareTo(const CodingRegionAdapter &other) const
{
    return compareCAI(getCAI(), other.getCAI());
}

} // namespace pelnora::pelnoracodon
