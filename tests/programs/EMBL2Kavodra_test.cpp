#include "base/AtomicFile.h"
#include "base/FileLock.h"
#include "base/MemoryBudget.h"
#include "base/Parallel.h"
#include "io/LineReader.h"
#include "io/ProjectFile.h"
#include "model/ColorMap.h"
#include "model/CombiList.h"
#include "model/Protein.h"
#include "programs/EMBL2Kavodra.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/BlockedInFlock.h"
#include "common/SystemText.h"
#include "common/TestData.h"
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <vector>

#include <cerrno>

using namespace pelnora;

namespace {

QString data(const char *relative)
{
    return testsupport::testDataFile(QString::fromLatin1(relative));
}
const QString YERSINIA = QStringLiteral("Yersinia pestis biovar Microtus str. 91001");
const QColor GEL(236, 233, 178);

struct Outcome {
    int status = 0;
    QString out;
    QString err;
};

Outcome render(const QStringList &args)
{
    Outcome r;
    r.status = EMBL2Kavodra::main(
        args, [&](const QString &t) { r.out += t; }, [&](const QString &t) { r.err += t; });
    return r;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The small Yersinia plasmid with its organism line replaced (or removed
// when os is null).
QString yersiniaAs(const QTemporaryDir &dir, const QString &file, const QString &os)
{
    QByteArray text = readAll(data("embl/AE017046.embl"));
    const QByteArray line = "OS   " + YERSINIA.toLatin1() + "\n";
    EXPECT_TRUE(text.contains(line));
    text.replace(line, os.isNull() ? QByteArray() : "OS   " + os.toLatin1() + "\n");
    const QString path = dir.filePath(file);
    writeBytes(path, text);
    return path;
}

int colouredPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != GEL)
                ++n;
    return n;
}

ProteinPtr protein(std::int16_t helices, float probability)
{
    // pI about 4, MW about 3.8 kDa: inside the default ranges.
    auto p = std::make_shared<Protein>("p", "MSDEAKLLVGTPQESNDAVGLLKEFWATQLSDGAVE");
    p->setTMhelices(helices);
    p->setCleavagePosition(10, probability);
    return p;
}

} // namespace

TEST(EMBL2Kavodra, BadArgumentsPrintTheUsageAndReturnMinusOne)
{
    const QList<QStringList> cases = {
        {},
        {"genome.embl"},
        {"-p"},
        {"-p", "3"},
        {"genome.embl", "gel.png", "-p"},
        {"-p", "3", "x", "genome.embl", "gel.png"},
        {"-m", "2000", "lots", "genome.embl", "gel.png"},
        {"-t"},
    };
    for (const QStringList &args : cases) {
        const Outcome r = render(args);
        EXPECT_EQ(r.status, -1) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, EMBL2Kavodra::USAGE) << args.join(' ').toStdString();
    }
    EXPECT_TRUE(EMBL2Kavodra::USAGE.startsWith(
        "USAGE: EMBL2Kavodra [-p ph1 ph2] [-m mw1 mw2] [-t] embl-file image-file\n\nph1,ph2\t\t"));
    EXPECT_TRUE(EMBL2Kavodra::USAGE.endsWith("(.png will be extended to the filename)\n\n"));
}

