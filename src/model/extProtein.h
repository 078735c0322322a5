#pragma once
// A protein read from an annotated genome: the protein record plus its coding
// regions, its coding DNA, its organism group and its codon adaptation index
// (kept as the record's "CAI" signal).

#include "model/CodingArea.h"
#include "model/CodingRegion.h"
#include "model/Protein.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pelnora {

class extProtein : public Protein, public CodingRegion {
  public:
    // Organism-group codes of an annotated genome.
    static constexpr int GRAMP = 0;
    static constexpr int GRAMN = 1;
    static constexpr int EUKARYA = 2;
    static constexpr int ARCHAEA = 3;
    static constexpr int VIRUSES = 4;
    static constexpr int OTHER = 5;
    static constexpr int AUTO = 10;

    // One constructor per constructor of Protein; each only forwards.
    extProtein();
    extProtein(const QString &name, const QString &sequence);
    extProtein(std::int64_t id, const QString &name, Uncomputed);
    extProtein(const QString &name, const QString &shortName, const QString &sequence);
    extProtein(const QString &name, const QString &shortName, const QString &organism,
               const QString &sequence, float pI, float MW, std::int16_t helices,
               const QString &accession);
    extProtein(const QString &name, const QString &sequence, float pI, float MW);
    extProtein(const QString &name, float pI, float MW);
    ~extProtein() override;

    virtual void setOrganismGroup(int group) { type = group; }
    void setDNASequence(const QString &dna) override { dnaseq = dna; }
    // Stores value x 1000 as the CAI signal; returns true.
    virtual bool setCodingLevel(double value);
    // Stores the value (as a 32-bit float) as the CAI signal.
    void setCAI(double cai) override;
    virtual int getOrganismGroup() const { return type; }
    // The coding DNA; empty when none was attached.
    QString getDNASequence() const override { return dnaseq; }
    // The coding regions in location order (empty when none were added).
    virtual const std::vector<CodingArea> &getCodingRegions() const { return codingRegions; }
    // The CAI signal, -1 when unset.
    double getCAI() const override;
    virtual void addCodingRegions(const std::vector<CodingArea> &areas);
    virtual void addCodingRegion(std::int32_t start, std::int32_t stop, bool complement);

  private:
    std::vector<CodingArea> codingRegions;
    QString dnaseq;
    int type = 0;
};

using extProteinPtr = std::shared_ptr<extProtein>;

} // namespace pelnora
