#include "io/ProjectFile.h"

#include "base/AtomicFile.h"
#include "base/BinaryIO.h"
#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/MemoryBudget.h"
#include "base/Parallel.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>
#include <zip.h>

namespace pelnora {

namespace {

// Entries are found by these names, so changing one makes existing project files unreadable or
// drops their image or landmarks.
const QString kMainEntry = QStringLiteral("PNR.bin");
const QString kImageEntry = QStringLiteral("image.png");
const QString kSpotsEntry = QStringLiteral("spots.bin");

// Smallest encoded sizes, for checking counts against the bytes left.
constexpr qsizetype kMinProteinRecord = 8 + 6 * 2 + 4 + 3 * 4 + 2 + 1 + 2 + 3;
constexpr qsizetype kMinGroupRecord = 2 + 4 + 4 + 1 + 4;
constexpr qsizetype kSpotRecord = 8 + 8 + 4;
// Largest archive entry read into memory.
constexpr zip_uint64_t kMaxEntrySize = zip_uint64_t(1) << 31;
// Largest ratio of unpacked to packed size that deflate can reach, rounded up.
constexpr zip_uint64_t kMaxInflation = 1100;
// Memory one record takes once read, besides its texts: the record, its
// allocation and its place in the list.
constexpr std::uint64_t kRecordMemory = sizeof(Protein) + 64;

// Not enough memory for what a project holds; load() names the file.
class NotEnoughMemory : public ProjectFileError {
  public:
    using ProjectFileError::ProjectFileError;
};

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

// Refuses n records of the bytes left before any is read, when they would
// need more memory than the process can have: the records, and their texts
// at two bytes a character.
void requireMemory(std::int32_t n, qint64 bytesLeft)
{
    const std::uint64_t need = static_cast<std::uint64_t>(n) * kRecordMemory +
                               2 * static_cast<std::uint64_t>(std::max<qint64>(bytesLeft, 0));
    const std::uint64_t have = memory::available();
    if (need > have)
        throw NotEnoughMemory(std::to_string(n) + " proteins need about " + megabytes(need) +
                              ", " + megabytes(have) + " are available");
}

// Fields carry no tags, so readProtein must take them in this very order. A change here also
// concerns kMinProteinRecord and VERSION.
void writeProtein(DataWriter &out, const Protein &p)
{
    out.writeInt64(p.getID());
    out.writeStr16(p.getAccNo());
    out.writeStr16(p.getOrganism());
    out.writeInt16(p.getDataSource());
    out.writeStr16(p.getName());
    out.writeStr16(p.getShortName());
    out.writeStr16(p.getLocusTag());
    out.writeStr32(p.getAAsequence());
    out.writeFloat(p.getIEP());
    out.writeFloat(p.getMass());
    out.writeFloat(p.getSignal());
    out.writeBool(p.isCleaved());
    // The four values of the mature protein are stored only when all three tests hold; otherwise
    // the record has just the false flag, and 16 bytes fewer.
    const bool mature =
        p.getCleavedIEP() != -1.0f && p.getCleavedMW() != -1.0f && p.getCleavagePosition() > 0;
    out.writeBool(mature);
    if (mature) {
        out.writeFloat(p.getCleavedIEP());
        out.writeFloat(p.getCleavedMW());
        out.writeInt32(p.getCleavagePosition());
        out.writeFloat(p.getCleavageProbability());
    }
    out.writeBool(p.color.isValid());
    if (p.color.isValid())
        out.writeInt32(static_cast<std::int32_t>(p.color.rgba()));
    out.writeInt16(p.getTMhelices());
    out.writeBool(p.isMarked);
    out.writeBool(p.isPaintText());
    out.writeBool(p.isVisible());
}

// A record; organism is the organism of the record before, whose text the
// record shares when it has the same.
ProteinPtr readProtein(DataReader &in, QString &organism)
{
    auto p = std::make_shared<Protein>();
    p->setID(static_cast<std::int64_t>(in.readInt64()));
    p->setAccNo(in.readStr16());
    QString o = in.readStr16();
    if (o != organism)
        organism = std::move(o);
    p->setOrganism(organism);
    p->setDataSource(in.readInt16());
    p->setName(in.readStr16());
    p->setShortName(in.readStr16());
    p->setLocusTag(in.readStr16());
    p->setAAsequence(in.readStr32());
    p->setIEP(in.readFloat());
    p->setMass(in.readFloat());
    p->setSignal(in.readFloat());
    p->setUseCleavedIEPWW(in.readBool());
    if (in.readBool()) {
        p->setCleavedIEP(in.readFloat());
        p->setCleavedMW(in.readFloat());
        const std::int32_t pos = in.readInt32();
        const float prob = in.readFloat();
        p->setCleavagePosition(pos, prob);
    }
    if (in.readBool())
        p->color = QColor::fromRgb(static_cast<QRgb>(in.readInt32()) | 0xFF000000u);
    p->setTMhelices(in.readInt16());
    p->isMarked = in.readBool();
    p->paintText(in.readBool());
    p->setVisible(in.readBool());
    return p;
}

std::vector<std::int32_t> readPositions(DataReader &in, std::size_t proteins)
{
    const std::int32_t k = in.readInt32();
    // The count is checked against 4 bytes per position before memory is reserved for it.
    in.requireCount(k, 4);
    std::vector<std::int32_t> out;
    out.reserve(static_cast<std::size_t>(k));
    for (std::int32_t i = 0; i < k; ++i) {
        const std::int32_t pos = in.readInt32();
        // With 3 proteins, positions 0 to 2 pass and 3 throws, so a decoded list can be resolved
        // against the protein list later.
        if (pos < 0 || static_cast<std::size_t>(pos) >= proteins)
            throw UnknownIdError(pos);
        out.push_back(pos);
    }
    return out;
}

void writePositions(DataWriter &out, const std::vector<std::int32_t> &positions)
{
    out.writeInt32(static_cast<std::int32_t>(positions.size()));
    for (std::int32_t pos : positions)
        out.writeInt32(pos);
}

QString displayName(const QString &file) { return QFileInfo(file).fileName(); }

} // namespace

namespace projectformat {

QByteArray encodeMain(const PNRSave &save)
{
    DataWriter out;
    out.writeInt8(VERSION);
    const auto table = save.getAminoAcidTable().value_or(IEPMWCalculator::getpKsMW());
    for (const auto &row : table)
        for (float v : row)
            out.writeFloat(v);
    out.writeBool(save.areAllProteinsVisible());
    const auto &proteins = save.getAllProteins();
    out.writeInt32(static_cast<std::int32_t>(proteins.size()));
    // The records are encoded on every core, in pieces appended in order.
    const std::vector<QByteArray> encoded =
        encodeInPieces(proteins.size(), 512,
                       [&](DataWriter &piece, std::size_t i) { writeProtein(piece, *proteins[i]); });
    for (const QByteArray &piece : encoded)
        out.writeBytes(piece);
    out.writeInt32(static_cast<std::int32_t>(save.getGroups().size()));
    for (const auto &g : save.getGroups()) {
        out.writeStr16(g.getGroupName());
        out.writeFloat(g.getGroupTransparency());
        out.writeInt32(g.getGroupColorRGB());
        out.writeBool(g.isVisible());
        writePositions(out, g.getExpProteins());
    }
    writePositions(out, save.getProteinsOnGel().getExpProteins());
    save.getGelSetting().value_or(GelSetting::getInstance()).writeSettings(out);
    return out.take();
}

void decodeMain(const QByteArray &data, PNRSave &save, ProgressMonitor *monitor)
{
    DataReader in(data);
    decodeMain(in, save, monitor);
}

void decodeMain(DataReader &in, PNRSave &save, ProgressMonitor *monitor)
{
    const std::int8_t v = in.readInt8();
    if (v != VERSION)
        throw ProjectFileError("unknown project version " + std::to_string(v));
    IEPMWCalculator::Table table(20);
    for (auto &row : table)
        for (float &x : row)
            x = in.readFloat();
    const bool allVisible = in.readBool();
    const std::int32_t n = in.readInt32();
    in.requireCount(n, kMinProteinRecord);
    requireMemory(n, in.remaining());
    if (monitor)
        monitor->setMaximum(n + 2);
    std::vector<ProteinPtr> proteins;
    proteins.reserve(static_cast<std::size_t>(n));
    QString organism; // records of one organism share its text
    for (std::int32_t i = 0; i < n; ++i) {
        proteins.push_back(readProtein(in, organism));
        if (monitor)
            monitor->setProgress(i);
    }
    save.setAminoAcidTable(table);
    save.setAllProteinsVisible(allVisible);

    const std::int32_t g = in.readInt32();
    in.requireCount(g, kMinGroupRecord);
    std::vector<IDList> groups;
    groups.reserve(static_cast<std::size_t>(g));
    for (std::int32_t i = 0; i < g; ++i) {
        IDList l;
        l.setGroupName(in.readStr16());
        l.setGroupTransparency(in.readFloat());
        l.setGroupColorRGB(in.readInt32());
        l.setVisible(in.readBool());
        l.setExpProteins(readPositions(in, proteins.size()));
        groups.push_back(std::move(l));
    }
    // The flag, not a stored group, carries the visibility of "all proteins".
    save.setGroups(groups);
    save.setAllProteinsVisible(allVisible);
    if (monitor)
        monitor->setProgress(n + 1);
    IDList onGel;
    onGel.setExpProteins(readPositions(in, proteins.size()));
    save.setProteinsOnGel(std::move(onGel));
    GelSetting setting;
    setting.readSettings(in);
    save.setGelSetting(setting);
    save.setAllProteins(std::move(proteins));
}

// A 4-byte count and 20 bytes for each landmark, so two landmarks take 44 bytes.
QByteArray encodeSpots(const std::vector<IDSpot> &spots)
{
    DataWriter out;
    out.writeInt32(static_cast<std::int32_t>(spots.size()));
    for (const auto &s : spots) {
        out.writeDouble(s.getX());
        out.writeDouble(s.getY());
        out.writeInt32(s.getProteinID());
    }
    return out.take();
}

std::vector<IDSpot> decodeSpots(const QByteArray &data)
{
    DataReader in(data);
    return decodeSpots(in);
}

// The ids are not checked here, because the proteins may not have been read yet; load() does that
// once it has gone through the archive.
std::vector<IDSpot> decodeSpots(DataReader &in)
{
    const std::int32_t s = in.readInt32();
    in.requireCount(s, kSpotRecord);
    std::vector<IDSpot> out;
    out.reserve(static_cast<std::size_t>(s));
    for (std::int32_t i = 0; i < s; ++i) {
        // The stored order is x, y, id while the constructor takes the id first, so the
        // coordinates are read into locals beforehand.
        const double x = in.readDouble();
        const double y = in.readDouble();
        out.emplace_back(in.readInt32(), x, y);
    }
    return out;
}

namespace {
// libzip's C callback takes one untyped pointer; this carries the caller's function through it.
struct ProgressState {
    const std::function<void(double)> *f;
};
void onZipProgress(zip_t *, double p, void *ud)
{
    auto *s = static_cast<ProgressState *>(ud);
    // An empty std::function would throw when called, so it is tested as well as the pointer.
    if (s->f && *s->f)
        (*s->f)(p);
}

zip_t *openArchive(const QString &file, int flags)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(file).constData(), flags, &err);
    if (!za) {
        // zip_open reports only a number on failure. The text made from it belongs to ze, so it is
        // copied into msg before ze is released.
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string msg = file.toStdString() + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw ProjectFileError(msg);
    }
    return za;
}
} // namespace

