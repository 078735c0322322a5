#include "io/ProjectFile.h"

#include "base/BinaryIO.h"
#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <zip.h>

namespace pelnora {

namespace {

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

ProteinPtr readProtein(DataReader &in)
{
    auto p = std::make_shared<Protein>();
    p->setID(static_cast<std::int64_t>(in.readInt64()));
    p->setAccNo(in.readStr16());
    p->setOrganism(in.readStr16());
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
    in.requireCount(k, 4);
    std::vector<std::int32_t> out;
    out.reserve(static_cast<std::size_t>(k));
    for (std::int32_t i = 0; i < k; ++i) {
        const std::int32_t pos = in.readInt32();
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
    for (const auto &p : proteins)
        writeProtein(out, *p);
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
    if (monitor)
        monitor->setMaximum(n + 2);
    std::vector<ProteinPtr> proteins;
    proteins.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        proteins.push_back(readProtein(in));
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
    const std::int32_t s = in.readInt32();
    in.requireCount(s, kSpotRecord);
    std::vector<IDSpot> out;
    out.reserve(static_cast<std::size_t>(s));
    for (std::int32_t i = 0; i < s; ++i) {
        const double x = in.readDouble();
        const double y = in.readDouble();
        out.emplace_back(in.readInt32(), x, y);
    }
    return out;
}

namespace {
struct ProgressState {
    const std::function<void(double)> *f;
};
void onZipProgress(zip_t *, double p, void *ud)
{
    auto *s = static_cast<ProgressState *>(ud);
    if (s->f && *s->f)
        (*s->f)(p);
}

zip_t *openArchive(const QString &file, int flags)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(file).constData(), flags, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string msg = file.toStdString() + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw ProjectFileError(msg);
    }
    return za;
}
} // namespace

void writeArchive(const QString &file, const std::vector<std::pair<QString, QByteArray>> &entries,
                  const std::function<void(double)> &progress, int level)
{
    // libzip writes to a temporary file beside the target and renames it
    // over the target only when the archive is complete.
    zip_t *za = openArchive(file, ZIP_CREATE | ZIP_TRUNCATE);
    auto fail = [&](const std::string &what) {
        const std::string msg = what + ": " + zip_strerror(za);
        zip_discard(za);
        throw ProjectFileError(msg);
    };
    for (const auto &[name, bytes] : entries) {
        zip_source_t *src = zip_source_buffer(za, bytes.constData(),
                                              static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!src)
            fail("cannot add " + name.toStdString());
        const zip_int64_t idx =
            zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            fail("cannot add " + name.toStdString());
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level));
    }
    ProgressState state{&progress};
    zip_register_progress_callback_with_state(za, 0.01, onZipProgress, nullptr, &state);
    if (zip_close(za) != 0)
        fail("cannot write " + file.toStdString());
}

std::vector<std::pair<QString, QByteArray>> readArchive(const QString &file)
{
    zip_t *za = openArchive(file, ZIP_RDONLY);
    std::vector<std::pair<QString, QByteArray>> out;
    auto fail = [&](const std::string &what) {
        zip_discard(za);
        throw ProjectFileError(what);
    };
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            fail("damaged archive entry");
        if (st.size > kMaxEntrySize)
            fail("archive entry too large");
        // Deflate packs at most about 1032 bytes into one; a size beyond that
        // is a lie of the directory, refused before anything is allocated.
        if ((st.valid & ZIP_STAT_COMP_SIZE) && st.size > st.comp_size * kMaxInflation + 1024)
            fail("damaged archive entry: size does not match the packed data");
        zip_file_t *zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!zf)
            fail(std::string("cannot open entry: ") + zip_strerror(za));
        QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        zip_uint64_t done = 0;
        while (done < st.size) {
            const zip_int64_t n = zip_fread(zf, bytes.data() + done, st.size - done);
            if (n <= 0)
                break;
            done += static_cast<zip_uint64_t>(n);
        }
        // Reading to the end checks the entry's CRC.
        char extra;
        const zip_int64_t tail = done == st.size ? zip_fread(zf, &extra, 1) : -1;
        const bool ok = done == st.size && tail == 0;
        const std::string zerr = zip_file_strerror(zf);
        zip_fclose(zf);
        if (!ok)
            fail("damaged archive entry: " + zerr);
        out.emplace_back(QString::fromUtf8(st.name), std::move(bytes));
    }
    zip_discard(za);
    return out;
}

