#include "ImportTestSupport.h"

#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/EMBLAnalyzer.h"
#include "io/LineReader.h"
#include "io/PNRFileFilter.h"
#include "io/ProteomeFile.h"
#include "io/StandardImporter.h"
#include "model/extProtein.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <zip.h>

using namespace pelnora;
using namespace pelnora::testsupport;

namespace {

// Detection returns a number but also prints a line for each text line it recognises, so both are
// kept and compared together.
struct TypeAndOutput {
    int type;
    std::string printed;
};

TypeAndOutput detect(const QString &text)
{
    testing::internal::CaptureStdout();
    const int type = StandardImporter::getFileType(text);
    return {type, testing::internal::GetCapturedStdout()};
}

TypeAndOutput detectFile(const QString &path)
{
    testing::internal::CaptureStdout();
    const int type = StandardImporter::getFileType(QFileInfo(path));
    return {type, testing::internal::GetCapturedStdout()};
}

QString zipWith(const QTemporaryDir &dir, const QString &name, const QStringList &entries)
{
    const QString path = dir.filePath(name);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const QString &e : entries) {
        // libzip reads the buffer only when zip_close writes the archive, and with a last argument
        // of 0 it neither copies nor frees it. The content therefore has to be static to outlive
        // the loop. The size minus one leaves out the terminating null.
        static const char content[] = "content\n";
        zip_source_t *src = zip_source_buffer(z, content, sizeof content - 1, 0);
        zip_file_add(z, e.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    return path;
}

// Notes which thread calls setProteins, then passes the list on so that the base class still
// records it.
class ThreadRecordingAcceptor : public RecordingAcceptor {
  public:
    QThread *deliveredOn = nullptr;
    void setProteins(std::shared_ptr<CombiList> l) override
    {
        deliveredOn = QThread::currentThread();
        RecordingAcceptor::setProteins(std::move(l));
    }
};

// Exactly as many unrecognised lines as detection looks at; whatever is appended comes too late to
// be seen.
QString twentyPlainLines()
{
    QString s;
    for (int i = 0; i < 20; ++i)
        s += QStringLiteral("plain line %1\n").arg(i);
    return s;
}

} // namespace

TEST(StandardImporter, CheckTypeByTheLastClassifiedLineOfTwenty)
{
    // In the first case ID and DE each print EMBL-File and the XX lines print nothing; then >
    // prints FASTA-File and, being the last line recognised, sets the result to 2. A line code
    // needs the text layout after it: bare ID or AC and the longer DEX do not count, nor does an
    // indented >. With nothing recognised the result is -1.
    struct Case {
        QString text;
        int type;
        std::string printed;
    } cases[] = {
        {"ID   X; SV 1\nXX\nDE   thing\nXX\n>fasta header\n", 2, "EMBL-File\nEMBL-File\nFASTA-File\n"},
        {"LOCUS       NC_1  9 bp\nDEFINITION  a thing.\n", 0, "GENBANK-File\n"},
        {"ACCESSION   X\nSOURCE      y\n", 0, "GENBANK-File\nGENBANK-File\n"},
        {"AC   X00001;\n", 1, "EMBL-File\n"},
        {">only\nMKV\n", 2, "FASTA-File\n"},
        {twentyPlainLines() + ">too late\n", -1, ""},
        {"ID\nAC\nDEX\n", -1, ""},
        {"", -1, ""},
        {"  >indented\n", -1, ""},
        {"ID   x\r\nLOCUS x\r\n", 0, "EMBL-File\nGENBANK-File\n"},
    };
    for (const auto &c : cases) {
        const TypeAndOutput r = detect(c.text);
        EXPECT_EQ(r.type, c.type) << c.text.toStdString();
        EXPECT_EQ(r.printed, c.printed) << c.text.toStdString();
    }
}

// Detection uses up the reader, so whoever wants to parse afterwards has to open the source anew.
TEST(StandardImporter, CheckTypeClosesTheReader)
{
    LineReader reader(QByteArray(">a\nMKV\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(StandardImporter::checkType(reader), 2);
    testing::internal::GetCapturedStdout();
    std::string_view line;
    EXPECT_FALSE(reader.readLine(line));
}

TEST(StandardImporter, FileTypeOfArchivesAndFiles)
{
    QTemporaryDir dir;
    // A PNR.bin that comes second in a .zip or lies in a subfolder does not make a proteome file,
    // while the .pnr archives here count even without that entry. A missing path or a directory
    // gives -1 without output, just like unknown contents.
    struct Case {
        QString path;
        int type;
        std::string printed;
    } cases[] = {
        {zipWith(dir, "a.pnr", {"PNR.bin", "image.png"}), 3, "PNR-File\n"},
        {zipWith(dir, "b.pnr", {"image.png"}), 3, "PNR-File\n"},
        {zipWith(dir, "c.pnr", {"spots.bin"}), 3, "PNR-File\n"},
        {zipWith(dir, "d.zip", {"other.txt", "PNR.bin"}), -1, ""},
        {zipWith(dir, "e.zip", {"dir/PNR.bin"}), -1, ""},
        {writeFile(dir, "f.fasta", ">x\nMKV\n"), 2, "FASTA-File\n"},
        {writeFile(dir, "g.bin", QByteArray(5000, '\0')), -1, ""},
        {writeFile(dir, "h.empty", QByteArray()), -1, ""},
        {dir.filePath("missing"), -1, ""},
        {dir.path(), -1, ""},
    };
    for (const auto &c : cases) {
        const TypeAndOutput r = detectFile(c.path);
        EXPECT_EQ(r.type, c.type) << c.path.toStdString();
        EXPECT_EQ(r.printed, c.printed) << c.path.toStdString();
    }
}

// A file whose first lines hold bytes that no sequence file has is of no
// known type, whatever its lines start with: an image taken for a sequence
// file by mistake is never read as one. Tabs, form feeds and UTF-8 text are
// text.
TEST(StandardImporter, BinaryFilesAreOfNoKnownType)
{
    QTemporaryDir dir;
    // A gel picture whose comment has a line that starts like a FASTA header.
    QImage gel(16, 16, QImage::Format_RGB32);
    gel.fill(Qt::gray);
    gel.setText("Comment", "gel of run 4\n>spot 1 at pH 5\n");
    const QString png = dir.filePath("gel.png");
    ASSERT_TRUE(gel.save(png));
    const struct {
        const char *what;
        QByteArray bytes;
        int type;
    } cases[] = {
        {"a NUL byte", QByteArrayLiteral(">protein\nMKV\0LA\n"), -1},
        {"a control byte", ">protein\x01\nMKVLA\n", -1},
        {"a delete byte", ">protein\nMKV\x7fLA\n", -1},
        {"a byte that is not UTF-8", ">prot\xe9ine\nMKVLA\n", -1},
        {"an overlong form", ">prot\xc0\xafine\nMKVLA\n", -1},
        {"a cut character", ">protein \xe2\x9c\nMKVLA\n", -1},
        {"binary after the header", ">protein\n\x89\x02\x80\n>second\n", -1},
        {"tab and form feed", ">protein\tone\f\nMKVLA\n", StandardImporter::FASTA},
        {"UTF-8 text", ">prot\xc3\xa9ine \xe2\x9c\x93 \xf0\x9f\xa7\xac\nMKVLA\n", StandardImporter::FASTA},
        {"EMBL, binary after twenty lines", "ID   x\n" + QByteArray(19, '\n') + QByteArrayLiteral("\0\x01\n"), StandardImporter::EMBL},
    };
    for (const auto &c : cases) {
        const TypeAndOutput r = detectFile(writeFile(dir, "input", c.bytes));
        EXPECT_EQ(r.type, c.type) << c.what;
    }
    const TypeAndOutput picture = detectFile(png);
    EXPECT_EQ(picture.type, -1);
    EXPECT_EQ(picture.printed, "");
}

// A line longer than the reader keeps in one piece is judged by its start,
// the rest passed over: the file is detected as one with short lines.
TEST(StandardImporter, LongLinesAreJudgedByTheirStart)
{
    QTemporaryDir dir;
    const QByteArray longSequence(3 * LineReader::MAX_LINE_LENGTH + 17, 'A');
    // A long line of text whose piece ends inside a character.
    QByteArray longText(LineReader::MAX_LINE_LENGTH - 1, 'a');
    longText += "\xc3\xa9 and more";
    const struct {
        const char *what;
        QByteArray bytes;
        int type;
        std::string printed;
    } cases[] = {
        {"a long sequence line", ">first\n" + longSequence + "\n>second\nMKV\n", StandardImporter::FASTA,
         "FASTA-File\nFASTA-File\n"},
        {"a long header", ">" + longSequence + "\nMKV\n", StandardImporter::FASTA, "FASTA-File\n"},
        {"a long line first", longSequence + "\nID   x\n", StandardImporter::EMBL, "EMBL-File\n"},
        {"a long line that starts like a header", "ID   x\n>" + longSequence + "\n", StandardImporter::FASTA,
         "EMBL-File\nFASTA-File\n"},
        {"a character across the piece", ">x\n" + longText + "\n", StandardImporter::FASTA, "FASTA-File\n"},
        {"twenty lines, long ones among them",
         [&] {
             QByteArray b;
             for (int i = 0; i < 20; ++i)
                 b += (i % 2 ? longSequence : QByteArray("plain")) + "\n";
             return b + ">too late\n";
         }(),
         -1, ""},
    };
    for (const auto &c : cases) {
        const TypeAndOutput r = detectFile(writeFile(dir, "input", c.bytes));
        EXPECT_EQ(r.type, c.type) << c.what;
        EXPECT_EQ(r.printed, c.printed) << c.what;
    }
}

// One file is recognised as EMBL but its CDS has no translation, one is of unknown type, and one
// is a real entry that yields no proteins. In these cases the acceptor gets no call, not even one
// to end waiting, and the user sees no box.
TEST(StandardImporter, NothingHandedOverForUnknownOrEmptyResults)
{
    QTemporaryDir dir;
    const QString noTranslation = writeFile(
        dir, "x.embl",
        "ID   X; SV 1\nFT   CDS             1..9\nFT                   /product=\"p\"\n//\n");
    ScopedScriptedPrompter prompter;
    for (const QString &path : {noTranslation, writeFile(dir, "y.txt", "nothing\n"),
                                dataFile("embl/ICEKp8.embl")}) {
        RecordingAcceptor acceptor;
        testing::internal::CaptureStdout();
        StandardImporter importer(&acceptor, QFileInfo(path));
        importer.run();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(acceptor.setProteinsCalls, 0) << path.toStdString();
        EXPECT_TRUE(acceptor.waitingCalls.isEmpty()) << path.toStdString();
        EXPECT_TRUE(importer.getList().empty());
    }
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST(StandardImporter, GenBankReadErrorIsReported)
{
    ScopedScriptedPrompter prompter;
    RecordingAcceptor acceptor;
    // The type is given outright: detection would return -1 for a missing file and the GenBank
    // parser would never get to report its error.
    StandardImporter importer(StandardImporter::GENBANK, &acceptor,
                              QFileInfo("/nonexistent/x.gbk"), 3);
    importer.run();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_TRUE(prompter->shown[0].text.startsWith("Error reading GBK-file: "));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("IO-Error"));
    EXPECT_EQ(acceptor.setProteinsCalls, 0);
}

TEST(StandardImporter, CodonUsageOnlyForRecordsWithDna)
{
    struct Case {
        const char *file;
        int withCai;
        int without;
        bool told; // that no codon usage could be calculated
    } cases[] = {
        {"embl/inv.dat", 22, 2, false},        // two CDS lie partly in other entries
        {"genbank/NC_005816.gb", 0, 10, true}, // GenBank records carry no DNA
        {"fasta/NC_005816.faa", 0, 10, true},
    };
    for (const auto &c : cases) {
        ScopedScriptedPrompter prompter;
        RecordingAcceptor acceptor;
        testing::internal::CaptureStdout();
        StandardImporter importer(&acceptor, QFileInfo(dataFile(c.file)));
        importer.calculateCodonBias(true);
        importer.run();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(acceptor.list) << c.file;
        int withCai = 0, without = 0;
        for (const auto &p : importer.getList())
            (p->getSignal() == -1.0f ? without : withCai)++;
        EXPECT_EQ(withCai, c.withCai) << c.file;
        EXPECT_EQ(without, c.without) << c.file;
        // Said once, after the proteins were handed over.
        ASSERT_EQ(prompter->shown.size(), c.told ? 1 : 0) << c.file;
        if (c.told) {
            EXPECT_EQ(prompter->shown[0].title, "Codon Usage");
            EXPECT_TRUE(prompter->shown[0].text.startsWith("No codon usage was calculated"));
            EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Information);
        }
    }
    // Without the option nothing is said.
    ScopedScriptedPrompter prompter;
    RecordingAcceptor acceptor;
    testing::internal::CaptureStdout();
    StandardImporter importer(&acceptor, QFileInfo(dataFile("genbank/NC_005816.gb")));
    importer.run();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(prompter->shown.isEmpty());
}

// An annotated genome whose last entry has no "//" imports as the whole
// file does: every record with its DNA and so its codon adaptation index,
// no error box, and one warning on standard error that names the file and
// the entry. The pre-scan counts it whole as well.
TEST(StandardImporter, GenomeWithoutItsLastEndLineImportsWhole)
{
    QTemporaryDir dir;
    QFile whole(dataFile("embl/AE017046.embl"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QByteArray text = whole.readAll();
    ASSERT_TRUE(text.endsWith("//\n"));
    text.chop(3);
    const QString open = writeFile(dir, "open.embl", text);
    ScopedScriptedPrompter prompter;
    std::vector<float> cai[2];
    std::string err[2];
    const QString files[2] = {dataFile("embl/AE017046.embl"), open};
    for (int i = 0; i < 2; ++i) {
        RecordingAcceptor acceptor;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EMBLAnalyzer analyzer{QFileInfo(files[i])};
        EXPECT_EQ(analyzer.getProteinCount(), 10) << i;
        StandardImporter importer(&acceptor, QFileInfo(files[i]));
        importer.calculateCodonBias(true);
        importer.run();
        err[i] = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(acceptor.list) << i;
        EXPECT_TRUE(importer.getReadError().isEmpty()) << i;
        for (const auto &p : importer.getList()) {
            EXPECT_FALSE(dynamic_cast<const extProtein &>(*p).getDNASequence().isEmpty());
            cai[i].push_back(p->getSignal());
        }
    }
    EXPECT_EQ(cai[1], cai[0]);
    EXPECT_EQ(cai[0].size(), 10u);
    EXPECT_TRUE(prompter->shown.isEmpty());
    EXPECT_EQ(err[0], "");
    EXPECT_EQ(err[1], "Warning: " + open.toStdString() +
                          " ends inside entry AE017046 (no \"//\" after it): the entry is read as far as it goes\n");
}

// Even with no prediction asked for, the list is delivered and the masses are filled in; -1
// helices means not predicted, as opposed to 0 for none found.
TEST(StandardImporter, PositionsUpdatedWithoutAnyPrediction)
{
    RecordingAcceptor acceptor;
    testing::internal::CaptureStdout();
    StandardImporter importer(&acceptor, QFileInfo(dataFile("fasta/NC_005816.faa")));
    importer.setSignalPeptidePrediction(StandardImporter::NO_SIGNAL_PEPTIDE_PREDICTION);
    importer.run();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(acceptor.list);
    EXPECT_EQ(acceptor.list->getSize(), 10);
    for (const auto &p : importer.getList()) {
        EXPECT_EQ(p->getTMhelices(), -1); // no helix prediction asked for
        EXPECT_GT(p->getMass(), 1000.0f);
    }
}

TEST(StandardImporter, RunsAsALowPriorityThreadAndDeliversOnTheGuiThread)
{
    ThreadRecordingAcceptor acceptor;
    testing::internal::CaptureStdout();
    StandardImporter importer(&acceptor, QFileInfo(dataFile("embl/AE017046.embl")));
    testing::internal::GetCapturedStdout();
    importer.start(QThread::LowestPriority);
    QElapsedTimer timer;
    timer.start();
    // The delivery happens on this thread, so events have to be processed while the worker runs.
    // The limit of 20 seconds turns a lost delivery into a failure instead of an endless loop.
    while (acceptor.waiting && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The acceptor can have its list shortly before the worker has left run(), so the thread is
    // joined before the checks.
    importer.wait();
    ASSERT_FALSE(acceptor.waiting);
    EXPECT_EQ(acceptor.deliveredOn, QCoreApplication::instance()->thread());
    ASSERT_TRUE(acceptor.list);
    EXPECT_EQ(acceptor.list->getSize(), 10);
    // A QObject's events are handled by the thread it belongs to; the list must belong to the GUI
    // thread, as the worker ends with the import.
    EXPECT_EQ(acceptor.list->thread(), QCoreApplication::instance()->thread());
}

TEST(PNRFileFilter, AcceptsDirectoriesAndEndings)
{
    QTemporaryDir dir;
    const PNRFileFilter filter(QStringList{".pnr", ".embl"}, "Pelnora files");
    EXPECT_EQ(filter.getDescription(), QStringLiteral("Pelnora files"));
    // Endings are compared with case, and only at the very end of the name, so GENOME.EMBL and
    // genome.embl.gz are refused. A directory passes whatever its name. The files named here need
    // not exist.
    struct Case {
        QString path;
        bool accepted;
    } cases[] = {
        {"/data/genome.embl", true}, {"/data/project.pnr", true}, {"/data/GENOME.EMBL", false},
        {"/data/genome.embl.gz", false}, {dir.path(), true},   {"relative.pnr", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filter.accept(c.path), c.accepted) << c.path.toStdString();
    EXPECT_TRUE(PNRFileFilter(".fasta", "FASTA").accept("x.fasta"));
    EXPECT_FALSE(PNRFileFilter(".fasta", "FASTA").accept("x.fa"));
}

TEST(StandardImporter, DestroyedWhileRunningFinishesTheDelivery)
{
    // Declared before the importer, because the importer delivers to it while being destroyed.
    ThreadRecordingAcceptor acceptor;
    testing::internal::CaptureStdout();
    auto importer = std::make_unique<StandardImporter>(
        &acceptor, QFileInfo(dataFile("embl/Methanococcus_maripaludis.embl")));
    importer->start(QThread::LowestPriority);
    // No events are processed in this test, so the destructor itself must see the delivery
    // through, and on this thread, before it returns. The capture stays open until then because
    // the worker may print up to that moment.
    importer.reset(); // must neither hang nor crash
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(acceptor.waiting);
    EXPECT_EQ(acceptor.deliveredOn, QCoreApplication::instance()->thread());
}

TEST(StandardImporter, ProteomeFilesAreHandedOverAsRead)
{
    QTemporaryDir dir;
    const std::vector<ProteinPtr> stored{
        std::make_shared<Protein>("alpha", "a", "Org", "", 5.5f, 12345.0f, 2, "P1"),
        std::make_shared<Protein>("beta", "b", "Org", "", 7.25f, 23456.0f, 0, "P2")};
    const QByteArray bytes = ProteomeFile::encode(stored, "Org");
    RecordingProgressMonitor monitor;
    ScopedScriptedPrompter prompter;
    {
        RecordingAcceptor acceptor;
        StandardImporter importer(StandardImporter::PNR, &acceptor,
                                  QFileInfo(writeFile(dir, "p.pnr", bytes)), 3);
        importer.setProgressMonitor(&monitor);
        importer.run();
        ASSERT_TRUE(acceptor.list);
        ASSERT_EQ(acceptor.list->getSize(), 2);
        EXPECT_EQ(acceptor.list->get(1)->getIEP(), 7.25f);
        EXPECT_EQ(acceptor.list->get(0)->getTMhelices(), 2);
        EXPECT_EQ(acceptor.waitingCalls, QList<bool>{false});
        EXPECT_FALSE(monitor.closed); // the monitor is not touched
    }
    {
        RecordingAcceptor acceptor;
        auto stream = std::make_shared<QBuffer>();
        stream->setData(ProteomeFile::encode({}, "Org"));
        stream->open(QIODevice::ReadOnly);
        StandardImporter(StandardImporter::PNR, &acceptor, stream, 3).run();
        ASSERT_TRUE(acceptor.list); // handed over even when empty
        EXPECT_EQ(acceptor.list->getSize(), 0);
        EXPECT_EQ(acceptor.waitingCalls, QList<bool>{false});
    }
    EXPECT_TRUE(prompter->shown.isEmpty());
    {
        RecordingAcceptor acceptor;
        testing::internal::CaptureStderr();
        StandardImporter(StandardImporter::PNR, &acceptor,
                         QFileInfo(writeFile(dir, "cut.pnr", bytes.left(bytes.size() - 3))), 3)
            .run();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(acceptor.setProteinsCalls, 0);
        EXPECT_TRUE(acceptor.waitingCalls.isEmpty());
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].text, QStringLiteral("I/O-Error !"));
        EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Error"));
    }
}

// Options must be set before run(). Without the helix prediction the count would stay at -1, so a
// value of 0 or more shows that it ran for each protein.
TEST(StandardImporter, SignalPeptidesAndHelicesPredictedOnRequest)
{
    ScopedScriptedPrompter prompter;
    RecordingAcceptor acceptor;
    testing::internal::CaptureStdout();
    StandardImporter importer(&acceptor, QFileInfo(dataFile("embl/AE017046.embl")));
    importer.setSignalPeptidePrediction(StandardImporter::GRAMN);
    importer.setTMHprediction(true);
    importer.run();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(acceptor.list);
    EXPECT_TRUE(prompter->shown.isEmpty());
    for (const auto &p : importer.getList()) {
        EXPECT_GE(p->getCleavageProbability(), 0.0f);
        EXPECT_GE(p->getTMhelices(), 0);
    }
}

TEST(StandardImporter, ProgressBarFollowsThePasses)
{
    // Logs maximum, busy state and texts in the order they arrive. Plain values are stored but not
    // logged, so steps of the bar do not come between the events compared below.
    struct Bar : ProgressBar {
        int v = 0;
        QStringList events;
        int value() const override { return v; }
        void setValue(int x) override { v = x; }
        void setMaximum(int m) override { events << QStringLiteral("max %1").arg(m); }
        void setIndeterminate(bool on) override { events << (on ? "busy" : "idle"); }
        void setText(const QString &t) override { events << t; }
    } bar;
    RecordingAcceptor acceptor;
    testing::internal::CaptureStdout();
    StandardImporter importer(&acceptor, QFileInfo(dataFile("embl/AE017046.embl")));
    importer.setSignalPeptidePrediction(StandardImporter::GRAMN);
    importer.calculateCodonBias(true);
    importer.setProgressBar(&bar);
    importer.run();
    // Lets updates still posted to this thread reach the bar before its log is read.
    QCoreApplication::processEvents();
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(bar.events.isEmpty());
    EXPECT_EQ(bar.events.first(), "max 20"); // 2 x 10 proteins
    // indexOf gives -1 when the entry is missing, hence the ASSERT. value() returns an empty
    // string past the end, so a missing text fails the comparison without an invalid access.
    const qsizetype busy = bar.events.indexOf("busy");
    ASSERT_GE(busy, 0);
    EXPECT_EQ(bar.events.value(busy + 1), "Calculating Codon Adaptation Indices...");
    // The first "idle" is looked up, so this also fails if the bar was set idle before it was ever
    // busy, or never returned to idle at all.
    EXPECT_GT(bar.events.indexOf("idle"), busy);
}