// Packs the entries in the given order and returns the archive's bytes. The entries have to stay
// unchanged during the call, because libzip refers to their bytes without copying them.
QByteArray encodeArchive(const std::vector<std::pair<QString, QByteArray>> &entries,
                         const std::function<void(double)> &progress, int level)
{
    // The archive is built in memory, so that the file is replaced only
    // through the atomic writer.
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *mem = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!mem) {
        const std::string msg = std::string("cannot make the archive: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw ProjectFileError(msg);
    }
    zip_t *za = zip_open_from_source(mem, ZIP_CREATE | ZIP_TRUNCATE, &ze);
    if (!za) {
        const std::string msg = std::string("cannot make the archive: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        // A failed open leaves the source with this function, which has to free it; after a
        // successful one the archive owns it.
        zip_source_free(mem);
        throw ProjectFileError(msg);
    }
    zip_error_fini(&ze);
    zip_source_keep(mem); // kept past zip_close, which writes into it
    // The message is copied before zip_discard frees the text with the archive. Discarding drops
    // the archive's hold on mem, and the free after it drops the one kept above. Not to be called
    // once zip_close has succeeded, as za is gone by then.
    auto fail = [&](const std::string &what) {
        const std::string msg = what + ": " + zip_strerror(za);
        zip_discard(za);
        zip_source_free(mem);
        throw ProjectFileError(msg);
    };
    for (const auto &[name, bytes] : entries) {
        zip_source_t *src = zip_source_buffer(za, bytes.constData(),
                                              static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!src)
            fail("cannot add " + name.toStdString());
        // On success the archive takes over src; on failure it stays with the caller and is freed
        // below. A repeated name replaces the earlier entry.
        const zip_int64_t idx =
            zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            fail("cannot add " + name.toStdString());
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level));
    }
    // Packing happens inside zip_close, so state and the function it points to must live until
    // that call returns.
    ProgressState state{&progress};
    zip_register_progress_callback_with_state(za, 0.01, onZipProgress, nullptr, &state);
    // A failed close leaves the archive open, which is why fail can still read its error and
    // discard it.
    if (zip_close(za) != 0)
        fail("cannot make the archive");

    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    // The finished size is known only now. It must fit a QByteArray before the source is opened
    // for reading.
    bool ok = zip_source_stat(mem, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
              st.size <= zip_uint64_t(std::numeric_limits<qsizetype>::max()) &&
              zip_source_open(mem) == 0;
    if (ok) {
        out.resize(static_cast<qsizetype>(st.size));
        ok = zip_source_read(mem, out.data(), st.size) == static_cast<zip_int64_t>(st.size);
        zip_source_close(mem);
    }
    // Taken before the source is freed, since the error belongs to it; it is used only when ok is
    // false.
    const std::string reason = zip_error_strerror(zip_source_error(mem));
    zip_source_free(mem);
    if (!ok)
        throw ProjectFileError("cannot make the archive: " + reason);
    return out;
}

