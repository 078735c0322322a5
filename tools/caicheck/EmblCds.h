/*
 * Turns an EMBL entry into a list of coding sequences, each with its names and its spliced DNA in
 * reading direction. A single pass over the lines collects the features first and the sequence
 * after them, because the features come earlier in the entry. Once the whole sequence is known,
 * the locations are cut out of it, joined and, for the other strand, passed through
 * reverseComplement. A coding sequence whose location cannot be resolved within the entry is left
 * out without a message.
 */
#pragma once
// Minimal reader of the coding sequences of one EMBL nucleotide entry: CDS
// locations (join/complement, partial markers), /gene, /locus_tag and
// /product, and the SQ section. Enough for checks and benchmarks of the
// codon usage code; the program's own EMBL parser lives in src/io.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

namespace caicheck
{

// The dna is in lower case and its length is not checked, so a partial sequence need not be a
// multiple of three. A name without its qualifier stays empty.
struct Cds {
    QString gene, locusTag, product, dna;
};

// Walks backwards and swaps each base, so aacg becomes cgtt. Anything other than a, c, g or t
// becomes n.
inline QString reverseComplement(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        switch (s[i].toLower().unicode()) {
        case 'a':
            r += 't';
            break;
        case 't':
            r += 'a';
            break;
        case 'c':
            r += 'g';
            break;
        case 'g':
            r += 'c';
            break;
        default:
            r += 'n';
        }
    }
    return r;
}

// Reads the first entry of an EMBL file; empty on failure.
inline std::vector<Cds> readEmblCds(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    struct Feature {
        QString location, gene, locusTag, product;
    };
    std::vector<Feature> features;
    QString seq;
    bool inCds = false, inLocation = false, inSeq = false;
    // Points into the last feature while a quoted value runs over several lines. It must be reset
    // before another feature is added, since the vector may then move its elements.
    QString *openQualifier = nullptr;
    while (!in.atEnd()) {
        QString line = in.readLine();
        if (line.endsWith('\r'))
            line.chop(1);
        if (inSeq) {
            if (line.startsWith("//"))
                break;
            for (QChar c : line)
                if (c.isLetter())
                    seq += c.toLower();
            continue;
        }
        if (line.startsWith("SQ")) {
            inSeq = true;
            continue;
        }
        if (!line.startsWith("FT"))
            continue;
        // The key has fixed columns; if they are blank, the line continues the feature above.
        const QString key = line.mid(5, 16).trimmed();
        const QString body = line.mid(21).trimmed();
        if (!key.isEmpty()) {
            inCds = key == "CDS";
            openQualifier = nullptr;
            inLocation = inCds;
            if (inCds)
                features.push_back({body, {}, {}, {}});
            continue;
        }
        if (!inCds)
            continue;
        Feature &ft = features.back();
        if (body.startsWith('/')) {
            inLocation = false;
            openQualifier = nullptr;
            const qsizetype eq = body.indexOf('=');
            const QString name = body.mid(1, eq < 0 ? -1 : eq - 1);
            QString value = eq < 0 ? QString() : body.mid(eq + 1);
            QString *target = name == "gene"        ? &ft.gene
                              : name == "locus_tag" ? &ft.locusTag
                              : name == "product"   ? &ft.product
                                                    : nullptr;
            if (target) {
                *target = value.remove('"');
                // One quote, as in /product="DNA gyrase, means that the value goes on in the next
                // line.
                if (!(value.size() > 0 && body.endsWith('"') && body.count('"') >= 2))
                    openQualifier = target;
            }
        } else if (inLocation) {
            ft.location += body;
        } else if (openQualifier) {
            *openQualifier += ' ' + QString(body).remove('"');
            if (body.endsWith('"'))
                openQualifier = nullptr;
        }
    }
    static const QRegularExpression interval("(complement\\()?<?>?(\\d+)\\.\\.<?>?(\\d+)");
    std::vector<Cds> out;
    for (const Feature &ft : features) {
        if (ft.location.contains(':'))
            continue; // remote intervals
        QString dna;
        bool ok = true;
        auto it = interval.globalMatch(ft.location);
        while (it.hasNext()) {
            const auto m = it.next();
            const qsizetype a = m.captured(2).toLongLong(), b = m.captured(3).toLongLong();
            // Positions count from 1 and include both ends: 3..5 becomes mid(2, 3). One interval
            // outside the sequence drops the whole feature.
            if (a < 1 || b > seq.size() || b < a) {
                ok = false;
                break;
            }
            const QString part = seq.mid(a - 1, b - a + 1);
            dna += m.capturedLength(1) ? reverseComplement(part) : part;
        }
        if (!ok || dna.isEmpty())
            continue;
        // Here the pattern finds no complement directly before an interval, so the parts were
        // joined forwards and are turned once as a whole, which also reverses their order.
        if (ft.location.startsWith("complement(join(") ||
            ft.location.startsWith("complement(order("))
            dna = reverseComplement(dna); // the whole join lies on the other strand
        out.push_back({ft.gene, ft.locusTag, ft.product, dna});
    }
    return out;
}

} // namespace caicheck
