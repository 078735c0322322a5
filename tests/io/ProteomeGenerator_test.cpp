#include "base/Parallel.h"
#include "io/EmblProteinParser.h"
#include "io/FASTAProteinParser.h"
#include "io/ProteomeFile.h"
#include "io/ProteomeGenerator.h"
#include "model/extProtein.h"
#include "predict/ObjectStream.h"
#include "predict/SearchMatrix.h"
#include "predict/TMHSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "common/TestData.h"

using namespace pelnora;
using generator::ReadResult;

namespace {

const QString MATRICES = QStringLiteral(PELNORA_SOURCE_DIR "/resources");
QString data(const char *relative)
{
    return testsupport::testDataFile(QString::fromLatin1(relative));
}
// The names the batch is expected to read from AE017046.embl and BG_plasmid.embl.
const QString YERSINIA = QStringLiteral("Yersinia pestis biovar Microtus str. 91001");
const QString BARTONELLA = QStringLiteral("Bartonella grahamii as4aup");

// Records the console and answers questions from a script.
class ScriptConsole : public generator::Console {
  public:
    // Besides the two separate lists, "all" keeps both streams in the order of the calls, with a
    // prefix naming the stream. The comparison of serial and parallel runs depends on that order.
    QStringList outLines, errLines, all;
    QStringList answers;
    bool readFails = false;
    // Counts every call, failed ones included, so 0 proves that the run asked nothing.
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
    // A simulated read error comes before any scripted answer. Once the answers are used up the
    // console reports the end of input, and in both cases the caller's line stays untouched.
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
    // QFile::copy does not overwrite an existing file, so an old target has to go first.
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    // The copy takes over the permissions of its source; test data kept read-only would otherwise
    // give copies that can't be changed.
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
    // A file that can't be opened reads as empty bytes, with no failure reported here.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QStringList entries(const QString &dir)
{
    // Hidden entries are listed too, so a temporary or lock file left behind makes the exact
    // comparisons fail. Sorting by name fixes the order for them.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// An input folder: entries 0 and 1 of one organism, 2 of another, two FASTA
// files without organism (3 and 5) and a file without sequences (4).
struct Fixture {
    // The two paths are built from root, so root has to be declared before them.
    QTemporaryDir root;
    QString in = root.filePath("in");
    QString out = root.filePath("out");

    Fixture()
    {
        // Only the input folder is created. Tests that need an existing output folder make it
        // themselves; in the others the run finds none and asks.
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
    // The cases are no argument, a lone input, a third argument without the option, an unknown
    // option with the right number of arguments, and one argument too many after -sp.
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
    // Wrong arguments must be found before anything is created.
    EXPECT_FALSE(QFileInfo::exists(f.out));
}

TEST(ProteomeGenerator, MissingInputOrMatricesAreNamed)
{
    Fixture f;
    ScriptConsole a;
    EXPECT_EQ(run({f.root.filePath("nope"), f.out}, a), 1);
    // The message goes to the normal output, not to the error stream.
    EXPECT_EQ(a.outLines,
              QStringList{"Can not find input directory: " + f.root.filePath("nope") + " !"});
    ScriptConsole b;
    // Input folder and output path are fine here. Only the matrices folder is missing, and it must
    // stop the run before the output folder is created.
    EXPECT_EQ(run({"-sp", f.root.filePath("mx"), f.in, f.out}, b), 1);
    EXPECT_EQ(b.outLines,
              QStringList{"Can not find matrices directory: " + f.root.filePath("mx") + " !"});
    EXPECT_FALSE(QFileInfo::exists(f.out));
}

TEST(ProteomeGenerator, OutputFolderMustNotOverlapTheInputFolder)
{
    Fixture f;
    ASSERT_TRUE(QDir(f.in).mkdir("sub"));
    // The symbolic link gives the input folder a second path, so comparing the two arguments as
    // texts would not be enough to find the overlap.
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
    // The refused output "new" must not have been created, and "sub" must still be there.
    EXPECT_EQ(entries(f.in), before);
}

TEST(ProteomeGenerator, CreateQuestionAnswers)
{
    const struct {
        const char *what;
        QStringList answers;
        bool readFails;
        // Declining is a normal end with status 0, and so is the end of input. Only a failed read
        // gives 1.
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
        // Each case gets fresh folders, because the "yes" case creates the output folder and the
        // question would not come again.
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
        // The old file is gone exactly when the answer was yes, and exactly then new output
        // exists. After a no, neither clearing nor generating takes place.
        EXPECT_EQ(QFileInfo::exists(f.out + "/old.pnr"), !yes);
        EXPECT_EQ(QFileInfo::exists(f.out + "/mapping.txt"), yes);
    }
}

TEST(ProteomeGenerator, BatchGroupsByOrganismAndNumbersByFirstFile)
{
    Fixture f;
    ScriptConsole c;
    c.answers = {"y"};
    ASSERT_EQ(run({"-sp", MATRICES, f.in, f.out}, c), 0) << c.errLines.join('\n').toStdString();

    // A file gets the number of the input that opened its group, counted from 0 in name order.
    // a.embl (0) and b.embl (1) share PNR0000, c.embl (2) opens PNR0002, d.faa (3) opens PNR0003,
    // and f.faa (5) joins it since neither names an organism. e.txt has a number but no proteins,
    // so nothing is called PNR0004.
    EXPECT_EQ(entries(f.out), (QStringList{"PNR0000.pnr", "PNR0002.pnr", "PNR0003.pnr",
                                           "mapping.obj", "mapping.txt"}));
    // Each line is the organism, three tabs and the file name. The group without organism has an
    // empty name, so its line starts with the tabs.
    EXPECT_EQ(readAll(f.out + "/mapping.txt"),
              (YERSINIA + "\t\t\tPNR0000.pnr\n" + BARTONELLA + "\t\t\tPNR0002.pnr\n" +
               "\t\t\tPNR0003.pnr\n")
                  .toLatin1());
    // The sizes are sums over the group: 10 + 10 proteins here, and 10 + 2 in PNR0003 below.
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
    // The order of the lines counts as well as their presence: a file's parse line comes before
    // the line that reports the writing of its proteins.
    EXPECT_LT(c.outLines.indexOf("Parsing: " + f.in + "/b.embl"),
              c.outLines.indexOf("Appending 10 proteins to file " + o + "/PNR0000.pnr"));
    EXPECT_LT(c.outLines.indexOf("File " + f.in + "/e.txt does not contain any protein sequence."),
              c.outLines.indexOf("Appending 2 proteins to file " + o + "/PNR0003.pnr"));
    EXPECT_TRUE(c.errLines.isEmpty()) << c.errLines.join('\n').toStdString();

    // "mapping.obj": one hash table of organism -> file name.
    const QByteArray obj = readAll(f.out + "/mapping.obj");
    // This is the standard beginning of a Java serialization stream: the magic number aced and
    // version 5.
    ASSERT_TRUE(obj.startsWith(QByteArray::fromHex("aced0005")));
    // The reader is given the classes it may meet, here only those a hash table needs.
    objstream::ClassWhitelist allowed;
    objstream::addHashtableClasses(allowed);
    const objstream::NodePtr table = objstream::readStream(obj, allowed);
    ASSERT_TRUE(table);
    // A hash table promises no order for its entries, so they are compared as a set.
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

    // The expected values are worked out here from separately loaded matrices and a separately
    // loaded helix model, then compared with what the batch stored.
    const SearchMatrix gramp = SearchMatrix::load(":/gramp.smx");
    const SearchMatrix gramn = SearchMatrix::load(":/gramn.smx");
    const SearchMatrix eukarya = SearchMatrix::load(":/eukarya.smx");
    const phmm::TMHSearch tmh = phmm::TMHSearch::load(":/tmh.obj");

    EmblProteinParser embl{QFileInfo(f.in + "/c.embl")};
    embl.start();
    FASTAProteinParser fasta{QFileInfo(f.in + "/d.faa")};
    fasta.start();
    // Stored records follow the input order. PNR0003 begins with the proteins of d.faa and goes on
    // with the two of f.faa, so the stored list may be longer than the parsed one, but the indexes
    // agree.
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
            // The cast to a reference throws if a parser delivers a plain Protein, as only
            // extProtein carries the group.
            const int code = dynamic_cast<const extProtein &>(p).getOrganismGroup();
            // Code 1 selects the gramn matrix and 2 the eukarya matrix; any other code falls back
            // to gramp.
            const SearchMatrix &m = code == 1 ? gramn : code == 2 ? eukarya : gramp;
            const SignalPeptideScan scan = m.scanSignalPeptide(p.getAAsequence());
            EXPECT_EQ(stored[i]->getCleavagePosition(), scan.position) << k.file << " " << i;
            EXPECT_FLOAT_EQ(stored[i]->getCleavageProbability(), scan.probability);
            QString seq = p.getAAsequence();
            // From a probability of 0.5 on, the signal peptide counts as cut off and helices are
            // searched in the rest only. With a position of 23, mid(23) drops the first 23
            // residues. Below 0.5 the whole sequence is searched, although position and
            // probability are stored all the same.
            if (scan.probability >= 0.5f) {
                seq = seq.mid(scan.position);
                ++secreted;
                // Mature values come from the recalculation.
                EXPECT_NE(stored[i]->getCleavedIEP(), -1.0f);
                EXPECT_LT(stored[i]->getCleavedMW(), stored[i]->getMass());
            }
            EXPECT_EQ(stored[i]->getTMhelices(), int(tmh.searchTMH(seq).size()));
            // The pI of the whole protein stays as parsed; cleavage changes only the mature
            // values.
            EXPECT_FLOAT_EQ(stored[i]->getIEP(), p.getIEP());
        }
    }
    // Without at least one secreted protein the checks inside the branch would never have run.
    EXPECT_GT(secreted, 0);
}

TEST(ProteomeGenerator, WithoutMatricesNoSignalPeptidesAndAMissingHelixModelIsReported)
{
    Fixture f;
    // generatePNRData is called directly, with an output folder that already exists and is empty,
    // so the script needs no answers.
    QDir(f.root.path()).mkdir("out");
    ScriptConsole c;
    ASSERT_EQ(PNRExport::generatePNRData(f.in, f.out, std::nullopt, extProtein::AUTO,
                                         f.root.filePath("none/tmh.obj"), c),
              0);
    // A helix model that can't be loaded is an error message but no failure: the status stays 0
    // and the proteomes are written without helix counts.
    EXPECT_FALSE(c.errLines.isEmpty()) << "the helix model error is reported";
    EXPECT_FALSE(c.printed("Predicting membrane helices..."));
    for (const ProteinPtr &p : PNRExport::loadFromFile(f.out + "/PNR0000.pnr")) {
        // These are the values of a protein that was never predicted: -1 helices, probability -1
        // and position 0.
        EXPECT_EQ(p->getTMhelices(), -1);
        EXPECT_FLOAT_EQ(p->getCleavageProbability(), -1.0f);
        EXPECT_EQ(p->getCleavagePosition(), 0);
    }
}

TEST(ProteomeGenerator, MissingMatrixSkipsOnlySignalPeptides)
{
    Fixture f;
    QDir(f.root.path()).mkdir("mx");
    const QString mx = f.root.filePath("mx");
    // The folder holds one of the three matrices and the helix model. The missing matrices turn
    // off signal peptides for the whole run, even for proteins whose own matrix is there, while
    // the helix search goes on.
    QFile::copy(MATRICES + "/gramn.smx", mx + "/gramn.smx");
    QFile::copy(MATRICES + "/tmh.obj", mx + "/tmh.obj");
    ScriptConsole c;
    c.answers = {"y"};
    ASSERT_EQ(run({"-sp", mx, f.in, f.out}, c), 0);
    EXPECT_TRUE(c.errLines.value(0).startsWith("Error opening PWM-matrix: "));
    EXPECT_FALSE(c.outLines.filter("Predicting signal peptides").size());
    bool helices = false;
    for (const ProteinPtr &p : PNRExport::loadFromFile(f.out + "/PNR0000.pnr")) {
        EXPECT_FLOAT_EQ(p->getCleavageProbability(), -1.0f);
        // One count other than -1 is enough to show that the helix search ran; 0 is a real result
        // too.
        helices = helices || p->getTMhelices() != -1;
    }
    EXPECT_TRUE(helices);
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
        // Both settings apply to the whole process, so they are set back to 0 after the loop;
        // later tests would otherwise run with the values of the last pass.
        generator::setWorkerCount(workers[k]);
        setParallelThreads(threads[k]);
        outs[k] = root.filePath(QString("out%1").arg(k));
        QDir(root.path()).mkdir(QString("out%1").arg(k));
        ScriptConsole c;
        EXPECT_EQ(PNRExport::generatePNRData(in, outs[k], MATRICES, extProtein::AUTO,
                                             MATRICES + "/tmh.obj", c),
                  0);
        // The two output folders have different names, which appear in the messages. Replacing
        // both by "OUT" leaves only real differences between the logs.
        logs[k] = c.all.replaceInStrings(outs[k], "OUT");
    }
    generator::setWorkerCount(0);
    setParallelThreads(0);
    EXPECT_EQ(logs[0], logs[1]);
    const QStringList files = entries(outs[0]);
    EXPECT_EQ(files, entries(outs[1]));
    // Two empty folders would be equal as well, so a minimum number of files is asked for.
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
    // The existing target is replaced without a question; the script holds no answer for one.
    EXPECT_EQ(run({"-sp", MATRICES, f.in + "/c.embl", target}, c), 0);
    EXPECT_EQ(PNRExport::getSize(target), 31);
    // Single-file mode writes this fixed name even though BG_plasmid.embl names its organism, as
    // the batch test shows.
    EXPECT_EQ(PNRExport::getOrganism(target), "unknown organism");