TEST(EMBL2Kavodra, UnusableInputsFailWithAMessageAndWriteNothing)
{
    QTemporaryDir dir;
    const QString gel = dir.filePath("gel.png");
    // A fourth file argument prints the usage and parsing goes on.
    const Outcome extra = render({dir.filePath("none.embl"), gel, dir.filePath("log"), "more"});
    EXPECT_EQ(extra.out, EMBL2Kavodra::USAGE);
    EXPECT_EQ(extra.status, 1);
    EXPECT_TRUE(extra.err.contains("none.embl")) << extra.err.toStdString();

    const QStringList inputs = {data("fasta/NC_005816.faa"), data("embl/ICEKp8.embl"),
                                dir.path()};
    for (const QString &input : inputs) {
        const Outcome r = render({input, gel});
        EXPECT_EQ(r.status, 1) << input.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << input.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(EMBL2Kavodra, OrganismFileNames)
{
    const struct {
        const char *organism;
        const char *file;
    } cases[] = {
        {"Escherichia coli K-12", "Escherichia coli K-12"},
        {"Influenza A virus (A/Puerto Rico/8/1934(H1N1))", "Influenza A virus (A_Puerto Rico_8_1934(H1N1))"},
        {"Strain /B", "Strain_B"},
        {"Strain\t/B", "Strain_B"},
        {"Strain  /B", "Strain _B"},
        {"../../etc/x", ".._.._etc_x"},
        {"/abs", "_abs"},
        {".", ""},
        {"..", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EMBL2Kavodra::organismFileName(c.organism), QString(c.file)) << c.organism;
}

TEST(EMBL2Kavodra, StatisticsLine)
{
    CombiList list({protein(0, 0.2f), protein(3, 0.5f), protein(1, 0.49f), protein(-1, 0.9f)});
    EXPECT_EQ(EMBL2Kavodra::statisticsLine("A|B org", list), "A_B org|4|2|3|2\n");
    EXPECT_EQ(EMBL2Kavodra::statisticsLine("none", CombiList()), "none|0|0|0|0\n");
}

TEST(EMBL2Kavodra, RendersPictureProjectAndLog)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("stats.log");
    writeBytes(log, "Other organism|5|1|2|3\n");
    const Outcome r = render({data("embl/AE017046.embl"), dir.filePath("ignored.png"), log});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("ignored.png")));

    const QImage image(dir.filePath(YERSINIA + ".png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixelColor(0, 0), GEL);
    // The frame: bottom edge at H - 9, right edge at W - 60 - 9.
    EXPECT_EQ(image.pixelColor(300, 471), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(300, 474), GEL);
    EXPECT_EQ(image.pixelColor(571, 300), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(575, 300), GEL);
    // The colour bar at the right: the top of the map ("bgr") is red-ish,
    // the bottom blue.
    const ColorMap map("bgr", 10);
    EXPECT_EQ(image.pixelColor(620, 25), map.getColorElement(map.size() - 1));
    EXPECT_EQ(image.pixelColor(620, 470), map.getColorElement(0));
    EXPECT_EQ(image.pixelColor(636, 240), GEL);
    // The bar is 40 wide and H - 20 high at (W - 60, 10): its lines end at
    // x = W - 20 and its bottom row is H - 10; the "0.00" label sits on that
    // row with room below it.
    EXPECT_EQ(image.pixelColor(621, 240), GEL);
    EXPECT_EQ(image.pixelColor(620, 471), GEL);
    EXPECT_EQ(image.pixelColor(620, 11), map.getColorElement(map.size() - 1));
    EXPECT_EQ(image.pixelColor(620, 10), GEL);
    EXPECT_GT(colouredPixels(image, QRect(580, 455, 25, 19)), 0);
    EXPECT_EQ(colouredPixels(image, QRect(560, 475, 80, 5)), 0);
    // The axis labels are 12 points on a 72-dpi picture, 12 pixels: the pH
    // axis is one 12-pixel font height + 13 high, and the frame starts 10
    // below it (found on the frame's right edge, where no label is).
    QFont twelve(QStringLiteral("SansSerif"));
    twelve.setStyleHint(QFont::SansSerif);
    twelve.setPixelSize(12);
    int frameTop = 0;
    while (frameTop < 480 && image.pixelColor(571, frameTop) != QColor(Qt::black))
        ++frameTop;
    EXPECT_EQ(frameTop, QFontMetrics(twelve).height() + 13 + 10);
    // Axis labels above and left of the frame.
    EXPECT_GT(colouredPixels(image, QRect(90, 0, 480, 35)), 20);
    EXPECT_GT(colouredPixels(image, QRect(0, 50, 70, 400)), 20);
    // Spots of the proteins with a cleavage probability above 0.5.
    EXPECT_GT(colouredPixels(image, QRect(100, 50, 465, 415)), 0);

    EXPECT_EQ(readAll(log), "Other organism|5|1|2|3\n" + YERSINIA.toLatin1() + "|10|0|0|1\n");

    const PNRSave save = projectformat::load(dir.filePath(YERSINIA + ".pnr"));
    ASSERT_EQ(save.getAllProteins().size(), 10u);
    ASSERT_EQ(save.getGroups().size(), 2u);
    EXPECT_EQ(save.getGroups()[0].getGroupName(), "membrane subproteome");
    EXPECT_EQ(save.getGroups()[1].getGroupName(), "secretome");
    EXPECT_TRUE(save.getGroups()[0].getExpProteins().empty());
    const auto secretome = save.getGroups()[1].getProteins(save.getAllProteins());
    EXPECT_EQ(secretome.size(), 1u);
    for (const ProteinPtr &p : secretome) {
        EXPECT_GE(p->getCleavageProbability(), 0.5f);
        EXPECT_TRUE(p->isVisible());
    }
    EXPECT_EQ(save.getProteinsOnGel().getExpProteins().size(), 10u);
    for (const ProteinPtr &p : save.getAllProteins()) {
        EXPECT_EQ(p->getOrganism(), YERSINIA);
        EXPECT_EQ(p->getTMhelices(), -1) << "no helix prediction without -t";
    }
}

TEST(EMBL2Kavodra, AllCoresDrawWhatOneThreadDraws)
{
    struct Result {
        Outcome outcome;
        QByteArray picture;
        std::vector<std::tuple<float, float, int, float, int>> proteins;
    };
    auto renderWith = [](int threads) {
        setParallelThreads(threads);
        QTemporaryDir dir;
        Result r;
        r.outcome = render({"-t", data("embl/BG_plasmid.embl"), dir.filePath("gel.png")});
        r.outcome.out.replace(dir.path(), "OUT");
        r.picture = readAll(dir.filePath("Bartonella grahamii as4aup.png"));
        const PNRSave save = projectformat::load(dir.filePath("Bartonella grahamii as4aup.pnr"));
        for (const ProteinPtr &p : save.getAllProteins())
            r.proteins.emplace_back(p->getIEP(), p->getMass(), p->getTMhelices(),
                                    p->getCleavageProbability(), p->getCleavagePosition());
        setParallelThreads(0);
        return r;
    };
    const Result one = renderWith(1);
    const Result all = renderWith(0);
    ASSERT_EQ(one.outcome.status, 0) << one.outcome.err.toStdString();
    EXPECT_EQ(all.outcome.status, 0);
    EXPECT_EQ(one.outcome.out, all.outcome.out);
    EXPECT_EQ(one.outcome.err, all.outcome.err);
    EXPECT_FALSE(one.picture.isEmpty());
    EXPECT_TRUE(one.picture == all.picture);
    EXPECT_EQ(one.proteins.size(), 31u);
    EXPECT_TRUE(one.proteins == all.proteins);
}

TEST(EMBL2Kavodra, RunsOfOneOrganismAccumulate)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("stats.log");
    const QString a = yersiniaAs(dir, "chromosome.embl", YERSINIA);
    const QString b = yersiniaAs(dir, "plasmid.embl", YERSINIA);
    const QString gel = dir.filePath("out.png");
    const Outcome first = render({a, gel, log});
    ASSERT_EQ(first.status, 0);
    EXPECT_FALSE(first.out.contains("Trying to load"));
    const QImage before(dir.filePath(YERSINIA + ".png"));
    const Outcome second = render({b, gel, log});
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("Trying to load: " + dir.filePath(YERSINIA + ".pnr") + "\n"));

    const PNRSave save = projectformat::load(dir.filePath(YERSINIA + ".pnr"));
    EXPECT_EQ(save.getAllProteins().size(), 20u);
    EXPECT_EQ(save.getGroups()[1].getExpProteins().size(), 2u);
    EXPECT_EQ(readAll(log), YERSINIA.toLatin1() + "|20|0|0|2\n");
    const QImage after(dir.filePath(YERSINIA + ".png"));
    EXPECT_EQ(after.size(), before.size());
}

