/*
 * Numbers the codons from 0 to 63, so that the genetic code can be a plain array, and converts
 * between these numbers and text. The text maps are built from the same numbering. The order of
 * the bases is written down in several places here (Bases, StandardCode, baseIndex, codonIndex),
 * which must change together.
 */
#include "predict/CodonTools.h"

namespace pelnora::pelnoracodon
{

namespace
{

constexpr char Bases[4] = {'A', 'C', 'G', 'U'};

// Standard code in index order (first base A, C, G, U; then second; then third).
constexpr char StandardCode[Tools::NumCodons + 1] = "KNKNTTTTRSRSIIMI"  // A..
                                                    "QHQHPPPPRRRRLLLL"  // C..
                                                    "EDEDAAAAGGGGVVVV"  // G..
                                                    "*Y*YSSSS*CWCLFLF"; // U..

// Base index of a letter after standardisation (upper case, T read as U).
inline int baseIndex(char16_t c)
{
    // Takes both cases and both T and U, so the fast path needs no standardised copy of the
    // sequence.
    switch (c) {
    case 'A':
    case 'a':
        return 0;
    case 'C':
    case 'c':
        return 1;
    case 'G':
    case 'g':
        return 2;
    case 'T':
    case 't':
    case 'U':
    case 'u':
        return 3;
    default:
        return -1;
    }
}

} // namespace

QString Tools::getStandardizedSequence(const QString &sequence) const
{
    QString s = sequence.toUpper();
    s.replace(QLatin1Char('T'), QLatin1Char('U'));
    return s;
}

QHash<QString, int> Tools::getCodonCounterMap() const
{
    QHash<QString, int> map;
    map.reserve(NumCodons);
    for (int i = 0; i < NumCodons; ++i)
        map.insert(codonText(i), 0);
    return map;
}

QHash<QString, QString> Tools::getCodon2Acid() const
{
    QHash<QString, QString> map;
    map.reserve(NumCodons);
    for (int i = 0; i < NumCodons; ++i)
        map.insert(codonText(i), QString(QLatin1Char(StandardCode[i])));
    return map;
}

bool Tools::checkCodon(const QString &codon) const
{
    if (codon.size() != 3)
        return false;
    for (QChar c : codon) {
        const char16_t u = c.unicode();
        // Lower case fails, while T and U both pass; codonIndex is stricter and refuses T.
        if (u != 'A' && u != 'C' && u != 'G' && u != 'T' && u != 'U')
            return false;
    }
    return true;
}

QString Tools::codonText(int index)
{
    // Two bits per base: 14 is 00 11 10, which reads A, U, G, and StandardCode[14] is M.
    const char text[3] = {Bases[(index >> 4) & 3], Bases[(index >> 2) & 3], Bases[index & 3]};
    return QString::fromLatin1(text, 3);
}

int Tools::codonIndex(const QString &codon)
{
    if (codon.size() != 3)
        return -1;
    int index = 0;
    for (QChar c : codon) {
        const char16_t u = c.unicode();
        const int b = (u == 'A') ? 0 : (u == 'C') ? 1 : (u == 'G') ? 2 : (u == 'U') ? 3 : -1;
        if (b < 0)
            return -1;
        // Builds the index in base 4: AUG goes through 0, 3 and 14.
        index = index * 4 + b;
    }
    return index;
}

const std::array<char, Tools::NumCodons> &Tools::acidOfCodon()
{
    // Filled at the first call and shared afterwards; the terminating zero of StandardCode is left
    // out.
    static const std::array<char, NumCodons> table = [] {
        std::array<char, NumCodons> t{};
        for (int i = 0; i < NumCodons; ++i)
            t[i] = StandardCode[i];
        return t;
    }();
    return table;
}

void Tools::encodeCodons(const QString &sequence, std::basic_string<std::uint8_t> &out)
{
    // Upper-casing outside ASCII may change the length of the text, and with
    // it the reading frame: such sequences take the general route.
    for (QChar c : sequence) {
        if (c.unicode() >= 0x80) {
            // One letter can become two, as a sharp s becomes SS, so codons must be cut after the
            // conversion.
            const QString standard = Tools().getStandardizedSequence(sequence);
            bool ascii = true;
            for (QChar d : standard)
                ascii = ascii && d.unicode() < 0x80;
            if (ascii) {
                // Goes one level deep only, since the text passed on is all ASCII.
                encodeCodons(standard, out);
            } else {
                out.resize(static_cast<std::size_t>(standard.size() / 3));
                for (qsizetype k = 0; k < standard.size() / 3; ++k) {
                    const int i = codonIndex(standard.mid(3 * k, 3));
                    out[static_cast<std::size_t>(k)] =
                        i < 0 ? NoCodon : static_cast<std::uint8_t>(i);
                }
            }
            return;
        }
    }
    // One or two letters left over at the end are dropped; fewer than three letters give an empty
    // result.
    const qsizetype n = sequence.size() / 3;
    out.resize(static_cast<std::size_t>(n));
    const char16_t *s = reinterpret_cast<const char16_t *>(sequence.constData());
    for (qsizetype k = 0; k < n; ++k) {
        const int b1 = baseIndex(s[3 * k]);
        const int b2 = baseIndex(s[3 * k + 1]);
        const int b3 = baseIndex(s[3 * k + 2]);
        // A bad letter spoils just its own codon, and the slot is kept, so out[k] still stands for
        // letters 3k to 3k + 2.
        out[static_cast<std::size_t>(k)] = (b1 < 0 || b2 < 0 || b3 < 0)
                                               ? NoCodon
                                               : static_cast<std::uint8_t>(16 * b1 + 4 * b2 + b3);
    }
}

} // namespace pelnora::pelnoracodon
