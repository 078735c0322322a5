// Behaviours that the three sequence formats share, run over each format.
#include "ImportTestSupport.h"

#include "base/Prompter.h"
#include "io/EmblProteinParser.h"
#include "io/FASTAProteinParser.h"
#include "io/GenBankProteinParser.h"
#include "io/StandardImporter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::testsupport;

namespace {

// One record independent of any format; text() of each format struct below turns a list of these
// into a file of its own format.
struct Rec {
    QString name;
    QStringList lines; // sequence lines
};

// Relies on start() having finished reading when it returns, as the list is fetched at once.
// GoogleTest allows only one capture of stdout at a time, so callers must not have one open when
// they parse.
template <typename Parser> std::vector<ProteinPtr> runParser(Parser &p)
{
    testing::internal::CaptureStdout();
    p.start();
    testing::internal::GetCapturedStdout();
    return p.getList();
}

// The three format structs offer the same static members, type, errorPrefix, text() and parse(),
// because the typed tests reach them only through TypeParam. A further format needs all four and
// an entry in Formats.
struct EmblFormat {
    static constexpr int type = StandardImporter::EMBL;
    static constexpr const char *errorPrefix = "Error reading EMBL-file: ";
    static QString text(const std::vector<Rec> &recs)
    {
        QString out = "ID   T1; SV 1; linear; genomic DNA; STD; PRO; 9 BP.\nXX\nOS   Test organism\n"
                      "FH   Key             Location/Qualifiers\n";
        for (const Rec &r : recs) {
            out += "FT   CDS             1..9\nFT                   /product=\"" + r.name + "\"\n";
            // The quote opens on the first line and closes on the last, so the lines MKVLA, GGwwR,
            // TT become /translation="MKVLA, then GGwwR, then TT". With a single line both quotes
            // stand on it, and with no lines the qualifier is left out altogether.
            for (qsizetype i = 0; i < r.lines.size(); ++i)
                out += (i == 0 ? QStringLiteral("FT                   /translation=\"")
                               : QStringLiteral("FT                   ")) +
                       r.lines[i] + (i + 1 == r.lines.size() ? "\"\n" : "\n");
        }
        return out + "XX\nSQ   Sequence 9 BP;\n     atgaaagtg                                                  9\n//\n";
    }
    // Src is a QString holding the text itself or a QFileInfo naming a file; it selects the
    // parser's constructor. The proteins are shared pointers, so they outlive the local parser.
    template <typename Src> static std::vector<ProteinPtr> parse(const Src &src, ImportAcceptor *a)
    {
        EmblProteinParser p(src, a);
        return runParser(p);
    }
};

struct GenBankFormat {
    static constexpr int type = StandardImporter::GENBANK;
    static constexpr const char *errorPrefix = "Error reading GBK-file: ";
    static QString text(const std::vector<Rec> &recs)
    {
        QString out = "LOCUS       T1                         9 bp    DNA     linear   BCT 01-JAN-2000\n"
                      "SOURCE      Test organism\n  ORGANISM  Test organism\n"
                      "FEATURES             Location/Qualifiers\n";
        for (const Rec &r : recs) {
            out += "     CDS             1..9\n                     /product=\"" + r.name + "\"\n";
            // Same quoting as in the EMBL text; only the indentation differs, with blanks where
            // EMBL repeats its FT line code.
            for (qsizetype i = 0; i < r.lines.size(); ++i)
                out += (i == 0 ? QStringLiteral("                     /translation=\"")
                               : QStringLiteral("                     ")) +
                       r.lines[i] + (i + 1 == r.lines.size() ? "\"\n" : "\n");
        }
        return out + "ORIGIN\n        1 atgaaagtg\n//\n";
    }
    template <typename Src> static std::vector<ProteinPtr> parse(const Src &src, ImportAcceptor *a)
    {
        GenBankProteinParser p(src, a);
        return runParser(p);
    }
};

struct FastaFormat {
    static constexpr int type = StandardImporter::FASTA;
    // Compared with startsWith, so this holds just the fixed beginning of the message.
    static constexpr const char *errorPrefix = "Error reading FASTA-file";
    static QString text(const std::vector<Rec> &recs)
    {
        QString out;
        for (const Rec &r : recs)
            out += ">" + r.name + "\n" + r.lines.join("\n") + "\n";
        return out;
    }
    template <typename Src> static std::vector<ProteinPtr> parse(const Src &src, ImportAcceptor *a)
    {
        FASTAProteinParser p(src, a);
        return runParser(p);
    }
};

// The first record has three sequence lines with mixed case, the second a single line. Together
// they cover joining, case folding and the change from one record to the next. Tests must write
// this->recs and this->parseText, since the base class depends on the template parameter.
template <typename F> class SequenceFormat : public testing::Test {
  protected:
    const std::vector<Rec> recs{{"first protein", {"MKVLA", "GGwwR", "TT"}},
                                {"second protein", {"MSTNPKPQRKTKRNTNRRPQDVKFPGG"}}};
    std::vector<ProteinPtr> parseText(const QString &text, ImportAcceptor *a = nullptr)
    {
        return F::parse(text, a);
    }
};

using Formats = testing::Types<EmblFormat, GenBankFormat, FastaFormat>;
// Gives the test instances readable names, such as SequenceFormat/EMBL in place of
// SequenceFormat/0. The last branch takes whatever is not named above it, so a new format needs
// its own branch.
class FormatNames {
  public:
    template <typename T> static std::string GetName(int)
    {
        if constexpr (std::is_same_v<T, EmblFormat>)
            return "EMBL";
        else if constexpr (std::is_same_v<T, GenBankFormat>)
            return "GenBank";
        else
            return "FASTA";
    }
};
TYPED_TEST_SUITE(SequenceFormat, Formats, FormatNames);

} // namespace

