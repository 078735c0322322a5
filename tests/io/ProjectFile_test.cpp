#include "base/AtomicFile.h"
#include "base/BinaryIO.h"
#include "base/GuiThread.h"
#include "base/MemoryBudget.h"
#include "base/Parallel.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/ProjectFile.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <atomic>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDateTime>
#include <QDeadlineTimer>
#include "common/FileSizeLimit.h"
#include "common/StubMaster.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>
#include "common/SystemText.h"

#include <cerrno>

using namespace pelnora;

namespace {

// Stands in for both receivers that BinaryLoad is given and logs the calls in order. Tests compare
// the whole list, so an extra, absent or reordered call fails them.
class FakeMaster : public StubMaster, public Saveable {
  public:
    QStringList calls;
    std::optional<PNRSave> received;
    // A copy of the shared pK table taken while setSave runs. Reading the table after the load
    // could not show whether it was installed before or after the proteins were handed over.
    IEPMWCalculator::Table tableAtSetSave;
    bool allOnGui = true;

    // The and-chain is sticky: one call from another thread leaves allOnGui false for good. The
    // list has no lock, so the polling loops in the tests rely on these calls arriving on the GUI
    // thread.
    void note(const QString &c)
    {
        allOnGui = allOnGui && QThread::currentThread() == QCoreApplication::instance()->thread();
        calls << c;
    }
    void setSave(const PNRSave &s) override
    {
        note("setSave");
        received = s;
        tableAtSetSave = IEPMWCalculator::getpKsMW();
    }
    void lockGUI(bool on) override { note(on ? "lock" : "unlock"); }
};

// Runs a worker to its end without blocking the GUI thread. No test calls exec(), so calls the
// worker queues for the GUI thread are delivered by the processEvents calls here.
void runToEnd(FunctionThread &t)
{
    t.start();
    while (!t.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t.wait();
    // The worker may queue its last call just before it finishes, after the loop's last pass. This
    // extra pass delivers it, so the caller sees the complete call list.
    QCoreApplication::processEvents();
}

// A small project: three proteins, a coloured group, a hidden "all proteins".
struct Project {
    // The positions in "all" are a = 0, b = 1, c = 2. Expected values such as {2, 0} for "red"
    // count in this order.
    ProteinPtr a, b, c;
    // Must stay declared ahead of visible and groups, because members are initialized in
    // declaration order and both of them use this pointer.
    std::shared_ptr<CombiList> visibleList = std::make_shared<CombiList>();
    CombiList &visible = *visibleList;
    ProteinGroup groups{visibleList};
    std::shared_ptr<ProteinGroupElement> all, red;

    Project()
    {
        // Protein a has nearly every optional field set to a recognizable value, so a field that
        // is dropped or swapped in the file shows up in the round trip.
        a = std::make_shared<Protein>("alpha protein", "MKKLLPTAAAGLLLLAAQPAMAAD");
        a->setShortName("alpA");
        a->setAccNo("P1");
        a->setOrganism("E. coli");
        a->setLocusTag("b0001");
        a->setCleavagePosition(20, 0.75f);
        a->setUseCleavedIEPWW(true);
        a->recalculate();
        a->setSignal(0.6f);
        a->setTMhelices(2);
        a->color = QColor(10, 20, 30, 100); // restored opaque
        a->isMarked = true;
        a->paintText(true);
        // Protein b is the opposite case: no short name, colour or signal is set, which shows what
        // the reader returns for fields left alone.
        b = std::make_shared<Protein>("beta from FASTA", "GGGG");
        b->setVisible(false);
        c = std::make_shared<Protein>("gamma", "DDEE");
        c->setCleavedIEP(4.0f); // mature values without a cleavage position
        c->setCleavedMW(300.0f);
        c->setDataSource(Protein::DATABASE_GENBANK);
        all = std::make_shared<ProteinGroupElement>("all proteins", std::vector<ProteinPtr>{a, b, c});
        all->setVisible(false);
        // The order c, a is deliberately not the list order. A file that sorted the members would
        // give {0, 2} instead of {2, 0}.
        red = std::make_shared<ProteinGroupElement>("red", std::vector<ProteinPtr>{c, a});
        red->setColor(QColor(255, 0, 0));
        red->setTransparency(0.5f);
        groups.add(all);
        groups.add(red);
        // Only a and c are plotted, giving positions {0, 2}. The hidden b is still in "all", so it
        // is still saved as a protein.
        visible.addAll({a, c});
    }
};

class ProjectFileTest : public ::testing::Test {
  protected:
    // ReadsAHandBuiltMainEntry loads a table whose aspartate value is 0. Without a reset before
    // and after, later tests in the same process would calculate with it.
    void SetUp() override { IEPMWCalculator::resetTable(); }
    void TearDown() override { IEPMWCalculator::resetTable(); }
    // Each test gets its own fixture object and so its own directory, which is deleted with it.
    // File names can therefore repeat between tests.
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(name); }
};

// Gives the names in the order readArchive returns them, so comparisons check the order of the
// entries as well as their presence.
QStringList entryNames(const QString &file)
{
    QStringList out;
    for (const auto &e : projectformat::readArchive(file))
        out << e.first;
    return out;
}

} // namespace

