// The developer programs: every one is built, the console ones print what
// they are for and refuse bad arguments.

#include "DevPrograms.h"

#include "base/NumberText.h"
#include "io/ProteinGelSettings.h"
#include "model/GelSetting.h"
#include "model/IEPMWCalculator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace pelnora;

namespace
{

// What one program run leaves behind. The defaults describe a quiet success, status 0 and no text,
// so a run that never happened looks the same as one that did nothing.
struct Output {
    int status = 0;
    QString out;
    QString err;
};

// Calls the program's function inside the test process, with two string streams in place of the
// standard ones, so no executable is started. An unknown name records a failure and returns the
// default Output. The calling test then goes on but is already marked failed, even if its own
// checks for status 0 and empty text would hold.
Output run(const QString &name, const QStringList &args)
{
    Output o;
    const dev::Program *p = dev::findProgram(name);
    if (!p) {
        ADD_FAILURE() << "no program " << name.toStdString();
        return o;
    }
    QTextStream out(&o.out);
    QTextStream err(&o.err);
    o.status = p->run(args, out, err);
    // Both streams are still alive when the result is returned, so any text they hold back has to
    // reach the strings in o before that.
    out.flush();
    err.flush();
    return o;
}

// Returns the full path. The file is closed when f goes out of scope, so the bytes are on disk
// before the caller hands the path to a program. The file lasts as long as dir, which must
// therefore outlive the run.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Both files hold the bases ATG AAA GTT CTG GCT TAA (M K V L A and a
// stop), then GGG CCC TTT AAA.
QByteArray emblFile()
{
    // The lengths belong together: the sequence has 30 bases, and CDS 1..18 is six codons, five
    // for MKVLA and one for the stop. The bases are in lower case here, while the programs are
    // expected to print them in upper case.
    return QByteArray("ID   TEST01; SV 1; linear; genomic DNA; STD; PRO; 30 BP.\n"
                      "XX\n"
                      "AC   X00001;\n"
                      "XX\n"
                      "OS   Escherichia coli\n"
                      "OC   Bacteria; Proteobacteria; Gammaproteobacteria.\n"
                      "XX\n"
                      "FH   Key             Location/Qualifiers\n"
                      "FT   source          1..30\n"
                      "FT                   /organism=\"Escherichia coli\"\n"
                      "FT   CDS             1..18\n"
                      "FT                   /gene=\"geneA\"\n"
                      "FT                   /translation=\"MKVLA\"\n"
                      "SQ   Sequence 30 BP;\n"
                      "     atgaaagttc tggcttaagg gccctttaaa                                  30\n"
                      "//\n");
}

QByteArray genBankFile()
{
    // The accession X00001 is what the range arguments of the GenBank test name. The number after
    // GI: is expected as the second column of the protein line, without its prefix.
    return QByteArray("LOCUS       TEST01                    30 bp    DNA     linear   BCT\n"
                      "ACCESSION   X00001\n"
                      "SOURCE      Escherichia coli\n"
                      "  ORGANISM  Escherichia coli\n"
                      "FEATURES             Location/Qualifiers\n"
                      "     source          1..30\n"
                      "                     /organism=\"Escherichia coli\"\n"
                      "     CDS             1..18\n"
                      "                     /gene=\"genB\"\n"
                      "                     /db_xref=\"GI:12345\"\n"
                      "                     /translation=\"MKVLA\"\n"
                      "ORIGIN\n"
                      "        1 atgaaagttc tggcttaagg gccctttaaa\n"
                      "//\n");
}

} // namespace

// Holds the program table to three rules: no name occurs twice, looking up a name leads back to
// its entry, and an executable of that name lies in the dev folder of the build tree.
TEST(DevPrograms, EveryProgramIsBuiltUnderItsName)
{
    QSet<QString> names;
    for (const dev::Program &p : dev::programs()) {
        EXPECT_FALSE(names.contains(p.name)) << p.name.toStdString();
        names.insert(p.name);
        // Compares addresses, not contents, so programs() and findProgram() have to hand out the
        // same stored entries.
        EXPECT_EQ(dev::findProgram(p.name), &p);
        // The macro is joined to the text after it by the compiler, so the build must define it as
        // a quoted string.
        const QFileInfo exe(QStringLiteral(PELNORA_BINARY_DIR "/dev/") + p.name);
        EXPECT_TRUE(exe.isExecutable()) << exe.filePath().toStdString();
    }
    EXPECT_EQ(dev::findProgram(QStringLiteral("NoSuchProgram")), nullptr);
}