// The expected sequences show two rules of the parsers: lines are joined without a gap, and
// letters come out in lower case, so MKVLA, GGwwR, TT gives mkvlaggwwrtt.
TYPED_TEST(SequenceFormat, RecordsInOrderWithPiAndMw)
{
    const auto list = this->parseText(TypeParam::text(this->recs));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(namesOf(list), (QStringList{"first protein", "second protein"}));
    EXPECT_EQ(sequencesOf(list), (QStringList{"mkvlaggwwrtt", "mstnpkpqrktkrntnrrpqdvkfpgg"}));
    for (const auto &p : list) {
        // A protein built directly from the same name and sequence serves as the yardstick, so the
        // parser must arrive at exactly the constructor's pI and mass.
        const Protein reference(p->getName(), p->getAAsequence());
        EXPECT_EQ(p->getIEP(), reference.getIEP());
        EXPECT_EQ(p->getMass(), reference.getMass());
        EXPECT_NE(dynamic_cast<extProtein *>(p.get()), nullptr);
    }
}

// Covers a lone carriage return as well as CR LF; each must give the names and sequences of the
// plain LF text.
TYPED_TEST(SequenceFormat, CrlfLineEndsGiveTheSameRecords)
{
    const QString lf = TypeParam::text(this->recs);
    QString crlf = lf;
    crlf.replace("\n", "\r\n");
    QString cr = lf;
    cr.replace("\n", "\r");
    for (const QString &text : {crlf, cr}) {
        const auto a = this->parseText(lf);
        const auto b = this->parseText(text);
        EXPECT_EQ(namesOf(a), namesOf(b));
        EXPECT_EQ(sequencesOf(a), sequencesOf(b));
    }
}

TYPED_TEST(SequenceFormat, EmptyForeignOrBinaryInputYieldsNothing)
{
    ScopedScriptedPrompter prompter;
    QByteArray binary;
    // As 73 is odd, each run of 256 steps yields every byte value once, starting 11, 84, 157. A
    // byte is always followed by its value plus 73, so a line feed (10) is followed by 83, an S,
    // and a carriage return (13) by 86, a V; no line begins with the > of a FASTA header.
    for (int i = 0; i < 4096; ++i)
        binary.append(static_cast<char>((i * 73 + 11) % 256));
    const QString inputs[] = {"", "\n\n", "just some words\nand more\n",
                              QString::fromLatin1(binary)};
    for (const QString &in : inputs)
        EXPECT_TRUE(this->parseText(in).empty());
    // Input that cannot be understood is no error to the parsers: the result is empty and no box
    // appears.
    EXPECT_TRUE(prompter->shown.isEmpty());
}

// Each parser meets the same three texts, its own among them, so two empty results mean that it
// took records from exactly one.
TYPED_TEST(SequenceFormat, TextsOfTheOtherFormatsYieldNothing)
{
    const QString others[] = {EmblFormat::text(this->recs), GenBankFormat::text(this->recs),
                              FastaFormat::text(this->recs)};
    int empty = 0;
    for (const QString &text : others)
        empty += this->parseText(text).empty() ? 1 : 0;
    EXPECT_EQ(empty, 2); // only its own format gives records
}

