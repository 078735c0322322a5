#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/FileLock.h"
#include "base/Parallel.h"
#include "io/EmblProteinParser.h"
#include "io/FASTAProteinParser.h"
#include "io/ProteomeFile.h"
#include "model/extProtein.h"
#include "predict/ObjectStream.h"
#include "predict/SearchMatrix.h"
#include "predict/TMHSearch.h"
#include "programs/ProteomeGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <fcntl.h>
#include "common/NeededLibraries.h"
#include "common/TestData.h"

#include <sys/stat.h>
#include <unistd.h>
#include "common/SystemText.h"

using namespace pelnora;
using generator::ReadResult;

namespace {

const QString MATRICES = QStringLiteral(PELNORA_SOURCE_DIR "/resources");
QString data(const char *relative)
{
    return testsupport::testDataFile(QString::fromLatin1(relative));
}
const QString YERSINIA = QStringLiteral("Yersinia pestis biovar Microtus str. 91001");
const QString BARTONELLA = QStringLiteral("Bartonella grahamii as4aup");

// Records the console and answers questions from a script.
class ScriptConsole : public generator::Console {
  public:
    QStringList outLines, errLines, all;
    QStringList answers;
    bool readFails = false;
    int reads = 0;

    void out(const QString &line) override
    {
        outLines << line;
        all << "out:" + line;
    }
    void err(const QString &line) override
    {
        errLines << line;
        all << "err:" + line;
    }
    ReadResult readLine(QString *line) override
    {
        ++reads;
        if (readFails)
            return ReadResult::Error;
        if (answers.isEmpty())
            return ReadResult::End;
        *line = answers.takeFirst();
        return ReadResult::Line;
    }
    bool printed(const QString &line) const { return outLines.contains(line); }
};

void copyInto(const QString &from, const QString &to)
{
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// An input folder: entries 0 and 1 of one organism, 2 of another, two FASTA
// files without organism (3 and 5) and a file without sequences (4).
struct Fixture {
    QTemporaryDir root;
    QString in = root.filePath("in");
    QString out = root.filePath("out");

    Fixture()
    {
        QDir(root.path()).mkdir("in");
        copyInto(data("embl/AE017046.embl"), in + "/a.embl");
        copyInto(data("embl/AE017046.embl"), in + "/b.embl");
        copyInto(data("embl/BG_plasmid.embl"), in + "/c.embl");
        copyInto(data("fasta/NC_005816.faa"), in + "/d.faa");
        writeText(in + "/e.txt", "no sequences in here\n");
        writeText(in + "/f.faa", ">first\nMKKLLPTAAAGLLLLAAQPAMAMKVLLLAIIFLLVL\n>second\nMSTNPKPQRKTKRNTNRRPQDVKFPGG\n");
    }
};

int run(const QStringList &args, ScriptConsole &console) { return PNRExport::main(args, console); }

} // namespace

TEST(ProteomeGenerator, BadArgumentsPrintTheUsageAndFail)
{
    Fixture f;
    const QList<QStringList> cases = {
        {},
        {f.in},
        {f.in, f.out, "x"},
        {"-x", MATRICES, f.in, f.out},
        {"-sp", MATRICES, f.in, f.out, "more"},
    };
    for (const QStringList &args : cases) {
        ScriptConsole c;
        EXPECT_EQ(run(args, c), 1) << args.join(' ').toStdString();
        EXPECT_EQ(c.outLines, QStringList{PNRExport::USAGE});
        EXPECT_EQ(c.reads, 0);
    }
    EXPECT_TRUE(PNRExport::USAGE.startsWith("USAGE: PNRgenerator [-sp matrices] in out\n\nRequired:\nin\t"));
    EXPECT_TRUE(PNRExport::USAGE.endsWith("PWM matrices will be searched in directory MATRICES"));
    EXPECT_FALSE(QFileInfo::exists(f.out));
}

TEST(ProteomeGenerator, MissingInputOrMatricesAreNamed)
{
    Fixture f;
    ScriptConsole a;
    EXPECT_EQ(run({f.root.filePath("nope"), f.out}, a), 1);
    EXPECT_EQ(a.outLines,
              QStringList{"Can not find input directory: " + f.root.filePath("nope") + " !"});
    ScriptConsole b;
    EXPECT_EQ(run({"-sp", f.root.filePath("mx"), f.in, f.out}, b), 1);
    EXPECT_EQ(b.outLines,
              QStringList{"Can not find matrices directory: " + f.root.filePath("mx") + " !"});
    EXPECT_FALSE(QFileInfo::exists(f.out));
}

TEST(ProteomeGenerator, OutputFolderMustNotOverlapTheInputFolder)
{
    Fixture f;
    ASSERT_TRUE(QDir(f.in).mkdir("sub"));
    ASSERT_TRUE(QFile::link(f.in, f.root.filePath("alias")));
    const QStringList before = entries(f.in);
    const QList<QStringList> cases = {
        {f.in, f.in},
        {f.in, f.in + "/"},
        {f.in, f.in + "/sub"},
        {f.in, f.in + "/new"},             // would be created inside the input
        {f.in, f.root.path()},             // contains the input
        {f.in, f.root.filePath("alias")},  // the input under another name
        {f.in + "/sub", f.in + "/../in"},
    };
    for (const QStringList &args : cases) {
        ScriptConsole c;
        EXPECT_EQ(run(args, c), 1) << args.join(' ').toStdString();
        EXPECT_EQ(c.reads, 0) << "no question before refusing";
        ASSERT_EQ(c.errLines.size(), 1);
        EXPECT_TRUE(c.errLines[0].contains("must not be the input directory"));
    }
    EXPECT_EQ(entries(f.in), before);
}

TEST(ProteomeGenerator, CreateQuestionAnswers)
{
    const struct {
        const char *what;
        QStringList answers;
        bool readFails;
        int status;
        bool created;
    } cases[] = {
        {"no", {"n"}, false, 0, false},
        {"Y is not y", {"Y"}, false, 0, false},
        {"end of input", {}, false, 0, false},
        {"read error", {}, true, 1, false},
        {"yes", {"y"}, false, 0, true},
    };
    for (const auto &k : cases) {
        Fixture f;
        ScriptConsole c;
        c.answers = k.answers;
        c.readFails = k.readFails;
        EXPECT_EQ(run({f.in, f.out}, c), k.status) << k.what;
        ASSERT_FALSE(c.outLines.isEmpty());
        EXPECT_EQ(c.outLines[0], "Output directory " + f.out + " does not exist.\nCreate directory ?");
        EXPECT_EQ(QFileInfo::exists(f.out), k.created) << k.what;
        EXPECT_EQ(c.errLines.contains("Input error"), k.readFails) << k.what;
        if (k.created) {
            EXPECT_TRUE(QFileInfo::exists(f.out + "/mapping.obj"));
        }
    }
}

TEST(ProteomeGenerator, NonEmptyOutputIsClearedOnlyOnYes)
{
    for (const bool yes : {false, true}) {
        Fixture f;
        QDir(f.root.path()).mkdir("out");
        writeText(f.out + "/old.pnr", "old");
        ScriptConsole c;
        c.answers = {yes ? "y" : "n"};
        EXPECT_EQ(run({f.in, f.out}, c), 0);
        EXPECT_EQ(c.outLines.value(0),
                  "Directory " + f.out + " is not empty !\nDelete all files ?");
        EXPECT_EQ(QFileInfo::exists(f.out + "/old.pnr"), !yes);
        EXPECT_EQ(QFileInfo::exists(f.out + "/mapping.txt"), yes);
    }
}

// An entry of the output folder that can not be deleted (a folder with
// files in it, or anything in a folder that is not writable) is told, and
// the run stops with status 1 before it deletes or writes anything.
TEST(ProteomeGenerator, EntriesThatCanNotBeDeletedStopTheRun)
{
    Fixture f;
    QDir(f.root.path()).mkdir("out");
    writeText(f.out + "/PNR0000.pnr", "old");
    QDir(f.out).mkpath("notes/2026");
    ScriptConsole c;
    c.answers = {"y"};
    EXPECT_EQ(run({f.in, f.out}, c), 1);
    EXPECT_EQ(c.errLines, QStringList{"Can not delete " + f.out + "/notes: " +
                                      QString::fromLocal8Bit(std::strerror(ENOTEMPTY))});
    EXPECT_EQ(readAll(f.out + "/PNR0000.pnr"), "old");
    EXPECT_EQ(entries(f.out), (QStringList{"PNR0000.pnr", "notes"}));

    // Permissions do not stop the superuser.
    if (::geteuid() != 0) {
        QDir(f.out).rmpath("notes/2026");
        QFile(f.out).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        ScriptConsole r;
        r.answers = {"y"};
        EXPECT_EQ(run({f.in, f.out}, r), 1);
        EXPECT_FALSE(r.errLines.isEmpty());
        QFile(f.out).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readAll(f.out + "/PNR0000.pnr"), "old");
    }
}

