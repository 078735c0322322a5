/*
 * Adds genome data to the protein record. The codon adaptation index has no field here:
 * setCodingLevel and setCAI both write the record's signal, and the later call wins.
 */
#include "model/extProtein.h"

namespace pelnora {

extProtein::extProtein() = default;

extProtein::extProtein(const QString &name, const QString &sequence) : Protein(name, sequence) {}

extProtein::extProtein(std::int64_t id, const QString &name, Uncomputed u) : Protein(id, name, u) {}

extProtein::extProtein(const QString &name, const QString &shortName, const QString &sequence)
    : Protein(name, shortName, sequence)
{
}

extProtein::extProtein(const QString &name, const QString &shortName, const QString &organism,
                       const QString &sequence, float pI, float MW, std::int16_t helices,
                       const QString &accession)
    : Protein(name, shortName, organism, sequence, pI, MW, helices, accession)
{
}

extProtein::extProtein(const QString &name, const QString &sequence, float pI, float MW)
    : Protein(name, sequence, pI, MW)
{
}

extProtein::extProtein(const QString &name, float pI, float MW) : Protein(name, pI, MW) {}

extProtein::~extProtein() = default;

bool extProtein::setCodingLevel(double value)
{
    // Scaled only on this way in: 0.5 is stored as 500, and getCAI then returns 500.
    setSignal(static_cast<float>(value) * 1000.0f);
    return true;
}

void extProtein::setCAI(double cai) { setSignal(static_cast<float>(cai)); }

double extProtein::getCAI() const { return getSignal(); }

void extProtein::addCodingRegions(const std::vector<CodingArea> &areas)
{
    // Appends in the order given, without sorting or removing duplicates, so callers must add
    // regions in location order. The argument must not be this object's own list, since insert may
    // not read from the vector it grows.
    codingRegions.insert(codingRegions.end(), areas.begin(), areas.end());
}

void extProtein::addCodingRegion(std::int32_t start, std::int32_t stop, bool complement)
{
    codingRegions.emplace_back(start, stop, complement);
}

} // namespace pelnora
