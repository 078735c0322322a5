#include "io/DnaText.h"

#include "io/LineReader.h"

#include <cstdint>
#include <cstring>

namespace pelnora::dnatext {

namespace {

// 1 for the bytes kept as bases (neither white space nor digits).
struct KeepTable {
    unsigned char t[256];
    constexpr KeepTable() : t()
    {
        for (int c = 0; c < 256; ++c)
            t[c] = !(isAsciiSpace(static_cast<char>(c)) || isDigit(static_cast<char>(c)));
    }
};
constexpr KeepTable keep;

// Upper case and the complementary base of every ASCII byte.
struct BaseTables {
    char upper[128];
    char complement[128];
    constexpr BaseTables() : upper(), complement()
    {
        for (int c = 0; c < 128; ++c) {
            const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c);
            upper[c] = u;
            // Works on the folded letter, so 'a' and 'A' both give 'T'; letters other than A, T, G
            // and C are only put in upper case.
            complement[c] = u == 'A' ? 'T' : u == 'T' ? 'A' : u == 'G' ? 'C' : u == 'C' ? 'G' : u;
        }
    }
};
constexpr BaseTables tables;

bool isAscii(const QByteArray &b)
{
    // Only a byte of 0x80 or more can set the top bit of the combined value; empty input counts as
    // ASCII.
    unsigned char any = 0;
    for (char c : b)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

char16_t upperChar(char16_t c) { return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c; }

} // namespace

std::size_t countBases(std::string_view line)
{
    std::size_t n = 0;
    for (const char c : line)
        n += keep.t[static_cast<unsigned char>(c)];
    return n;
}

void appendBases(std::string &out, std::string_view line)
{
    const size_t used = out.size();
    // Makes room for the case that every byte is kept; the last resize cuts off the surplus. The
    // line must not point into out, since this may move its buffer.
    out.resize(used + line.size());
    char *o = out.data() + used;
    const char *p = line.data();
    const char *const end = p + line.size();
    // Eight bytes at a time while none of them is below ':' (white space and
    // digits all are); the rest byte by byte.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // Subtracting ':' (0x3A) sets the top bit of a smaller byte: a blank, 0x20, becomes
            // 0xE6, while 'a', 0x61, becomes 0x27. The ~word term excludes bytes that had the top
            // bit set already.
            if (((word - ones * ':') & ~word & highs) == 0) {
                std::memcpy(o, p, 8);
                o += 8;
                p += 8;
                continue;
            }
        }
        const char c = *p++;
        *o = c;
        // A dropped byte does not advance o and is overwritten by the next one.
        o += keep.t[static_cast<unsigned char>(c)];
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

QString upper(const QByteArray &bases)
{
    // The tables have 128 entries, and a multi-byte character would break the match of one byte to
    // one character.
    if (!isAscii(bases)) {
        QString s = QString::fromUtf8(bases);
        for (QChar &c : s)
            c = QChar(upperChar(c.unicode()));
        return s;
    }
    // ASCII: one table lookup per base, written straight into the text.
    const qsizetype n = bases.size();
    const unsigned char *in = reinterpret_cast<const unsigned char *>(bases.constData());
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        o[i] = static_cast<unsigned char>(tables.upper[in[i]]);
    return out;
}

QString reverseComplement(const QByteArray &bases)
{
    if (!isAscii(bases))
        return reverseComplement(QString::fromUtf8(bases));
    const qsizetype n = bases.size();
    const unsigned char *in = reinterpret_cast<const unsigned char *>(bases.constData());
    QString out(n, Qt::Uninitialized);
    // Starts behind the last character and fills backwards while the input is read forwards:
    // "aacg" becomes "CGTT".
    char16_t *o = reinterpret_cast<char16_t *>(out.data()) + n;
    for (qsizetype i = 0; i < n; ++i)
        *--o = static_cast<unsigned char>(tables.complement[in[i]]);
    return out;
}

QString reverseComplement(const QString &bases)
{
    QString out(bases.size(), Qt::Uninitialized);
    QChar *o = out.data();
    for (qsizetype i = bases.size() - 1; i >= 0; --i) {
        char16_t c = upperChar(bases.at(i).unicode());
        switch (c) {
        case 'A': c = 'T'; break;
        case 'T': c = 'A'; break;
        case 'G': c = 'C'; break;
        case 'C': c = 'G'; break;
        default: break;
        }
        *o++ = QChar(c);
    }
    return out;
}

} // namespace pelnora::dnatext
