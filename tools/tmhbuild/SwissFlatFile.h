#pragma once
// A small reader of Swiss-Prot flat files: per entry the name (ID line), the
// first accession (AC), the organism (OS) and its lineage (OC), the sequence
// (SQ block) and the
// TRANSMEM and SIGNAL features of the feature table (FT).

#include <QString>
#include <vector>

namespace tmhbuild
{

// A residue range of a feature, 0-based, end exclusive.
struct Range {
    int start = 0;
    int end = 0;
    bool operator==(const Range &) const = default;
};

struct SwissEntry {
    QString name;
    QString accession;
    QString organism;
    QString lineage;            // the OC lines, joined by spaces
    QString sequence;           // upper case, letters only
    int signalEnd = 0;          // residues of the annotated signal peptide, 0 = none
    std::vector<Range> helices; // TRANSMEM features with both ends known, in file order
    int uncertainHelices = 0;   // TRANSMEM features with an uncertain end ("<", ">", "?")
    int helixCount() const { return int(helices.size()) + uncertainHelices; }
};

// Reads every entry of the file. Throws std::runtime_error naming the file
// and line when the file cannot be read, an entry has no ID line or no
// sequence, or a feature lies outside its sequence.
std::vector<SwissEntry> readSwissFlatFile(const QString &path);

} // namespace tmhbuild