void writeArchive(const QString &file, const std::vector<std::pair<QString, QByteArray>> &entries,
                  const std::function<void(double)> &progress, int level)
{
    // The whole archive is ready before the target is touched, so an error while packing leaves an
    // existing file as it was.
    const QByteArray archive = encodeArchive(entries, progress, level);
    QString error;
    if (!writeFileAtomically(file, archive, &error))
        throw ProjectFileError(error);
}

namespace {

// An archive open for reading, discarded with the object.
class Archive {
  public:
    // openArchive throws rather than return null, so an Archive that exists has a valid handle.
    explicit Archive(const QString &file) : za(openArchive(file, ZIP_RDONLY)) {}
    // zip_discard closes without writing anything back.
    ~Archive() { zip_discard(za); }
    // A copy would discard the same handle a second time.
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    zip_t *const za;
};

// One entry of an archive, read as a stream of the size its directory
// states. Every failure is a ProjectFileError naming the entry and what is
// wrong with it: libzip's own reason where it has one.
class EntryStream {
  public:
    // Refuses a stated size beyond cap, beyond what the packed data can
    // inflate to, or beyond what one entry may hold, before reading anything.
    EntryStream(zip_t *za, zip_uint64_t index, const QString &name, zip_uint64_t cap)
        : name_(name.toStdString())
    {
        zip_stat_t st;
        zip_stat_init(&st);
        // A throw in this constructor means the destructor never runs. That leaks nothing, as zf_
        // is opened last and a failed open leaves it null.
        if (zip_stat_index(za, index, 0, &st) != 0)
            fail(zip_strerror(za));
        if (!(st.valid & ZIP_STAT_SIZE))
            fail("its size is unknown");
        if (st.size > kMaxEntrySize || st.size > cap)
            fail("larger than its content can be (" + std::to_string(st.size) + " bytes)");
        // Deflate packs at most about 1032 bytes into one; a size beyond that
        // is a lie of the directory.
        if ((st.valid & ZIP_STAT_COMP_SIZE) && st.size > st.comp_size * kMaxInflation + 1024)
            fail("size does not match the packed data");
        // Kept once the checks have passed. With 100 packed bytes, for example, the stated size
        // may be at most 100 * 1100 + 1024 = 111024.
        size_ = st.size;
        zf_ = zip_fopen_index(za, index, 0);
        if (!zf_)
            fail(zip_strerror(za));
    }
    // The entry has to be closed before its archive is discarded; callers get this order by
    // declaring the Archive first.
    ~EntryStream()
    {
        if (zf_)
            zip_fclose(zf_);
    }
    EntryStream(const EntryStream &) = delete;
    EntryStream &operator=(const EntryStream &) = delete;