    // An input without proteins leaves the output alone and fails.
    ScriptConsole e;
    const QString none = f.root.filePath("none.pnr");
    writeText(none, "keep");
    EXPECT_EQ(run({f.in + "/e.txt", none}, e), 1);
    EXPECT_TRUE(e.printed("File " + f.in + "/e.txt does not contain any protein sequence."));
    // The old content shows that the output is not opened for writing before proteins have been
    // found.
    EXPECT_EQ(readAll(none), "keep");

    // An input file with an output folder is no valid pairing.
    QDir(f.root.path()).mkdir("out");
    ScriptConsole d;
    EXPECT_EQ(run({f.in + "/c.embl", f.out}, d), 1);
    EXPECT_EQ(d.errLines.size(), 1);
}

TEST(ProteomeGenerator, WriteFailuresEndWithAnErrorStatus)
{
    // Blockers: non-empty folders in place of output files survive the clearing.
    for (const char *blocked : {"mapping.txt", "PNR0000.pnr", "mapping.obj"}) {
        Fixture f;
        // This puts a folder with the name of the output file into "out" and a second folder
        // inside it. The answer "y" starts the clearing, but the folder is still in the way when
        // the file is to be written.
        QDir(f.root.path()).mkpath(QString("out/%1/keep").arg(blocked));
        ScriptConsole c;
        c.answers = {"y"};
        EXPECT_EQ(run({f.in, f.out}, c), 1) << blocked;
        ASSERT_FALSE(c.errLines.isEmpty()) << blocked;
        EXPECT_TRUE(c.errLines.last().startsWith("IOException: ")) << blocked;
        // If a proteome or mapping.txt could not be written, no mapping.obj may exist as a file.
        // The case where mapping.obj itself is blocked is left out, since its name belongs to the
        // folder there.
        if (QString(blocked) != "mapping.obj") {
            EXPECT_FALSE(QFileInfo(f.out + "/mapping.obj").isFile()) << blocked;
        }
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
    // The waits have a time limit, so a program that hangs fails the test instead of blocking the
    // whole test run.
    ASSERT_TRUE(usage.waitForFinished(30000));
    EXPECT_EQ(usage.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(usage.readAllStandardOutput()), PNRExport::USAGE + "\n");

    QProcess batch;
    batch.setWorkingDirectory(MATRICES); // "tmh.obj" is found in the working folder
    batch.start(program, {f.in, f.out});
    batch.write("y\n");
    // Closing the channel gives the program an end of input after the one answer, so a further
    // question could not keep it waiting.
    batch.closeWriteChannel();
    ASSERT_TRUE(batch.waitForFinished(120000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    const QString text = QString::fromLocal8Bit(batch.readAllStandardOutput());
    EXPECT_TRUE(text.startsWith("Output directory " + f.out + " does not exist.\nCreate directory ?\n"));
    EXPECT_TRUE(text.contains("Predicting membrane helices...\n"));
    // No -sp option was given, so signal peptides are not predicted, whatever the working folder
    // contains.
    EXPECT_FALSE(text.contains("Predicting signal peptides"));
    EXPECT_EQ(PNRExport::getSize(f.out + "/PNR0000.pnr"), 20);
    bool helices = false;
    for (const ProteinPtr &p : PNRExport::loadFromFile(f.out + "/PNR0000.pnr"))
        helices = helices || p->getTMhelices() >= 0;
    EXPECT_TRUE(helices);

    // A failure the program meets shows in its exit status.
    QProcess blocked;
    // The folder "keep" makes mapping.txt a non-empty folder, as in the test of write failures,
    // but here the error has to reach the exit status of the real process.
    QDir(f.root.path()).mkpath("out2/mapping.txt/keep");
    blocked.start(program, {f.in, f.root.filePath("out2")});
    blocked.write("y\n");
    blocked.closeWriteChannel();
    ASSERT_TRUE(blocked.waitForFinished(120000));
    EXPECT_NE(blocked.exitCode(), 0);
    EXPECT_TRUE(blocked.readAllStandardError().contains("IOException: "));
}