TYPED_TEST(SequenceFormat, TruncatedInputKeepsTheCompleteRecords)
{
    const QString full = TypeParam::text(this->recs);
    const QString firstOnly = TypeParam::text({this->recs[0]});
    // The whole first record lies before this position, as the name occurs only in the second.
    // Once a cut goes past it, the first protein must be there complete; for shorter cuts only the
    // upper bound of two is checked.
    const qsizetype firstEnd = full.indexOf("second protein");
    for (qsizetype cut = 0; cut <= full.size(); cut += 5) {
        const auto list = this->parseText(full.left(cut));
        ASSERT_LE(list.size(), 2u);
        if (cut > firstEnd) {
            // Must be an ASSERT, because list[0] is read next. The streamed cut tells which length
            // failed.
            ASSERT_GE(list.size(), 1u) << cut;
            EXPECT_EQ(list[0]->getAAsequence(), QStringLiteral("mkvlaggwwrtt")) << cut;
        }
    }
    EXPECT_EQ(this->parseText(firstOnly).size(), 1u);
}

TYPED_TEST(SequenceFormat, MissingFileShowsTheFormatsBox)
{
    ScopedScriptedPrompter prompter;
    RecordingAcceptor acceptor;
    const auto list = TypeParam::parse(QFileInfo("/nonexistent/dir/file.seq"), &acceptor);
    EXPECT_TRUE(list.empty());
    // Exactly one box, and an ASSERT because shown[0] is used below.
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_TRUE(prompter->shown[0].text.startsWith(TypeParam::errorPrefix))
        << prompter->shown[0].text.toStdString();
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("IO-Error"));
    // The box must belong to the acceptor's own component, which is why this test passes an
    // acceptor where others pass null.
    EXPECT_EQ(prompter->shown[0].parent, &acceptor.component);
}

TYPED_TEST(SequenceFormat, ImporterDetectsAndDelivers)
{
    QTemporaryDir dir;
    const QString text = TypeParam::text(this->recs);
    // The ending .txt belongs to none of the formats, so the type has to be found from the
    // contents.
    const QString path = writeFile(dir, "input.txt", text.toUtf8());
    testing::internal::CaptureStdout();
    EXPECT_EQ(StandardImporter::getFileType(text), TypeParam::type);
    EXPECT_EQ(StandardImporter::getFileType(QFileInfo(path)), TypeParam::type);
    RecordingAcceptor fromText, fromFile;
    // run() is called directly and so works on this thread, with the delivery done when it
    // returns. The temporary importers are gone after each statement, while the acceptors keep the
    // lists.
    StandardImporter(&fromText, text).run();
    StandardImporter(&fromFile, QFileInfo(path)).run();
    testing::internal::GetCapturedStdout();
    for (RecordingAcceptor *a : {&fromText, &fromFile}) {
        ASSERT_TRUE(a->list);
        EXPECT_EQ(a->list->getSize(), 2);
        // One single call with false: waiting is ended once and never switched on by the importer.
        EXPECT_EQ(a->waitingCalls, QList<bool>{false});
        EXPECT_EQ(a->list->getElementAt(1), QStringLiteral("second protein"));
    }
}

// A UTF-8 byte-order mark before the first line is not part of it: a file
// or text that starts with one gives the records and the type it gives
// without it.
TYPED_TEST(SequenceFormat, ByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    QTemporaryDir dir;
    for (const QString &text : {TypeParam::text(this->recs), TypeParam::text({this->recs[0]})}) {
        const QString path = writeFile(dir, "bom.txt", "\xEF\xBB\xBF" + text.toUtf8());
        const QString marked = QChar(0xFEFF) + text;
        const auto plain = this->parseText(text);
        ASSERT_FALSE(plain.empty());
        for (const auto &list : {TypeParam::parse(QFileInfo(path), nullptr), this->parseText(marked)}) {
            EXPECT_EQ(namesOf(list), namesOf(plain));
            EXPECT_EQ(sequencesOf(list), sequencesOf(plain));
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(StandardImporter::getFileType(QFileInfo(path)), TypeParam::type);
        EXPECT_EQ(StandardImporter::getFileType(marked), TypeParam::type);
        testing::internal::GetCapturedStdout();
    }
}
