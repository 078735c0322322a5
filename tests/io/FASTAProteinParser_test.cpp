#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/FASTAProteinParser.h"
#include "io/LineReader.h"
#include "model/IEPMWCalculator.h"
#include "model/ImportAcceptor.h"
#include "model/extProtein.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include "common/TestData.h"

using namespace pelnora;

namespace {

// The list is returned by value, so the records outlive the local parser.
std::vector<ProteinPtr> parseText(const QString &text)
{
    FASTAProteinParser p(text);
    p.start();
    return p.getList();
}

QStringList names(const std::vector<ProteinPtr> &l)
{
    QStringList out;
    for (const auto &p : l)
        out << p->getName();
    return out;
}

// A record without residues adds an empty string, so entry i here and in names() belong to the
// same record.
QStringList sequences(const std::vector<ProteinPtr> &l)
{
    QStringList out;
    for (const auto &p : l)
        out << p->getAAsequence();
    return out;
}

class Receiver : public ImportAcceptor {
  public:
    QObject component;
    void setWaiting(bool) override {}
    void setProteins(std::shared_ptr<CombiList>) override {}
    bool isWaiting() const override { return false; }
    QObject *getComponent() override { return &component; }
};

} // namespace

TEST(FASTAProteinParser, RecordsFromHeadersAndSequenceLines)
{
    // The text after '>' becomes the name, and the lines below it are joined and come back in
    // lower case: ">first\nMKV\nLLG\n" gives "first" and "mkvllg".
    struct Case {
        const char *name;
        const char *text;
        QStringList names;
        QStringList sequences;
    } cases[] = {
        {"two records, lines joined, empty line skipped", ">first\nMKV\nLLG\n>second\n\nGGG\n",
         {"first", "second"}, {"mkvllg", "ggg"}},
        {"text before the first header is ignored", "; comment\n\nMKV\n>a\nG\n", {"a"}, {"g"}},
        {"header without sequence", ">a\n>b\nMK", {"a", "b"}, {"", "mk"}},
        {"header text kept whole, blanks included",
         ">sp|P0A910|OMPA_ECOLI Outer membrane protein A \nMKK\n",
         {"sp|P0A910|OMPA_ECOLI Outer membrane protein A "}, {"mkk"}},
        {"blanks, digits and stop signs are dropped by the record", ">a\nMK V1*\n", {"a"}, {"mkv"}},
        {"CRLF and CR line ends", ">a\r\nMK\r\nV\r>b\rG\r\n", {"a", "b"}, {"mkv", "g"}},
        {"no header at all", "MKV\nGG\n", {}, {}},
        {"empty text", "", {}, {}},
    };
    for (const auto &c : cases) {
        const auto list = parseText(c.text);
        EXPECT_EQ(names(list), c.names) << c.name;
        EXPECT_EQ(sequences(list), c.sequences) << c.name;
    }
}

TEST(FASTAProteinParser, RecordsAreExtProteinsWithComputedValues)
{
    const auto list = parseText(">x\nMKVDE\n");
    ASSERT_EQ(list.size(), 1u);
    const auto &p = list[0];
    EXPECT_NE(dynamic_cast<extProtein *>(p.get()), nullptr);
    // The reference value is computed from the lower-case form that the record holds.
    EXPECT_EQ(p->getIEP(), IEPMWCalculator::calcPi("mkvde"));
    EXPECT_EQ(p->getMass(), IEPMWCalculator::calcMass("mkvde"));
    EXPECT_EQ(p->getShortName(), "x"); // falls back to the name
    EXPECT_EQ(p->getAccNo(), "");
    EXPECT_EQ(p->getDataSource(), 0);
}

TEST(FASTAProteinParser, ProgressEveryTenthProtein)
{
    QString text;
    for (int i = 0; i < 25; ++i)
        text += QStringLiteral(">p%1\nMKV\n").arg(i);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.faa");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();

    RecordingProgressMonitor monitor;
    // Braces are needed: with round brackets this would declare a function whose parameter is
    // named path.
    FASTAProteinParser parser{QFileInfo(path)};
    parser.setProgressMonitor(&monitor);
    parser.start();
    EXPECT_EQ(parser.getList().size(), 25u);
    // Ten records of 8 characters and fifteen of 9 make 215, so the whole-number division gives 0
    // here.
    EXPECT_EQ(monitor.maximum, static_cast<int>(text.size() / 300));
    // The last five of the 25 records complete no further ten, so they add no note and progress
    // stays at 20.
    EXPECT_EQ(monitor.notes, (QStringList{"10 proteins imported", "20 proteins imported"}));
    EXPECT_EQ(monitor.progress, 20);
}

