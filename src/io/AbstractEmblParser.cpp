#include "io/AbstractEmblParser.h"

#include "base/Console.h"
#include "io/DnaText.h"
#include "io/FeatureLocation.h"
#include "io/LineReader.h"
#include "model/extProtein.h"

#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>

namespace pelnora {

namespace {

size_t skipSpace(std::string_view s, size_t i = 0)
{
    // Feature-table lines are indented by long runs of blanks: eight at a time.
    constexpr std::uint64_t blanks = 0x2020202020202020ULL;
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word != blanks)
            break;
        i += 8;
    }
    while (i < s.size() && isJavaSpace(s[i]))
        ++i;
    return i;
}

// A line split once for the rules that start with "\s*KEY": lead is the
// offset after the leading white space; for an "FT" line, ftEnd is the offset
// after "FT" and ftSpace the offset after the white space that follows it.
struct LineShape {
    size_t lead = 0;
    bool ft = false;
    size_t ftEnd = 0;
    size_t ftSpace = 0;
};

LineShape shapeOf(std::string_view line)
{
    LineShape shape;
    shape.lead = skipSpace(line);
    if (line.substr(shape.lead, 2) == "FT") {
        shape.ft = true;
        shape.ftEnd = shape.lead + 2;
        shape.ftSpace = skipSpace(line, shape.ftEnd);
    }
    return shape;
}

// "\s*KEY" followed by the rest: returns the offset after KEY or npos.
size_t afterKey(std::string_view line, const LineShape &shape, std::string_view key)
{
    if (line.substr(shape.lead, key.size()) != key)
        return std::string_view::npos;
    return shape.lead + key.size();
}

