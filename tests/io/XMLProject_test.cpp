/*
 * Checks that a project written by XMLSave comes back through XMLLoad with its values kept, and
 * that bad input is refused. The Project fixture supplies proteins, groups, plotted proteins and a
 * spot; the saver turns them into an archive, readArchive shows its entries, and the loader hands
 * a PNRSave to a RecordingSaveable. Where no thread is needed, xmlproject::decode gets the XML
 * bytes directly. Saving and loading run in the background, so wait() has to come between the
 * start call and succeeded() or a look at the file.
 */
#include "base/BinaryIO.h"
#include "io/ProjectFile.h"
#include "io/XMLProject.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {

// Keeps the last save delivered and counts the deliveries, so that a test can tell none, one and
// repeated ones apart.
class RecordingSaveable : public Saveable {
  public:
    void setSave(const PNRSave &s) override
    {
        save = s;
        ++calls;
    }
    PNRSave save;
    int calls = 0;
};

// Keeps this thread's event loop running while the worker is busy, since a result may arrive as a
// queued event. The loop ends when done() holds, the thread stops or 10 seconds pass. The wait()
// after it is called without a limit, so a worker that hangs still blocks the test.
template <typename T> void waitFor(T &thread, const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && thread.isRunning() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.wait();
    // One more round, because an event posted just before the thread ended can still be queued
    // when the loop sees isRunning() turn false.
    QCoreApplication::processEvents();
}

// The order of the members matters: groups is initialised from onGel, so onGel must be declared
// first.
struct Project {
    std::shared_ptr<CombiList> onGel = std::make_shared<CombiList>();
    ProteinGroup groups{onGel};
    CombiList all;
    std::vector<Spot> spots;
    ProteinPtr a, b, c;

    Project()
    {
        a = std::make_shared<Protein>("alpha protein", "alp", "E. coli", "MKVLLA", 6.25f, 12345.5f,
                                      std::int16_t(2), "P1");
        a->setCleavagePosition(2, 0.875f);
        a->calcCleavedIEPMW();
        a->setUseCleavedIEPWW(true);
        a->setSignal(0.5f);
        a->setSignal("Array Experiment 1", -2.5f);
        a->color = QColor(10, 20, 30);
        a->isMarked = true;
        a->paintText(true);
        a->setLocusTag("b0001");
        a->setCDS(100, 400, true);
        a->setDataSource(Protein::DATABASE_SWISSPROT);
        // The name holds <, & and a double quote, which cannot stand bare in a double-quoted XML
        // attribute, so reading it back exercises the escaping. No short name is given, and the
        // name is expected in its place.
        b = std::make_shared<Protein>("beta <&\"> name", "acd");
        b->setVisible(false);
        // Without names the display text has to come from data source and accession number, which
        // gives TALVENOR:Q9.
        c = std::make_shared<Protein>("", "", "", "", 4.0f, 800.0f, std::int16_t(-1), "Q9");
        c->setDataSource(Protein::DATABASE_TALVENOR);
        all.addAll({a, b, c});
        // The group of all proteins is not listed among the loaded groups. Only its visibility is
        // looked for again, as areAllProteinsVisible().
        auto everything = std::make_shared<ProteinGroupElement>("all proteins",
                                                                std::vector<ProteinPtr>{a, b, c});
        everything->setVisible(false);
        // The members stand in the reverse of their order in the full list, so the loaded
        // positions {2, 0} show that a group keeps its own order.
        auto g = std::make_shared<ProteinGroupElement>("mine", std::vector<ProteinPtr>{c, a});
        g->setColor(QColor(200, 0, 0));
        g->setTransparency(0.25f);
        groups.add(everything);
        groups.add(g);
        onGel->addAll({a, c});
        spots.emplace_back(10, 20, c);
    }
};

} // namespace