TEST(FASTAProteinParser, ChunkBoundariesDoNotSplitRecords)
{
    // A file larger than the reader's chunk, with CRLF line ends.
    QByteArray text;
    const QByteArray seq(70, 'A');
    // A record takes 155 bytes plus the digits of its number, 156 to 160 in all, so record starts
    // drift against a fixed chunk size. The whole file has 6388890 bytes.
    for (int i = 0; i < 40000; ++i)
        text += ">protein " + QByteArray::number(i) + "\r\n" + seq + "\r\n" + seq + "\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("big.faa");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    FASTAProteinParser parser{QFileInfo(path)};
    parser.start();
    const auto &list = parser.getList();
    ASSERT_EQ(list.size(), 40000u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        ASSERT_EQ(list[i]->getName(), QStringLiteral("protein %1").arg(i));
        ASSERT_EQ(list[i]->getAAsequence().size(), 140);
        // Made on every core, numbered in file order.
        ASSERT_EQ(list[i]->getID(), list[0]->getID() + std::int64_t(i));
    }
}

TEST(FASTAProteinParser, MissingFileIsReportedToTheReceiverOnly)
{
    ScopedScriptedPrompter prompter;
    Receiver receiver;
    FASTAProteinParser withReceiver(QFileInfo("/nonexistent/file.faa"), &receiver);
    withReceiver.start();
    EXPECT_TRUE(withReceiver.getList().empty());
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, "Error reading FASTA-file");
    EXPECT_EQ(prompter->shown[0].title, "IO-Error");
    EXPECT_EQ(prompter->shown[0].parent, &receiver.component);

    FASTAProteinParser silent(QFileInfo("/nonexistent/file.faa"));
    silent.start();
    // The box of the first parser is still in the list, so a count of 1 means that the second
    // parser added none.
    EXPECT_EQ(prompter->shown.size(), 1);
}

TEST(FASTAProteinParser, RealProteomes)
{
    struct Case {
        const char *file;
        std::size_t proteins;
    } cases[] = {
        {"fasta/NC_005816.faa", 10},    {"fasta/NC_000932.faa", 85},
        {"fasta/wormpep.fa", 15},       {"fasta/wormpep.crlf.fa", 15},
        {"fasta/crap.fasta", 116},      {"fasta/predicted_prot.prodigal.faa", 2465},
        {"fasta/Staphylococcus.prokka.faa", 3652},
    };
    for (const auto &c : cases) {
        const QString path = testsupport::testDataFile(QString::fromLatin1(c.file));
        // Without this check a missing data file would just look like an empty result, as a parser
        // without a receiver shows no message.
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        FASTAProteinParser parser{QFileInfo(path)};
        parser.start();
        EXPECT_EQ(parser.getList().size(), c.proteins) << c.file;
    }
    // Line ends do not change what is read.
    FASTAProteinParser lf{QFileInfo(testsupport::testDataFile("fasta/wormpep.fa"))};
    FASTAProteinParser crlf{QFileInfo(testsupport::testDataFile("fasta/wormpep.crlf.fa"))};
    lf.start();
    crlf.start();
    EXPECT_EQ(names(lf.getList()), names(crlf.getList()));
    EXPECT_EQ(sequences(lf.getList()), sequences(crlf.getList()));
    // Every prodigal sequence ends in '*', which the record drops.
    FASTAProteinParser prodigal{
        QFileInfo(testsupport::testDataFile("fasta/predicted_prot.prodigal.faa"))};
    prodigal.start();
    for (const auto &p : prodigal.getList())
        ASSERT_FALSE(p->getAAsequence().contains('*'));
}

// Records read without their sequences carry the names, pI and MW of those
// read with them.
TEST(FASTAProteinParser, RecordsWithoutSequencesKeepTheirValues)
{
    for (const char *file : {"fasta/wormpep.crlf.fa", "fasta/crap.fasta",
                             "fasta/Staphylococcus.prokka.faa"}) {
        const QFileInfo path(testsupport::testDataFile(QString::fromLatin1(file)));
        FASTAProteinParser with{path}, without{path};
        without.setKeepSequences(false);
        with.start();
        without.start();
        const auto &a = with.getList(), &b = without.getList();
        ASSERT_EQ(a.size(), b.size()) << file;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(b[i]->getName(), a[i]->getName()) << file << ' ' << i;
            EXPECT_EQ(b[i]->getIEP(), a[i]->getIEP()) << file << ' ' << i;
            EXPECT_EQ(b[i]->getMass(), a[i]->getMass()) << file << ' ' << i;
            EXPECT_EQ(b[i]->getAAsequence(), "");
            // The values stand: nothing recomputes them from the missing sequence.
            b[i]->recalculate();
            EXPECT_EQ(b[i]->getIEP(), a[i]->getIEP());
        }
    }
}

