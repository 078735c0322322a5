#include "io/DnaText.h"

#include "io/LineReader.h"

namespace pelnora::dnatext {

namespace {

// 1 for the bytes kept as bases (neither white space nor digits).
struct KeepTable {
    unsigned char t[256];
    constexpr KeepTable() : t()
    {
        for (int c = 0; c < 256; ++c)
            t[c] = !(isJavaSpace(static_cast<char>(c)) || isDigit(static_cast<char>(c)));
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
            complement[c] = u == 'A' ? 'T' : u == 'T' ? 'A' : u == 'G' ? 'C' : u == 'C' ? 'G' : u;
        }
    }
};
constexpr BaseTables tables;

bool isAscii(const QByteArray &b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char16_t upperChar(char16_t c) { return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c; }

} // namespace

void appendBases(std::string &out, std::string_view line)
{
    const size_t used = out.size();
    out.resize(used + line.size());
    char *o = out.data() + used;
    for (char c : line) {
        *o = c;
        o += keep.t[static_cast<unsigned char>(c)];
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

QString upper(const QByteArray &bases)
{
    if (!isAscii(bases)) {
        QString s = QString::fromUtf8(bases);
        for (QChar &c : s)
            c = QChar(upperChar(c.unicode()));
        return s;
    }
    QByteArray out(bases.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bases.size(); ++i)
        out[i] = tables.upper[static_cast<unsigned char>(bases[i])];
    return QString::fromLatin1(out);
}

QString reverseComplement(const QByteArray &bases)
{
    if (!isAscii(bases))
        return reverseComplement(QString::fromUtf8(bases));
    const qsizetype n = bases.size();
    QByteArray out(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        out[n - 1 - i] = tables.complement[static_cast<unsigned char>(bases[i])];
    return QString::fromLatin1(out);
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