    qint64 size() const { return static_cast<qint64>(size_); }

    // Up to max bytes, never past the stated size; 0 there.
    qint64 read(char *buffer, qint64 max)
    {
        // Limits the request to what is left of the stated size, so done_ never passes size_ and
        // the subtraction can not wrap.
        const zip_uint64_t want = std::min<zip_uint64_t>(static_cast<zip_uint64_t>(max), size_ - done_);
        if (want == 0)
            return 0;
        const zip_int64_t n = zip_fread(zf_, buffer, want);
        if (n < 0)
            fail(zip_file_strerror(zf_));
        // Bytes are still owed at this point, so an end of data is an error and not a normal end.
        if (n == 0)
            fail("its data ends before its stated size");
        done_ += static_cast<zip_uint64_t>(n);
        // This may be less than was asked for, so a caller that needs a fixed amount has to loop.
        return n;
    }

    // The whole entry.
    QByteArray readAll()
    {
        // Left uninitialized because the loop either overwrites the whole array or throws.
        QByteArray bytes(static_cast<qsizetype>(size_), Qt::Uninitialized);
        for (qint64 got = 0; got < size();)
            got += read(bytes.data() + got, size() - got);
        finish(size());
        return bytes;
    }

    // After the content, consumed bytes long: the entry must end there,
    // which also checks its checksum.
    void finish(qint64 consumed)
    {
        // An entry of 100 bytes whose content took 90 is refused with "10 bytes after its
        // content", unless the look ahead meets an error first.
        if (consumed < size()) {
            // A short look past the content tells data that ends early (an
            // error of its own) from data left over, which is not unpacked.
            char buffer[4096];
            // Stops soon after 64 KiB, so a large remainder is not unpacked just to word the
            // message.
            for (qint64 looked = 0; done_ < size_ && looked < 65536;)
                looked += read(buffer, sizeof buffer);
            fail(std::to_string(size() - consumed) + " bytes after its content");
        }
        checkEnd();
    }