TEST(EMBL2Kavodra, DamagedEarlierProjectIsNeverOverwritten)
{
    QTemporaryDir dir;
    const QString input = yersiniaAs(dir, "g.embl", YERSINIA);
    const QString png = dir.filePath(YERSINIA + ".png");
    const QString pnr = dir.filePath(YERSINIA + ".pnr");
    writeBytes(png, "earlier picture");
    writeBytes(pnr, "PK\3\4 not really a project");
    const Outcome r = render({input, dir.filePath("x.png"), dir.filePath("log")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains("Trying to load: " + pnr));
    EXPECT_TRUE(r.out.contains("Unable to load previous PNR-file:\n\n"));
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(readAll(pnr), "PK\3\4 not really a project");
    EXPECT_EQ(readAll(png), "earlier picture");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("log")));

    // A picture without its project: nothing can be lost, the run goes on.
    QFile::remove(pnr);
    const Outcome on = render({input, dir.filePath("x.png")});
    EXPECT_EQ(on.status, 0) << on.err.toStdString();
    EXPECT_TRUE(on.out.contains("Unable to load previous PNR-file:\n\n"));
    EXPECT_EQ(projectformat::load(pnr).getAllProteins().size(), 10u);
}

// Whatever keeps the earlier project from being read (more proteins than
// the memory holds, a link to a project that is not there), it is never
// replaced and the run fails.
TEST(EMBL2Kavodra, AnEarlierProjectThatCanNotBeReadIsNeverReplaced)
{
    QTemporaryDir dir;
    const QString input = yersiniaAs(dir, "g.embl", YERSINIA);
    const QString png = dir.filePath(YERSINIA + ".png");
    const QString pnr = dir.filePath(YERSINIA + ".pnr");
    {
        std::vector<ProteinPtr> many;
        for (int i = 0; i < 100000; ++i)
            many.push_back(std::make_shared<Protein>());
        PNRSave save(many, {}, IDList());
        projectformat::writeArchive(pnr, {{"PNR.bin", projectformat::encodeMain(save)}});
    }
    const QByteArray project = readAll(pnr);
    writeBytes(png, "earlier picture");
    {
        memory::setAvailableForTesting(std::uint64_t(16) << 20);
        const Outcome r = render({input, dir.filePath("x.png")});
        memory::setAvailableForTesting(std::nullopt);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.contains("Unable to load previous PNR-file:\n\nnot enough memory to open " + pnr))
            << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("exists but can not be loaded")) << r.err.toStdString();
        EXPECT_EQ(readAll(pnr), project);
        EXPECT_EQ(readAll(png), "earlier picture");
    }
    // The same project opens with the memory it needs.
    {
        const Outcome r = render({input, dir.filePath("x.png")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(projectformat::load(pnr).getAllProteins().size(), 100010u);
    }
    // A link to a project that is not there stays a link.
    QFile::remove(pnr);
    ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere/project.pnr"), pnr));
    writeBytes(png, "earlier picture");
    const Outcome r = render({input, dir.filePath("x.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(QFileInfo(pnr).symLinkTarget(), dir.filePath("elsewhere/project.pnr"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere/project.pnr")));
    EXPECT_EQ(readAll(png), "earlier picture");
}

// An organism name whose picture and project names just fit the limit of
// 255 bytes is rendered: the program's own lock and temporary files are
// named to fit as well.
TEST(EMBL2Kavodra, OrganismNamesUpToTheNameLimitAreRendered)
{
    for (int length : {240, 246, 251}) {
        QTemporaryDir dir;
        const QString organism = "Testus " + QString(length - 7, QLatin1Char('x'));
        const QString input = yersiniaAs(dir, "g.embl", organism);
        const Outcome r = render({input, dir.filePath("x.png"), dir.filePath("log")});
        EXPECT_EQ(r.status, 0) << length << ": " << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(dir.filePath(organism + ".png")).isFile()) << length;
        EXPECT_EQ(projectformat::load(dir.filePath(organism + ".pnr")).getAllProteins().size(), 10u) << length;
        EXPECT_TRUE(QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty()) << length;
    }
}