TEST(XMLProjectTest, SaveAndLoadKeepTheProject)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("old.pnr");
    Project p;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    // A separate object, so the spot size set here does not alter what getInstance() gives the
    // other tests.
    GelSetting setting = GelSetting::getInstance();
    setting.setSpotSize(9);

    XMLSave saver(p.groups, p.all, *p.onGel, &p.spots, image, setting);
    saver.startExport(file);
    saver.wait();
    ASSERT_TRUE(saver.succeeded());

    const auto entries = projectformat::readArchive(file);
    // Fatal on a wrong count, because the next lines index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "image.png");
    EXPECT_EQ(entries[1].first, "xml-data");

    RecordingSaveable receiver;
    XMLLoad loader;
    loader.startImport(file, &receiver, nullptr);
    waitFor(loader, [&] { return receiver.calls > 0; });
    ASSERT_EQ(receiver.calls, 1);
    const PNRSave &s = receiver.save;

    ASSERT_EQ(s.getAllProteins().size(), 3u);
    const Protein &a = *s.getAllProteins()[0];
    EXPECT_EQ(a.getID(), p.a->getID());
    EXPECT_EQ(a.getName(), "alpha protein");
    EXPECT_EQ(a.getShortName(), "alp");
    EXPECT_EQ(a.getOrganism(), "E. coli");
    EXPECT_EQ(a.getAccNo(), "P1");
    EXPECT_EQ(a.getLocusTag(), "b0001");
    EXPECT_EQ(a.getDataSource(), Protein::DATABASE_SWISSPROT);
    // The sequence went in as MKVLLA; it is held in lower case.
    EXPECT_EQ(a.getAAsequence(), "mkvlla");
    EXPECT_EQ(a.getIEP(), 6.25f);
    EXPECT_EQ(a.getMass(), 12345.5f);
    // These are computed floats rather than round literals, so the exact comparison shows that
    // their text form in the XML loses nothing.
    EXPECT_EQ(a.getCleavedIEP(), p.a->getCleavedIEP());
    EXPECT_EQ(a.getCleavedMW(), p.a->getCleavedMW());
    EXPECT_EQ(a.getCleavagePosition(), 2);
    EXPECT_EQ(a.getCleavageProbability(), 0.875f);
    EXPECT_TRUE(a.isCleaved());
    EXPECT_EQ(a.getTMhelices(), 2);
    EXPECT_EQ(a.getStartCDS(), 100);
    EXPECT_EQ(a.getStopCDS(), 400);
    EXPECT_TRUE(a.isComplement());
    EXPECT_EQ(a.getSignal(), 0.5f);
    EXPECT_EQ(a.getSignal("Array Experiment 1"), -2.5f);
    EXPECT_EQ(a.color, QColor(10, 20, 30));
    EXPECT_TRUE(a.isMarked);
    EXPECT_TRUE(a.isPaintText());

    const Protein &b = *s.getAllProteins()[1];
    EXPECT_EQ(b.getName(), "beta <&\"> name");
    EXPECT_EQ(b.getShortName(), "beta <&\"> name");
    EXPECT_FALSE(b.isVisible());
    EXPECT_FALSE(b.color.isValid());
    const Protein &c = *s.getAllProteins()[2];
    EXPECT_EQ(c.getShortName(), "TALVENOR:Q9");
    EXPECT_EQ(c.getTMhelices(), -1);

    EXPECT_FALSE(s.areAllProteinsVisible());
    ASSERT_EQ(s.getGroups().size(), 1u);
    const IDList &g = s.getGroups()[0];
    EXPECT_EQ(g.getGroupName(), "mine");
    // Members are stored as positions in the list of all proteins: a is 0, b is 1 and c is 2. The
    // plotted proteins and the spot below use the same numbering.
    EXPECT_EQ(g.getExpProteins(), (std::vector<std::int32_t>{2, 0}));
    EXPECT_EQ(g.getGroupTransparency(), 0.25f);
    // The colour is 0xFFC80000 with its opaque alpha, which does not fit a signed 32-bit value as
    // a positive number; the cast gives -3670016.
    EXPECT_EQ(g.getGroupColorRGB(), static_cast<std::int32_t>(QColor(200, 0, 0).rgba()));
    EXPECT_EQ(s.getProteinsOnGel().getExpProteins(), (std::vector<std::int32_t>{0, 2}));
    ASSERT_EQ(s.getSpots().size(), 1u);
    EXPECT_EQ(s.getSpots()[0].getProteinID(), 2);
    EXPECT_EQ(s.getSpots()[0].getX(), 10.0);
    EXPECT_EQ(s.getSpots()[0].getY(), 20.0);
    ASSERT_TRUE(s.getGelSetting().has_value());
    EXPECT_EQ(*s.getGelSetting(), setting);
    EXPECT_EQ(s.getImage().size(), QSize(4, 3));
    EXPECT_EQ(s.getImage().pixelColor(0, 0), QColor(1, 2, 3));
}