    // The content needs more than the entry states: more data behind the
    // stated size says that, anything else is the decoder's reason.
    [[noreturn]] void failShort(const std::string &reason)
    {
        // If the stated bytes are used up, checkEnd may throw the more exact reason; when it
        // returns, the decoder's own reason is used.
        if (done_ == size_)
            checkEnd();
        fail(reason);
    }

    // A stream reader over the entry.
    DataReader reader()
    {
        // The lambda holds this, so the reader must not outlive the entry. The entry can not be
        // copied or moved, which keeps the pointer valid.
        return DataReader([this](char *b, qint64 m) { return read(b, m); }, size());
    }

    [[noreturn]] void fail(const std::string &reason) const
    {
        throw ProjectFileError("damaged archive entry " + name_ + ": " + reason);
    }

  private:
    // Call it only when the stated size has been read in full. Asking for one more byte makes
    // libzip reach the real end of the data, where it compares the checksum; 0 is the good result.
    void checkEnd()
    {
        char extra;
        const zip_int64_t tail = zip_fread(zf_, &extra, 1);
        if (tail < 0)
            fail(zip_file_strerror(zf_));
        if (tail > 0)
            fail("more data than its stated size");
    }

    std::string name_;
    zip_file_t *zf_ = nullptr;
    zip_uint64_t size_ = 0;
    zip_uint64_t done_ = 0;
};

QString entryName(zip_t *za, zip_uint64_t index)
{
    const char *name = zip_get_name(za, index, 0);
    if (!name)
        throw ProjectFileError(std::string("damaged archive directory: ") + zip_strerror(za));
    // The name belongs to the archive, so it is copied into a QString here.
    return QString::fromUtf8(name);
}

// Reads a stream-decoded entry and checks that its content fills it exactly.
template <typename Decode> void decodeEntry(EntryStream &entry, Decode &&decode)
{
    // Decoding pulls bytes from the entry as it goes, so the entry is not held in memory as a
    // whole.
    DataReader in = entry.reader();
    try {
        // A FormatError says only that the content did not fit; failShort adds the entry's name
        // and looks for a better reason.
        decode(in);
    } catch (const FormatError &e) {
        entry.failShort(e.what());
    }
    entry.finish(in.position());
}

// Bytes a PNG of these dimensions can take at most: every row stored
// unpacked at 16-bit RGBA behind its filter byte, deflate's stored blocks,
// chunk headers, and room for the small chunks beside the pixels.
zip_uint64_t pngBound(zip_uint64_t width, zip_uint64_t height)
{
    // For 1000 x 800 pixels, raw is 800 * 8001 = 6400800; adding 100012 and 1048576 gives a limit
    // of 7549388 bytes.
    const zip_uint64_t raw = height * (1 + 8 * width);
    return raw + raw / 64 + (zip_uint64_t(1) << 20);
}

// The landmark entry holds its count and that many records.
constexpr zip_uint64_t kMaxSpotsEntry = 4 + zip_uint64_t(std::numeric_limits<std::int32_t>::max()) * kSpotRecord;
// Largest image the reader decodes (the image reader's own limit).
constexpr zip_uint64_t kMaxImageBytes = zip_uint64_t(256) << 20;

// Opens the entry twice: first for the dimensions in its first 24 bytes, then from the start with
// the limit that follows from them.
QImage readImage(zip_t *za, zip_uint64_t index)
{
    // The size the header states decides how much the entry may hold.
    zip_uint64_t width = 0, height = 0;
    {
        EntryStream head(za, index, kImageEntry, kMaxEntrySize);
        char ihdr[24];
        for (qint64 got = 0; got < 24;) {
            // At the stated size read() returns 0, so without this test a shorter entry would keep
            // the loop running for ever.
            if (got >= head.size())
                head.fail("not a PNG image");
            got += head.read(ihdr + got, 24 - got);
        }
        // A PNG starts with 8 signature bytes, then the length and type of its first chunk, which
        // must be IHDR; width and height follow at offsets 16 and 20, big-endian.
        if (std::memcmp(ihdr, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(ihdr + 12, "IHDR", 4) != 0)
            head.fail("not a PNG image");
        width = qFromBigEndian<quint32>(ihdr + 16);
        height = qFromBigEndian<quint32>(ihdr + 20);
        // Four bytes a pixel are assumed: 8192 x 8192 comes to exactly 256 MiB and still passes,
        // one more column does not.
        if (width == 0 || height == 0 || width * height * 4 > kMaxImageBytes)
            head.fail("an image of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is not read");
    }
    EntryStream entry(za, index, kImageEntry, pngBound(width, height));
    const QByteArray bytes = entry.readAll();
    QImage image;
    // Naming the format keeps Qt from trying its other image decoders on the data.
    if (!image.loadFromData(bytes, "PNG"))
        throw ProjectFileError("damaged image entry");
    return image;
}

} // namespace

// Returns entries in archive order, not in the order of names. An empty names list selects the
// whole archive, and a name that is not found is simply absent from the result.
std::vector<std::pair<QString, QByteArray>> readArchive(const QString &file,
                                                         const QStringList &names)
{
    Archive archive(file);
    std::vector<std::pair<QString, QByteArray>> out;
    const zip_int64_t count = zip_get_num_entries(archive.za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const QString name = entryName(archive.za, index);
        if (!names.isEmpty() && !names.contains(name))
            continue;
        EntryStream entry(archive.za, index, name, kMaxEntrySize);
        out.emplace_back(name, entry.readAll());
    }
    return out;
}

namespace {

PNRSave loadArchive(const QString &file, ProgressMonitor *monitor)
{
    PNRSave save;
    bool haveMain = false;
    Archive archive(file);
    // Only the entries of the layout are read, each no further than its
    // content can reach; any other entry is never unpacked.
    const zip_int64_t count = zip_get_num_entries(archive.za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const QString name = entryName(archive.za, index);
        if (name == kMainEntry) {
            EntryStream entry(archive.za, index, name, kMaxEntrySize);
            decodeEntry(entry, [&](DataReader &in) { decodeMain(in, save, monitor); });
            haveMain = true;
        } else if (name == kImageEntry) {
            save.setImage(readImage(archive.za, index));
        } else if (name == kSpotsEntry) {
            EntryStream entry(archive.za, index, name, kMaxSpotsEntry);
            decodeEntry(entry, [&](DataReader &in) { save.setSpots(decodeSpots(in)); });
        }
    }
    if (!haveMain)
        throw ProjectFileError("no project data in the archive");
    // Landmarks may come before the proteins in the archive.
    for (const auto &s : save.getSpots()) {
        const std::int32_t id = s.getProteinID();
        if (id < 0 || static_cast<std::size_t>(id) >= save.getAllProteins().size())
            throw UnknownIdError(id);
    }
    if (monitor)
        monitor->setProgress(static_cast<int>(save.getAllProteins().size()) + 2);
    return save;
}

} // namespace

PNRSave load(const QString &file, ProgressMonitor *monitor)
{
    // Running out of memory is an error of this file like any other: what
    // was read so far is let go, and the caller keeps what it has.
    try {
        return loadArchive(file, monitor);
    } catch (const NotEnoughMemory &e) {
        throw ProjectFileError("not enough memory to open " + file.toStdString() + " (" +
                               e.what() + ")");
    } catch (const std::bad_alloc &) {
        throw ProjectFileError("not enough memory to open " + file.toStdString());
    }
}

} // namespace projectformat

