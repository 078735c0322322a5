#include "io/AbstractGenBankParser.h"

#include "io/LineReader.h"

#include <memory>

namespace pelnora {

namespace {

size_t skipSpace(std::string_view s, size_t i = 0)
{
    while (i < s.size() && isAsciiSpace(s[i]))
        ++i;
    return i;
}

size_t skipToken(std::string_view s, size_t i)
{
    while (i < s.size() && !isAsciiSpace(s[i]) && s[i] != '/')
        ++i;
    return i;
}

// "\s*([^/\s]+)\s{3,}([^/\s]+)"
bool matchFeature(std::string_view line, std::string_view *key, std::string_view *loc)
{
    const size_t a = skipSpace(line);
    const size_t b = skipToken(line, a);
    if (b == a)
        return false;
    const size_t c = skipSpace(line, b);
    // "ACCESSION   X1" has a gap of three and gives key and location; "DEFINITION  Yeast" has only
    // two and is left to the keyword test in startParsing.
    if (c - b < 3)
        return false;
    const size_t d = skipToken(line, c);
    if (d == c)
        return false;
    *key = line.substr(a, b - a);
    *loc = line.substr(c, d - c);
    return true;
}

// "\s*/([^=]+)=("?)(.*)\2"
bool matchQualifier(std::string_view line, std::string_view *name, std::string_view *value)
{
    size_t i = skipSpace(line);
    if (i >= line.size() || line[i] != '/')
        return false;
    ++i;
    const size_t eq = line.find('=', i);
    // Refuses a qualifier without '=' (such as "/pseudo") and one with an empty name.
    if (eq == std::string_view::npos || eq == i)
        return false;
    *name = line.substr(i, eq - i);
    *value = qualifierValue(line.substr(eq + 1));
    return true;
}

} // namespace

AbstractGenBankParser::AbstractGenBankParser(const QFileInfo &file)
    : FlatFileParser(file), gbk(sourceFile), gbkdata(sourceText)
{
}

AbstractGenBankParser::AbstractGenBankParser(const QString &text)
    : FlatFileParser(text), gbk(sourceFile), gbkdata(sourceText)
{
}

void AbstractGenBankParser::extractDNAInto(QIODevice &out)
{
    sections.clear();
    std::unique_ptr<LineReader> in = openSource();
    DnaWriter writer(out);
    QString accession;
    bool inSequence = false;
    std::int64_t start = 0;
    // Start and length count positions in the writer's output, not in the source; a repeated
    // accession replaces the earlier entry.
    auto endSection = [&] {
        sections.insert(accession, DnaSection{start, writer.position() - start});
        inSequence = false;
    };
    std::string_view line, rest;
    bool continues = false;
    while (in->readPiece(line, continues)) {
        if (!in->pieceStartsLine()) {
            // A further piece of a long line.
            if (inSequence)
                writer.addBases(line);
            continue;
        }
        if (inSequence) {
            if (line.find("//") != std::string_view::npos)
                endSection();
            else
                writer.addBases(line);
            continue;
        }
        if (startsWith(line, "ACCESSION") && spaceThenRest(line.substr(9), &rest)) {
            accession = toQString(rest);
        } else if (startsWith(line, "ORIGIN")) {
            inSequence = true;
            start = writer.position();
        }
    }
    // The last record may end without "//"; its section is closed here.
    if (inSequence)
        endSection();
    writer.finish();
    in->close();
}

QString AbstractGenBankParser::getDNASequence(const QString &accession, std::int64_t start,
                                              std::int64_t stop, bool complement)
{
    // Must come before the lookup, since sections is filled only by extractDNAInto.
    if (!openDNA())
        return QString();
    bool ok = true;
    return sectionDNA(sections.value(accession), start, stop, complement, &ok);
}

void AbstractGenBankParser::startParsing()
{
    std::unique_ptr<LineReader> in = openSource();
    bool organismPresent = true;
    QString organism;
    bool qualifierPending = false;
    QString qualifierName;
    QString value;
    bool hasKey = false;
    QString key;
    QString location;
    bool startPending = false;
    bool inSequence = false;

    auto flush = [&] {
        if (!qualifierPending)
            return;
        // A value whose quote closed on a later line: the quotes enclose it,
        // as they do on one line; they are no part of the value.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        element(qualifierName, value);
        value = QString();
        qualifierPending = false;
    };
    auto complete = [&] {
        if (!hasKey)
            return;
        if (startPending)
            startFeature(key, location);
        startPending = false;
        endFeature(key, location);
        location = QString();
    };
    auto beginFeature = [&](std::string_view k, std::string_view loc) {
        flush();
        complete();
        key = toQString(k);
        hasKey = true;
        location += toQString(loc);
        startPending = true;
    };

    std::string_view line;
    bool continues = false;
    while (in->readPiece(line, continues)) {
        // A line longer than the reader keeps is only allowed in the
        // sequence section, which is skipped.
        if (continues) {
            if (!inSequence)
                throw in->lineTooLong();
            while (continues && in->readPiece(line, continues)) {
            }
            continue;
        }
        // The sequence section: nothing in it belongs to a feature.
        if (inSequence) {
            if (!startsWith(line, "//") && !startsWith(line, "LOCUS"))
                continue;
            inSequence = false;
        }
        std::string_view g1, g2;
        if (organismPresent) {
            const size_t i = skipSpace(line);
            if (line.substr(i, 8) == "ORGANISM" &&
                spaceThenRest(line.substr(i + 8), &g1)) {
                if (!organism.isEmpty())
                    organism += QLatin1Char(' ');
                organism += toQString(g1);
                continue;
            }
        }
        if (matchFeature(line, &g1, &g2)) {
            beginFeature(g1, g2);
            continue;
        }
        if (matchQualifier(line, &g1, &g2)) {
            if (organismPresent && !organism.isEmpty()) {
                setOrganism(organism);
                organismPresent = false;
            }
            flush();
            if (startPending) {
                startFeature(key, location);
                startPending = false;
            }
            qualifierName = toQString(g1);
            qualifierPending = true;
            value += toQString(g2);
            continue;
        }
        // A keyword at the start of the line ("ORIGIN", "BASE COUNT",
        // "DEFINITION", "//" ...) never continues a qualifier or a location:
        // it is a header element of its own, like the keywords above.
        if (!line.empty() && !isAsciiSpace(line[0]) && (line[0] != '/' || startsWith(line, "//"))) {
            size_t e = 0;
            while (e < line.size() && !isAsciiSpace(line[e]))
                ++e;
            beginFeature(line.substr(0, e), std::string_view());
            if (line.substr(0, e) == "ORIGIN")
                inSequence = true;
            continue;
        }
        // Continuation: a line whose first non-blank character is not "/".
        const size_t i = skipSpace(line);
        if (i < line.size() && line[i] != '/') {
            QString &target = qualifierPending ? value : location;
            target += QLatin1Char(' ');
            target += toQString(line.substr(i));
        }
    }
    in->close();
    flush();
    complete();
}

} // namespace pelnora