TEST(XMLProjectTest, WithoutImageOnlyTheXmlEntry)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("noimage.pnr");
    Project p;
    // A null spot pointer and a null image stand for absent parts: the archive then has no image
    // entry and the spot list loads empty.
    XMLSave saver(p.groups, p.all, *p.onGel, nullptr, QImage(), GelSetting::getInstance());
    saver.startExport(file);
    saver.wait();
    ASSERT_TRUE(saver.succeeded());
    const auto entries = projectformat::readArchive(file);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, "xml-data");
    const PNRSave s = xmlproject::decode(entries[0].second);
    EXPECT_TRUE(s.getSpots().empty());
    EXPECT_TRUE(s.getImage().isNull());
}

TEST(XMLProjectTest, DamagedDataIsRejected)
{
    // A valid element that the cases below damage by text replacement. It is the only protein, so
    // 0 is the only valid position in a document.
    const QByteArray protein =
        "<protein id=\"1\" acc-no=\"\" organism=\"\" data-source=\"0\" name=\"n\" short-name=\"\" "
        "locus-tag=\"\" iep=\"1.0\" mass=\"2.0\" ciep=\"-1.0\" cmass=\"-1.0\" "
        "cleavage-position=\"0\" cleavage-probability=\"-1.0\" cleaved=\"false\" tm-helices=\"-1\" "
        "start-cds=\"0\" stop-cds=\"0\" complement=\"false\" marked=\"false\" "
        "paint-text=\"false\" visible=\"true\"><sequence>mk</sequence></protein>";
    auto doc = [&](const QByteArray &body) {
        return "<pnr-save all-proteins-visible=\"true\">" + protein + body + "</pnr-save>";
    };
    // The undamaged frame must load, otherwise the exceptions expected below would prove nothing
    // about the damage.
    EXPECT_EQ(xmlproject::decode(doc("<proteins-on-gel>0</proteins-on-gel>"))
                  .getAllProteins()
                  .size(),
              1u);
    // Each entry breaks one thing. The cut after 300 bytes falls inside the start tag of the
    // protein, and the pattern for the missing attribute does not hit short-name, whose value is
    // empty.
    const QList<std::pair<const char *, QByteArray>> formatErrors = {
        {"not xml", "garbage"},
        {"other root", "<other/>"},
        {"cut short", doc("<group name=\"g\"").left(300)},
        {"bad number", doc("").replace("iep=\"1.0\"", "iep=\"one\"")},
        {"missing attribute", doc("").replace("name=\"n\" ", "")},
        {"bad position", doc("<proteins-on-gel>0 x</proteins-on-gel>")},
        {"bad gel setting", doc("<gel-setting>zz</gel-setting>")},
    };
    for (const auto &[what, xml] : formatErrors)
        EXPECT_THROW(xmlproject::decode(xml), FormatError) << what;
    // Well-formed references to proteins that do not exist: 1, -1 and 5 where only 0 does. One bad
    // member is enough to refuse a group. These raise UnknownIdError, as the numbers themselves
    // can be read.
    const QList<std::pair<const char *, QByteArray>> unknown = {
        {"group member", doc("<group name=\"g\" color=\"0\" transparency=\"1.0\" "
                             "visible=\"true\">0 1</group>")},
        {"plotted protein", doc("<proteins-on-gel>-1</proteins-on-gel>")},
        {"spot", doc("<spot protein=\"5\" x=\"1.0\" y=\"2.0\"/>")},
    };
    for (const auto &[what, xml] : unknown)
        EXPECT_THROW(xmlproject::decode(xml), UnknownIdError) << what;
}

TEST(XMLProjectTest, UnreadableFileIsPrintedAndDeliversNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("broken.pnr");
    {
        // The file object ends with this block, which closes the file and puts its bytes on disk
        // before the loader opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a zip archive");
    }
    RecordingSaveable receiver;
    XMLLoad loader;
    ::testing::internal::CaptureStdout();
    // The capture begins before the start and ends after wait(), so a message printed by the
    // worker falls inside it.
    loader.startImport(file, &receiver, nullptr);
    loader.wait();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error reading XML project: "), std::string::npos);
    EXPECT_FALSE(loader.succeeded());
    EXPECT_EQ(receiver.calls, 0);

    Project p;
    XMLSave saver(p.groups, p.all, *p.onGel, nullptr, QImage(), GelSetting::getInstance());
    ::testing::internal::CaptureStdout();
    // The parent directories do not exist, so the archive cannot be created.
    saver.startExport(dir.filePath("no/such/dir/x.pnr"));
    saver.wait();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Error writing XML project: "),
              std::string::npos);
    EXPECT_FALSE(saver.succeeded());
}