TEST(ProteomeGenerator, BatchGroupsByOrganismAndNumbersByFirstFile)
{
    Fixture f;
    ScriptConsole c;
    c.answers = {"y"};
    ASSERT_EQ(run({"-sp", MATRICES, f.in, f.out}, c), 0) << c.errLines.join('\n').toStdString();

    EXPECT_EQ(entries(f.out), (QStringList{"PNR0000.pnr", "PNR0002.pnr", "PNR0003.pnr",
                                           "mapping.obj", "mapping.txt"}));
    EXPECT_EQ(readAll(f.out + "/mapping.txt"),
              (YERSINIA + "\t\t\tPNR0000.pnr\n" + BARTONELLA + "\t\t\tPNR0002.pnr\n" +
               "\t\t\tPNR0003.pnr\n")
                  .toLatin1());
    EXPECT_EQ(PNRExport::getSize(f.out + "/PNR0000.pnr"), 20);
    EXPECT_EQ(PNRExport::getOrganism(f.out + "/PNR0000.pnr"), YERSINIA);
    EXPECT_EQ(PNRExport::getSize(f.out + "/PNR0002.pnr"), 31);
    EXPECT_EQ(PNRExport::getSize(f.out + "/PNR0003.pnr"), 12);
    EXPECT_EQ(PNRExport::getOrganism(f.out + "/PNR0003.pnr"), "");

    // The console lines of the batch, in input order.
    const QString o = f.out;
    for (const QString &line :
         {"Parsing: " + f.in + "/a.embl",
          "Predicting signal peptides for: " + YERSINIA,
          QString("Predicting membrane helices..."),
          "Creating file " + o + "/PNR0000.pnr. The file contains 10 proteins",
          "Appending 10 proteins to file " + o + "/PNR0000.pnr",
          "Creating file " + o + "/PNR0002.pnr. The file contains 31 proteins",
          "Creating file " + o + "/PNR0003.pnr. The file contains 10 proteins",
          "File " + f.in + "/e.txt does not contain any protein sequence.",
          "Appending 2 proteins to file " + o + "/PNR0003.pnr"})
        EXPECT_TRUE(c.printed(line)) << line.toStdString();
    EXPECT_LT(c.outLines.indexOf("Parsing: " + f.in + "/b.embl"),
              c.outLines.indexOf("Appending 10 proteins to file " + o + "/PNR0000.pnr"));
    EXPECT_LT(c.outLines.indexOf("File " + f.in + "/e.txt does not contain any protein sequence."),
              c.outLines.indexOf("Appending 2 proteins to file " + o + "/PNR0003.pnr"));
    EXPECT_TRUE(c.errLines.isEmpty()) << c.errLines.join('\n').toStdString();

    // "mapping.obj": one hash table of organism -> file name.
    const QByteArray obj = readAll(f.out + "/mapping.obj");
    ASSERT_TRUE(obj.startsWith(QByteArray::fromHex("aced0005")));
    objstream::ClassWhitelist allowed;
    objstream::addHashtableClasses(allowed);
    const objstream::NodePtr table = objstream::readStream(obj, allowed);
    ASSERT_TRUE(table);
    QSet<QString> pairs;
    for (const auto &[k, v] : objstream::hashtableEntries(*table))
        pairs.insert(k->text + "=" + v->text);
    EXPECT_EQ(pairs, (QSet<QString>{YERSINIA + "=PNR0000.pnr", BARTONELLA + "=PNR0002.pnr",
                                    "=PNR0003.pnr"}));
}