BinarySave::BinarySave(const ProteinGroup &group, const CombiList &allProteins,
                       const CombiList &proteinsOnGel, const std::vector<Spot> *spots,
                       const QImage &image, const GelSetting &setting)
    : save(PNRSave::snapshot(group, allProteins, proteinsOnGel, spots, image, setting))
{
    for (const auto &g : group)
        groupMembers += g->size();
    // The records are encoded here, on the GUI thread, so that the worker
    // never reads protein records that the GUI may change meanwhile. A
    // record that the layout cannot hold (a text longer than its length
    // field) makes the save fail like a write error, not the caller.
    try {
        mainEntry = projectformat::encodeMain(save);
        if (!save.getSpots().empty())
            spotsEntry = projectformat::encodeSpots(save.getSpots());
    } catch (const std::exception &e) {
        encodeError = e.what();
        mainEntry.clear();
        spotsEntry.clear();
    }
}

// Puts the archive's content together from the records encoded earlier. The image is turned into
// PNG only here, so during an export that work is done on the worker thread.
std::vector<std::pair<QString, QByteArray>> BinarySave::entries() const
{
    if (!encodeError.empty())
        throw ProjectFileError(encodeError);
    std::vector<std::pair<QString, QByteArray>> out;
    out.emplace_back(kMainEntry, mainEntry);
    if (!save.getImage().isNull()) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        if (!save.getImage().save(&buf, "PNG"))
            throw ProjectFileError("cannot encode the image");
        out.emplace_back(kImageEntry, png);
    }
    // Without landmarks no entry is written, which load() accepts.
    if (!spotsEntry.isEmpty())
        out.emplace_back(kSpotsEntry, spotsEntry);
    return out;
}

