#pragma once
// A gene as the codon-usage calculation sees it: its coding DNA and its codon
// adaptation index.

#include <QString>

namespace pelnora {

class CodingRegion {
  public:
    virtual ~CodingRegion() = default;
    virtual QString getDNASequence() const = 0;
    virtual void setDNASequence(const QString &dna) = 0;
    virtual double getCAI() const = 0;
    virtual void setCAI(double cai) = 0;
};

} // namespace pelnora
