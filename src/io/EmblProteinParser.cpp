#include "io/EmblProteinParser.h"

#include "base/Parallel.h"
#include "io/LineReader.h"
#include "io/MessageLog.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <string_view>

namespace pelnora {

namespace {

// A larger file is read in one pass: in pieces it would be held whole.
constexpr std::int64_t kMostBytesInPieces = std::int64_t(1) << 30;

// Bytes read at once while looking for where a piece may start.
constexpr qsizetype kSearchBlock = 64 * 1024;
// Bytes after a line end that tell whether a piece may start after it.
constexpr qsizetype kSearchTail = 8;
// The search for the start of a piece gives up after this many bytes.
constexpr std::int64_t kMostSearched = std::int64_t(8) << 20;

// Reads count bytes at offset; false when the file gives fewer.
bool readAt(int fd, std::int64_t offset, char *to, qsizetype count)
{
    while (count > 0) {
        const ssize_t got = ::pread(fd, to, size_t(count), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        offset += got;
        count -= qsizetype(got);
    }
    return true;
}

// The first place after from (a file of size bytes) where a piece of it
// may start: the start of a feature key line ("FT", three blanks, the key)
// after a line that does not continue a location (ends in ","), or the
// start of the line after a line that is "//" alone unless a byte-order
// mark is there (the line reader of a piece would skip it). -1 when there
// is none near enough or the file can not be read.
std::int64_t nextPieceStart(int fd, std::int64_t from, std::int64_t size)
{
    QByteArray block(kSearchBlock + 2 * kSearchTail, Qt::Uninitialized);
    // The block begins a little before from: the line before a line end
    // at from - 1 is looked at too.
    for (std::int64_t at = std::max<std::int64_t>(from - kSearchTail, 0);
         at < size && at - from < kMostSearched; at += kSearchBlock) {
        const qsizetype length = qsizetype(std::min<std::int64_t>(size - at, block.size()));
        if (!readAt(fd, at, block.data(), length))
            return -1;
        const std::string_view bytes(block.constData(), size_t(length));
        const size_t first = size_t(std::max<std::int64_t>(from - 1 - at, 0));
        const size_t scanned = size_t(std::min<qsizetype>(length, kSearchTail + kSearchBlock));
        for (size_t i = bytes.find('\n', first); i < scanned; i = bytes.find('\n', i + 1)) {
            if (at + std::int64_t(i) + 1 >= size)
                return -1;
            const std::string_view line = bytes.substr(i + 1);
            if (line.substr(0, 5) == "FT   " && line.size() > 5 && !isAsciiSpace(line[5])) {
                size_t last = i;
                if (last > 0 && bytes[last - 1] == '\r')
                    --last;
                if (at + std::int64_t(last) == 0 || last == 0)
                    continue; // the line before is not in the block
                if (bytes[last - 1] != ',')
                    return at + std::int64_t(i) + 1;
                continue;
            }
            if (line.substr(0, 2) != "//" || line.size() < 3)
                continue;
            size_t next = i + 3;
            if (bytes[next] == '\n')
                next += 1;
            else if (bytes[next] == '\r')
                next += next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
            else
                continue;
            if (at + std::int64_t(next) >= size)
                return -1;
            if (bytes.substr(next, 3) == "\xEF\xBB\xBF")
                continue;
            return at + std::int64_t(next);
        }
    }
    return -1;
}

// Lines ended in bytes ("\n", "\r\n" or a lone "\r"); bytes ends with a
// whole line end.
std::int64_t lineEnds(std::string_view bytes)
{
    std::int64_t count = std::count(bytes.begin(), bytes.end(), '\n');
    for (size_t i = bytes.find('\r'); i != std::string_view::npos; i = bytes.find('\r', i + 1))
        if (i + 1 == bytes.size() || bytes[i + 1] != '\n')
            ++count;
    return count;
}

} // namespace

EmblProteinParser::EmblProteinParser(const QString &text, ImportAcceptor *a)
    : AbstractEmblParser(text), ProteinCollector(a)
{
}

EmblProteinParser::EmblProteinParser(const QFileInfo &file, ImportAcceptor *a)
    : AbstractEmblParser(file), ProteinCollector(a)
{
}

EmblProteinParser::EmblProteinParser(const QFileInfo &file)
    : AbstractEmblParser(file), ProteinCollector(nullptr)
{
}

void EmblProteinParser::startCDSRNA(const QString &key, const std::vector<CodingArea> &areas)
{
    if (key == QLatin1String("CDS")) {
        parsingcds = true;
        prot = std::make_shared<extProtein>();
        prot->addCodingRegions(areas);
        prot->setOrganismGroup(type);
        begunGroupless = !groupSeen;
        noteDNAOrigin(prot.get());
    } else {
        parsingcds = false;
    }
}

void EmblProteinParser::element(const QString &name, const QString &value)
{
    if (!parsingcds || !prot)
        return;
    // True when a product name is set and the short name is equal to it. Only then may a locus tag
    // or synonym take the place of the short name; a gene name such as dnaA that differs from the
    // product stays, and one that comes later replaces whatever is there.
    auto displaysName = [this] {
        return !prot->getName().isEmpty() && prot->getShortName() == prot->getName();
    };
    if (name == QLatin1String("product")) {
        prot->setName(value);
    } else if (name == QLatin1String("gene")) {
        prot->setShortName(value);
    } else if (name == QLatin1String("locus_tag")) {
        if (displaysName())
            prot->setShortName(value);
        prot->setLocusTag(value);
    } else if (name == QLatin1String("gene_synonym")) {
        if (displaysName())
            prot->setShortName(value);
    } else if (name == QLatin1String("db_xref")) {
        // Anchored "(SPTREMBL:|UniProt/TrEMBL:|UniProt/Swiss-Prot:|SWISS-PROT:|
        // TrEMBL:|Swiss-Prot:)(.+)": the accession is the text after the
        // prefix, up to a line terminator, and must not be empty.
        static const QLatin1String prefixes[] = {
            QLatin1String("SPTREMBL:"),   QLatin1String("UniProt/TrEMBL:"),
            QLatin1String("UniProt/Swiss-Prot:"), QLatin1String("SWISS-PROT:"),
            QLatin1String("TrEMBL:"),     QLatin1String("Swiss-Prot:")};
        // No prefix is the beginning of another, so their order does not matter and the loop can
        // stop at the first match. UniProt/TrEMBL:Q12345 gives Q12345.
        for (const QLatin1String &prefix : prefixes) {
            if (!value.startsWith(prefix))
                continue;
            qsizetype end = prefix.size();
            while (end < value.size()) {
                const char16_t c = value.at(end).unicode();
                if (c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029)
                    break;
                ++end;
            }
            if (end > prefix.size())
                prot->setAccNo(value.mid(prefix.size(), end - prefix.size()));
            break;
        }
    } else if (name == QLatin1String("translation")) {
        QString seq = value;
        seq.remove(QLatin1Char(' '));
        prot->setAAsequence(seq);
    }
}

void EmblProteinParser::endCDSRNA(const QString &key, const std::vector<CodingArea> &)
{
    if (key != QLatin1String("CDS") || !parsingcds || !prot)
        return;
    if (!prot->getAAsequence().isEmpty()) {
        prot->setOrganism(organism);
        prot->setDataSource(Protein::DATABASE_TREMBL);
        proteins.push_back(prot); // pI and MW when the file is read (start)
        if (begunGroupless)
            groupless.push_back(prot.get());
    }
    countFeature();
}

void EmblProteinParser::start()
{
    // Every record gets its DNA below: cut it out while the file is read.
    collectDNAWhileParsing(true);
    groupless.clear();
    inPieces = false;
    const std::size_t before = proteins.size();
    MessageLog intervals;
    const bool read = parseReportingErrors(sourceLength(),
                                           QStringLiteral("Error reading EMBL-file: "), true,
                                           [&] {
                                               inPieces = parseInPieces(&intervals);
                                               if (!inPieces)
                                                   startParsing();
                                           });
    if (inPieces) {
        // The pieces' records have their pI and MW and were checked; those
        // of an earlier parse get theirs again, as in one pass.
        Protein::recalculateOnAllCores(std::span(proteins).first(before));
        if (!getEndWarning().isEmpty())
            warn(getEndWarning());
        intervals.moveInto(messages);
        return;
    }
    // pI and MW of every record, on every core (also of those read before an
    // error: they are handed over).
    Protein::recalculateOnAllCores(proteins);
    if (!read)
        return;
    if (!getEndWarning().isEmpty())
        warn(getEndWarning());
    for (const ProteinPtr &p : proteins) {
        auto *e = static_cast<extProtein *>(p.get());
        e->setDNASequence(getDNASequence(*e));
    }
    releaseDNA();
}

bool EmblProteinParser::parseInPieces(MessageLog *intervals)
{
    // Pieces read no DNA, tell no progress, and make records only where
    // nothing is shared between them (no disk cache).
    if (pieceBytes <= 0 || !hasFile() || !collectsDNAPlacesOnly() || monitor ||
        hasLineMessages() || Protein::getCache())
        return false;
    const QString path = sourceFile.filePath();
    const std::int64_t size = QFileInfo(path).size();
    if (size < 2 * pieceBytes || size > kMostBytesInPieces)
        return false;
    const int most = int(std::min<std::int64_t>(parallelThreads(), size / pieceBytes));
    if (most < 2)
        return false;
    // A file that can not be read whole here is read in one pass, which
    // tells what went wrong where it went wrong.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    std::vector<std::int64_t> starts{0};
    for (int k = 1; k < most; ++k) {
        const std::int64_t at = nextPieceStart(fd, std::max(size * k / most, starts.back() + 1), size);
        if (at < 0)
            break;
        starts.push_back(at);
    }
    if (starts.size() < 2)
        return false;
    starts.push_back(size);
    const int count = int(starts.size()) - 1;

    struct Piece {
        QByteArray bytes;
        std::unique_ptr<EmblProteinParser> parser;
        MessageLog parsed, checked;
        std::int64_t lines = 0;
        bool failed = false;
    };
    std::vector<Piece> pieces(static_cast<std::size_t>(count));
    // Each piece is read, and its lines counted, on a core of its own.
    parallelFor(count, [&](int k) {
        Piece &piece = pieces[std::size_t(k)];
        const qsizetype length = qsizetype(starts[std::size_t(k) + 1] - starts[std::size_t(k)]);
        piece.bytes = QByteArray(length, Qt::Uninitialized);
        if (!readAt(fd, starts[std::size_t(k)], piece.bytes.data(), length)) {
            piece.failed = true;
            return;
        }
        if (k + 1 < count)
            piece.lines = lineEnds(std::string_view(piece.bytes.constData(), size_t(length)));
    });
    std::int64_t firstLine = 0;
    std::vector<std::int64_t> offsets;
    for (const Piece &piece : pieces) {
        if (piece.failed)
            return false;
        offsets.push_back(firstLine);
        firstLine += piece.lines;
    }
    parallelFor(count, [&](int k) {
        Piece &piece = pieces[std::size_t(k)];
        auto parser = std::make_unique<EmblProteinParser>(sourceFile);
        parser->setSourceName(sourceName());
        parser->collectDNAPlacesOnly(true);
        parser->collectDNAWhileParsing(true);
        parser->messages = &piece.parsed;
        parser->messageLog = &piece.parsed;
        parser->readBytesInstead(piece.bytes, offsets[std::size_t(k)]);
        if (k == 0) {
            parser->organism = organism;
            parser->type = type;
        }
        parser->organismToldBefore(k > 0);
        try {
            parser->startParsing();
        } catch (const SourceReadError &) {
            piece.failed = true;
            return;
        }
        parser->readBytesInstead(QByteArray(), 0);
        piece.bytes = QByteArray();
        Protein::recalculate(parser->proteins);
        piece.parser = std::move(parser);
    });

    // A piece reads as the part of the whole file only when the organism
    // was told before it, it adds nothing to the last feature before it,
    // and it does not start inside a sequence section.
    for (int k = 0; k < count; ++k) {
        const Piece &piece = pieces[std::size_t(k)];
        if (piece.failed)
            return false;
        if (k > 0 && piece.parser->featureLinesBeforeFirstKey())
            return false;
        if (k + 1 < count && piece.parser->partEnd().inSequence)
            return false;
    }
    if (!pieces[0].parser->organismTold)
        return false;

    // The sequence sections of all entries, and where each piece's first
    // entry lies among them, as the records and as the sections count them.
    std::vector<DnaSection> sectionsOfAll;
    std::vector<int> entryBases;
    int entryBase = 0, sectionBase = 0;
    bool inEntry = false;
    QString entryName;
    for (const Piece &piece : pieces) {
        const EmblProteinParser &q = *piece.parser;
        const PartEnd &end = q.partEnd();
        const std::vector<DnaSection> &local = q.dnaSections();
        for (std::size_t i = 0; i < local.size(); ++i) {
            if (local[i].offset < 0)
                continue;
            const std::size_t at = std::size_t(sectionBase) + i;
            if (sectionsOfAll.size() <= at)
                sectionsOfAll.resize(at + 1);
            sectionsOfAll[at] = local[i];
        }
        entryBases.push_back(entryBase);
        entryBase += end.entries;
        sectionBase += end.sectionEntries;
        if (end.sawMarker)
            inEntry = end.inEntry;
        if (end.sawId)
            entryName = end.entryName;
    }
    parallelFor(count, [&](int k) {
        Piece &piece = pieces[std::size_t(k)];
        EmblProteinParser &q = *piece.parser;
        q.useDnaSections(sectionsOfAll, entryBases[std::size_t(k)]);
        q.messages = &piece.checked;
        for (const ProteinPtr &p : q.proteins) {
            auto *e = static_cast<extProtein *>(p.get());
            e->setDNASequence(q.getDNASequence(*e));
        }
        q.releaseDNA();
    });

    const QString told = pieces[0].parser->organism;
    int group = type;
    for (int k = 0; k < count; ++k) {
        Piece &piece = pieces[std::size_t(k)];
        EmblProteinParser &q = *piece.parser;
        // Records begun before the piece's first organism group have the
        // group of the pieces before.
        for (extProtein *e : q.groupless)
            e->setOrganismGroup(group);
        if (q.groupSeen)
            group = q.type;
        if (k > 0)
            for (const ProteinPtr &p : q.proteins)
                p->setOrganism(told);
        piece.parsed.moveInto(messages);
        piece.checked.moveInto(intervals);
        proteins.insert(proteins.end(), q.proteins.begin(), q.proteins.end());
    }
    organism = told;
    organismTold = true;
    type = group;
    groupSeen = true;
    setEndWarning(inEntry ? endWarningText(sourceName(), entryName) : QString());
    return true;
}

void EmblProteinParser::run()
{
    // A failed parse does not stop the hand-over, so the acceptor also gets a partial list.
    start();
    handOver();
}

} // namespace pelnora