QByteArray BinarySave::archive() const { return projectformat::encodeArchive(entries()); }

void BinarySave::write(const QString &target)
{
    // The proteins and the members of the stored groups: together as many
    // steps as the members of all groups, "all proteins" included.
    const int workMax = groupMembers;
    // The fraction p runs from 0 to 1 and is scaled to the group members. With 200 members the
    // maximum is 210, half-way shows 100, and run() sets 210 once the file has been written.
    projectformat::writeArchive(target, entries(), [this, workMax](double p) {
        if (monitor)
            monitor->setProgress(static_cast<int>(p * workMax));
    });
}

void BinarySave::startExport(ProgressMonitor *m, const QString &f, GUIMaster *gm)
{
    monitor = m;
    file = f;
    if (monitor)
        monitor->setMaximum(groupMembers + 10);
    if (gm) {
        master = gm;
        masterSteps = GuiTarget(gm);
    }
    auto self = shared_from_this();
    auto *t = new FunctionThread([self] { self->run(); });
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
}

void BinarySave::run()
{
    try {
        write(file);
        if (monitor)
            monitor->setProgress(groupMembers + 10);
    } catch (const std::exception &e) {
        console::out(QString::fromUtf8(e.what()));
        if (monitor)
            monitor->close();
        masterSteps.run([this] {
            Prompter::instance().message(master ? master->getFrame() : nullptr,
                                         QStringLiteral("Error writing File: ") + displayName(file),
                                         QStringLiteral("I/O-Error"), Prompter::Icon::Error);
        });
    }
    if (master)
        masterSteps.run([this] { master->lockGUI(false); });
}