TEST_F(ProjectFileTest, RoundTripKeepsProteinsGroupsAndSettings)
{
    Project p;
    GelSetting setting = GelSetting::getInstance();
    // setting is a local copy, so the changed pH does not reach the shared instance that other
    // tests save and compare with.
    setting.setpH1(4.0f);
    BinarySave saver(p.groups, *p.all, p.visible, nullptr, QImage(), setting);
    saver.write(path("p.pnr"));
    // A null landmark pointer and a null image add no entries, so the main entry stands alone.
    EXPECT_EQ(entryNames(path("p.pnr")), QStringList{"PNR.bin"});

    const PNRSave s = projectformat::load(path("p.pnr"));
    ASSERT_EQ(s.getAllProteins().size(), 3u);
    const Protein &a = *s.getAllProteins()[0];
    EXPECT_EQ(a.getID(), p.a->getID());
    EXPECT_EQ(a.getShortName(), "alpA");
    EXPECT_EQ(a.getName(), "alpha protein");
    EXPECT_EQ(a.getAccNo(), "P1");
    EXPECT_EQ(a.getOrganism(), "E. coli");
    EXPECT_EQ(a.getLocusTag(), "b0001");
    // Compared with the protein's own getter and not with the literal, since the sequence comes
    // back in lower case: "MKDD" is read as "mkdd" in the hand-built test.
    EXPECT_EQ(a.getAAsequence(), p.a->getAAsequence());
    EXPECT_EQ(a.getIEP(), p.a->getIEP());
    EXPECT_EQ(a.getMass(), p.a->getMass());
    EXPECT_EQ(a.getSignal(), 0.6f);
    EXPECT_TRUE(a.isCleaved());
    EXPECT_EQ(a.getCleavedIEP(), p.a->getCleavedIEP());
    EXPECT_EQ(a.getCleavagePosition(), 20);
    EXPECT_EQ(a.getCleavageProbability(), 0.75f);
    EXPECT_EQ(a.color, QColor(10, 20, 30)); // opaque again
    EXPECT_EQ(a.getTMhelices(), 2);
    EXPECT_TRUE(a.isMarked);
    EXPECT_TRUE(a.isPaintText());

    const Protein &b = *s.getAllProteins()[1];
    EXPECT_EQ(b.getShortName(), "beta from FASTA"); // the name stands in for the short name
    EXPECT_FALSE(b.isVisible());
    EXPECT_FALSE(b.color.isValid());
    // -1 marks a value that was never set. The same marker is expected for the mature values of c
    // below.
    EXPECT_EQ(b.getSignal(), -1.0f);

    const Protein &c = *s.getAllProteins()[2];
    EXPECT_EQ(c.getCleavedIEP(), -1.0f); // no cleavage position: mature values not stored
    EXPECT_EQ(c.getCleavedMW(), -1.0f);
    EXPECT_EQ(c.getDataSource(), Protein::DATABASE_GENBANK);

    // This flag comes from the visibility of the "all proteins" element, which Project hides. It
    // is stored on its own because that element gets no group record.
    EXPECT_FALSE(s.areAllProteinsVisible());
    ASSERT_EQ(s.getGroups().size(), 1u); // "all proteins" is never a group record
    const IDList &red = s.getGroups()[0];
    EXPECT_EQ(red.getGroupName(), "red");
    EXPECT_EQ(red.getGroupTransparency(), 0.5f);
    // The colour is an ARGB word with alpha 0xFF, although the group is half transparent.
    // Transparency travels in its own field and does not touch the alpha byte.
    EXPECT_EQ(red.getGroupColorRGB(), static_cast<std::int32_t>(0xFFFF0000u));
    EXPECT_EQ(red.getExpProteins(), (std::vector<std::int32_t>{2, 0}));
    EXPECT_EQ(s.getProteinsOnGel().getExpProteins(), (std::vector<std::int32_t>{0, 2}));
    ASSERT_TRUE(s.getGelSetting().has_value());
    EXPECT_EQ(*s.getGelSetting(), setting);
    // Positions become proteins again only with the list they count in. Entry 0 of the group has
    // position 2, so it must be the same object as the third loaded protein.
    auto group = red.getPGroupElement(s.getAllProteins());
    EXPECT_EQ(group->size(), 2);
    EXPECT_EQ(group->get(0), s.getAllProteins()[2]);
}

namespace {
// Saves the project with a 40 x 30 image of colour (1, 2, 3) and one
// landmark at (5, 7) on the third protein.
void saveWithImageAndLandmark(const Project &p, const QString &file)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    // The saver gets the address of this local vector, so the file is written here, before the
    // vector goes out of scope.
    const std::vector<Spot> spots{Spot(5, 7, p.c)};
    BinarySave saver(p.groups, *p.all, p.visible, &spots, image, GelSetting::getInstance());
    saver.write(file);
}
} // namespace

TEST_F(ProjectFileTest, ImageAndLandmarksAddTheirEntries)
{
    Project p;
    saveWithImageAndLandmark(p, path("img.pnr"));
    EXPECT_EQ(entryNames(path("img.pnr")), (QStringList{"PNR.bin", "image.png", "spots.bin"}));

    const PNRSave s = projectformat::load(path("img.pnr"));
    EXPECT_EQ(s.getImage().size(), QSize(40, 30));
    // PNG keeps pixels exactly, so the colour can be compared for equality, with no tolerance.
    EXPECT_EQ(s.getImage().pixelColor(3, 3), QColor(1, 2, 3));
    ASSERT_EQ(s.getSpots().size(), 1u);
    const Spot spot = s.getSpots()[0].getSpot(s.getAllProteins());
    EXPECT_EQ(spot.x(), 5);
    EXPECT_EQ(spot.y(), 7);
    EXPECT_EQ(spot.getProtein(), s.getAllProteins()[2]);
}

// Reversing puts spots.bin ahead of PNR.bin. The landmark holds only the position of its protein,
// so the reader must not depend on having met the protein list first.
TEST_F(ProjectFileTest, EntriesInAnyOrderAreAccepted)
{
    Project p;
    const std::vector<Spot> spots{Spot(1, 2, p.b)};
    BinarySave saver(p.groups, *p.all, p.visible, &spots, QImage(), GelSetting::getInstance());
    saver.write(path("a.pnr"));
    auto entries = projectformat::readArchive(path("a.pnr"));
    std::reverse(entries.begin(), entries.end());
    projectformat::writeArchive(path("reversed.pnr"), entries);
    const PNRSave s = projectformat::load(path("reversed.pnr"));
    ASSERT_EQ(s.getSpots().size(), 1u);
    EXPECT_EQ(s.getSpots()[0].getSpot(s.getAllProteins()).getProtein(), s.getAllProteins()[1]);
}

// A protein that is in a group or under a landmark but not in "all proteins" has no position to
// store. The saver must drop that reference and still keep the order of the others.
TEST_F(ProjectFileTest, MembersMissingFromTheProteinListAreLeftOut)
{
    Project p;
    auto stranger = std::make_shared<Protein>("not loaded", "MK");
    p.red->add(stranger);
    const std::vector<Spot> spots{Spot(1, 1, stranger), Spot(2, 2, p.a)};
    BinarySave saver(p.groups, *p.all, p.visible, &spots, QImage(), GelSetting::getInstance());
    saver.write(path("m.pnr"));
    const PNRSave s = projectformat::load(path("m.pnr"));
    EXPECT_EQ(s.getGroups()[0].getExpProteins(), (std::vector<std::int32_t>{2, 0}));
    ASSERT_EQ(s.getSpots().size(), 1u);
    // getProteinID gives the position in the protein list, here 0 for a, and not the value of
    // Protein::getID.
    EXPECT_EQ(s.getSpots()[0].getProteinID(), 0);
}