TEST(EMBL2Kavodra, OrganismNamesStayInsideTheTargetFolder)
{
    const struct {
        QString os; // null = no organism line
        int status;
        QString file;
    } cases[] = {
        {"Foo /bar baz", 0, "Foo_bar baz"},
        {"../escape", 0, ".._escape"},
        {".", 1, ""},
        {"..", 1, ""},
        {QString(), 0, EMBL2Kavodra::UNKNOWN_ORGANISM},
    };
    for (const auto &c : cases) {
        QTemporaryDir root;
        QDir(root.path()).mkdir("target");
        const QString input = yersiniaAs(root, "g.embl", c.os);
        const Outcome r = render({input, root.filePath("target/gel.png")});
        EXPECT_EQ(r.status, c.status) << c.os.toStdString();
        QStringList expected;
        if (!c.file.isEmpty())
            expected = {c.file + ".png", c.file + ".pnr"};
        EXPECT_EQ(QDir(root.filePath("target")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  expected)
            << c.os.toStdString();
        EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"g.embl"})
            << c.os.toStdString();
    }
}

TEST(EMBL2Kavodra, VisibilityAndColouringFollowTheHelixOption)
{
    for (const bool helices : {false, true}) {
        QTemporaryDir dir;
        const QString gel = dir.filePath("gel.png");
        EMBL2Kavodra r("in.embl", gel, true, helices, 320, 240);
        r.setSavePNR(false);
        const std::vector<ProteinPtr> list = {protein(1, 0.9f), protein(2, 0.1f),
                                              protein(3, 0.5f), protein(-1, 0.51f)};
        r.setProteins(std::make_shared<CombiList>(list));
        ASSERT_EQ(r.getStatus(), 0);
        const std::vector<bool> visible =
            helices ? std::vector<bool>{false, true, true, false}
                    : std::vector<bool>{true, false, false, true};
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i]->isVisible(), visible[i]) << helices << " " << i;
        const QImage image(gel);
        EXPECT_EQ(image.size(), QSize(320, 240));
        // All four proteins share one position: one spot drawn in both modes.
        EXPECT_GT(colouredPixels(image, QRect(80, 40, 170, 185)), 0);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("gel.pnr")));
    }
    // Nothing to draw: the gel stays empty.
    QTemporaryDir dir;
    EMBL2Kavodra r("in.embl", dir.filePath("gel.png"), true, true, 320, 240);
    r.setSavePNR(false);
    r.setProteins(std::make_shared<CombiList>(std::vector<ProteinPtr>{protein(1, 0.9f)}));
    EXPECT_EQ(colouredPixels(QImage(dir.filePath("gel.png")), QRect(80, 40, 170, 185)), 0);
}