TEST(FASTAProteinParser, FilesWithoutRecordsGiveAnEmptyListAndNoMessage)
{
    ScopedScriptedPrompter prompter;
    Receiver receiver;
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {{"empty.faa", ""},
                 {"no-header.faa", "MKVLL\nGGG\n\n"},
                 {"blank-lines.faa", "\n\n\r\n"}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        RecordingProgressMonitor monitor;
        // With a receiver a read error would show a box, so the empty prompter at the end tells
        // something; without one it would be empty either way.
        FASTAProteinParser parser(QFileInfo(path), &receiver);
        parser.setProgressMonitor(&monitor);
        parser.start();
        EXPECT_TRUE(parser.getList().empty()) << c.name;
        EXPECT_TRUE(monitor.notes.isEmpty()) << c.name;
    }
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST(FASTAProteinParser, EveryStartReadsTheSourceAfresh)
{
    FASTAProteinParser parser(QStringLiteral(">a\nMK\n>b\nGG\n"));
    parser.start();
    // A copy, not a reference: it keeps the first records alive during the second start(), so a
    // new record cannot reuse an old address and make the pointer comparison fail by chance.
    const auto first = parser.getList();
    parser.start();
    ASSERT_EQ(parser.getList().size(), 2u);
    // New records each time, with new ids.
    EXPECT_NE(parser.getList()[0], first[0]);
    EXPECT_NE(parser.getList()[0]->getID(), first[0]->getID());
}

TEST(FASTAProteinParser, ReadErrorOnAWorkerIsReportedOnTheGuiThread)
{
    // The receiver is a window of the GUI thread: it is asked for its
    // component there, and the box is shown there.
    class GuiReceiver : public Receiver {
      public:
        QObject *getComponent() override
        {
            askedOn = QThread::currentThread();
            return Receiver::getComponent();
        }
        // Stays null if the component is never asked for, so the thread check fails in that case
        // too.
        QThread *askedOn = nullptr;
    };
    ScopedScriptedPrompter prompter;
    GuiReceiver receiver;
    FASTAProteinParser parser(QFileInfo("/nonexistent/file.faa"), &receiver);
    // Declared after the parser and the receiver, so it is destroyed before them; the lambda holds
    // the parser by reference.
    std::unique_ptr<QThread> worker(QThread::create([&parser] { parser.start(); }));
    worker->start();
    // A call that the worker passes to the GUI thread is delivered only while events are processed
    // here. Going straight to wait() could leave both threads waiting for each other.
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joins the worker, so no other thread can still be writing the list when it is read below.
    worker->wait();
    EXPECT_TRUE(parser.getList().empty());
    EXPECT_EQ(receiver.askedOn, QCoreApplication::instance()->thread());
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "IO-Error");
    EXPECT_EQ(prompter->shown[0].parent, &receiver.component);
}

// A sequence on one line longer than the reader keeps at once is read
// whole; a header that long is an error.
TEST(FASTAProteinParser, OverlongLines)
{
    const qsizetype longer = LineReader::MAX_LINE_LENGTH * 2 + 3;
    const QString sequence(longer, QLatin1Char('A'));
    FASTAProteinParser whole(">long\n" + sequence + "\n>short\nMK\n");
    whole.start();
    // The short record after the long line shows that reading goes on at the right place.
    EXPECT_EQ(sequences(whole.getList()), (QStringList{sequence.toLower(), "mk"}));
    EXPECT_TRUE(whole.getReadError().isEmpty());

    FASTAProteinParser header(">ok\nMK\n>open\nMA\n>" + QString(longer, QLatin1Char('h')) +
                              "\nMA\n");
    header.start();
    EXPECT_EQ(names(header.getList()), QStringList{"ok"});
    EXPECT_TRUE(header.getReadError().contains("line 5 is longer than"))
        << header.getReadError().toStdString();

    // The error comes after megabytes of records: every record before the
    // record it interrupts is kept, in order.
    QString many;
    QStringList before;
    for (int i = 0; i < 30000; ++i) {
        before << QStringLiteral("p%1").arg(i);
        many += QStringLiteral(">p%1\n%2\n").arg(i).arg(QString(60, QLatin1Char('A')));
    }
    FASTAProteinParser late(many + ">cut\nMA\n>" + QString(longer, QLatin1Char('h')) + "\n");
    late.start();
    EXPECT_EQ(names(late.getList()), before);
    EXPECT_TRUE(late.getReadError().contains("line 60003 is longer than"))
        << late.getReadError().toStdString();
}