BinaryLoad::BinaryLoad(Saveable *savemaster, GUIMaster *master, const QString &file,
                       ProgressMonitor *monitor)
    : master(master), savemaster(savemaster), file(file), monitor(monitor), masterSteps(master)
{
}

// Like startExport, needs a shared_ptr owner, and the thread holds a reference until run()
// returns.
void BinaryLoad::start()
{
    auto self = shared_from_this();
    auto *t = new FunctionThread([self] { self->run(); });
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
}

// The member is assigned only when load() returns, so a failed load leaves save as run() reset it.
void BinaryLoad::loadData() { save = projectformat::load(file, monitor); }

void BinaryLoad::run()
{
    save = PNRSave();
    bool ok = true;
    try {
        loadData();
    } catch (const std::exception &e) {
        ok = false;
        console::err(QString::fromUtf8(e.what()));
    }
    if (!ok) {
        if (monitor)
            monitor->close();
        masterSteps.run([this] {
            Prompter::instance().message(master ? master->getFrame() : nullptr,
                                         QStringLiteral("Error reading File: ") + displayName(file),
                                         QStringLiteral("I/O-Error"), Prompter::Icon::Error);
        });
    } else {
        masterSteps.run([this] {
            if (const auto &t = save.getAminoAcidTable())
                IEPMWCalculator::setpKsMW(*t);
            if (savemaster)
                savemaster->setSave(save);
        });
    }
    if (master)
        masterSteps.run([this] { master->lockGUI(false); });
}

} // namespace pelnora