// "\s*FT\s{2,}(\S+)\s{2,}" + a location: the key and the offset of the location.
bool matchFeature(std::string_view line, const LineShape &shape, std::string_view *key,
                  size_t *locStart)
{
    if (!shape.ft)
        return false;
    const size_t i = shape.ftEnd;
    const size_t j = shape.ftSpace;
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

// "\s*FT\s+/([^=]+)=?("?)(.*)\2": name and value (group 3).
bool matchQualifier(std::string_view line, const LineShape &shape, std::string_view *name,
                    std::string_view *value)
{
    if (!shape.ft || shape.ftSpace == shape.ftEnd)
        return false;
    size_t i = shape.ftSpace;
    if (i >= line.size() || line[i] != '/')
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

// "\s*FT\s+(.+)": the group, as spaceThenRest gives it.
bool matchContinuation(std::string_view line, const LineShape &shape, std::string_view *group)
{
    if (!shape.ft || shape.ftSpace == shape.ftEnd)
        return false;
    if (shape.ftSpace < line.size()) {
        *group = line.substr(shape.ftSpace);
        return true;
    }
    if (line.size() - shape.ftEnd < 2)
        return false;
    *group = line.substr(line.size() - 1);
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

// Qualifier names and feature keys repeat all through a file: their texts
// are made once and shared.
class NameCache {
  public:
    QString get(std::string_view s)
    {
        for (const auto &e : entries)
            if (e.first == s)
                return e.second;
        QString text = toQString(s);
        if (entries.size() < 64)
            entries.emplace_back(std::string(s), text);
        return text;
    }

  private:
    std::vector<std::pair<std::string, QString>> entries;
};

std::unique_ptr<LineReader> openSource(bool hasFile, const QFileInfo &file, const QString &text)
{
    if (hasFile)
        return std::make_unique<LineReader>(file.filePath());
    return std::make_unique<LineReader>(text.toUtf8());
}

} // namespace

// Cuts the bases of every sequence section out of the lines of an EMBL file,
// fed one by one in file order: from the line after one starting with "SQ"
// up to the first line containing "//"; entries are counted by lines
// starting with "//". The bases go to out back to back, in 64 KiB writes.
class AbstractEmblParser::DnaCollector {
  public:
    DnaCollector(QIODevice &out, std::vector<Section> &sections) : out_(out), sections_(sections)
    {
        sections_.clear();
        buffer_.reserve(blockSize + 4096);
    }

    void feed(std::string_view line)
    {
        if (!inSequence_) {
            if (startsWith(line, "SQ")) {
                inSequence_ = true;
                if (sections_.size() <= static_cast<size_t>(entry_))
                    sections_.resize(static_cast<size_t>(entry_) + 1);
                sections_[static_cast<size_t>(entry_)].offset = position();
            } else if (startsWith(line, "//")) {
                ++entry_;
            }
            return;
        }
        if (line.find("//") != std::string_view::npos) {
            endSection();
            if (startsWith(line, "//"))
                ++entry_;
            return;
        }
        dnatext::appendBases(buffer_, line);
        if (buffer_.size() >= blockSize)
            writeOut();
    }

    void finish()
    {
        if (inSequence_)
            endSection();
        writeOut();
    }

  private:
    static constexpr size_t blockSize = 64 * 1024;

    std::int64_t position() const
    {
        return written_ + static_cast<std::int64_t>(buffer_.size());
    }
    void endSection()
    {
        inSequence_ = false;
        Section &s = sections_[static_cast<size_t>(entry_)];
        s.length = position() - s.offset;
    }
    void writeOut()
    {
        if (buffer_.empty())
            return;
        if (out_.write(buffer_.data(), static_cast<qint64>(buffer_.size())) !=
            static_cast<qint64>(buffer_.size()))
            throw SourceReadError(out_.errorString().toStdString());
        written_ += static_cast<std::int64_t>(buffer_.size());
        buffer_.clear();
    }

    QIODevice &out_;
    std::vector<Section> &sections_;
    std::string buffer_;
    std::int64_t written_ = 0;
    int entry_ = 0;
    bool inSequence_ = false;
};

namespace {

std::unique_ptr<QTemporaryFile> newScratchFile()
{
    return std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                            QStringLiteral("/pelnora-dna-XXXXXX.tmp"));
}

// Bytes of the scratch file read at once; coding regions are asked for
// mostly in the order of their positions, so most are served from memory.
constexpr qint64 readAhead = 64 * 1024;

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
    auto source = openSource(hasFile_, embl, embldata);
    currentEntry = 0;
    currentForeign = false;

    // The sequence sections are cut out in this same pass when the DNA will
    // be wanted; a failure of the scratch file is told when it is.
    std::unique_ptr<QTemporaryFile> dnaScratch;
    std::unique_ptr<DnaCollector> collector;
    if (collectDNA_ && hasFile_) {
        releaseDNA();
        dnaScratch = newScratchFile();
        if (dnaScratch->open())
            collector = std::make_unique<DnaCollector>(*dnaScratch, sections);
        else
            deferredDNAError = dnaScratch->errorString();
    }
    auto dropCollector = [&](const char *what) {
        deferredDNAError = QString::fromUtf8(what);
        collector.reset();
        dnaScratch.reset();
        sections.clear();
    };
    struct Reader {
        LineReader &in;
        std::unique_ptr<DnaCollector> &collector;
        decltype(dropCollector) &drop;
        bool readLine(std::string_view &l)
        {
            if (!in.readLine(l))
                return false;
            if (collector) {
                try {
                    collector->feed(l);
                } catch (const SourceReadError &e) {
                    drop(e.what());
                }
            }
            return true;
        }
        void close() { in.close(); }
    } reader{*source, collector, dropCollector};
    Reader *in = &reader;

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
    NameCache names;

    auto flush = [&] {
        if (!value.empty() && value.back() == '}' && value.find('{') != std::string::npos)
            value.resize(value.rfind('{'));
        if (value.empty()) {
            console::out(QStringLiteral("Error in EMBL-file ! Line: ") + QString::number(lineNo));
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
        const LineShape shape = shapeOf(line);

        // 1. organism
        if (organismPresent) {
            const size_t i = afterKey(line, shape, "OS");
            if (i != std::string_view::npos && spaceThenRest(line.substr(i), &g1)) {
                if (!organism.isEmpty())
                    organism += QLatin1Char(' ');
                organism += toQString(g1);
                continue;
            }
        }
        // 2. feature
        size_t locStart = 0;
        if (matchFeature(line, shape, &g1, &locStart)) {
            if (qualifierPending) {
                flush();
                newValue();
            }
            if (parts > 0 && hasKey)
                endCDSRNA(key, areas);
            key = names.get(g1);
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
        if (matchQualifier(line, shape, &g1, &g2)) {
            if (organismPresent && !organism.isEmpty()) {
                setOrganism(organism);
                organismPresent = false;
            }
            if (qualifierPending)
                flush();
            qualifierName = names.get(g1);
            qualifierPending = true;
            newValue();
            if (!g2.empty() && g2[0] == '"')
                g2.remove_prefix(1);
            value.append(g2);
            continue;
        }
        // 4. continuation
        {
            if (matchContinuation(line, shape, &g1)) {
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
            const size_t i = shape.lead;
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
    if (collector) {
        QString error;
        try {
            collector->finish();
            collector.reset();
            if (!dnaScratch->flush())
                throw SourceReadError(dnaScratch->errorString().toStdString());
            if (!openDNAReader(std::move(dnaScratch), &error))
                deferredDNAError = error;
        } catch (const SourceReadError &e) {
            dropCollector(e.what());
        }
    }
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
    if (!deferredDNAError.isEmpty()) {
        console::err(QStringLiteral("IOException:") + deferredDNAError);
        deferredDNAError.clear();
        dnaFailed = true;
        return false;
    }
    if (!hasFile_ || dnaFailed)
        return false;
    auto tmp = newScratchFile();
    try {
        if (!tmp->open())
            throw SourceReadError(tmp->errorString().toStdString());
        extractDNAInto(*tmp);
        if (!tmp->flush())
            throw SourceReadError(tmp->errorString().toStdString());
    } catch (const SourceReadError &e) {
        console::err(QStringLiteral("IOException:") + QString::fromUtf8(e.what()));
        dnaFailed = true;
        return false;
    }
    QString error;
    if (!openDNAReader(std::move(tmp), &error)) {
        console::err(QStringLiteral("IOException:") + error);
        dnaFailed = true;
        return false;
    }
    return true;
}

bool AbstractEmblParser::openDNAReader(std::unique_ptr<QTemporaryFile> file, QString *error)
{
    auto reader = std::make_unique<QFile>(file->fileName());
    if (!reader->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = reader->errorString();
        return false;
    }
    dna = std::move(file);
    dnaReader = std::move(reader);
    windowLength = 0;
    windowStart = 0;
    return true;
}

void AbstractEmblParser::releaseDNA()
{
    dnaReader.reset();
    dna.reset();
    sections.clear();
    dnaFailed = false;
    deferredDNAError.clear();
    window = QByteArray();
    windowStart = 0;
    windowLength = 0;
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
        console::err(QStringLiteral("IOException:interval %1..%2 is outside the sequence")
                         .arg(start)
                         .arg(stop));
        return QString();
    }
    const std::int64_t n = stop - start + 1;
    const std::int64_t from = s.offset + start - 1;
    if (from < windowStart || from + n > windowStart + windowLength) {
        // The block's buffer is kept and reused from one read to the next.
        windowLength = 0;
        windowStart = from;
        const qint64 want = std::max<qint64>(n, readAhead);
        if (window.size() < want)
            window.resize(static_cast<qsizetype>(want));
        const qint64 got = dnaReader->seek(from) ? dnaReader->read(window.data(), want) : -1;
        if (got < n) {
            console::err(QStringLiteral("IOException:") + dnaReader->errorString());
            return QString();
        }
        windowLength = got;
    }
    const QByteArray bytes =
        QByteArray::fromRawData(window.constData() + (from - windowStart), static_cast<qsizetype>(n));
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
    DnaCollector collector(out, sections);
    std::string_view line;
    while (in.readLine(line))
        collector.feed(line);
    collector.finish();
    in.close();
}

} // namespace pelnora