TEST(ProteomeGenerator, PredictionsUseEachProteinsOwnGroupAndTheHelixModel)
{
    Fixture f;
    ScriptConsole c;
    c.answers = {"y"};
    ASSERT_EQ(run({"-sp", MATRICES, f.in, f.out}, c), 0);

    const SearchMatrix gramp = SearchMatrix::load(":/gramp.smx");
    const SearchMatrix gramn = SearchMatrix::load(":/gramn.smx");
    const SearchMatrix eukarya = SearchMatrix::load(":/eukarya.smx");
    const phmm::TMHSearch tmh = phmm::TMHSearch::load(":/tmh.obj");

    EmblProteinParser embl{QFileInfo(f.in + "/c.embl")};
    embl.start();
    FASTAProteinParser fasta{QFileInfo(f.in + "/d.faa")};
    fasta.start();
    const struct {
        const char *file;
        std::vector<ProteinPtr> parsed;
    } cases[] = {{"PNR0002.pnr", embl.getList()}, {"PNR0003.pnr", fasta.getList()}};
    int secreted = 0;
    for (const auto &k : cases) {
        const auto stored = PNRExport::loadFromFile(f.out + "/" + k.file);
        ASSERT_GE(stored.size(), k.parsed.size()) << k.file;
        for (std::size_t i = 0; i < k.parsed.size(); ++i) {
            const Protein &p = *k.parsed[i];
            const int code = dynamic_cast<const extProtein &>(p).getOrganismGroup();
            const SearchMatrix &m = code == 1 ? gramn : code == 2 ? eukarya : gramp;
            const SignalPeptideScan scan = m.scanSignalPeptide(p.getAAsequence());
            EXPECT_EQ(stored[i]->getCleavagePosition(), scan.position) << k.file << " " << i;
            EXPECT_FLOAT_EQ(stored[i]->getCleavageProbability(), scan.probability);
            QString seq = p.getAAsequence();
            if (scan.probability >= 0.5f) {
                seq = seq.mid(scan.position);
                ++secreted;
                // Mature values come from the recalculation.
                EXPECT_NE(stored[i]->getCleavedIEP(), -1.0f);
                EXPECT_LT(stored[i]->getCleavedMW(), stored[i]->getMass());
            }
            EXPECT_EQ(stored[i]->getTMhelices(), int(tmh.searchTMH(seq).size()));
            EXPECT_FLOAT_EQ(stored[i]->getIEP(), p.getIEP());
        }
    }
    EXPECT_GT(secreted, 0);
}

TEST(ProteomeGenerator, WithoutMatricesNoSignalPeptidesAndAMissingHelixModelIsReported)
{
    Fixture f;
    QDir(f.root.path()).mkdir("out");
    ScriptConsole c;
    ASSERT_EQ(PNRExport::generatePNRData(f.in, f.out, std::nullopt, extProtein::AUTO,
                                         f.root.filePath("none/tmh.obj"), c),
              0);
    EXPECT_FALSE(c.errLines.isEmpty()) << "the helix model error is reported";
    EXPECT_FALSE(c.printed("Predicting membrane helices..."));
    for (const ProteinPtr &p : PNRExport::loadFromFile(f.out + "/PNR0000.pnr")) {
        EXPECT_EQ(p->getTMhelices(), -1);
        EXPECT_FLOAT_EQ(p->getCleavageProbability(), -1.0f);
        EXPECT_EQ(p->getCleavagePosition(), 0);
    }
}

// Without a helix model the records need no sequences after the parse: the
// files hold the values and names a run with the model writes, the helices
// unknown, and the message is the model's own.
TEST(ProteomeGenerator, RunsWithoutAHelixModelWriteTheSameValues)
{
    const struct {
        const char *name;
        bool batch;
    } cases[] = {{"one FASTA file", false}, {"a folder", true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        const QString missing = f.root.filePath("none/tmh.obj");
        const auto runWith = [&](const QString &model, const QString &target, ScriptConsole &c) {
            if (k.batch)
                QDir(f.root.path()).mkdir(target);
            else
                writeText(f.root.filePath(target), "");
            return PNRExport::generatePNRData(k.batch ? f.in : f.in + "/d.faa",
                                              f.root.filePath(target), std::nullopt,
                                              extProtein::AUTO, model, c);
        };
        ScriptConsole without, with;
        ASSERT_EQ(runWith(missing, "without", without), 0);
        ASSERT_EQ(runWith(":/tmh.obj", "with", with), 0);
        EXPECT_TRUE(with.errLines.isEmpty()) << with.errLines.join('\n').toStdString();
        EXPECT_FALSE(without.errLines.isEmpty());
        for (const QString &line : without.errLines)
            EXPECT_EQ(line, "Cannot open " + missing);
        const QString file = k.batch ? "/PNR0003.pnr" : "";
        const auto a = PNRExport::loadFromFile(f.root.filePath("without") + file);
        const auto b = PNRExport::loadFromFile(f.root.filePath("with") + file);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        int helices = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i]->getName(), b[i]->getName());
            EXPECT_EQ(a[i]->getIEP(), b[i]->getIEP());
            EXPECT_EQ(a[i]->getMass(), b[i]->getMass());
            EXPECT_EQ(a[i]->getTMhelices(), -1);
            helices += b[i]->getTMhelices();
        }
        EXPECT_GT(helices, 0) << "the model was used where it was there";
    }
}