// "PNR.bin" written byte by byte from the file layout, independent of the
// writer: one protein, one group, one plotted protein, the standard settings.
TEST_F(ProjectFileTest, ReadsAHandBuiltMainEntry)
{
    DataWriter w;
    w.writeInt8(1);
    const auto table = IEPMWCalculator::getpKsMW();
    // The table is 20 rows of 3 floats, 240 bytes right after the version byte. One changed value
    // is enough to tell the file's table from the one already installed.
    for (int r = 0; r < 20; ++r)
        for (int k = 0; k < 3; ++k)
            w.writeFloat(r == 2 && k == 2 ? 0.0f : table[r][k]); // aspartate uncharged
    QByteArray bytes = w.take();
    // Numbers are big-endian. Texts carry a 16-bit byte count, "0003" "4f7267" being "Org", while
    // the sequence carries a 32-bit count and so is not bound by the 16-bit limit.
    bytes += QByteArray::fromHex(
        "01"                      // all proteins visible
        "00000001"                // one protein
        "0000000000000457"        // id 1111
        "0002" "5031"             // accession "P1"
        "0003" "4f7267"           // organism "Org"
        "0002"                    // data source 2
        "0004" "4e616d65"         // name "Name"
        "0003" "676e41"           // short name "gnA"
        "0000"                    // locus tag ""
        "00000004" "4d4b4444"     // sequence "MKDD"
        "40a00000"                // pI 5.0
        "44fa0000"                // MW 2000.0
        "3f000000"                // CAI 0.5
        "01"                      // use cleaved values
        "01"                      // mature values follow
        "40800000" "44960000"     // cleaved pI 4.0, MW 1200.0
        "00000002" "3f400000"     // cleavage position 2, probability 0.75
        "01" "ff00ff00"           // own colour, green
        "0003"                    // 3 helices
        "00" "01" "01"            // not marked, name shown, visible
        "00000001"                // one group
        "0005" "6772702031"       // "grp 1"
        "3f000000"                // transparency 0.5
        "ff0000ff"                // blue
        "00"                      // hidden
        "00000001" "00000000"     // one member: protein 0
        "00000001" "00000000");   // plotted: protein 0
    // The gel settings close the entry and are the one part taken from the program's own writer.
    // The size check of 61 bytes makes a change in their layout show up here.
    DataWriter gs;
    GelSetting::getInstance().writeSettings(gs);
    ASSERT_EQ(gs.size(), 61);
    bytes += gs.data();
    projectformat::writeArchive(path("hand.pnr"), {{"PNR.bin", bytes}});

    FakeMaster master;
    // The lambda holds the shared pointer, so the loader lives as long as the thread function. The
    // null monitor also covers loading without a progress display.
    auto loader = std::make_shared<BinaryLoad>(&master, &master, path("hand.pnr"), nullptr);
    FunctionThread t([loader] { loader->run(); });
    runToEnd(t);
    // The save is handed over first and the GUI is released last, so the user cannot act on a
    // half-installed project.
    EXPECT_EQ(master.calls, (QStringList{"setSave", "unlock"}));
    EXPECT_TRUE(master.allOnGui);
    ASSERT_TRUE(master.received.has_value());
    // The table is installed before the proteins arrive.
    EXPECT_EQ(master.tableAtSetSave[2][2], 0.0f);
    const PNRSave &s = *master.received;
    ASSERT_EQ(s.getAllProteins().size(), 1u);
    const Protein &p = *s.getAllProteins()[0];
    EXPECT_EQ(p.getID(), 1111);
    EXPECT_EQ(p.getAccNo(), "P1");
    EXPECT_EQ(p.getOrganism(), "Org");
    EXPECT_EQ(p.getDataSource(), 2);
    EXPECT_EQ(p.getShortName(), "gnA");
    EXPECT_EQ(p.getAAsequence(), "mkdd");
    EXPECT_EQ(p.getIEP(), 5.0f); // stored values, not recomputed
    // Four residues weigh roughly 500 Da, so 2000 can only have come from the file and not from a
    // calculation on "mkdd".
    EXPECT_EQ(p.getMass(), 2000.0f);
    EXPECT_EQ(p.getSignal(), 0.5f);
    EXPECT_TRUE(p.isCleaved());
    EXPECT_EQ(p.getCleavedMW(), 1200.0f);
    EXPECT_EQ(p.getCleavagePosition(), 2);
    EXPECT_EQ(p.color, QColor(0, 255, 0));
    EXPECT_EQ(p.getTMhelices(), 3);
    EXPECT_FALSE(p.isMarked);
    EXPECT_TRUE(p.isPaintText());
    ASSERT_EQ(s.getGroups().size(), 1u);
    EXPECT_EQ(s.getGroups()[0].getGroupName(), "grp 1");
    EXPECT_FALSE(s.getGroups()[0].isVisible());
    EXPECT_EQ(s.getGroups()[0].getGroupColorRGB(), static_cast<std::int32_t>(0xFF0000FFu));
    EXPECT_EQ(s.getProteinsOnGel().getExpProteins(), std::vector<std::int32_t>{0});
    EXPECT_EQ(*s.getGelSetting(), GelSetting::getInstance());
}

namespace {

// A main window that can be closed while its project worker still runs; what
// it is asked goes to a log that outlives it.
class ClosableMaster : public QObject, public FakeMaster {
  public:
    explicit ClosableMaster(QStringList *log) : log(log) {}
    void setSave(const PNRSave &) override { *log << "setSave"; }
    void lockGUI(bool on) override { *log << (on ? "lock" : "unlock"); }
    QStringList *log;
};

} // namespace

