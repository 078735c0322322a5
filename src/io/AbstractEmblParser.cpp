#include "io/AbstractEmblParser.h"

#include "io/DnaText.h"
#include "io/FeatureLocation.h"
#include "io/LineReader.h"
#include "model/extProtein.h"

#include <QDir>
#include <QTemporaryFile>
#include <cstdio>

namespace pelnora {

namespace {

size_t skipSpace(std::string_view s, size_t i = 0)
{
    while (i < s.size() && isJavaSpace(s[i]))
        ++i;
    return i;
}

// "\s*KEY" followed by the rest: returns the offset after KEY or npos.
size_t afterKey(std::string_view line, std::string_view key)
{
    const size_t i = skipSpace(line);
    if (line.substr(i, key.size()) != key)
        return std::string_view::npos;
    return i + key.size();
}

// "\s*FT\s{2,}(\S+)\s{2,}" + a location: the key and the offset of the location.
bool matchFeature(std::string_view line, std::string_view *key, size_t *locStart)
{
    size_t i = afterKey(line, "FT");
    if (i == std::string_view::npos)
        return false;
    size_t j = skipSpace(line, i);
    if (j - i < 2 || j >= line.size())
        return false;
    size_t k = j;
    while (k < line.size() && !isJavaSpace(line[k]))
        ++k;
    size_t l = skipSpace(line, k);
    if (l - k < 2 || l >= line.size())
        return false;
    if (!startsWithLocation(line.substr(l)))
        return false;
    *key = line.substr(j, k - j);
    *locStart = l;
    return true;
}

// Java "\s+" at i, at least one character: the offset after it or npos.
size_t spaceRun(std::string_view s, size_t i)
{
    const size_t j = skipSpace(s, i);
    return j > i ? j : std::string_view::npos;
}

// "\s*FT\s+/([^=]+)=?("?)(.*)\2": name and value (group 3).
bool matchQualifier(std::string_view line, std::string_view *name, std::string_view *value)
{
    size_t i = afterKey(line, "FT");
    if (i == std::string_view::npos)
        return false;
    i = spaceRun(line, i);
    if (i == std::string_view::npos || i >= line.size() || line[i] != '/')
        return false;
    ++i;
    const size_t eq = line.find('=', i);
    if (eq == i)
        return false;
    if (eq == std::string_view::npos) {
        *name = line.substr(i);
        *value = std::string_view();
        return true;
    }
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

bool isCodeChar(char c) { return (c >= 'A' && c <= 'Z') || c == '^'; }

// First match of "\s*FT\s+" removed.
std::string_view dropFirstFT(std::string_view s, std::string &scratch)
{
    for (size_t j = 0; j + 2 < s.size(); ++j) {
        if (s[j] == 'F' && s[j + 1] == 'T' && isJavaSpace(s[j + 2])) {
            size_t b = j;
            while (b > 0 && isJavaSpace(s[b - 1]))
                --b;
            const size_t e = skipSpace(s, j + 2);
            scratch.assign(s.substr(0, b));
            scratch.append(s.substr(e));
            return scratch;
        }
    }
    return s;
}

bool contains(std::string_view s, std::string_view w) { return s.find(w) != std::string_view::npos; }

int organismGroupOf(std::string_view line)
{
    for (auto w : {"Proteobacteria", "Chlamydiae", "Spirochaetes", "Deinococcus-Thermus",
                   "Cyanobacteria", "Bacteroidetes"})
        if (contains(line, w))
            return AbstractEmblParser::GRAMN;
    if (contains(line, "Firmicutes") || contains(line, "Actinobacteria"))
        return AbstractEmblParser::GRAMP;
    if (contains(line, "Archaea"))
        return AbstractEmblParser::ARCHAEA;
    if (contains(line, "Eukaryota"))
        return AbstractEmblParser::EUKARYA;
    if (contains(line, "Viruses"))
        return AbstractEmblParser::VIRUSES;
    return -1;
}

QString removeAll(std::string_view line, std::string_view key)
{
    // every match of "KEY\s+" removed
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        if (line.substr(i, key.size()) == key && i + key.size() < line.size() &&
            isJavaSpace(line[i + key.size()])) {
            i = skipSpace(line, i + key.size());
            continue;
        }
        out.push_back(line[i++]);
    }
    return toQString(out);
}

std::unique_ptr<LineReader> openSource(bool hasFile, const QFileInfo &file, const QString &text)
{
    if (hasFile)
        return std::make_unique<LineReader>(file.filePath());
    return std::make_unique<LineReader>(text.toUtf8());
}

} // namespace

AbstractEmblParser::AbstractEmblParser(const QFileInfo &file) : embl(file), hasFile_(true) {}

AbstractEmblParser::AbstractEmblParser(const QString &text) : embldata(text) {}

AbstractEmblParser::~AbstractEmblParser() { releaseDNA(); }

std::int64_t AbstractEmblParser::sourceLength() const
{
    if (hasFile_)
        return QFileInfo(embl.filePath()).size();
    return embldata.size();
}

void AbstractEmblParser::startParsing()
{
    auto in = openSource(hasFile_, embl, embldata);
    currentEntry = 0;
    currentForeign = false;

    std::int64_t lineNo = 0;
    bool organismPresent = true;
    QString organism;
    bool qualifierPending = false;
    QString qualifierName;
    std::string value; // bytes of the pending qualifier's value
    value.reserve(100);
    bool hasKey = false;
    QString key;
    std::vector<CodingArea> areas;
    int parts = 0;
    bool taxonomyPresent = false;
    QString taxonomy;
    std::string location, scratch;

    auto flush = [&] {
        if (!value.empty() && value.back() == '}' && value.find('{') != std::string::npos)
            value.resize(value.rfind('{'));
        if (value.empty()) {
            std::printf("Error in EMBL-file ! Line: %lld\n", static_cast<long long>(lineNo));
            std::fflush(stdout);
        }
        // trimmed of the characters up to U+0020, which are single bytes
        size_t b = 0, e = value.size();
        while (b < e && static_cast<unsigned char>(value[b]) <= 0x20)
            ++b;
        while (e > b && static_cast<unsigned char>(value[e - 1]) <= 0x20)
            --e;
        element(qualifierName, toQString(std::string_view(value).substr(b, e - b)));
        qualifierPending = false;
    };
    auto newValue = [&] { value.clear(); };
    auto countEntry = [&](std::string_view l) {
        if (startsWith(l, "//"))
            ++currentEntry;
    };

    std::string_view line;
    while (in->readLine(line)) {
        ++lineNo;
        std::string_view g1, g2;

        // 1. organism
        if (organismPresent) {
            const size_t i = afterKey(line, "OS");
            if (i != std::string_view::npos && spaceThenRest(line.substr(i), &g1)) {
                if (!organism.isEmpty())
                    organism += QLatin1Char(' ');
                organism += toQString(g1);
                continue;
            }
        }
        // 2. feature
        size_t locStart = 0;
        if (matchFeature(line, &g1, &locStart)) {
            if (qualifierPending) {
                flush();
                newValue();
            }
            if (parts > 0 && hasKey)
                endCDSRNA(key, areas);
            key = toQString(g1);
            hasKey = true;
            location.assign(line.substr(locStart));
            bool continued = !line.empty() && line.back() == ',';
            while (continued && in->readLine(line)) {
                ++lineNo;
                countEntry(line);
                location.append(dropFirstFT(line, scratch));
                continued = !line.empty() && line.back() == ',';
            }
            FeatureLocation loc = readLocation(location);
            areas = std::move(loc.areas);
            parts = loc.parts;
            currentForeign = loc.foreign;
            startCDSRNA(key, areas);
            continue;
        }
        // 3. qualifier
        if (matchQualifier(line, &g1, &g2)) {
            if (organismPresent && !organism.isEmpty()) {
                setOrganism(organism);
                organismPresent = false;
            }
            if (qualifierPending)
                flush();
            qualifierName = toQString(g1);
            qualifierPending = true;
            newValue();
            if (!g2.empty() && g2[0] == '"')
                g2.remove_prefix(1);
            value.append(g2);
            continue;
        }
        // 4. continuation
        {
            const size_t i = afterKey(line, "FT");
            if (i != std::string_view::npos && spaceThenRest(line.substr(i), &g1)) {
                if (!g1.empty() && g1.back() == '"')
                    g1.remove_suffix(1);
                value += ' ';
                value.append(g1);
                continue;
            }
        }
        // 5. taxonomy and organism group
        if (startsWith(line, "OC")) {
            const int group = organismGroupOf(line);
            if (group >= 0)
                setOrganismGroup(group);
            if (!taxonomyPresent) {
                taxonomy = QString();
                taxonomy.reserve(16);
                taxonomyPresent = true;
            }
            taxonomy += javaTrim(toQString(line.substr(2)));
            if (line.back() != ';') {
                setTaxonomy(taxonomy.left(std::max<qsizetype>(0, taxonomy.size() - 1)));
                taxonomyPresent = false;
            }
            continue;
        }
        // 6. accession
        if (startsWith(line, "AC")) {
            setEMBLAccession(removeAll(line, "AC"));
            continue;
        }
        // 7. any other line code with content
        {
            const size_t i = skipSpace(line);
            if (i + 2 <= line.size() && isCodeChar(line[i]) && isCodeChar(line[i + 1]) &&
                spaceThenRest(line.substr(i + 2), &g2)) {
                EMBLFeature(toQString(line.substr(i, 2)), toQString(g2));
                continue;
            }
        }
        // 8. ignored (sequence lines, "XX", "//")
        countEntry(line);
    }
    in->close();
    if (qualifierPending)
        flush();
    if (parts > 0 && hasKey)
        endCDSRNA(key, areas);
    parsingStopped();
}

void AbstractEmblParser::noteDNAOrigin(const extProtein *protein)
{
    origins.insert(protein, Origin{currentEntry, currentForeign});
}

QString AbstractEmblParser::getRevComplement(const QString &dna) const
{
    return dnatext::reverseComplement(dna);
}

QString AbstractEmblParser::getDNASequence(const extProtein &protein)
{
    const auto it = origins.constFind(&protein);
    const Origin origin = it == origins.constEnd() ? Origin{} : *it;
    if (origin.foreign)
        return QString();
    QString out;
    for (const CodingArea &a : protein.getCodingRegions()) {
        bool ok = true;
        const QString part =
            intervalDNA(origin.entry, a.getStartPos(), a.getStopPos(), a.isComplement(), &ok);
        if (ok)
            out += part;
    }
    return out;
}

QString AbstractEmblParser::getDNASequence(std::int64_t start, std::int64_t stop, bool complement)
{
    bool ok = true;
    return intervalDNA(0, start, stop, complement, &ok);
}

bool AbstractEmblParser::openDNA()
{
    if (dna)
        return true;
    if (!hasFile_ || dnaFailed)
        return false;
    auto tmp = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                QStringLiteral("/pelnora-dna-XXXXXX.tmp"));
    try {
        if (!tmp->open())
            throw SourceReadError(tmp->errorString().toStdString());
        extractDNAInto(*tmp);
        if (!tmp->flush())
            throw SourceReadError(tmp->errorString().toStdString());
    } catch (const SourceReadError &e) {
        std::fprintf(stderr, "IOException:%s\n", e.what());
        dnaFailed = true;
        return false;
    }
    auto reader = std::make_unique<QFile>(tmp->fileName());
    if (!reader->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "IOException:%s\n", qPrintable(reader->errorString()));
        dnaFailed = true;
        return false;
    }
    dna = std::move(tmp);
    dnaReader = std::move(reader);
    return true;
}