// With "-sp" the user named a folder of models and asked for predictions: a
// model there that is missing or damaged skips its pass, the files are
// written all the same, the message names the model file, and the run fails.
TEST(ProteomeGenerator, MissingOrDamagedModelsOfTheSpFolderFailTheRun)
{
    const struct {
        const char *what;
        QStringList missing;
        QString damaged;
        QString message; // the start of a line on standard error, after the folder
        bool signalPeptides, helices;
    } cases[] = {
        {"all there", {}, {}, {}, true, true},
        {"matrices missing", {"gramp.smx", "eukarya.smx"}, {}, "Error opening PWM-matrix: cannot open %1/gramp.smx",
         false, true},
        {"matrix damaged", {}, "eukarya.smx", "Error opening PWM-matrix: %1/eukarya.smx: ", false, true},
        {"helix model missing", {"tmh.obj"}, {}, "Cannot open %1/tmh.obj", true, false},
        {"helix model damaged", {}, "tmh.obj", "%1/tmh.obj: ", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        QDir(f.root.path()).mkdir("mx");
        const QString mx = f.root.filePath("mx");
        for (const char *name : {"gramn.smx", "gramp.smx", "eukarya.smx", "tmh.obj"}) {
            if (!c.missing.contains(name))
                QFile::copy(MATRICES + "/" + name, mx + "/" + name);
        }
        if (!c.damaged.isEmpty()) {
            QFile::remove(mx + "/" + c.damaged);
            writeText(mx + "/" + c.damaged, QByteArrayLiteral("\xAC\xED\x00\x05 not a model"));
        }
        const bool complete = c.message.isEmpty();
        for (bool single : {false, true}) {
            ScriptConsole con;
            con.answers = {"y"};
            const QString target = single ? f.root.filePath("single.pnr") : f.out;
            if (single)
                writeText(target, "earlier");
            EXPECT_EQ(run({"-sp", mx, single ? f.in + "/a.embl" : f.in, target}, con), complete ? 0 : 1)
                << single << con.errLines.join('\n').toStdString();
            if (!complete) {
                const QString start = c.message.arg(mx);
                EXPECT_FALSE(con.errLines.filter(QRegularExpression("^" + QRegularExpression::escape(start))).isEmpty())
                    << single << con.errLines.join('\n').toStdString();
            }
            const auto proteins = PNRExport::loadFromFile(single ? target : f.out + "/PNR0000.pnr");
            ASSERT_FALSE(proteins.empty());
            bool cleaved = false, helices = false;
            for (const ProteinPtr &p : proteins) {
                cleaved = cleaved || p->getCleavageProbability() != -1.0f;
                helices = helices || p->getTMhelices() != -1;
            }
            EXPECT_EQ(cleaved, c.signalPeptides) << single;
            EXPECT_EQ(helices, c.helices) << single;
        }
    }
}

TEST(ProteomeGenerator, ParallelRunEqualsSerialRun)
{
    QTemporaryDir root;
    const QString in = root.filePath("in");
    QDir(root.path()).mkdir("in");
    int n = 0;
    for (const char *name : {"embl/Chlamydia_trachomatis_CT.embl", "embl/AE017046.embl",
                             "embl/BG_plasmid.embl", "embl/pro.dat", "embl/inv.dat",
                             "embl/ICEKp8.embl", "embl/ICEKp9.embl", "fasta/crap.fasta",
                             "fasta/wormpep.fa", "embl/pro.crlf.dat"})
        copyInto(data(name), in + QString("/%1.in").arg(n++, 2, 10, QChar('0')));

    QStringList logs[2];
    QString outs[2];
    // One file at a time on one thread, against several files at once with
    // the proteins of each file on every core.
    const int workers[2] = {1, 6};
    const int threads[2] = {1, 0};
    for (int k = 0; k < 2; ++k) {
        generator::setWorkerCount(workers[k]);
        setParallelThreads(threads[k]);
        outs[k] = root.filePath(QString("out%1").arg(k));
        QDir(root.path()).mkdir(QString("out%1").arg(k));
        ScriptConsole c;
        EXPECT_EQ(PNRExport::generatePNRData(in, outs[k], MATRICES, extProtein::AUTO,
                                             MATRICES + "/tmh.obj", c),
                  0);
        logs[k] = c.all.replaceInStrings(outs[k], "OUT");
    }
    generator::setWorkerCount(0);
    setParallelThreads(0);
    EXPECT_EQ(logs[0], logs[1]);
    const QStringList files = entries(outs[0]);
    EXPECT_EQ(files, entries(outs[1]));
    EXPECT_GE(files.size(), 6);
    for (const QString &name : files)
        EXPECT_EQ(readAll(outs[0] + "/" + name), readAll(outs[1] + "/" + name)) << name.toStdString();
}

TEST(ProteomeGenerator, SingleFileModeWritesUnknownOrganism)
{
    Fixture f;
    const QString target = f.root.filePath("single.pnr");
    writeText(target, "to be replaced");
    ScriptConsole c;
    EXPECT_EQ(run({"-sp", MATRICES, f.in + "/c.embl", target}, c), 0);
    EXPECT_EQ(PNRExport::getSize(target), 31);
    EXPECT_EQ(PNRExport::getOrganism(target), "unknown organism");

    // An input without proteins leaves the output alone and fails.
    ScriptConsole e;
    const QString none = f.root.filePath("none.pnr");
    writeText(none, "keep");
    EXPECT_EQ(run({f.in + "/e.txt", none}, e), 1);
    EXPECT_TRUE(e.printed("File " + f.in + "/e.txt does not contain any protein sequence."));
    EXPECT_EQ(readAll(none), "keep");

    // An input file with an output folder is no valid pairing.
    QDir(f.root.path()).mkdir("out");
    ScriptConsole d;
    EXPECT_EQ(run({f.in + "/c.embl", f.out}, d), 1);
    EXPECT_EQ(d.errLines.size(), 1);
}

TEST(ProteomeGenerator, WriteFailuresEndWithAnErrorStatus)
{
    // Blockers: non-empty folders in place of output files can not be
    // cleared away; the run stops before it writes anything.
    for (const char *blocked : {"mapping.txt", "PNR0000.pnr", "mapping.obj"}) {
        Fixture f;
        QDir(f.root.path()).mkpath(QString("out/%1/keep").arg(blocked));
        ScriptConsole c;
        c.answers = {"y"};
        EXPECT_EQ(run({f.in, f.out}, c), 1) << blocked;
        ASSERT_FALSE(c.errLines.isEmpty()) << blocked;
        EXPECT_TRUE(c.errLines.last().startsWith("Can not delete " + f.out + "/" + blocked + ": "))
            << blocked;
        EXPECT_EQ(entries(f.out), QStringList{blocked});
    }
    // Single-file mode into a folder that does not exist.
    Fixture f;
    ScriptConsole c;
    EXPECT_EQ(PNRExport::generatePNRData(f.in + "/c.embl", f.root.filePath("no/such/x.pnr"),
                                         std::nullopt, extProtein::AUTO, QString(), c),
              1);
    EXPECT_TRUE(c.errLines.value(0).startsWith("IOException: "));
}

TEST(ProteomeGenerator, ProgramEndToEnd)
{
    const QString program = QStringLiteral(PELNORA_BINARY_DIR "/PNRgenerator");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the PNRgenerator target";
    Fixture f;
    QProcess usage;
    usage.start(program, {});
    ASSERT_TRUE(usage.waitForFinished(30000));
    EXPECT_EQ(usage.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(usage.readAllStandardOutput()), PNRExport::USAGE + "\n");

    QProcess batch;
    batch.setWorkingDirectory(MATRICES); // "tmh.obj" is found in the working folder
    batch.start(program, {f.in, f.out});
    batch.write("y\n");
    batch.closeWriteChannel();
    ASSERT_TRUE(batch.waitForFinished(120000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    const QString text = QString::fromLocal8Bit(batch.readAllStandardOutput());
    EXPECT_TRUE(text.startsWith("Output directory " + f.out + " does not exist.\nCreate directory ?\n"));
    EXPECT_TRUE(text.contains("Predicting membrane helices...\n"));
    EXPECT_FALSE(text.contains("Predicting signal peptides"));
    EXPECT_EQ(PNRExport::getSize(f.out + "/PNR0000.pnr"), 20);
    bool helices = false;
    for (const ProteinPtr &p : PNRExport::loadFromFile(f.out + "/PNR0000.pnr"))
        helices = helices || p->getTMhelices() >= 0;
    EXPECT_TRUE(helices);

    // A failure the program meets shows in its exit status.
    QProcess blocked;
    QDir(f.root.path()).mkpath("out2/mapping.txt/keep");
    blocked.start(program, {f.in, f.root.filePath("out2")});
    blocked.write("y\n");
    blocked.closeWriteChannel();
    ASSERT_TRUE(blocked.waitForFinished(120000));
    EXPECT_NE(blocked.exitCode(), 0);
    EXPECT_TRUE(blocked.readAllStandardError().contains("Can not delete "));
}

// The generator starts without the libraries of windows and painting.
TEST(ProteomeGenerator, ProgramLinksNoWidgetsOrGui)
{
    const QString program = QStringLiteral(PELNORA_BINARY_DIR "/PNRgenerator");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the PNRgenerator target";
    const std::optional<QString> needed = testsupport::neededLibraries(program);
    if (!needed)
        GTEST_SKIP() << "readelf (binutils) is not installed";
    ASSERT_TRUE(needed->contains(QStringLiteral("libQt6Core"))) << needed->toStdString();
#ifdef PELNORA_SANITIZED
    // The sanitizers' type checks pull in the type information of model
    // classes, and with it their uses of Qt Gui.
    const char *const libs[] = {"libQt6Widgets"};
#else
    const char *const libs[] = {"libQt6Widgets", "libQt6Gui"};
#endif
    for (const char *lib : libs)
        EXPECT_FALSE(needed->contains(QLatin1String(lib))) << lib;
}

namespace {

// A small EMBL genome: three proteins of one organism in one entry.
QByteArray smallGenome(const QByteArray &organism = "Testus minimus")
{
    QByteArray text = "ID   SMALL1; SV 1; linear; genomic DNA; STD; PRO; 30 BP.\n"
                      "AC   X00001;\n"
                      "OS   " + organism + "\n"
                      "OC   Bacteria; Proteobacteria; Gammaproteobacteria.\n"
                      "FH   Key             Location/Qualifiers\n";
    const char *translations[] = {"MKKLLPTAAAGLLLLAAQPAMA", "MSTNPKPQRKTKRNTNRRPQDV", "MAHHHHHHVG"};
    int n = 0;
    for (const char *t : translations) {
        text += "FT   CDS             1..9\n";
        text += "FT                   /product=\"protein " + QByteArray::number(++n) + "\"\n";
        text += "FT                   /translation=\"" + QByteArray(t) + "\"\n";
    }
    return text + "SQ   Sequence 30 BP;\n     atggcgtaac ccgggtttaa agctagctag        30\n//\n";
}

} // namespace

// The line messages of a file ("Error in EMBL-file ! Line: <n>") come with
// its other lines, after its "Parsing: " line and in file order, whatever
// thread parsed it: the output of identical runs is the same.
TEST(ProteomeGenerator, LineMessagesComeWithTheirFileInOrder)
{
    QTemporaryDir root;
    const QString in = root.filePath("in");
    QDir(root.path()).mkdir("in");
    QStringList expected;
    for (int i = 0; i < 8; ++i) {
        // A qualifier without a value after i + 1 proteins.
        QByteArray text = smallGenome("Organism " + QByteArray::number(i));
        QByteArray pseudo = "FT                   /pseudo\n";
        int at = 0;
        for (int k = 0; k <= i % 3; ++k)
            at = text.indexOf("FT   CDS", at + 1);
        text.insert(at, pseudo);
        const QString path = in + QString("/g%1.embl").arg(i);
        writeText(path, text);
        expected << "Parsing: " + path
                 << QString("Error in EMBL-file ! Line: %1").arg(text.left(at).count('\n') + 1);
    }
    QStringList runs[2];
    for (int k = 0; k < 2; ++k) {
        generator::setWorkerCount(k == 0 ? 1 : 8);
        const QString out = root.filePath(QString("out%1").arg(k));
        QDir(root.path()).mkdir(QString("out%1").arg(k));
        ScriptConsole c;
        EXPECT_EQ(run({in, out}, c), 0);
        EXPECT_EQ(c.outLines.filter(QRegularExpression("^(Parsing: |Error in EMBL-file)")), expected);
        runs[k] = c.outLines.replaceInStrings(out, "OUT");
    }
    generator::setWorkerCount(0);
    EXPECT_EQ(runs[0], runs[1]);
}

// A file whose name is not UTF-8 text is read from a folder like any other
// (named with replacement characters in messages); given as an argument,
// such a name is told and the run fails.
TEST(ProteomeGenerator, NamesThatAreNotUtf8Text)
{
    QTemporaryDir root;
    const QString in = root.filePath("in");
    QDir(root.path()).mkdir("in");
    QDir(root.path()).mkdir("out");
    writeText(in + "/a.embl", smallGenome("Testus minimus"));
    const QByteArray raw = QFile::encodeName(in) + "/g\xE9nome.embl"; // Latin-1
    // A name the temporary folder can not remove.
    struct Remove {
        QByteArray path;
        ~Remove() { ::unlink(path.constData()); }
    } remove{raw};
    const QByteArray genome = smallGenome("Testus secundus");
    {
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, genome.constData(), size_t(genome.size())), genome.size());
        ::close(fd);
    }
    const QString shown = QFile::decodeName(raw);
    ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
    ScriptConsole c;
    EXPECT_EQ(run({in, root.filePath("out")}, c), 0) << c.errLines.join('\n').toStdString();
    EXPECT_TRUE(c.printed("Parsing: " + shown)) << c.outLines.join('\n').toStdString();
    EXPECT_EQ(PNRExport::getSize(root.filePath("out/PNR0000.pnr")), 3);
    EXPECT_EQ(PNRExport::getOrganism(root.filePath("out/PNR0001.pnr")), "Testus secundus");
    EXPECT_EQ(PNRExport::getSize(root.filePath("out/PNR0001.pnr")), 3);

    ScriptConsole single;
    writeText(root.filePath("single.pnr"), "earlier");
    EXPECT_EQ(run({shown, root.filePath("single.pnr")}, single), 1);
    EXPECT_EQ(single.errLines, QStringList{"Can not read input: " + shown + " (its name is not UTF-8 text) !"});
    EXPECT_EQ(readAll(root.filePath("single.pnr")), "earlier");
}

// A folder run changes the output set as one: it is written into a new
// folder beside the output folder and takes its place only when every file
// is complete. A run that fails half way (here the disk is full at the
// fourth file) leaves the earlier set as it was and nothing beside it.
TEST(ProteomeGenerator, AFolderRunReplacesTheSetAsOne)
{
    QTemporaryDir root;
    const QString in = root.filePath("in"), out = root.filePath("out");
    QDir(root.path()).mkdir("in");
    QDir(root.path()).mkdir("out");
    QFile(out).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    const auto snapshot = [&] {
        QStringList s;
        for (const QString &name : entries(out))
            s << name + "=" + QString::fromLatin1(readAll(out + "/" + name).toHex());
        return s;
    };
    // The earlier set: eight organisms.
    for (int i = 0; i < 8; ++i)
        writeText(in + QString("/old%1.embl").arg(i), smallGenome("Old organism " + QByteArray::number(i)));
    {
        ScriptConsole c;
        ASSERT_EQ(run({in, out}, c), 0);
    }
    const QStringList before = snapshot();
    ASSERT_EQ(before.size(), 10);
    const auto perms = QFile(out).permissions();

    // The next input: three small genomes, then a proteome of 60 records.
    for (const QString &name : QDir(in).entryList(QDir::Files))
        QFile::remove(in + "/" + name);
    for (int i = 0; i < 3; ++i)
        writeText(in + QString("/a%1.embl").arg(i), smallGenome("New organism " + QByteArray::number(i)));
    QByteArray fasta;
    for (int i = 0; i < 60; ++i)
        fasta += ">protein " + QByteArray::number(i) + " of a larger proteome\nMKKLLPTAAAGLLLLAAQPAMAMKV\n";
    writeText(in + "/b.fasta", fasta);
    {
        ScriptConsole c;
        c.answers = {"y"};
        ScopedWriteLimit full(1000);
        EXPECT_EQ(run({in, out}, c), 1);
        EXPECT_TRUE(c.errLines.contains("IOException: " + out + "/PNR0003.pnr: " + test::systemText(ENOSPC)))
            << c.errLines.join('\n').toStdString();
        EXPECT_TRUE(c.printed("Creating file " + out + "/PNR0000.pnr. The file contains 3 proteins"))
            << c.outLines.join('\n').toStdString();
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"in", "out"}));

    // The same run with room: the new set, and nothing of the earlier one.
    // The new folder of a run that was ended by a signal an hour ago goes.
    const QString left = root.filePath(".out.new-AbC123");
    QDir(root.path()).mkdir(".out.new-AbC123");
    writeText(left + "/PNR0000.pnr", "half a set");
    for (const QString &path : {left + "/PNR0000.pnr", left}) {
        const struct timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), hourAgo, 0), 0);
    }
    ScriptConsole c;
    c.answers = {"y"};
    EXPECT_EQ(run({in, out}, c), 0) << c.errLines.join('\n').toStdString();
    EXPECT_EQ(entries(out), (QStringList{"PNR0000.pnr", "PNR0001.pnr", "PNR0002.pnr", "PNR0003.pnr",
                                          "mapping.obj", "mapping.txt"}));
    EXPECT_EQ(PNRExport::getSize(out + "/PNR0003.pnr"), 60);
    EXPECT_EQ(QFile(out).permissions(), perms);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"in", "out"}));
}