// Starts the built executables themselves, which run() does not do, so the path from the command
// line to the program's body is covered as well.
TEST(DevPrograms, ABuiltConsoleProgramRunsItsBody)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    QProcess p;
    p.start(QStringLiteral(PELNORA_BINARY_DIR "/dev/Vantel"), {csv});
    // An assertion, because the exit code and output checked below mean nothing while the process
    // is still running after 30 seconds.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(csv).size() > 0);
    // The same QProcess can be started again because its first run has ended.
    p.start(QStringLiteral(PELNORA_BINARY_DIR "/dev/EmblParser_old"), {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("Group 2: 2107"));
}

// These programs accept an argument without complaint: status 0 and not a word on either stream,
// in contrast to the programs that answer bad arguments with a usage text.
TEST(DevPrograms, EntryPointsThatDoNothing)
{
    for (const char *name :
         {"FASTAProteinParser", "PNRSave", "SignalPeptidePredictor", "HMM", "SpotPaintContext"}) {
        const Output o = run(QString::fromLatin1(name), {QStringLiteral("ignored")});
        EXPECT_EQ(o.status, 0) << name;
        EXPECT_TRUE(o.out.isEmpty() && o.err.isEmpty()) << name;
    }
}

TEST(DevPrograms, ConsoleProgramsRefuseBadArguments)
{
    struct Case {
        const char *program;
        QStringList args;
    };
    // The rows cover no arguments at all, a range with a start but no end, an end that is not a
    // number, a fourth word other than "complement", and arguments too many. The file "f" is not
    // created, yet the usage text is expected, so arguments have to be checked before the file is
    // opened.
    const std::vector<Case> cases = {
        {"Vantel", {}},
        {"EmblProteinParser", {}},
        {"EmblProteinParser", {"f", "1"}},
        {"EmblProteinParser", {"f", "1", "x"}},
        {"EmblProteinParser", {"f", "1", "2", "reverse"}},
        {"GenBankProteinParser", {}},
        {"GenBankProteinParser", {"f", "X00001", "1"}},
        {"AbstractGenBankParser", {}},
        {"ProteinGelSettings", {}},
        {"DiskCache", {"a", "b"}},
        {"EmblParser_old", {"extra"}},
        {"DynamicProgrammingMatrix", {"extra"}},
        {"TMHSearch", {"a", "b"}},
    };
    for (const Case &c : cases) {
        const Output o = run(QString::fromLatin1(c.program), c.args);
        EXPECT_EQ(o.status, 1) << c.program << " " << c.args.join(' ').toStdString();
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("Usage: ") + QString::fromLatin1(c.program)))
            << o.err.toStdString();
    }
    // A file that is not there.
    for (const char *name :
         {"EmblProteinParser", "GenBankProteinParser", "AbstractGenBankParser"}) {
        // The status is 1 as for bad arguments, so the message is what tells an unreadable file
        // from wrong usage.
        const Output o = run(QString::fromLatin1(name), {QStringLiteral("/nonexistent/file")});
        EXPECT_EQ(o.status, 1) << name;
        EXPECT_EQ(o.err, QStringLiteral("Cannot read /nonexistent/file\n")) << name;
    }
}

// Without a range the DNA of the gene is printed, otherwise the range given. Positions count from
// 1 and include both ends: 4..9 of ATGAAAGTT is AAAGTT. "complement" gives the opposite strand
// read backwards: AAAGTT pairs with TTTCAA, which reversed is AACTTT.
TEST(DevPrograms, EmblParserPrintsTheProteinsAndOneDnaRegion)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("test.embl"), emblFile());
    Output o = run(QStringLiteral("EmblProteinParser"), {file});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("Proteins: 1\nDNA of geneA: ATGAAAGTTCTGGCTTAA\n"));
    o = run(QStringLiteral("EmblProteinParser"), {file, QStringLiteral("4"), QStringLiteral("9")});
    EXPECT_EQ(o.out, QStringLiteral("Proteins: 1\nDNA 4..9: AAAGTT\n"));
    o = run(QStringLiteral("EmblProteinParser"),
            {file, QStringLiteral("4"), QStringLiteral("9"), QStringLiteral("complement")});
    EXPECT_EQ(o.out, QStringLiteral("Proteins: 1\nDNA 4..9 complement: AACTTT\n"));
}

