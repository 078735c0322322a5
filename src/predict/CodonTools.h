#pragma once
// Genetic code and codon helpers of the codon-usage calculation.

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>

namespace pelnora::pelnoracodon
{

class Tools
{
  public:
    // Number of distinct codons; codon indexes run from 0 to NumCodons - 1.
    static constexpr int NumCodons = 64;
    // Marks a position whose three letters are not a valid codon.
    static constexpr std::uint8_t NoCodon = 0xff;

    // Upper-cases the sequence and replaces every "T" by "U".
    QString getStandardizedSequence(const QString &sequence) const;
    // All 64 codons, each mapped to 0.
    QHash<QString, int> getCodonCounterMap() const;
    // The standard genetic code: codon -> one-letter amino acid, stops -> "*".
    QHash<QString, QString> getCodon2Acid() const;
    // True when the text has exactly three letters, each of A, C, G, T or U.
    bool checkCodon(const QString &codon) const;

    // Helpers of the fast path. Codon index = 16 * b1 + 4 * b2 + b3 with
    // A = 0, C = 1, G = 2, U = 3.
    static QString codonText(int index);
    static int codonIndex(const QString &codon); // -1 unless a standardised valid codon
    // Amino-acid letter of every codon index.
    static const std::array<char, NumCodons> &acidOfCodon();
    // Codon indexes of the standardised sequence, one per complete codon
    // (position 0, 3, 6, ...), NoCodon where the letters are not valid.
    static void encodeCodons(const QString &sequence, std::basic_string<std::uint8_t> &out);
};

} // namespace pelnora::pelnoracodon