// On a full disk the earlier output stays, and the file and the reason are
// told with exit status 1: for a replaced file, an appended one and the
// mapping files.
TEST(ProteomeGenerator, FullDiskKeepsEarlierFilesAndFails)
{
    QTemporaryDir root;
    writeText(root.filePath("genome.embl"), smallGenome());
    const QString target = root.filePath("single.pnr");
    writeText(target, "earlier proteome");
    {
        ScriptConsole c;
        ScopedWriteLimit full(10);
        EXPECT_EQ(run({root.filePath("genome.embl"), target}, c), 1);
        EXPECT_TRUE(c.errLines.contains("IOException: " + target + ": " + test::systemText(ENOSPC)))
            << c.errLines.join('\n').toStdString();
    }
    EXPECT_EQ(readAll(target), "earlier proteome");

    // Appending: the file stays as it was, count and records.
    const std::vector<ProteinPtr> first{std::make_shared<Protein>("a", "MKV")};
    PNRExport::write2File(target, first, "org");
    const QByteArray before = readAll(target);
    {
        ScopedWriteLimit full(before.size() + 4);
        EXPECT_THROW(PNRExport::append2File(target, first), Error);
    }
    EXPECT_EQ(readAll(target), before);

    // A batch: no mapping file claims proteomes that were not written.
    QDir(root.path()).mkdir("in");
    QDir(root.path()).mkdir("out");
    writeText(root.filePath("in/genome.embl"), smallGenome());
    ScriptConsole c;
    {
        ScopedWriteLimit full(10);
        EXPECT_EQ(run({root.filePath("in"), root.filePath("out")}, c), 1);
    }
    EXPECT_TRUE(c.errLines.contains("IOException: " + root.filePath("out") +
                                    "/PNR0000.pnr: " + test::systemText(ENOSPC)))
        << c.errLines.join('\n').toStdString();
    EXPECT_TRUE(entries(root.filePath("out")).isEmpty()) << entries(root.filePath("out")).join(' ').toStdString();
}

