#include "io/AbstractGenBankParser.h"

#include "io/DnaText.h"
#include "io/LineReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>

namespace pelnora {

namespace {

size_t skipSpace(std::string_view s, size_t i = 0)
{
    while (i < s.size() && isJavaSpace(s[i]))
        ++i;
    return i;
}

size_t skipToken(std::string_view s, size_t i)
{
    while (i < s.size() && !isJavaSpace(s[i]) && s[i] != '/')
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
    if (eq == std::string_view::npos || eq == i)
        return false;
    *name = line.substr(i, eq - i);
    const std::string_view rest = line.substr(eq + 1);
    if (!rest.empty() && rest[0] == '"') {
        const size_t close = rest.rfind('"');
        if (close > 0) {
            *value = rest.substr(1, close - 1);
            return true;
        }
    }
    *value = rest;
    return true;
}

} // namespace

AbstractGenBankParser::AbstractGenBankParser(const QFileInfo &file) : gbk(file), hasFile_(true) {}

AbstractGenBankParser::AbstractGenBankParser(const QString &text) : gbkdata(text) {}

AbstractGenBankParser::~AbstractGenBankParser() = default;

QString AbstractGenBankParser::getRevComplement(const QString &dna) const
{
    return dnatext::reverseComplement(dna);
}

void AbstractGenBankParser::extractDNA(const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw SourceReadError(openErrorDescription(path, out).toStdString());
    extractDNAInto(out);
    out.close();
}

void AbstractGenBankParser::extractDNAInto(QIODevice &out)
{
    sections.clear();
    std::unique_ptr<LineReader> in = hasFile_ ? std::make_unique<LineReader>(gbk.filePath())
                                              : std::make_unique<LineReader>(gbkdata.toUtf8());
    std::string buffer;
    std::int64_t written = 0;
    auto writeOut = [&] {
        if (out.write(buffer.data(), static_cast<qint64>(buffer.size())) !=
            static_cast<qint64>(buffer.size()))
            throw SourceReadError(out.errorString().toStdString());
        written += static_cast<std::int64_t>(buffer.size());
        buffer.clear();
    };
    QString accession;
    bool inSequence = false;
    std::int64_t start = 0;
    auto endSection = [&] {
        sections.insert(accession,
                        Section{start, written + static_cast<std::int64_t>(buffer.size()) - start});
        inSequence = false;
    };
    std::string_view line, rest;
    while (in->readLine(line)) {
        if (inSequence) {
            if (line.find("//") != std::string_view::npos)
                endSection();
            else
                dnatext::appendBases(buffer, line);
            if (buffer.size() >= (1u << 20))
                writeOut();
            continue;
        }
        if (startsWith(line, "ACCESSION") && spaceThenRest(line.substr(9), &rest)) {
            accession = toQString(rest);
        } else if (startsWith(line, "ORIGIN")) {
            inSequence = true;
            start = written + static_cast<std::int64_t>(buffer.size());
        }
    }
    if (inSequence)
        endSection();
    writeOut();
    in->close();
}

bool AbstractGenBankParser::openDNA()
{
    if (dnaReader)
        return true;
    if (dnaFailed)
        return false;
    auto tmp = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                QStringLiteral("/pelnora-dna-XXXXXX.tmp"));
    try {
        if (!tmp->open())
            throw SourceReadError(tmp->errorString().toStdString());
        extractDNAInto(*tmp);
        if (!tmp->flush())
            throw SourceReadError(tmp->errorString().toStdString());
        auto reader = std::make_unique<QFile>(tmp->fileName());
        if (!reader->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw SourceReadError(reader->errorString().toStdString());
        dna = std::move(tmp);
        dnaReader = std::move(reader);
    } catch (const SourceReadError &e) {
        std::fprintf(stderr, "IOException:%s\n", e.what());
        dnaFailed = true;
        return false;
    }
    return true;
}

QString AbstractGenBankParser::getDNASequence(const QString &accession, std::int64_t start,
                                              std::int64_t stop, bool complement)
{
    if (!openDNA())
        return QString();
    const auto it = sections.constFind(accession);
    if (it == sections.constEnd() || start < 1 || stop < start || stop > it->length) {
        std::fprintf(stderr, "IOException:interval %lld..%lld is outside the sequence\n",
                     static_cast<long long>(start), static_cast<long long>(stop));
        return QString();
    }
    const std::int64_t n = stop - start + 1;
    QByteArray bytes;
    if (!dnaReader->seek(it->offset + start - 1) || (bytes = dnaReader->read(n)).size() != n) {
        std::fprintf(stderr, "IOException:%s\n", qPrintable(dnaReader->errorString()));
        return QString();
    }
    return complement ? dnatext::reverseComplement(bytes) : dnatext::upper(bytes);
}

std::int64_t AbstractGenBankParser::sourceLength() const
{
    if (hasFile_)
        return QFileInfo(gbk.filePath()).size();
    return gbkdata.size();
}

void AbstractGenBankParser::startParsing()
{
    std::unique_ptr<LineReader> in = hasFile_ ? std::make_unique<LineReader>(gbk.filePath())
                                              : std::make_unique<LineReader>(gbkdata.toUtf8());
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
    while (in->readLine(line)) {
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
        if (!line.empty() && !isJavaSpace(line[0]) && (line[0] != '/' || startsWith(line, "//"))) {
            size_t e = 0;
            while (e < line.size() && !isJavaSpace(line[e]))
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