PNRSave load(const QString &file, ProgressMonitor *monitor)
{
    PNRSave save;
    bool haveMain = false;
    for (auto &[name, bytes] : readArchive(file)) {
        if (name == kMainEntry) {
            decodeMain(bytes, save, monitor);
            haveMain = true;
        } else if (name == kImageEntry) {
            QImage image;
            if (!image.loadFromData(bytes, "PNG"))
                throw ProjectFileError("damaged image entry");
            save.setImage(image);
        } else if (name == kSpotsEntry) {
            save.setSpots(decodeSpots(bytes));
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

} // namespace projectformat

BinarySave::BinarySave(const ProteinGroup &group, const CombiList &allProteins,
                       const CombiList &proteinsOnGel, const std::vector<Spot> *spots,
                       const QImage &image, const GelSetting &setting)
{
    const std::vector<ProteinPtr> &proteins = allProteins.proteins();
    const ProteinIndex index(proteins);
    std::vector<IDList> groups;
    groups.reserve(static_cast<std::size_t>(group.size()));
    for (const auto &g : group) {
        groups.emplace_back(index, *g);
        groupMembers += g->size();
    }
    save = PNRSave(proteins, groups, IDList(index, proteinsOnGel.proteins()));
    save.setGelSetting(setting);
    save.setImage(image);
    if (spots && !spots->empty()) {
        std::vector<IDSpot> ids;
        for (const auto &s : *spots) {
            IDSpot id(index, s);
            if (id.getProteinID() >= 0)
                ids.push_back(id);
        }
        save.setSpots(std::move(ids));
    }
    save.setAminoAcidTable(IEPMWCalculator::getpKsMW());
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

void BinarySave::write(const QString &target)
{
    if (!encodeError.empty())
        throw ProjectFileError(encodeError);
    std::vector<std::pair<QString, QByteArray>> entries;
    entries.emplace_back(kMainEntry, mainEntry);
    if (!save.getImage().isNull()) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        if (!save.getImage().save(&buf, "PNG"))
            throw ProjectFileError("cannot encode the image");
        entries.emplace_back(kImageEntry, png);
    }
    if (!spotsEntry.isEmpty())
        entries.emplace_back(kSpotsEntry, spotsEntry);
    // The proteins and the members of the stored groups: together as many
    // steps as the members of all groups, "all proteins" included.
    const int workMax = groupMembers;
    projectformat::writeArchive(target, entries, [this, workMax](double p) {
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
    if (gm)
        master = gm;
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
        std::printf("%s\n", e.what());
        std::fflush(stdout);
        if (monitor)
            monitor->close();
        onGuiThread([this] {
            Prompter::instance().message(master ? master->getFrame() : nullptr,
                                         QStringLiteral("Error writing File: ") + displayName(file),
                                         QStringLiteral("I/O-Error"), Prompter::Icon::Error);
        });
    }
    if (master)
        onGuiThread([this] { master->lockGUI(false); });
}

void BinaryLoad::start()
{
    auto self = shared_from_this();
    auto *t = new FunctionThread([self] { self->run(); });
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
}

void BinaryLoad::loadData() { save = projectformat::load(file, monitor); }

void BinaryLoad::run()
{
    save = PNRSave();
    bool ok = true;
    try {
        loadData();
    } catch (const std::exception &e) {
        ok = false;
        std::fprintf(stderr, "%s\n", e.what());
    }
    if (!ok) {
        if (monitor)
            monitor->close();
        onGuiThread([this] {
            Prompter::instance().message(master ? master->getFrame() : nullptr,
                                         QStringLiteral("Error reading File: ") + displayName(file),
                                         QStringLiteral("I/O-Error"), Prompter::Icon::Error);
        });
    } else {
        onGuiThread([this] {
            if (const auto &t = save.getAminoAcidTable())
                IEPMWCalculator::setpKsMW(*t);
            if (savemaster)
                savemaster->setSave(save);
        });
    }
    if (master)
        onGuiThread([this] { master->lockGUI(false); });
}

} // namespace pelnora