// One run at a time owns an output folder: a second one, here the program
// started while the test holds the folder, refuses without touching it.
TEST(ProteomeGenerator, SecondRunOnAFolderInUseRefuses)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir("in");
    QDir(root.path()).mkdir("out");
    writeText(root.filePath("in/genome.embl"), smallGenome());
    writeText(root.filePath("out/earlier.pnr"), "earlier");
    FolderLock held;
    ASSERT_TRUE(held.tryLock(root.filePath("out")));

    ScriptConsole c;
    c.answers = {"y"};
    EXPECT_EQ(run({root.filePath("in"), root.filePath("out")}, c), 1);
    EXPECT_EQ(c.reads, 0);
    EXPECT_EQ(c.errLines, QStringList{"Output directory " + root.filePath("out") +
                                      " is in use by another PNRgenerator run !"});

    QProcess other;
    other.start(QStringLiteral(PELNORA_BINARY_DIR "/PNRgenerator"),
                {root.filePath("in"), root.filePath("out")});
    other.write("y\n");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(60000));
    EXPECT_EQ(other.exitCode(), 1);
    EXPECT_TRUE(other.readAllStandardError().contains("is in use by another PNRgenerator run !"));
    EXPECT_EQ(entries(root.filePath("out")), QStringList{"earlier.pnr"});

    held.unlock();
    ScriptConsole after;
    after.answers = {"y"};
    EXPECT_EQ(run({root.filePath("in"), root.filePath("out")}, after), 0);
    EXPECT_EQ(PNRExport::getSize(root.filePath("out/PNR0000.pnr")), 3);
}