// The picture draws the proteins of its rule only; the project made beside
// it marks also every protein with a helix or a likely signal peptide.
TEST(EMBL2Kavodra, ThePictureShowsItsProteinsAndTheProjectMarksMore)
{
    const auto make = [](const char *sequence, std::int16_t helices, float probability) {
        auto p = std::make_shared<Protein>("p", sequence);
        p->setTMhelices(helices);
        p->setCleavagePosition(10, probability);
        return p;
    };
    // Each at a spot of its own.
    const char *acidic = "MSDEAKLLVGTPQESNDAVGLLKEFWATQLSDGAVE";
    const char *basic = "MKKRLLVGTPQKSNRAVGLLKKFWATQLSKGAVKRKHLLAAGGKRRPLLKW";
    const char *neutral = "MSTAGLLVGTPQESNAAVGLLKAFWATQLSGGAVHHHHHHHHAAAAAAAAAAAAAGGGGGGGGGSSSSSSSS";
    const struct {
        bool helices;
        std::vector<int> shown; // indexes the picture draws
        std::vector<bool> stored;
    } cases[] = {{false, {0}, {true, true, true, false}}, {true, {1}, {true, true, true, false}}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.helices);
        const auto list = [&] {
            return std::vector<ProteinPtr>{make(acidic, 0, 0.9f), make(basic, 2, 0.1f),
                                           make(neutral, 1, 0.5f), make(acidic, 0, 0.1f)};
        };
        QTemporaryDir dir;
        EMBL2Kavodra r("in.embl", dir.filePath("gel.png"), true, k.helices, 320, 240);
        const std::vector<ProteinPtr> all = list();
        r.setProteins(std::make_shared<CombiList>(all));
        ASSERT_EQ(r.getStatus(), 0);
        const PNRSave save = projectformat::load(dir.filePath("gel.pnr"));
        ASSERT_EQ(save.getAllProteins().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(save.getAllProteins()[i]->isVisible(), k.stored[i]) << i;

        // The same picture as of the shown proteins alone.
        std::vector<ProteinPtr> alone;
        const std::vector<ProteinPtr> fresh = list();
        for (int i : k.shown)
            alone.push_back(fresh[std::size_t(i)]);
        EMBL2Kavodra only("in.embl", dir.filePath("only.png"), true, k.helices, 320, 240);
        only.setSavePNR(false);
        only.setProteins(std::make_shared<CombiList>(alone));
        const QImage picture(dir.filePath("gel.png")), expected(dir.filePath("only.png"));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture, expected);
        // Not a picture that would show them all.
        EMBL2Kavodra every("in.embl", dir.filePath("every.png"), true, k.helices, 320, 240);
        every.setSavePNR(false);
        std::vector<ProteinPtr> shownAll = list();
        for (const ProteinPtr &p : shownAll) {
            p->setTMhelices(2);
            p->setCleavagePosition(10, 0.9f);
        }
        every.setProteins(std::make_shared<CombiList>(shownAll));
        EXPECT_NE(picture, QImage(dir.filePath("every.png")));
    }
}

TEST(EMBL2Kavodra, UnwritableResultsFail)
{
    QTemporaryDir dir;
    const QString input = yersiniaAs(dir, "g.embl", YERSINIA);
    // A non-empty folder in place of the log.
    QDir(dir.path()).mkpath("log/keep");
    const Outcome r = render({input, dir.filePath("x.png"), dir.filePath("log")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("log")) << r.err.toStdString();
    // A target folder that does not exist.
    const Outcome missing = render({input, dir.filePath("no/such/x.png")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    // A FIFO as the log is refused, not replaced by a file, and nothing is written.
    const QString fifo = dir.filePath("fifo-log");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Outcome piped = render({input, dir.filePath("x.png"), fifo});
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err, "Can not write log file " + fifo + " (not a regular file) !\n");
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(YERSINIA + ".pnr")));
}

TEST(EMBL2Kavodra, ProgramNeedsNoDisplay)
{
    const QString program = QStringLiteral(PELNORA_BINARY_DIR "/EMBL2Kavodra");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the EMBL2Kavodra target";
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");

    QProcess bad;
    bad.setProcessEnvironment(env);
    bad.start(program, {"-p", "3"});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_EQ(bad.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bad.exitCode(), 255);
    EXPECT_EQ(QString::fromLocal8Bit(bad.readAllStandardOutput()), EMBL2Kavodra::USAGE);

    QProcess run;
    run.setProcessEnvironment(env);
    run.start(program, {"-t", "-m", "5000", "150000", data("embl/BG_plasmid.embl"),
                        dir.filePath("gel.png"), dir.filePath("stats.log")});
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QImage image(dir.filePath("Bartonella grahamii as4aup.png"));
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_TRUE(readAll(dir.filePath("stats.log")).startsWith("Bartonella grahamii as4aup|31|"));

    QProcess fasta;
    fasta.setProcessEnvironment(env);
    fasta.start(program, {data("fasta/NC_005816.faa"), dir.filePath("f.png")});
    ASSERT_TRUE(fasta.waitForFinished(60000));
    EXPECT_EQ(fasta.exitCode(), 1);
}