void AbstractEmblParser::releaseDNA()
{
    dnaReader.reset();
    dna.reset();
    sections.clear();
    dnaFailed = false;
}

QString AbstractEmblParser::intervalDNA(int entry, std::int64_t start, std::int64_t stop,
                                        bool complement, bool *ok)
{
    *ok = false;
    if (!openDNA())
        return QString();
    const Section s = entry >= 0 && static_cast<size_t>(entry) < sections.size()
                          ? sections[static_cast<size_t>(entry)]
                          : Section{};
    if (s.offset < 0 || start < 1 || stop < start || stop > s.length) {
        std::fprintf(stderr, "IOException:interval %lld..%lld is outside the sequence\n",
                     static_cast<long long>(start), static_cast<long long>(stop));
        return QString();
    }
    const std::int64_t n = stop - start + 1;
    QByteArray bytes;
    if (!dnaReader->seek(s.offset + start - 1) || (bytes = dnaReader->read(n)).size() != n) {
        std::fprintf(stderr, "IOException:%s\n", qPrintable(dnaReader->errorString()));
        return QString();
    }
    *ok = true;
    return complement ? dnatext::reverseComplement(bytes) : dnatext::upper(bytes);
}

void AbstractEmblParser::extractDNA(const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw SourceReadError(openErrorDescription(path, out).toStdString());
    extractDNAInto(out);
    out.close();
}