// Anything in a batch folder that is not a regular file is skipped with a
// message (a FIFO without a writer would block the batch); files that can
// not be read say why, and the run ends with status 1.
TEST(ProteomeGenerator, BatchEntriesThatAreNoPlainFilesSayWhatIsWrong)
{
    QTemporaryDir root;
    const QString in = root.filePath("in");
    QDir(root.path()).mkdir("in");
    QDir(root.path()).mkdir("out");
    writeText(in + "/a.embl", smallGenome());
    QDir(in).mkdir("b-folder");
    ASSERT_EQ(::mkfifo(QFile::encodeName(in + "/c-fifo").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(in + "/gone.embl", in + "/d-link"));
    QByteArray utf16("\xFF\xFE", 2);
    for (char ch : QByteArray(">x\nMKV\n")) {
        utf16 += ch;
        utf16 += '\0';
    }
    writeText(in + "/e-utf16.fasta", utf16);
    writeText(in + "/f.txt", "no sequences in here\n");
    // Permissions do not stop the superuser.
    const bool permissions = ::geteuid() != 0;
    if (permissions) {
        writeText(in + "/g-locked.embl", smallGenome());
        QFile(in + "/g-locked.embl").setPermissions(QFileDevice::WriteOwner);
    }

    ScriptConsole c;
    const int status = run({in, root.filePath("out")}, c);
    if (permissions) {
        EXPECT_TRUE(c.errLines.contains("Can not read " + in +
                                        "/g-locked.embl: not readable (Permission denied)"))
            << c.errLines.join('\n').toStdString();
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(c.printed("Skipping " + in + "/b-folder: a directory"));
    EXPECT_TRUE(c.printed("Skipping " + in + "/c-fifo: a pipe, FIFO or socket, not a regular file"));
    EXPECT_TRUE(c.errLines.contains("Can not read " + in + "/d-link: a broken symbolic link to " +
                                    in + "/gone.embl"))
        << c.errLines.join('\n').toStdString();
    EXPECT_TRUE(c.errLines.contains("Can not read " + in +
                                    "/e-utf16.fasta: UTF-16 text, which is not read: save it as "
                                    "8-bit text (ASCII or UTF-8)"))
        << c.errLines.join('\n').toStdString();
    EXPECT_TRUE(c.printed("File " + in + "/f.txt does not contain any protein sequence."));
    for (const char *name : {"b-folder", "c-fifo", "d-link", "e-utf16.fasta"})
        EXPECT_FALSE(c.printed("File " + in + "/" + name + " does not contain any protein sequence."))
            << name;
    EXPECT_EQ(PNRExport::getSize(root.filePath("out/PNR0000.pnr")), 3);
}

// Links that run in a loop are named as a loop, and fail the run as a
// dangling link does; the other files are written.
TEST(ProteomeGenerator, LinksInALoopAreNamedAndFailTheRun)
{
    QTemporaryDir root;
    const QString in = root.filePath("in");
    QDir(root.path()).mkdir("in");
    QDir(root.path()).mkdir("out");
    writeText(in + "/a.embl", smallGenome());
    ASSERT_TRUE(QFile::link(in + "/loop-b", in + "/loop-a"));
    ASSERT_TRUE(QFile::link(in + "/loop-a", in + "/loop-b"));
    ScriptConsole c;
    EXPECT_EQ(run({in, root.filePath("out")}, c), 1);
    for (const char *name : {"loop-a", "loop-b"})
        EXPECT_TRUE(c.errLines.contains("Can not read " + in + "/" + name + ": a loop of symbolic links"))
            << c.errLines.join('\n').toStdString();
    EXPECT_EQ(PNRExport::getSize(root.filePath("out/PNR0000.pnr")), 3);
    ScriptConsole single;
    EXPECT_EQ(run({in + "/loop-a", root.filePath("single.pnr")}, single), 1);
    EXPECT_TRUE(single.errLines.contains("Can not read input: " + in + "/loop-a (a loop of symbolic links) !"))
        << single.errLines.join('\n').toStdString();
}

// A file cut off inside an entry is read as far as it goes, with a warning
// that names the file and the entry: its records are written.
TEST(ProteomeGenerator, FileEndingInsideAnEntryIsReadWithAWarning)
{
    QTemporaryDir root;
    const QString in = root.filePath("in");
    QDir(root.path()).mkdir("in");
    QDir(root.path()).mkdir("out");
    QByteArray cut = smallGenome();
    cut.truncate(cut.indexOf("FT                   /translation=\"MAHH"));
    writeText(in + "/cut.embl", cut);
    const QString warning = "Warning: " + in +
                            "/cut.embl ends inside entry SMALL1 (no \"//\" after it): the entry is "
                            "read as far as it goes";
    ScriptConsole c;
    EXPECT_EQ(run({in, root.filePath("out")}, c), 0);
    EXPECT_EQ(c.errLines.count(warning), 1) << c.errLines.join('\n').toStdString();
    EXPECT_EQ(PNRExport::getSize(root.filePath("out/PNR0000.pnr")), 2);

    const QString target = root.filePath("single.pnr");
    writeText(target, "earlier");
    ScriptConsole s;
    EXPECT_EQ(run({in + "/cut.embl", target}, s), 0);
    EXPECT_EQ(s.errLines.count(warning), 1) << s.errLines.join('\n').toStdString();
    EXPECT_EQ(PNRExport::getSize(target), 2);
}

// Input that is not a plain file: piped input is read once (detection and
// parsing see the same records), a device is refused at once, and a
// missing input file is called a file.
TEST(ProteomeGenerator, PipedDeviceAndMissingInput)
{
    QTemporaryDir root;
    const QString genome = root.filePath("genome.embl");
    writeText(genome, smallGenome());
    const QString program = QStringLiteral(PELNORA_BINARY_DIR "/PNRgenerator");
    writeText(root.filePath("piped.pnr"), "earlier");
    QProcess piped;
    piped.start(QStringLiteral("bash"),
                {"-c", "\"$0\" <(cat \"$1\") \"$2\"", program, genome, root.filePath("piped.pnr")});
    piped.closeWriteChannel();
    ASSERT_TRUE(piped.waitForFinished(60000));
    EXPECT_EQ(piped.exitCode(), 0) << piped.readAllStandardError().toStdString();
    EXPECT_EQ(PNRExport::getSize(root.filePath("piped.pnr")), 3);
    EXPECT_TRUE(piped.readAllStandardOutput().contains("Parsing: /dev/fd/"));

    ScriptConsole device;
    EXPECT_EQ(run({"/dev/zero", root.filePath("zero.pnr")}, device), 1);
    EXPECT_EQ(device.errLines, QStringList{"Can not read input: /dev/zero (a device, not a file) !"});
    EXPECT_FALSE(QFileInfo::exists(root.filePath("zero.pnr")));

    writeText(root.filePath("out.pnr"), "earlier");
    ScriptConsole missing;
    EXPECT_EQ(run({root.filePath("nope.embl"), root.filePath("out.pnr")}, missing), 1);
    EXPECT_EQ(missing.outLines, QStringList{"Can not find input file: " + root.filePath("nope.embl") + " !"});
}
