#include "io/AbstractEmblParser.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "io/FeatureLocation.h"
#include "io/LineReader.h"
#include "io/MessageLog.h"
#include "model/extProtein.h"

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
    while (i < s.size() && isAsciiSpace(s[i]))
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
    while (k < line.size() && !isAsciiSpace(line[k]))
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
    *value = qualifierValue(line.substr(eq + 1));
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
        if (s[j] == 'F' && s[j + 1] == 'T' && isAsciiSpace(s[j + 2])) {
            size_t b = j;
            while (b > 0 && isAsciiSpace(s[b - 1]))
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
            isAsciiSpace(line[i + key.size()])) {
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

} // namespace

// Cuts the bases of every sequence section out of the lines of an EMBL file,
// fed one by one in file order: from the line after one starting with "SQ"
// up to the first line containing "//"; entries are counted by lines
// starting with "//".
class AbstractEmblParser::DnaCollector {
  public:
    DnaCollector(QIODevice &out, std::vector<DnaSection> &sections)
        : writer_(out), sections_(sections)
    {
        sections_.clear();
    }
    // Only where the sections lie: the bases are counted, not kept.
    explicit DnaCollector(std::vector<DnaSection> &sections) : sections_(sections)
    {
        sections_.clear();
    }

    void feed(std::string_view line)
    {
        if (!inSequence_) {
            if (startsWith(line, "SQ")) {
                inSequence_ = true;
                if (sections_.size() <= static_cast<size_t>(entry_))
                    sections_.resize(static_cast<size_t>(entry_) + 1);
                sections_[static_cast<size_t>(entry_)].offset = writer_.position();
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
        writer_.addBases(line);
    }

    // A further piece of a line longer than the line reader keeps at once.
    void feedMore(std::string_view piece)
    {
        if (inSequence_)
            writer_.addBases(piece);
    }

    // Every line and piece of a source.
    void feedAll(LineReader &in)
    {
        std::string_view piece;
        bool continues = false;
        while (in.readPiece(piece, continues)) {
            if (in.pieceStartsLine())
                feed(piece);
            else
                feedMore(piece);
        }
    }

    void finish()
    {
        if (inSequence_)
            endSection();
        writer_.finish();
    }

    int entries() const { return entry_; }
    bool inSequence() const { return inSequence_; }

  private:
    void endSection()
    {
        inSequence_ = false;
        DnaSection &s = sections_[static_cast<size_t>(entry_)];
        s.length = writer_.position() - s.offset;
    }

    DnaWriter writer_;
    std::vector<DnaSection> &sections_;
    int entry_ = 0;
    bool inSequence_ = false;
};

// The state of one pass of startParsing over the lines of the source, with
// one method per kind of line; each answers whether the line was of its
// kind. The rules are tried in the order of handle().
class AbstractEmblParser::ParseState {
  public:
    ParseState(AbstractEmblParser &parser, LineReader &in)
        : p(parser), in(in), lineOffset(parser.lineOffset()),
          organismPresent(!parser.organismToldBefore_)
    {
        value.reserve(100);
    }

    // With a file source, the sequence sections are cut out into a scratch
    // file in this same pass; a failure of the scratch file is told when
    // the DNA is asked for.
    void collectDNA()
    {
        if (p.dnaPlacesOnly_) {
            placesOnly = true;
            collector = std::make_unique<DnaCollector>(p.sections);
            return;
        }
        dnaScratch = newScratchFile();
        if (dnaScratch->open())
            collector = std::make_unique<DnaCollector>(*dnaScratch, p.sections);
        else
            p.deferDNAError(dnaScratch->errorString());
    }

    // The next line for the rules. Lines of a sequence section may be longer
    // than the reader keeps at once: their pieces only go to the collector.
    // Any other line that long is an error.
    bool readLine(std::string_view &l)
    {
        for (;;) {
            bool continues = false;
            if (!in.readPiece(l, continues))
                return false;
            lineNo = in.lineNumber() + lineOffset;
            if (!continues) {
                feed(l, true);
                trackLine(l);
                return true;
            }
            if (!inSequence)
                throw in.lineTooLong();
            feed(l, true);
            while (continues && in.readPiece(l, continues))
                feed(l, false);
        }
    }

    void handle(std::string_view line)
    {
        const LineShape shape = shapeOf(line);
        if (organismLine(line, shape) || featureLine(line, shape) ||
            qualifierLine(line, shape) || continuationLine(line, shape) || taxonomyLine(line) ||
            accessionLine(line) || lineCodeLine(line, shape))
            return;
        // ignored (sequence lines, "XX", "//")
        countEntry(line);
    }

    // After the last line: the scratch file is completed and kept, the
    // pending qualifier and the last feature are reported. A file that ends
    // inside an entry is read as far as it goes, and what to tell about it
    // is kept for the builder of the records.
    void finish()
    {
        p.partEnd_ = PartEnd{};
        p.partEnd_.entries = p.currentEntry;
        p.partEnd_.inSequence = inSequence;
        p.partEnd_.sawMarker = sawMarker;
        p.partEnd_.inEntry = inEntry;
        p.partEnd_.sawId = sawId;
        p.partEnd_.entryName = entryName;
        finishDNA();
        if (qualifierPending)
            flushQualifier();
        if (parts > 0 && hasKey)
            p.endCDSRNA(key, areas);
        if (inEntry && p.hasFile())
            p.endWarning = endWarningText(p.sourceName(), entryName);
    }

  private:
    // "\s*OS\s+(.+)" while the organism has not been reported.
    bool organismLine(std::string_view line, const LineShape &shape)
    {
        if (!organismPresent)
            return false;
        const size_t i = afterKey(line, shape, "OS");
        std::string_view g1;
        if (i == std::string_view::npos || !spaceThenRest(line.substr(i), &g1))
            return false;
        if (!organism.isEmpty())
            organism += QLatin1Char(' ');
        organism += toQString(g1);
        return true;
    }

    // A feature key and its location, continued on the following lines
    // while a line ends with ",".
    bool featureLine(std::string_view line, const LineShape &shape)
    {
        std::string_view g1;
        size_t locStart = 0;
        if (!matchFeature(line, shape, &g1, &locStart))
            return false;
        if (qualifierPending) {
            flushQualifier();
            value.clear();
        }
        if (parts > 0 && hasKey)
            p.endCDSRNA(key, areas);
        key = names.get(g1);
        hasKey = true;
        featureLineNo = lineNo;
        location.assign(line.substr(locStart));
        bool continued = !line.empty() && line.back() == ',';
        while (continued && readLine(line)) {
            countEntry(line);
            location.append(dropFirstFT(line, scratch));
            continued = !line.empty() && line.back() == ',';
        }
        FeatureLocation loc = readLocation(location);
        if (loc.tooLarge)
            throw SourceReadError(
                (where() + QStringLiteral("line %1: a position of entry %2 is 2147483648 or more")
                               .arg(featureLineNo)
                               .arg(entryName))
                    .toStdString());
        areas = std::move(loc.areas);
        parts = loc.parts;
        p.currentForeign = loc.foreign;
        p.startCDSRNA(key, areas);
        return true;
    }

    // "/name=value": the organism is reported at the first one.
    bool qualifierLine(std::string_view line, const LineShape &shape)
    {
        std::string_view g1, g2;
        if (!matchQualifier(line, shape, &g1, &g2))
            return false;
        if (!hasKey)
            p.featureLinesBeforeKey_ = true;
        if (organismPresent && !organism.isEmpty()) {
            p.setOrganism(organism);
            organismPresent = false;
        }
        if (qualifierPending)
            flushQualifier();
        qualifierName = names.get(g1);
        qualifierPending = true;
        qualifierLineNo = lineNo;
        value.clear();
        if (!g2.empty() && g2[0] == '"')
            g2.remove_prefix(1);
        value.append(g2);
        return true;
    }

    // Any other "FT" line continues the pending value after one blank.
    bool continuationLine(std::string_view line, const LineShape &shape)
    {
        std::string_view g1;
        if (!matchContinuation(line, shape, &g1))
            return false;
        if (!hasKey)
            p.featureLinesBeforeKey_ = true;
        if (!g1.empty() && g1.back() == '"')
            g1.remove_suffix(1);
        value += ' ';
        value.append(g1);
        return true;
    }

    // "OC" lines: the organism group of every line, and the taxonomy once
    // a line does not end with ";".
    bool taxonomyLine(std::string_view line)
    {
        if (!startsWith(line, "OC"))
            return false;
        const int group = organismGroupOf(line);
        if (group >= 0)
            p.setOrganismGroup(group);
        if (!taxonomyPresent) {
            taxonomy = QString();
            taxonomy.reserve(16);
            taxonomyPresent = true;
        }
        taxonomy += numtext::trimControl(toQString(line.substr(2)));
        if (line.back() != ';') {
            p.setTaxonomy(taxonomy.left(std::max<qsizetype>(0, taxonomy.size() - 1)));
            taxonomyPresent = false;
        }
        return true;
    }

    bool accessionLine(std::string_view line)
    {
        if (!startsWith(line, "AC"))
            return false;
        p.setEMBLAccession(removeAll(line, "AC"));
        return true;
    }

    // Any other two-letter line code with content.
    bool lineCodeLine(std::string_view line, const LineShape &shape)
    {
        const size_t i = shape.lead;
        std::string_view g2;
        if (i + 2 > line.size() || !isCodeChar(line[i]) || !isCodeChar(line[i + 1]) ||
            !spaceThenRest(line.substr(i + 2), &g2))
            return false;
        p.EMBLFeature(toQString(line.substr(i, 2)), toQString(g2));
        return true;
    }

    void countEntry(std::string_view l)
    {
        if (startsWith(l, "//"))
            ++p.currentEntry;
    }

    void feed(std::string_view piece, bool first)
    {
        if (!collector)
            return;
        try {
            if (first)
                collector->feed(piece);
            else
                collector->feedMore(piece);
        } catch (const SourceReadError &e) {
            dropCollector(e.what());
        }
    }

    // Where the line leaves the reader: inside an entry ("ID" up to "//")
    // and inside its sequence section ("SQ" up to a line with "//").
    void trackLine(std::string_view l)
    {
        if (inSequence) {
            if (l.find("//") != std::string_view::npos)
                inSequence = false;
        } else if (startsWith(l, "SQ")) {
            inSequence = true;
        }
        if (startsWith(l, "ID") && (l.size() == 2 || isAsciiSpace(l[2]))) {
            inEntry = true;
            sawMarker = true;
            sawId = true;
            size_t b = skipSpace(l, 2), e = b;
            while (e < l.size() && !isAsciiSpace(l[e]) && l[e] != ';')
                ++e;
            entryName = toQString(l.substr(b, e - b));
        } else if (startsWith(l, "//")) {
            inEntry = false;
            sawMarker = true;
        }
    }

    // "<file>: " for a file source, nothing for a text.
    QString where() const
    {
        return p.hasFile() ? p.sourceName() + QStringLiteral(": ") : QString();
    }

    // Reports the pending qualifier: a braced evidence tag at the end of the
    // value is cut off, the value is trimmed; an empty value is told with
    // the line number.
    void flushQualifier()
    {
        if (!value.empty() && value.back() == '}' && value.find('{') != std::string::npos)
            value.resize(value.rfind('{'));
        if (value.empty() && p.reportEmptyValues_) {
            const QString message =
                QStringLiteral("Error in EMBL-file ! Line: ") + QString::number(qualifierLineNo);
            if (p.lineMessages)
                p.lineMessages(message);
            else
                MessageLog::out(p.messages, message);
        }
        // trimmed of the characters up to U+0020, which are single bytes
        size_t b = 0, e = value.size();
        while (b < e && static_cast<unsigned char>(value[b]) <= 0x20)
            ++b;
        while (e > b && static_cast<unsigned char>(value[e - 1]) <= 0x20)
            --e;
        p.element(qualifierName, toQString(std::string_view(value).substr(b, e - b)));
        qualifierPending = false;
    }

    void dropCollector(const char *what)
    {
        p.deferDNAError(QString::fromUtf8(what));
        collector.reset();
        dnaScratch.reset();
        p.sections.clear();
    }

    void finishDNA()
    {
        if (!collector)
            return;
        if (placesOnly) {
            p.partEnd_.sectionEntries = collector->entries();
            p.partEnd_.inSequence = p.partEnd_.inSequence || collector->inSequence();
            collector->finish();
            collector.reset();
            return;
        }
        QString error;
        try {
            collector->finish();
            collector.reset();
            if (!dnaScratch->flush())
                throw SourceReadError(dnaScratch->errorString().toStdString());
            if (!p.adoptDNA(std::move(dnaScratch), &error))
                p.deferDNAError(error);
        } catch (const SourceReadError &e) {
            dropCollector(e.what());
        }
    }

    AbstractEmblParser &p;
    LineReader &in;
    bool placesOnly = false;
    std::unique_ptr<QTemporaryFile> dnaScratch;
    std::unique_ptr<DnaCollector> collector;

    const std::int64_t lineOffset;
    std::int64_t lineNo = 0;
    std::int64_t featureLineNo = 0;   // the line of the last feature key
    std::int64_t qualifierLineNo = 0; // the line of the pending qualifier
    bool inEntry = false;
    bool inSequence = false;
    bool sawMarker = false;
    bool sawId = false;
    QString entryName;
    bool organismPresent;
    QString organism;
    bool qualifierPending = false;
    QString qualifierName;
    std::string value; // bytes of the pending qualifier's value
    bool hasKey = false;
    QString key;
    std::vector<CodingArea> areas;
    int parts = 0;
    bool taxonomyPresent = false;
    QString taxonomy;
    std::string location, scratch;
    NameCache names;
};

AbstractEmblParser::AbstractEmblParser(const QFileInfo &file)
    : FlatFileParser(file), embl(sourceFile), embldata(sourceText)
{
}

AbstractEmblParser::AbstractEmblParser(const QString &text)
    : FlatFileParser(text), embl(sourceFile), embldata(sourceText)
{
}

AbstractEmblParser::~AbstractEmblParser() = default;

QString AbstractEmblParser::endWarningText(const QString &source, const QString &entry)
{
    return source + QStringLiteral(" ends inside entry ") + entry +
           QStringLiteral(" (no \"//\" after it): the entry is read as far as it goes");
}

void AbstractEmblParser::startParsing()
{
    std::unique_ptr<LineReader> source = openSource();
    currentEntry = 0;
    currentForeign = false;
    featureLinesBeforeKey_ = false;
    endWarning.clear();
    ParseState state(*this, *source);
    if (collectDNA_ && hasFile()) {
        releaseDNA();
        sections.clear();
        state.collectDNA();
    }
    std::string_view line;
    while (state.readLine(line))
        state.handle(line);
    source->close();
    state.finish();
    parsingStopped();
}

void AbstractEmblParser::noteDNAOrigin(const extProtein *protein)
{
    origins.insert(protein, Origin{currentEntry, currentForeign});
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
            intervalDNA(origin.entry + entryBase_, a.getStartPos(), a.getStopPos(), a.isComplement(), &ok);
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

QString AbstractEmblParser::intervalDNA(int entry, std::int64_t start, std::int64_t stop,
                                        bool complement, bool *ok)
{
    *ok = false;
    // A text source has no DNA to cut.
    if (!hasFile() || (!dnaPlacesOnly_ && !openDNA()))
        return QString();
    const DnaSection s = entry >= 0 && static_cast<size_t>(entry) < sections.size()
                             ? sections[static_cast<size_t>(entry)]
                             : DnaSection{};
    if (dnaPlacesOnly_) {
        sectionHolds(s, start, stop);
        return QString();
    }
    return sectionDNA(s, start, stop, complement, ok);
}

void AbstractEmblParser::extractDNAInto(QIODevice &out)
{
    sections.clear();
    if (!hasFile())
        return;
    std::unique_ptr<LineReader> in = openSource();
    DnaCollector collector(out, sections);
    collector.feedAll(*in);
    collector.finish();
    in->close();
}

} // namespace pelnora