TEST_F(ProjectFileTest, AProjectWorkerNeverCallsAWindowThatIsGone)
{
    Project p;
    BinarySave saver(p.groups, *p.all, p.visible, nullptr, QImage(), GelSetting::getInstance());
    saver.write(path("ok.pnr"));
    const struct {
        const char *what;
        const char *file;
        bool save;
    } cases[] = {{"load", "ok.pnr", false},
                 {"load of a damaged file", "missing.pnr", false},
                 {"save", "again.pnr", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedScriptedPrompter prompter;
        QStringList log;
        auto *window = new ClosableMaster(&log);
        std::unique_ptr<FunctionThread> t;
        if (c.save) {
            auto writer = std::make_shared<BinarySave>(p.groups, *p.all, p.visible, nullptr,
                                                       QImage(), GelSetting::getInstance());
            // startExport runs on a thread of its own; this one stands in.
            writer->startExport(nullptr, path(c.file), window);
        } else {
            auto loader = std::make_shared<BinaryLoad>(window, window, path(c.file), nullptr);
            t = std::make_unique<FunctionThread>([loader] { loader->run(); });
            t->start();
        }
        // The worker hands over its steps; the window closes before the
        // GUI thread serves them, and later event loops run none of them.
        if (t)
            for (QDeadlineTimer d(20000);
                 pendingGuiSteps() == 0 && t->isRunning() && !d.hasExpired();)
                QThread::msleep(1);
        delete window;
        if (t)
            waitForThread(t.get());
        for (QDeadlineTimer d(100); !d.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(log.isEmpty()) << log.join(',').toStdString();
        EXPECT_TRUE(prompter->shown.isEmpty());
    }
}

TEST_F(ProjectFileTest, DamagedFilesAreErrorsNeverCrashes)
{
    Project p;
    BinarySave saver(p.groups, *p.all, p.visible, nullptr, QImage(), GelSetting::getInstance());
    saver.write(path("ok.pnr"));
    const QByteArray main = projectformat::readArchive(path("ok.pnr"))[0].second;

    // Every truncation of the main entry is an error.
    for (qsizetype n = 0; n < main.size(); ++n) {
        PNRSave s;
        EXPECT_ANY_THROW(projectformat::decodeMain(main.left(n), s)) << n;
    }
    // Flipped bytes either read or fail cleanly.
    for (qsizetype i = 0; i < main.size(); ++i) {
        QByteArray bad = main;
        // Flipping the top bit hits signs and lengths hard: in the first byte of a big-endian
        // count of 3 it gives a negative number, in the last byte 131.
        bad[i] = static_cast<char>(bad[i] ^ 0x80);
        PNRSave s;
        // Either outcome is accepted, as some flips only change a value. The test fails on a crash
        // or on something thrown that is not a std::exception.
        try {
            projectformat::decodeMain(bad, s);
        } catch (const std::exception &) {
        }
    }
    // Counts and positions that lie.
    struct Case {
        const char *what;
        QByteArray data;
    } cases[] = {
        {"version 2", QByteArray::fromHex("02") + main.mid(1)},
        {"huge protein count", main.left(242) + QByteArray::fromHex("7fffffff") + main.mid(246)},
        {"negative protein count", main.left(242) + QByteArray::fromHex("ffffffff") + main.mid(246)},
    };
    // The protein count in the cases above sits at offset 242: 1 version byte, 240 table bytes and
    // 1 visibility byte come before it. The two patched counts are 2147483647 and -1.
    for (const auto &c : cases) {
        PNRSave s;
        EXPECT_ANY_THROW(projectformat::decodeMain(c.data, s)) << c.what;
    }
    PNRSave s;
    // One landmark is announced but only a single byte follows. The next line announces 2147483647
    // with no data at all, so the count must be checked against what is left.
    EXPECT_THROW(projectformat::decodeSpots(QByteArray::fromHex("00000001" "00")), FormatError);
    EXPECT_THROW(projectformat::decodeSpots(QByteArray::fromHex("7fffffff")), FormatError);

    // An archive whose directory claims a huge unpacked size for a small
    // entry is refused before any memory is taken for it: under an address
    // space limit, allocating first would fail with bad_alloc instead.
    {
        QFile f(path("ok.pnr"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray zip = f.readAll();
        // Overwrites the unpacked size after each match of a header signature. The value is
        // 0x7fffff00, just under 2 GiB, and is written in both kinds of header so that they agree
        // on the false size.
        const auto patchSize = [&zip](const QByteArray &signature, int sizeOffset) {
            for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4))
                for (int k = 0; k < 4; ++k)
                    zip[at + sizeOffset + k] = "\x00\xff\xff\x7f"[k]; // little-endian
        };
        // The unpacked size is at offset 22 in a local header and at 24 in a directory header,
        // which has an extra 2-byte version field near its start.
        patchSize(QByteArray("PK\x03\x04", 4), 22);
        patchSize(QByteArray("PK\x01\x02", 4), 24);
        QFile out(path("lying.pnr"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(zip);
        out.close();
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        // The first number in statm is the size of the process's address space in pages. The limit
        // has to be set relative to it, since the test process already uses an unknown amount.
        long pages = 0;
        {
            QFile statm("/proc/self/statm");
            ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
            pages = statm.readAll().split(' ').value(0).toLong();
        }
        rlimit lim = old;
        // Leaves 512 MiB of headroom: enough for normal work, too little for the claimed 2 GiB.
        // Only the soft limit changes, so it can be raised back afterwards.
        lim.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                       (rlim_t(512) << 20);
        setrlimit(RLIMIT_AS, &lim);
        // The outcome is kept in a flag so that the old limit is back before anything is reported.
        // A bad_alloc ends in the second handler and leaves the flag false, which fails the test.
        bool refused = false;
        try {
            projectformat::load(path("lying.pnr"));
        } catch (const ProjectFileError &) {
            refused = true;
        } catch (const std::exception &) {
        }
        setrlimit(RLIMIT_AS, &old);
        EXPECT_TRUE(refused);
    }

    QFile notZip(path("text.pnr"));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("this is not an archive");
    notZip.close();
    // Bytes that are no archive and a path that does not exist give the same exception type, so
    // callers need only one handler for both.
    EXPECT_THROW(projectformat::load(path("text.pnr")), ProjectFileError);
    EXPECT_THROW(projectformat::load(path("missing.pnr")), ProjectFileError);
}

TEST_F(ProjectFileTest, UnreadableFilesShowTheErrorBoxAndRelease)
{
    struct Case {
        const char *what;
        QByteArray mainEntry;
    } cases[] = {
        {"other version", QByteArray::fromHex("02")},
        {"position past the protein list",
         [] {
             // Well-formed up to the plotted position: version, 60 table floats, flag, then the
             // counts. It fails only because position 5 points into an empty protein list.
             DataWriter w;
             w.writeInt8(1);
             for (int i = 0; i < 60; ++i)
                 w.writeFloat(0);
             w.writeBool(true);
             w.writeInt32(0);       // no proteins
             w.writeInt32(0);       // no groups
             w.writeInt32(1);       // one plotted protein ...
             w.writeInt32(5);       // ... that does not exist
             GelSetting::getInstance().writeSettings(w);
             return w.take();
         }()},
    };
    for (const auto &c : cases) {
        // Created anew for each case, so the count of shown boxes starts from zero and each case
        // must show exactly one.
        ScopedScriptedPrompter prompter;
        projectformat::writeArchive(path("bad.pnr"), {{"PNR.bin", c.mainEntry}});
        FakeMaster master;
        RecordingProgressMonitor monitor;
        auto loader = std::make_shared<BinaryLoad>(&master, &master, path("bad.pnr"), &monitor);
        FunctionThread t([loader] { loader->run(); });
        runToEnd(t);
        // A failed load must not deliver a save, yet must still release the GUI. Without the
        // unlock the window would stay blocked after the error box.
        EXPECT_EQ(master.calls, QStringList{"unlock"}) << c.what;
        EXPECT_TRUE(monitor.closed) << c.what;
        ASSERT_EQ(prompter->shown.size(), 1) << c.what;
        EXPECT_EQ(prompter->shown[0].text, "Error reading File: bad.pnr");
        EXPECT_EQ(prompter->shown[0].title, "I/O-Error");
        EXPECT_EQ(prompter->shown[0].parent, &master.frame);
    }
}

TEST_F(ProjectFileTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    Project p;
    // An existing small project stays as it is when a larger one cannot be written.
    const QString target = path("keep.pnr");
    BinarySave(p.groups, *p.all, p.visible, nullptr, QImage(), GelSetting::getInstance()).write(target);
    const QByteArray before = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Noise hardly compresses as PNG, so the new archive is sure to be far larger than the old
    // file plus 100 bytes.
    QImage noise(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x ^ y) % 256));
    ScopedScriptedPrompter prompter;
    FakeMaster master;
    RecordingProgressMonitor monitor;
    auto saver = std::make_shared<BinarySave>(p.groups, *p.all, p.visible, nullptr, noise,
                                              GelSetting::getInstance());
    {
        // The limit must stay in force until the saver thread is done, so the waiting loop is
        // inside this scope. It ends before the old file is read back.
        FileSizeLimit limit(static_cast<rlim_t>(before.size() + 100));
        saver->startExport(&monitor, target, &master);
        const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 10000;
        // Waits for the unlock that ends the export. The deadline of 10 seconds turns a lost call
        // into a failed check and not a test that hangs.
        while (master.calls.isEmpty() && QDateTime::currentMSecsSinceEpoch() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(master.calls, QStringList{"unlock"});
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, "Error writing File: keep.pnr");
    EXPECT_EQ(prompter->shown[0].title, "I/O-Error");
    EXPECT_TRUE(monitor.closed);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares bytes, not just existence: a target cut short or partly overwritten would still
    // exist.
    EXPECT_EQ(f.readAll(), before);
}

namespace {
// Remembers the largest progress ever set (the saver sets it from its thread).
class PeakProgressMonitor : public RecordingProgressMonitor {
  public:
    // Atomic because the saver thread writes it while the test thread may read it. The compare and
    // the store are two separate steps, which is enough for one writing thread at a time.
    std::atomic<int> peak{0};
    void setProgress(int v) override
    {
        RecordingProgressMonitor::setProgress(v);
        if (v > peak)
            peak = v;
    }
};
} // namespace

TEST_F(ProjectFileTest, SaveProgressAndRelease)
{
    Project p;
    // Enough proteins that progress counted past the maximum would show.
    for (int i = 0; i < 200; ++i)
        p.all->add(std::make_shared<Protein>(QStringLiteral("extra %1").arg(i), "MKV"));
    FakeMaster master;
    PeakProgressMonitor monitor;
    auto saver = std::make_shared<BinarySave>(p.groups, *p.all, p.visible, nullptr, QImage(),
                                              GelSetting::getInstance());
    saver->startExport(&monitor, path("s.pnr"), &master);
    // 203 + 2 + 10 = 215. The maximum is read straight after startExport, so it must be set before
    // that call returns and not later by the thread.
    EXPECT_EQ(monitor.maximum, 203 + 2 + 10); // all group members plus 10
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 10000;
    while (master.calls.isEmpty() && QDateTime::currentMSecsSinceEpoch() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(master.calls, QStringList{"unlock"});
    EXPECT_TRUE(master.allOnGui);
    EXPECT_EQ(monitor.progress, monitor.maximum);
    // The final value alone would hide an overshoot that was later set back, so the peak is
    // checked as well.
    EXPECT_LE(monitor.peak.load(), monitor.maximum);
    EXPECT_EQ(projectformat::load(path("s.pnr")).getAllProteins().size(), 203u);
}

// The records of a large project are encoded on every core: the same bytes
// as on one thread, and a record that can not be stored fails the save
// wherever it lies.
TEST_F(ProjectFileTest, ManyRecordsEncodeAsOnOneThread)
{
    std::vector<ProteinPtr> list;
    for (int i = 0; i < 1500; ++i) {
        auto p = std::make_shared<Protein>(QString("protein %1").arg(i),
                                           QString("MKV") + QString(i % 37, QLatin1Char('L')) + "DE");
        p->setAccNo(QString("P%1").arg(i));
        if (i % 3 == 0)
            p->setCleavagePosition(2, 0.8f);
        p->recalculate();
        if (i % 5 == 0)
            p->color = QColor(i % 256, 10, 20);
        p->setVisible(i % 2 == 0);
        p->setTMhelices(static_cast<std::int16_t>(i % 4));
        list.push_back(p);
    }
    auto visible = std::make_shared<CombiList>();
    visible->addAll(list);
    ProteinGroup groups{visible};
    auto all = std::make_shared<ProteinGroupElement>("all proteins", list);
    groups.add(all);
    const auto mainEntry = [&](const char *name) {
        const BinarySave save(groups, *all, *visible, nullptr, QImage(), GelSetting::getInstance());
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(save.archive());
        f.close();
        for (const auto &[entry, bytes] : projectformat::readArchive(path(name)))
            if (entry == "PNR.bin")
                return bytes;
        return QByteArray();
    };
    setParallelThreads(1);
    const QByteArray one = mainEntry("one.pnr");
    setParallelThreads(0);
    const QByteArray every = mainEntry("every.pnr");
    ASSERT_FALSE(one.isEmpty());
    EXPECT_EQ(every, one);

    list[1400]->setName(QString(40000, QLatin1Char('n')));
    const BinarySave failing(groups, *all, *visible, nullptr, QImage(), GelSetting::getInstance());
    EXPECT_THROW(failing.archive(), ProjectFileError);
}

TEST_F(ProjectFileTest, TextTooLongForTheLayoutFailsTheSaveNotTheCaller)
{
    Project p;
    // A name field holds at most 32767 bytes.
    p.b->setName(QString(40000, QLatin1Char('n')));
    const QString target = path("long.pnr");
    {
        // The content need not be a project, as only its bytes are compared later. The scope
        // closes the file, so the text is on disk before the save starts.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old project");
    }
    ScopedScriptedPrompter prompter;
    FakeMaster master;
    RecordingProgressMonitor monitor;
    std::shared_ptr<BinarySave> saver;
    // Building the saver must not throw, because that happens in the caller. The problem surfaces
    // as an exception from write, or as the error box after startExport.
    ASSERT_NO_THROW(saver = std::make_shared<BinarySave>(p.groups, *p.all, p.visible, nullptr,
                                                         QImage(), GelSetting::getInstance()));
    EXPECT_THROW(saver->write(path("other.pnr")), ProjectFileError);
    saver->startExport(&monitor, target, &master);
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 10000;
    while (master.calls.isEmpty() && QDateTime::currentMSecsSinceEpoch() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(master.calls, QStringList{"unlock"});
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, "Error writing File: long.pnr");
    EXPECT_TRUE(monitor.closed);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old project"));
    // The direct write had no earlier file to keep, so after its failure nothing at all may be
    // left under that name.
    EXPECT_FALSE(QFileInfo::exists(path("other.pnr")));
}


namespace {

// A ZIP entry given by its raw deflate data and the directory's claims.
struct RawEntry {
    QByteArray name;
    QByteArray deflated;
    quint32 crc = 0;
    quint32 size = 0; // the unpacked size the directory states
};

// Raw deflate data of bytes.
QByteArray deflateRaw(const QByteArray &bytes, int flush = Z_FINISH)
{
    z_stream z{};
    // The negative window size -15 asks for bare deflate data without the zlib header and trailer,
    // which is the form a ZIP entry holds.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflate is called only once, so the buffer must take the whole result. The 64 spare bytes
    // leave room for the marker a flush adds beyond the bound.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(bytes.size())) + 64),
                   Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    // total_out is read before deflateEnd and cuts the unused part of the buffer away.
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

// Builds a truthful entry. Tests start from it and alter one field, so a refusal can be traced to
// that field.
RawEntry packed(const QByteArray &name, const QByteArray &bytes)
{
    return {name, deflateRaw(bytes),
            static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()),
                                       static_cast<uInt>(bytes.size()))),
            static_cast<quint32>(bytes.size())};
}

// A deflate bomb: megabytes MiB of zeros from about a thousandth of that,
// with its true checksum. Blocks flushed to byte boundaries can be repeated.
RawEntry zeros(const QByteArray &name, quint32 megabytes)
{
    const QByteArray mib(1 << 20, '\0');
    // A full flush ends on a byte boundary and resets the dictionary, so copies of the block
    // decode independently one after another. None is marked final, which is why a closing block
    // follows the loop.
    const QByteArray block = deflateRaw(mib, Z_FULL_FLUSH);
    // The size is a 32-bit byte count, so megabytes must stay below 4096. 3000 gives 3145728000,
    // which still fits.
    RawEntry e{name, QByteArray(), 0, megabytes << 20};
    e.deflated.reserve(block.size() * megabytes + 2);
    const uLong one = crc32(0, reinterpret_cast<const Bytef *>(mib.constData()), 1 << 20);
    uLong crc = 0;
    for (quint32 i = 0; i < megabytes; ++i) {
        e.deflated += block;
        // Joins the checksum so far with that of one more MiB without touching the data, so 3000
        // MiB of zeros need only one real pass over 1 MiB.
        crc = i == 0 ? one : crc32_combine(crc, one, 1 << 20);
    }
    e.deflated += QByteArray::fromHex("0300"); // the empty final block
    e.crc = static_cast<quint32>(crc);
    return e;
}

// Writes the lowest byte first, as ZIP requires: 0x04034b50 in 4 bytes becomes 50 4b 03 04, the
// "PK" signature of a local header.
void le(QByteArray &out, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The archive of the entries, every one deflated, with the stated sizes.
QByteArray zipOf(const std::vector<RawEntry> &entries)
{
    QByteArray out, directory;
    for (const RawEntry &e : entries) {
        // Must be taken before the local header is appended, because the directory entry has to
        // point to the start of that header.
        const quint32 offset = static_cast<quint32>(out.size());
        // One lambda writes both headers, so the local and directory claims cannot differ. The
        // directory form adds the maker's version near the start and the comment, disk, attribute
        // and offset fields before the name.
        const auto header = [&](QByteArray &h, bool central) {
            le(h, central ? 0x02014b50 : 0x04034b50, 4);
            if (central)
                le(h, 20, 2); // made by
            le(h, 20, 2);     // needed
            le(h, 0, 2);      // flags
            le(h, 8, 2);      // deflate
            le(h, 0, 4);      // time and date
            le(h, e.crc, 4);
            le(h, static_cast<quint32>(e.deflated.size()), 4);
            le(h, e.size, 4);
            le(h, static_cast<quint32>(e.name.size()), 2);
            le(h, 0, 2); // extra field
            if (central) {
                le(h, 0, 2); // comment
                le(h, 0, 2); // disk
                le(h, 0, 2); // internal attributes
                le(h, 0, 4); // external attributes
                le(h, offset, 4);
            }
            h += e.name;
        };
        header(out, false);
        out += e.deflated;
        header(directory, true);
    }
    // The directory follows the last entry, and the end record after it states its length and this
    // start offset. Readers begin from that record to find the entries.
    const quint32 start = static_cast<quint32>(out.size());
    out += directory;
    le(out, 0x06054b50, 4);
    le(out, 0, 4);
    // The count appears twice: entries on this disk and entries in total, equal for a one-part
    // archive.
    le(out, static_cast<quint32>(entries.size()), 2);
    le(out, static_cast<quint32>(entries.size()), 2);
    le(out, static_cast<quint32>(directory.size()), 4);
    le(out, start, 4);
    le(out, 0, 2);
    return out;
}

} // namespace

// Only the entries of the layout are unpacked, each only as far as its
// content can reach: a deflate bomb beside them or behind the project data
// costs no memory, and what lies beyond the content is an error.
TEST_F(ProjectFileTest, ReaderUnpacksOnlyWhatTheLayoutHolds)
{
    Project p;
    saveWithImageAndLandmark(p, path("ok.pnr"));
    std::vector<RawEntry> entries;
    for (const auto &[name, bytes] : projectformat::readArchive(path("ok.pnr")))
        entries.push_back(packed(name.toUtf8(), bytes));
    // Size and checksum are true, so nothing in the entry itself is damaged. It can only be passed
    // over, not rejected as broken.
    const RawEntry bomb = zeros("notes.bin", 3000); // 3 GB from about 3 MB

    // The file is closed when the lambda returns, so buffered data is on disk before the caller
    // opens the returned path.
    const auto writeZip = [&](const char *file, const std::vector<RawEntry> &list) {
        QFile f(path(file));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(zipOf(list));
        return path(file);
    };
    // An extra entry is never unpacked.
    std::vector<RawEntry> withBomb = entries;
    // Placed second, between the project data and the image, so the reader has to pass it to reach
    // entries it needs.
    withBomb.insert(withBomb.begin() + 1, bomb);
    const PNRSave s = projectformat::load(writeZip("bomb.pnr", withBomb));
    EXPECT_EQ(s.getAllProteins().size(), 3u);
    EXPECT_EQ(s.getImage().size(), QSize(40, 30));
    EXPECT_EQ(s.getSpots().size(), 1u);
    // The same for a reader that names its entries (the older XML project).
    const auto named = projectformat::readArchive(path("bomb.pnr"), {"PNR.bin", "image.png"});
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[1].first, "image.png");

    // Entries of the layout that claim more than their content holds.
    const auto mainWithZeros = [&] {
        const QByteArray main = entries[0].deflated;
        RawEntry e = zeros("PNR.bin", 64);
        // The project data, then the zeros of the bomb: one deflate stream.
        const QByteArray data = projectformat::readArchive(path("ok.pnr"))[0].second;
        RawEntry head = packed("PNR.bin", data);
        // The flushed project data is not marked final, so the decoder runs straight on into the
        // zeros and their closing block.
        e.deflated = deflateRaw(data, Z_FULL_FLUSH) + e.deflated;
        // Needs e.size as the length of the zeros alone, so it must come before the next line adds
        // the project data to it.
        e.crc = static_cast<quint32>(crc32_combine(head.crc, e.crc, e.size));
        e.size += static_cast<quint32>(data.size());
        return e;
    }();
    QImage small(4, 3, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        small.save(&buf, "PNG");
    }
    // A 4 x 3 image followed by 8 MiB of zeros. Checksum and stated size are correct, so only a
    // limit derived from the pixels can refuse it.
    RawEntry paddedImage = packed("image.png", png + QByteArray(8 << 20, '\0'));
    const struct {
        const char *what;
        std::vector<RawEntry> list;
        const char *message;
    } refused[] = {
        {"zeros behind the project data", {mainWithZeros},
         "damaged archive entry PNR.bin: 67108864 bytes after its content"},
        {"an image entry far larger than its pixels", {entries[0], paddedImage},
         "damaged archive entry image.png: larger than its content can be"},
    };
    for (const auto &c : refused) {
        // Caught by hand, not with EXPECT_THROW, because the message matters too: another error of
        // the same type must not pass. The 67108864 bytes it names are the 64 MiB of zeros.
        try {
            projectformat::load(writeZip("refused.pnr", c.list));
            ADD_FAILURE() << c.what;
        } catch (const ProjectFileError &e) {
            EXPECT_TRUE(QString(e.what()).startsWith(c.message)) << c.what << ": " << e.what();
        }
    }
}

// A damaged entry names itself and what is wrong with it: libzip's reason,
// or what does not fit where libzip has none.
TEST_F(ProjectFileTest, DamagedEntriesSayWhatIsWrong)
{
    Project p;
    BinarySave saver(p.groups, *p.all, p.visible, nullptr, QImage(), GelSetting::getInstance());
    const QByteArray main = [&] {
        saver.write(path("ok.pnr"));
        return projectformat::readArchive(path("ok.pnr"))[0].second;
    }();
    const RawEntry good = packed("PNR.bin", main);
    // Four copies of one good entry, each with a single fault. The sizes miss by only 10 bytes, so
    // the reader has to compare exactly and not just reject gross claims.
    RawEntry shortSize = good, longSize = good, badCrc = good, badData = good;
    shortSize.size -= 10;
    longSize.size += 10;
    badCrc.crc ^= 1;
    // The lowest three bits of the first byte are the final flag and the block type. 0xFF sets the
    // type to 3, which deflate does not define, so decoding stops at once.
    badData.deflated[0] = static_cast<char>(0xFF); // a reserved block type
    const struct {
        const char *what;
        RawEntry entry;
        const char *message;
    } cases[] = {
        {"stated size too small", shortSize, "damaged archive entry PNR.bin: more data than its stated size"},
        {"stated size too large", longSize, "damaged archive entry PNR.bin: its data ends before its stated size"},
        {"wrong checksum", badCrc, "damaged archive entry PNR.bin: CRC error"},
        {"bad deflate data", badData, "damaged archive entry PNR.bin: Zlib error"},
    };
    for (const auto &c : cases) {
        QFile f(path("bad.pnr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(zipOf({c.entry}));
        // The loop's file object is still alive during the load, so it must be closed here to
        // bring its buffered bytes to disk.
        f.close();
        try {
            projectformat::load(path("bad.pnr"));
            ADD_FAILURE() << c.what;
        } catch (const ProjectFileError &e) {
            EXPECT_TRUE(QString(e.what()).startsWith(c.message)) << c.what << ": " << e.what();
            // Guards the cases where libzip itself reports no failure, such as a wrong stated
            // size. Its plain status text would tell the user nothing.
            EXPECT_FALSE(QString(e.what()).contains("No error")) << c.what;
        }
    }
}

// The project goes through the atomic writer: on a full disk the old file
// stays and the error names the file and the reason.
TEST_F(ProjectFileTest, FullDiskKeepsTheOldProject)
{
    Project p;
    const QString target = path("keep.pnr");
    BinarySave(p.groups, *p.all, p.visible, nullptr, QImage(), GelSetting::getInstance()).write(target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    p.all->add(std::make_shared<Protein>("one more", "MKVLA"));
    BinarySave bigger(p.groups, *p.all, p.visible, nullptr, QImage(), GelSetting::getInstance());
    {
        ScopedWriteLimit full(before.size() / 2);
        try {
            bigger.write(target);
            ADD_FAILURE() << "the write cannot succeed";
        } catch (const ProjectFileError &e) {
            EXPECT_EQ(QString(e.what()), target + ": " + test::systemText(ENOSPC));
        }
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.pnr"});
}

namespace {

// Bytes of an empty protein record: numbers and empty texts, all zero.
constexpr quint32 kEmptyRecord = 44;

// "PNR.bin" of n empty protein records and nothing else, deflated the way a
// bomb is: the zeros of the records as repeated blocks of a MiB, so that
// even a 2 GiB entry takes only about 2 MB.
RawEntry emptyRecords(quint32 n)
{
    DataWriter head;
    head.writeInt8(1);
    for (int i = 0; i < 60; ++i)
        head.writeFloat(1.0f);
    head.writeBool(true);
    head.writeInt32(static_cast<std::int32_t>(n));
    DataWriter tail;
    tail.writeInt32(0); // no groups
    tail.writeInt32(0); // nothing on the gel
    GelSetting::getInstance().writeSettings(tail);
    const QByteArray h = head.take(), t = tail.take();
    const auto crcOf = [](const QByteArray &b) {
        return crc32(0, reinterpret_cast<const Bytef *>(b.constData()), static_cast<uInt>(b.size()));
    };
    const quint64 zeroBytes = quint64(n) * kEmptyRecord;
    const QByteArray mib(1 << 20, '\0');
    const QByteArray mibBlock = deflateRaw(mib, Z_FULL_FLUSH);
    const QByteArray rest(static_cast<qsizetype>(zeroBytes % (1 << 20)), '\0');
    RawEntry e{"PNR.bin", deflateRaw(h, Z_FULL_FLUSH), 0, 0};
    uLong crc = crcOf(h);
    for (quint64 i = 0; i < zeroBytes >> 20; ++i) {
        e.deflated += mibBlock;
        crc = crc32_combine(crc, crcOf(mib), 1 << 20);
    }
    e.deflated += deflateRaw(rest, Z_FULL_FLUSH) + deflateRaw(t);
    crc = crc32_combine(crc, crcOf(rest), static_cast<z_off_t>(rest.size()));
    crc = crc32_combine(crc, crcOf(t), static_cast<z_off_t>(t.size()));
    e.crc = static_cast<quint32>(crc);
    e.size = static_cast<quint32>(h.size() + zeroBytes + t.size());
    return e;
}

long vmSizeBytes()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ')[0].toLong() * 1024;
    return -1;
}

// Runs body in a child process whose address space may grow by at most
// extra bytes: body's status, or 128 + the signal that ended it.
int inChildWithMemory(long extra, const std::function<int()> &body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(vmSizeBytes() + extra);
        setrlimit(RLIMIT_AS, &lim);
        int status = 99;
        try {
            status = body();
        } catch (...) {
            status = 98;
        }
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Restores measuring the memory when a test ends.
struct ScopedMemoryBudget {
    explicit ScopedMemoryBudget(std::optional<std::uint64_t> bytes) { memory::setAvailableForTesting(bytes); }
    ~ScopedMemoryBudget() { memory::setAvailableForTesting(std::nullopt); }
};

} // namespace

// Opening a project never ends the program: what would need more memory than
// the process has is refused before it is read, running out of memory while
// reading is an error like any other, and an honest large project opens in a
// few hundred bytes a protein. The memory cases run in a child process with
// a limited address space, so that nothing here can take the machine's memory.
TEST_F(ProjectFileTest, LackOfMemoryIsALoadErrorAndLargeProjectsOpen)
{
#ifdef PELNORA_SANITIZED
    GTEST_SKIP() << "the sanitizers need an unlimited address space";
#else
    if (memory::available() < (std::uint64_t(1) << 30))
        GTEST_SKIP() << "less than 1 GB of memory is free";
    const auto write = [&](const char *name, const RawEntry &e) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(zipOf({e}));
        return path(name);
    };
    const QString million = write("million.pnr", emptyRecords(1000000));
    // The largest entry a project may have: 2 GiB of empty records in about 2 MB.
    const QString largest = write("largest.pnr", emptyRecords(((1u << 31) - 4096) / kEmptyRecord));
    EXPECT_LT(QFileInfo(largest).size(), 3 << 20);

    // What a child reports: 0 when the load did what the case wants.
    enum { Loaded = 0, NotLoaded = 1, WrongError = 2, WrongCount = 3 };
    const auto loadIn = [](const QString &file, std::size_t count, const char *message) {
        return [file, count, message] {
            try {
                const PNRSave s = projectformat::load(file);
                return s.getAllProteins().size() == count ? int(Loaded) : int(WrongCount);
            } catch (const ProjectFileError &e) {
                if (!message)
                    std::fprintf(stderr, "%s\n", e.what());
                return message && QString(e.what()).startsWith(message) ? int(NotLoaded)
                                                                       : int(WrongError);
            }
        };
    };
    const std::uint64_t plenty = std::uint64_t(1) << 40;
    const struct {
        const char *what;
        QString file;
        long extraMemory;
        std::optional<std::uint64_t> budget; // none: measured
        const char *message;                 // null: the project opens
        int expected;
    } cases[] = {
        {"a million records in 700 MB", million, 700l << 20, std::nullopt, nullptr, Loaded},
        {"a million records in 100 MB, refused before reading", million, 100l << 20, std::nullopt,
         "not enough memory to open ", NotLoaded},
        {"a million records in 150 MB with the limit unseen: memory runs out while reading",
         million, 150l << 20, plenty, "not enough memory to open ", NotLoaded},
        {"the largest entry on a machine of 1 GB", largest, 2000l << 20, std::uint64_t(1) << 30,
         "not enough memory to open ", NotLoaded},
    };
    for (const auto &c : cases) {
        ScopedMemoryBudget budget(c.budget);
        const int status = inChildWithMemory(c.extraMemory, loadIn(c.file, 1000000, c.message));
        EXPECT_EQ(status, c.expected) << c.what;
    }
    // The message says why, with the file.
    ScopedMemoryBudget budget(std::uint64_t(64) << 20);
    try {
        projectformat::load(largest);
        ADD_FAILURE() << "the largest entry cannot be read in 64 MB";
    } catch (const ProjectFileError &e) {
        const QString m = e.what();
        EXPECT_TRUE(m.startsWith("not enough memory to open " + largest + " (")) << e.what();
        EXPECT_TRUE(m.contains(" proteins need about ")) << e.what();
    }
#endif
}

// In the program the refused project is an unreadable file: the box, no
// hand-over, the lock released.
TEST_F(ProjectFileTest, TooLargeForTheMemoryShowsTheErrorBox)
{
    ScopedMemoryBudget budget(std::uint64_t(16) << 20);
    QFile f(path("big.pnr"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zipOf({emptyRecords(100000)}));
    f.close();
    ScopedScriptedPrompter prompter;
    FakeMaster master;
    RecordingProgressMonitor monitor;
    auto loader = std::make_shared<BinaryLoad>(&master, &master, path("big.pnr"), &monitor);
    FunctionThread t([loader] { loader->run(); });
    testing::internal::CaptureStderr();
    runToEnd(t);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(master.calls, QStringList{"unlock"});
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, "Error reading File: big.pnr");
    EXPECT_NE(err.find("not enough memory to open " + path("big.pnr").toStdString()), std::string::npos) << err;
}