namespace {

// A small EMBL genome of the organism: proteins proteins of one entry.
QByteArray genomeOf(const QByteArray &organism, int proteins = 3, const QByteArray &extra = {})
{
    QByteArray text = "ID   SMALL1; SV 1; linear; genomic DNA; STD; PRO; 30 BP.\n"
                      "AC   X00001;\n"
                      "OS   " + organism + "\n"
                      "OC   Bacteria; Proteobacteria; Gammaproteobacteria.\n"
                      "FH   Key             Location/Qualifiers\n";
    for (int i = 0; i < proteins; ++i)
        text += "FT   CDS             1..9\n"
                "FT                   /product=\"protein " + QByteArray::number(i) + "\"\n"
                "FT                   /translation=\"MKKLLPTAAAGLLLLAAQPAMAMKV" +
                QByteArray(i % 5 + 1, 'G') + "\"\n";
    return text + extra + "SQ   Sequence 30 BP;\n     atggcgtaac ccgggtttaa agctagctag        30\n//\n";
}

const QString PROGRAM = QStringLiteral(PELNORA_BINARY_DIR "/EMBL2Kavodra");

} // namespace

// When the project can not be written (a full disk), the earlier picture,
// project and log all stay, and the file and the reason are told.
TEST(EMBL2Kavodra, FullDiskLeavesAllThreeFilesAlone)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("g.embl");
    writeBytes(input, genomeOf("Testus minimus"));
    const QString log = dir.filePath("stats.log");
    ASSERT_EQ(render({input, dir.filePath("x.png"), log}).status, 0);
    const QString png = dir.filePath("Testus minimus.png");
    const QString pnr = dir.filePath("Testus minimus.pnr");
    const QByteArray picture = readAll(png), project = readAll(pnr), lines = readAll(log);
    ASSERT_FALSE(picture.isEmpty());
    ASSERT_FALSE(project.isEmpty());
    // Fails on the project and leaves the three earlier files as they were.
    const auto failsAndKeepsAll = [&](qint64 limit) {
        Outcome r;
        {
            ScopedWriteLimit full(limit);
            r = render({input, dir.filePath("x.png"), log});
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(
            r.err.contains("Can not write project file " + pnr + " (" + test::systemText(ENOSPC) + ") !"))
            << r.err.toStdString();
        EXPECT_EQ(readAll(png), picture);
        EXPECT_EQ(readAll(pnr), project);
        EXPECT_EQ(readAll(log), lines);
    };
    // Every new file would be larger than this.
    failsAndKeepsAll(std::min(picture.size(), project.size()) / 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Testus minimus.png", "Testus minimus.pnr", "g.embl", "stats.log"}));

    // Room for the new picture but not for the larger new project: still
    // nothing is replaced. The sizes come from the same run elsewhere.
    QByteArray big = genomeOf("Testus minimus", 0);
    QByteArray features;
    quint32 seed = 12345;
    for (int i = 0; i < 150; ++i) {
        QByteArray seq = "M";
        for (int k = 0; k < 200; ++k) {
            seed = seed * 1103515245u + 12345u;
            seq += "ACDEFGHIKLMNPQRSTVWY"[(seed >> 16) % 20];
        }
        features += "FT   CDS             1..9\nFT                   /translation=\"" + seq + "\"\n";
    }
    big.insert(big.indexOf("SQ   Sequence"), features);
    writeBytes(input, big);
    QTemporaryDir elsewhere;
    writeBytes(elsewhere.filePath("g.embl"), big);
    ASSERT_EQ(render({elsewhere.filePath("g.embl"), elsewhere.filePath("x.png")}).status, 0);
    const qint64 newPicture = readAll(elsewhere.filePath("Testus minimus.png")).size();
    const qint64 newProject = readAll(elsewhere.filePath("Testus minimus.pnr")).size();
    ASSERT_GT(newProject, newPicture + 100);
    failsAndKeepsAll((newPicture + newProject) / 2);
}

// A run waits while another holds the organism's project, and runs at the
// same time lose no proteins and no log lines.
TEST(EMBL2Kavodra, ConcurrentRunsTakeTurns)
{
    ASSERT_TRUE(QFileInfo(PROGRAM).isExecutable());
    QTemporaryDir dir;
    const QString log = dir.filePath("stats.log");
    for (int i = 0; i < 4; ++i)
        writeBytes(dir.filePath(QString("part%1.embl").arg(i)), genomeOf("Testus minimus", 2 + i));
    for (int i = 0; i < 6; ++i)
        writeBytes(dir.filePath(QString("org%1.embl").arg(i)),
                   genomeOf("Organism " + QByteArray::number(i)));

    // Held by "another run": the program waits until it is let go.
    FileLock held;
    ASSERT_TRUE(held.lock(FileLock::lockFileFor(dir.filePath("Testus minimus.pnr")),
                          FileLock::Mode::Wait));
    QProcess waiting;
    waiting.start(PROGRAM, {dir.filePath("part0.embl"), dir.filePath("x.png"), log});
    ASSERT_TRUE(waiting.waitForStarted());
    EXPECT_TRUE(testsupport::waitUntilBlockedInFlock(waiting.processId()))
        << "the run must wait for the lock";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Testus minimus.pnr")));
    held.unlock();
    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();

    // Three more parts of the organism and six organisms, all at once.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 1; i < 4; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(PROGRAM, {dir.filePath(QString("part%1.embl").arg(i)),
                                     dir.filePath("x.png"), log});
    }
    for (int i = 0; i < 6; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(PROGRAM, {dir.filePath(QString("org%1.embl").arg(i)),
                                     dir.filePath("x.png"), log});
    }
    for (auto &run : runs) {
        ASSERT_TRUE(run->waitForFinished(120000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    }
    const auto merged = projectformat::load(dir.filePath("Testus minimus.pnr"));
    EXPECT_EQ(merged.getAllProteins().size(), 2u + 3u + 4u + 5u);
    // One line per organism, each from the run that wrote its project last:
    // the merged organism's line describes the merged project, and the six
    // organisms of the same three proteins have the same figures.
    std::map<QString, QString> byOrganism;
    for (const QByteArray &line : readAll(log).trimmed().split('\n')) {
        const QString text = QString::fromUtf8(line);
        EXPECT_TRUE(byOrganism.emplace(text.section('|', 0, 0), text).second) << line.toStdString();
    }
    EXPECT_EQ(byOrganism.size(), 7u) << readAll(log).toStdString();
    EXPECT_EQ(byOrganism["Testus minimus"] + "\n",
              EMBL2Kavodra::statisticsLine("Testus minimus", CombiList(merged.getAllProteins())));
    const QString figures = byOrganism["Organism 0"].section('|', 1);
    EXPECT_TRUE(figures.startsWith("3|")) << figures.toStdString();
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(byOrganism[QString("Organism %1").arg(i)].section('|', 1), figures) << i;
    EXPECT_TRUE(QDir(dir.path()).entryList({".*.lock"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A file whose last entry has no "//" is read as far as it goes: the
// picture and the project are written, and one warning on standard error
// names the file and the entry.
TEST(EMBL2Kavodra, FileEndingInsideAnEntryIsRenderedWithAWarning)
{
    QTemporaryDir dir;
    QByteArray text = genomeOf("Testus minimus", 4);
    ASSERT_TRUE(text.endsWith("//\n"));
    text.chop(3);
    writeBytes(dir.filePath("open.embl"), text);
    testing::internal::CaptureStderr();
    const Outcome r = render({dir.filePath("open.embl"), dir.filePath("x.png")});
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr()) + r.err;
    EXPECT_EQ(r.status, 0) << err.toStdString();
    EXPECT_EQ(err.count("Warning: "), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Warning: " + dir.filePath("open.embl") +
                             " ends inside entry SMALL1 (no \"//\" after it): the entry is read as far as it goes\n"))
        << err.toStdString();
    EXPECT_EQ(projectformat::load(dir.filePath("Testus minimus.pnr")).getAllProteins().size(), 4u);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Testus minimus.png")));
}

// Input that is not a plain EMBL file says what is wrong and writes nothing;
// piped input is read once and whole.
TEST(EMBL2Kavodra, OddInputsSayWhatIsWrong)
{
    QTemporaryDir dir;
    const QString gel = dir.filePath("x.png");
    QByteArray utf16("\xFF\xFE", 2);
    for (char ch : genomeOf("Testus minimus").left(200)) {
        utf16 += ch;
        utf16 += '\0';
    }
    writeBytes(dir.filePath("utf16.embl"), utf16);
    ASSERT_TRUE(QFile::link(dir.filePath("loop.embl"), dir.filePath("loop.embl")));
    const struct {
        QString input;
        QString message;
    } cases[] = {
        {dir.filePath("utf16.embl"),
         "Not an EMBL file: " + dir.filePath("utf16.embl") +
             " (UTF-16 text, which is not read: save it as 8-bit text (ASCII or UTF-8)) !\n"},
        {"/dev/zero", "Can not read input file: /dev/zero (a device, not a file) !\n"},
        {dir.filePath("g\uFFFDnome.embl"), // a name that was not UTF-8 text
         "Can not read input file: " + dir.filePath("g\uFFFDnome.embl") + " (its name is not UTF-8 text) !\n"},
        {dir.filePath("loop.embl"),
         "Can not read input file: " + dir.filePath("loop.embl") + " (a loop of symbolic links) !\n"},
        {dir.path(), "Can not read input file: " + dir.path() + " (a directory) !\n"},
        {dir.filePath("none.embl"),
         "Can not read input file: " + dir.filePath("none.embl") + " (no such file or directory) !\n"},
    };
    for (const auto &c : cases) {
        const Outcome r = render({c.input, gel});
        EXPECT_EQ(r.status, 1) << c.input.toStdString();
        EXPECT_EQ(r.err, c.message);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), QStringList{"utf16.embl"});

    writeBytes(dir.filePath("g.embl"), genomeOf("Testus minimus", 5));
    QProcess piped;
    piped.start(QStringLiteral("bash"), {"-c", "\"$0\" <(cat \"$1\") \"$2\"", PROGRAM,
                                         dir.filePath("g.embl"), gel});
    piped.closeWriteChannel();
    ASSERT_TRUE(piped.waitForFinished(60000));
    EXPECT_EQ(piped.exitCode(), 0) << piped.readAllStandardError().toStdString();
    EXPECT_EQ(projectformat::load(dir.filePath("Testus minimus.pnr")).getAllProteins().size(), 5u);
}

// The pre-scan of the file decides first: when it finds a read error or an
// organism that names no file, only that is told, nothing of the import
// read beside it; otherwise the import's messages come in their order.
TEST(EMBL2Kavodra, WhatThePreScanStopsTellsNothingOfTheImport)
{
    QTemporaryDir dir;
    const QByteArray empty = "FT   CDS             1..9\nFT                   /pseudo\n";
    const QByteArray overlong =
        "FT                   /note=\"" + QByteArray(LineReader::MAX_LINE_LENGTH + 10, 'x') + "\"\n";
    const QByteArray huge = "FT   CDS             1..2147483648\n";
    const auto lineOf = [](const QByteArray &text, const QByteArray &what) {
        return static_cast<int>(text.left(text.indexOf(what)).count('\n')) + 1;
    };
    const QByteArray tooLong = genomeOf("Testus minimus", 2, empty + overlong);
    const QByteArray tooLarge = genomeOf("Testus minimus", 2, empty + huge);
    const QByteArray dots = genomeOf("..", 2, empty);
    const struct {
        const char *what;
        QByteArray text;
        QString err; // told by the renderer
    } cases[] = {
        {"a line too long", tooLong,
         QString("IOException: %1: line %2 is longer than 1048576 bytes\nNothing was written !\n")
             .arg(dir.filePath("too-long.embl"))
             .arg(lineOf(tooLong, "/note"))},
        {"a position too large", tooLarge,
         QString("IOException: %1: line %2: a position of entry SMALL1 is 2147483648 or more\n"
                 "Nothing was written !\n")
             .arg(dir.filePath("too-large.embl"))
             .arg(lineOf(tooLarge, "2147483648"))},
        {"an organism that names no file", dots,
         "The organism name \"..\" can not be used as a file name !\n"},
    };
    const char *names[] = {"too-long.embl", "too-large.embl", "dots.embl"};
    int k = 0;
    for (const auto &c : cases) {
        const QString input = dir.filePath(names[k++]);
        writeBytes(input, c.text);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const Outcome r = render({input, dir.filePath("x.png")});
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_FALSE(out.contains("Error in EMBL-file")) << c.what << ": " << out.toStdString();
        EXPECT_FALSE(err.contains("IO-Error")) << c.what << ": " << err.toStdString();
        EXPECT_FALSE(err.contains("IOException")) << c.what << ": " << err.toStdString();
    }

    // A file the import reads: its line message after the words of the type
    // check, then its warning and the interval outside the sequence.
    QByteArray cut = genomeOf("Testus minimus", 2,
                              empty + "FT   CDS             5..90\n"
                                      "FT                   /translation=\"MKV\"\n");
    cut.chop(QByteArray("//\n").size());
    const QString input = dir.filePath("cut.embl");
    writeBytes(input, cut);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const Outcome r = render({input, dir.filePath("x.png")});
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), QString("Error in EMBL-file ! Line: %1").arg(lineOf(cut, "/pseudo")));
    EXPECT_EQ(lines.filter("Error in EMBL-file").size(), 1);
    EXPECT_EQ(lines.filter("EMBL-File").size(), lines.size() - 1);
    const qsizetype warning = err.indexOf("Warning: " + input + " ends inside entry SMALL1");
    const qsizetype outside = err.indexOf("IOException:interval 5..90 is outside the sequence");
    EXPECT_GE(warning, 0) << err.toStdString();
    EXPECT_GT(outside, warning) << err.toStdString();
}

// A qualifier without a value is told once, with the line that holds it.
TEST(EMBL2Kavodra, LineMessagesAreToldOnce)
{
    QTemporaryDir dir;
    const QByteArray text = genomeOf("Testus minimus", 2, "FT   CDS             1..9\nFT                   /pseudo\n");
    writeBytes(dir.filePath("g.embl"), text);
    const int line = static_cast<int>(text.left(text.indexOf("/pseudo")).count('\n')) + 1;
    testing::internal::CaptureStdout();
    const Outcome r = render({dir.filePath("g.embl"), dir.filePath("x.png")});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList told = QString::fromStdString(out).split('\n').filter("Error in EMBL-file");
    EXPECT_EQ(told, QStringList{QString("Error in EMBL-file ! Line: %1").arg(line)});
}