TEST(DevPrograms, GenBankParserPrintsTheProteinsAndDnaOfTheRecord)
{
    IEPMWCalculator::resetTable();
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("test.gbk"), genBankFile());
    const QString line =
        QStringLiteral("genB\t12345\t") +
        numtext::floatToString(IEPMWCalculator::calcPi(QStringLiteral("MKVLA"))) + u'\t' +
        numtext::floatToString(IEPMWCalculator::calcMass(QStringLiteral("MKVLA"))) + u'\n';
    Output o = run(QStringLiteral("GenBankProteinParser"), {file});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, line + QStringLiteral("Proteins: 1\n"));
    o = run(QStringLiteral("GenBankProteinParser"),
            {file, QStringLiteral("X00001"), QStringLiteral("19"), QStringLiteral("30"),
             QStringLiteral("complement")});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, line + QStringLiteral("Proteins: 1\nDNA X00001 19..30 complement: "
                                           "TTTAAAGGGCCC\n"));
}

TEST(DevPrograms, GenBankReaderTraceShowsEveryCallback)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("test.gbk"), genBankFile());
    const Output o = run(QStringLiteral("AbstractGenBankParser"), {file});
    EXPECT_EQ(o.status, 0);
    const QStringList lines = o.out.split(u'\n', Qt::SkipEmptyParts);
    for (const char *expected :
         {"setOrganism: Escherichia coli", "startFeature: CDS 1..18", "element: gene=genB",
          "element: translation=MKVLA", "endFeature: CDS 1..18"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(expected))) << expected;
    // indexOf gives -1 for a line that is absent, which would also count as "before", so this
    // check relies on the loop above having found both lines.
    EXPECT_LT(lines.indexOf(QStringLiteral("startFeature: CDS 1..18")),
              lines.indexOf(QStringLiteral("element: gene=genB")));
}

// Reads the written file back through ProteinGelSettings and compares it with the defaults, so
// writer and reader are tested as a pair.
TEST(DevPrograms, SettingsProgramWritesADefaultDocument)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("default.conf"));
    Output o = run(QStringLiteral("ProteinGelSettings"), {file});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("Written: ") + file + u'\n');
    const ProteinGelSettings read = ProteinGelSettings::readXML(file);
    // Must hold before the optional is dereferenced in the next check.
    ASSERT_TRUE(read.getGelsetting().has_value());
    EXPECT_EQ(*read.getGelsetting(), GelSetting::getInstance());
    // In Qt a null string equals an empty one, so either passes here and in the two checks below.
    EXPECT_EQ(read.getRcin(), QString());
    EXPECT_EQ(read.getRcout(), QString());
    EXPECT_EQ(read.getLaf(), QString());

    // The parent folders do not exist, and the program is expected to fail with a message instead
    // of creating them.
    o = run(QStringLiteral("ProteinGelSettings"), {dir.filePath(QStringLiteral("no/such/file"))});
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(o.err.isEmpty());
}

TEST(DevPrograms, DiskCacheProgramStoresAndReadsBackItsText)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cache.bin"));
    Output o = run(QStringLiteral("DiskCache"), {file});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("Stored at 0: This is a test of the disk cache.\n"
                                    "Read back: This is a test of the disk cache.\n"));
    // The cache removes its file when it is done.
    EXPECT_FALSE(QFileInfo::exists(file));
    o = run(QStringLiteral("DiskCache"), {dir.filePath(QStringLiteral("no/such/cache"))});
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(o.err.isEmpty());
}

// Group 0 ends before the closing bracket, and groups 2 and 3 hold the bare digits without the <
// and > signs. A change to the pattern shows up here group by group.
TEST(DevPrograms, OlderEmblReaderLocationPatternGroups)
{
    const Output o = run(QStringLiteral("EmblParser_old"), {});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, QStringLiteral("FT   CDS             complement(<2107..>3456)\n"
                                    "Group 0: complement(<2107..>3456\n"
                                    "Group 1: complement(\n"
                                    "Group 2: 2107\n"
                                    "Group 3: 3456\n"));
}

// Counts the result lines instead of comparing scores, so a changed score passes but a lost or
// doubled line does not. For the search, at least one hit is required, with as many Stop lines as
// Start lines.
TEST(DevPrograms, HelixModelPrograms)
{
    Output o = run(QStringLiteral("DynamicProgrammingMatrix"), {});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.count(QStringLiteral("FWScore: ")), 4);
    EXPECT_EQ(o.out.count(QStringLiteral("Viterbi: ")), 4);
    o = run(QStringLiteral("TMHSearch"), {});
    EXPECT_EQ(o.status, 0);
    EXPECT_GT(o.out.count(QStringLiteral("Start: ")), 0);
    EXPECT_EQ(o.out.count(QStringLiteral("Start: ")), o.out.count(QStringLiteral("Stop: ")));
    // A single argument is taken as a file to read, and a missing one gives status 1. Two
    // arguments are refused in the bad-argument test.
    o = run(QStringLiteral("TMHSearch"), {QStringLiteral("/nonexistent/tmh.obj")});
    EXPECT_EQ(o.status, 1);
}