void AbstractEmblParser::extractDNAInto(QIODevice &out)
{
    sections.clear();
    if (!hasFile_)
        return;
    LineReader in(embl.filePath());
    std::string buffer;
    buffer.reserve(1 << 20);
    std::int64_t written = 0;
    auto writeOut = [&] {
        if (buffer.empty())
            return;
        if (out.write(buffer.data(), static_cast<qint64>(buffer.size())) !=
            static_cast<qint64>(buffer.size()))
            throw SourceReadError(out.errorString().toStdString());
        written += static_cast<std::int64_t>(buffer.size());
        buffer.clear();
    };
    int entry = 0;
    bool inSequence = false;
    std::string_view line;
    while (in.readLine(line)) {
        if (!inSequence) {
            if (startsWith(line, "SQ")) {
                inSequence = true;
                if (sections.size() <= static_cast<size_t>(entry))
                    sections.resize(static_cast<size_t>(entry) + 1);
                sections[static_cast<size_t>(entry)].offset = written + static_cast<std::int64_t>(buffer.size());
            } else if (startsWith(line, "//")) {
                ++entry;
            }
            continue;
        }
        if (line.find("//") != std::string_view::npos) {
            inSequence = false;
            Section &s = sections[static_cast<size_t>(entry)];
            s.length = written + static_cast<std::int64_t>(buffer.size()) - s.offset;
            if (startsWith(line, "//"))
                ++entry;
            continue;
        }
        dnatext::appendBases(buffer, line);
        if (buffer.size() >= (1u << 20))
            writeOut();
    }
    if (inSequence) {
        Section &s = sections[static_cast<size_t>(entry)];
        s.length = written + static_cast<std::int64_t>(buffer.size()) - s.offset;
    }
    writeOut();
    in.close();
}

} // namespace pelnora
