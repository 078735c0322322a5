// Signal-peptide weight matrix: training, scoring, the scan, the model files.

#include "predict/ObjectStream.h"
#include "predict/SearchMatrix.h"
#include "predict/SignalPeptidePredictor.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pelnora;

namespace {

// Stands for a cell or score that no finite value can beat or repair; its negative turns up in
// stored models and must survive loading, scoring and normalising.
constexpr double inf = std::numeric_limits<double>::infinity();

// Column of a capital letter in the 26-wide tables: 'A' gives 0, 'Z' gives 25. Nothing is folded
// or checked here, so a lower-case letter would yield an index past the row.
int col(char c) { return c - 'A'; }

// A file that cannot be opened is recorded as a failure without stopping the test, because EXPECT
// does not return. The result is then an empty array, so a parse error that follows is only a
// consequence.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(PELNORA_SOURCE_DIR "/tests/predict/fixtures/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Only SequenceLengthException is turned into text. Another exception type passes through and
// fails the running test, and the placeholder matches no expected message, so a call that does not
// throw shows up in the comparison.
template <typename F> std::string messageOf(F f)
{
    try {
        f();
    } catch (const SequenceLengthException &e) {
        return e.what();
    }
    return "(no exception)";
}

// A matrix whose every window of 'W' scores 0 and every other letter ln(1/2):
// one training window of xdim W's, no background.
SearchMatrix wMatrix(int xdim, int cpos)
{
    // With N = 1 a W cell is ln(1 / 1) = 0 and an empty cell ln(1 / 2). A window of 18 therefore
    // loses about 0.693 per residue that is not W, down to about -12.48 for none.
    SearchMatrix m(xdim, cpos);
    m.addSequence(QString(xdim, QChar('W')));
    return m;
}

// N-terminal 80 residues of E. coli OmpA (EMBL entry in the shared data, pro.dat),
// signal peptide of 21 residues, and of LacZ (cytoplasmic).
const QString ompA = QStringLiteral(
    "MKKTAIAIAVALAGFATVAQAAPKDNTWYTGAKLGWSQYHDTGFINNNGPTHENQLGAGAFGGYQVNPYVGFEMGYDWLG");
const QString lacZ = QStringLiteral(
    "MTMITDSLAVVLQRRDWENPGVTQLNRLAAHPPFASWRNSEEARTDRPSQQLRSLNGEWRFAWFPAPEAVPESWLECDLP");
// Human serum albumin and hen lysozyme (cRAP set in the shared data), signal peptides of 18.
const QString albumin = QStringLiteral(
    "MKWVTFISLLFLFSSAYSRGVFRRDAHKSEVAHRFKDLGEENFKALVLIAFAQYLQQCPFEDHVKLVNEVTEFAKTCVAD");
const QString lysozyme = QStringLiteral(
    "MRSLLILVLCFLPLAALGKVFGRCELAAAMKRHGLDNYRGYSLGNWVCAAKFESNFNTQATNRNTDGSTDYGILQINSRW");

} // namespace

// The steps share one matrix and build on each other: counts, then two backgrounds in turn, then a
// merge and a removal. Moving a step changes the numbers expected after it.
TEST(SearchMatrix, LogOddsTableFromTraining)
{
    // Three windows, no background: ln(m / N), an empty cell ln(1 / (N + 1)).
    SearchMatrix m(QStringList{"aal", "ASK", "LSK"}, 1);
    // The window length comes from the training strings, and the lower-case "aal" counts as A, A,
    // L. Position 0 thus holds A twice and L once, which gives the 2 / 3 below.
    EXPECT_EQ(m.getSequenceLength(), 3);
    EXPECT_EQ(m.getCleavagePosition(), 1);
    EXPECT_EQ(m.getCutOffScore(), -1.0);
    // Bound by reference on purpose: the later checks read the same table again after the
    // background has changed and expect the new values there.
    const auto &lp = m.getLogProbMatrix();
    EXPECT_DOUBLE_EQ(lp[0][col('A')], std::log(2.0 / 3.0));
    EXPECT_DOUBLE_EQ(lp[1][col('S')], std::log(2.0 / 3.0));
    EXPECT_DOUBLE_EQ(lp[2][col('K')], std::log(2.0 / 3.0));
    EXPECT_DOUBLE_EQ(lp[0][col('W')], std::log(1.0 / 4.0));
    EXPECT_EQ(m.getColumnSum(0), 3);
    // A row sum adds one letter over the window positions: A occurs twice in "aal" and once in
    // "ASK", hence 3.
    EXPECT_EQ(m.getRowSum(col('A')), 3);
    EXPECT_EQ(m.getRowSum(col('K')), 2);

    // With a background: ln(0.05 * m / (N * q)); a letter without background
    // gives a non-finite value and falls back to ln(1 / (N + 1)).
    m.setFrequencyMatrix(QStringList{"AAAL", "SKKK"});
    // The two strings hold 8 letters, three of them A, so q is 3 / 8. Cell A at position 0 becomes
    // ln(0.05 * 2 / (3 * 0.375)), about -2.42. W is not among the 8 letters and takes the
    // fallback.
    EXPECT_EQ(m.getAACount(), 8);
    EXPECT_DOUBLE_EQ(lp[0][col('A')], std::log(0.05 * 2 / (3 * (3.0 / 8))));
    EXPECT_DOUBLE_EQ(lp[2][col('K')], std::log(0.05 * 2 / (3 * (3.0 / 8))));
    EXPECT_DOUBLE_EQ(lp[0][col('W')], std::log(1.0 / 4.0));
    // The lower-case background string is refused, whereas the lower-case training window above
    // was counted.
    EXPECT_THROW(m.setFrequencyMatrix(QStringList{"aa"}), std::out_of_range);

    // Background from another matrix's row sums.
    SearchMatrix other(QStringList{"AAA", "KKK"}, 0);
    // A new background replaces the earlier one instead of adding to it: the total drops from 8 to
    // 6 letters. K makes up three of the six, so q is 0.5.
    m.setFrequencyMatrix(other);
    EXPECT_EQ(m.getAACount(), 6);
    EXPECT_DOUBLE_EQ(lp[2][col('K')], std::log(0.05 * 2 / (3 * 0.5)));

    // Merging counts, removing a window.
    m.addSearchMatrix(other);
    EXPECT_EQ(m.getColumnSum(0), 5);
    EXPECT_EQ(m.getMatrix()[1][col('A')], 2);
    // The window taken out is the one that came in with the merge, so each of its three cells
    // holds at least one count to give back.
    m.removeSequence("AAA");
    EXPECT_EQ(m.getColumnSum(0), 4);
}

TEST(SearchMatrix, TrainingConstructorEdges)
{
    // Without a first sequence there is nothing to take the window length from. The next two cases
    // are a second sequence longer than the first and a character that has no column.
    EXPECT_THROW(SearchMatrix(QStringList{}, 0), std::out_of_range);
    EXPECT_THROW(SearchMatrix(QStringList{"AA", "AAA"}, 0), std::out_of_range);
    EXPECT_THROW(SearchMatrix(QStringList{"A-A"}, 0), std::out_of_range);
    // A shorter sequence counts its own letters only.
    SearchMatrix m(QStringList{"AAA", "K"}, 0);
    // "K" reaches position 0 only, so column 0 has two letters and column 2 just the one from
    // "AAA". Columns of one matrix can therefore have different sums.
    EXPECT_EQ(m.getColumnSum(0), 2);
    EXPECT_EQ(m.getColumnSum(2), 1);
    // An empty matrix has no sums and no scores.
    SearchMatrix empty(0, 0);
    // The value -1 marks "no sum", as 0 would be a possible count.
    EXPECT_EQ(empty.getColumnSum(0), -1);
    EXPECT_EQ(empty.getRowSum(0), -1);
    // The empty string has the right length for a window of 0, yet it is refused. The same holds
    // for a matrix of width 3 that was never trained: a fitting length alone does not give a
    // score.
    EXPECT_THROW(empty.getRawScore(""), std::out_of_range);
    EXPECT_THROW(SearchMatrix(3, 1).getRawScore("AAA"), std::out_of_range);
}

TEST(SearchMatrix, LengthErrorsLeaveTheMatrixUnchanged)
{
    SearchMatrix m(QStringList{"AAL", "ASK"}, 1);
    // A copy, not a reference, so that it keeps the counts from before the refused calls.
    const auto before = m.getMatrix();
    struct Case {
        const char *what;
        // The calls are stored and run later in the loop. They capture the matrix by reference, so
        // all of them act on the same object whose counts are compared at the end.
        std::function<void()> call;
        std::string message;
    };
    // Width 4 against width 3, so the merge is refused because of the window length before any
    // count is added.
    SearchMatrix four(4, 1);
    const std::vector<Case> cases = {
        {"add", [&] { m.addSequence("AAAA"); }, "Length should be: 3\nwas: 4"},
        {"remove", [&] { m.removeSequence("AA"); }, "Length should be: 3\nwas: 2"},
        {"merge", [&] { m.addSearchMatrix(four); }, "Length should be: 3\nwas: 4"},
        {"score", [&] { m.getRawScore("AAAAA"); }, "Length should be: 3\nwas: 5"},
        {"information", [&] { m.getInformation(3); }, "Position should be maximal: 3\nwas: 3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageOf(c.call), c.message) << c.what;
    // Checked once after all cases, since a single changed cell from any one of them would remain
    // visible here.
    EXPECT_EQ(m.getMatrix(), before);
    // A letter outside A-Z never indexes the table.
    for (const QString &w : {QStringLiteral("A1K"), QStringLiteral("A K"), QString::fromUtf8("A\xC3\x84K")})
        EXPECT_THROW(m.getRawScore(w), std::out_of_range) << w.toStdString();
    // The first letter is valid and the second is not. The unchanged counts below show that the A
    // was not left counted when the call failed.
    EXPECT_THROW(m.addSequence("A*K"), std::out_of_range);
    EXPECT_EQ(m.getMatrix(), before);
}

TEST(SearchMatrix, ScoresAndProbabilities)
{
    SearchMatrix m(QStringList{"AAL", "ASK", "LSK"}, 1);
    // Each letter of "ASK" was seen in two of the three windows at its position, so the sum is 3 *
    // ln(2 / 3), about -1.216.
    const double raw = m.getRawScore("ASK");
    EXPECT_DOUBLE_EQ(raw, 3 * std::log(2.0 / 3.0));
    EXPECT_EQ(m.getRawScore("ask"), raw);
    EXPECT_EQ(m.getScore("ASK"), raw); // limits not set

    // The factor is 0.5 / (upper - cut-off) = 0.5 / 2 = 0.25. getScore stretches the distance from
    // the cut-off by it: (-1.216 + 4) * 0.25 - 4 is about -3.304.
    m.setLimits(-4.0, -2.0);
    EXPECT_EQ(m.getCutOffScore(), -4.0);
    EXPECT_DOUBLE_EQ(m.getFn(), 0.25);
    EXPECT_DOUBLE_EQ(m.getScore("ASK"), (raw + 4.0) * 0.25 - 4.0);
    // The normalised score is 0.5 + (raw - cut-off) * factor, held within 0 and 1. Raw -3 gives
    // 0.5 + 1 * 0.25 = 0.75, raw -6 lands exactly on 0, and raw -1 would give 1.25 and is held at
    // 1.
    const struct {
        double raw, p;
    } cases[] = {{-4.0, 0.5}, {-2.0, 1.0}, {-1.0, 1.0}, {-3.0, 0.75}, {-6.0, 0.0},
                 {-8.0, 0.0}, {-inf, 0.0}, {inf, 1.0}, {-100.0, 0.0}};
    for (const auto &c : cases)
        EXPECT_EQ(m.raw2normalizedScore(c.raw), c.p) << c.raw;
    // NaN needs its own check because it compares unequal to everything, itself included. It must
    // come out as NaN and not as one of the two bounds.
    EXPECT_TRUE(std::isnan(m.raw2normalizedScore(std::nan(""))));
}

TEST(SearchMatrix, InformationContentAndDump)
{
    SearchMatrix m(QStringList{"AA", "AK"}, 0);
    // Position 0: one letter with ratio 1 -> log2(26) + 0.
    EXPECT_DOUBLE_EQ(m.getInformation(0), 4.700439718141092);
    // Position 1: two letters with ratio 0.5 each.
    EXPECT_DOUBLE_EQ(m.getInformation(1), 4.700439718141092 + 2 * (std::log(0.5) * 0.5 / std::log(2.0)));
    // A position below 0 is refused as well as one past the end, so the valid range is 0 to width
    // - 1.
    EXPECT_THROW(m.getInformation(-1), std::out_of_range);

    QTemporaryDir dir;
    const QString file = dir.filePath("dump.txt");
    m.writeMatrix(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The dump is compared byte for byte: a header of positions, one line per letter from A to Z,
    // then a line of information values. A tab follows every cell, also the last one before the
    // line end.
    QByteArray expected = "\t0\t1\t\n";
    // The windows "AA" and "AK" leave counts in two rows only: A with 2 and 1, K with 0 and 1. The
    // other 24 letters are written as zeros, not left out.
    for (char c = 'A'; c <= 'Z'; ++c)
        expected += QByteArray(1, c) + (c == 'A' ? "\t2\t1\t\n" : c == 'K' ? "\t0\t1\t\n" : "\t0\t0\t\n");
    expected += "\t4.700439718141092\t3.7004397181410917\t\n";
    EXPECT_EQ(text.toStdString(), expected.toStdString());
    // The directory does not exist, so the file cannot be created, and that must reach the caller
    // as an exception.
    EXPECT_THROW(m.writeMatrix(dir.filePath("no/such/dir/x.txt")), std::runtime_error);
}

TEST(SearchMatrix, ScanOfOneProtein)
{
    // 18 positions, cut after position 15: position = window start + 16.
    SearchMatrix m = wMatrix(18, 15);
    // The factor becomes 0.5 / 5 = 0.1. A window without any W scores about -12.48 and so has a
    // probability near 0.25, not 0; a position alone does not mean a likely signal peptide.
    m.setLimits(-10.0, -5.0);
    struct Case {
        const char *what;
        QString sequence;
        int position;
    };
    // Builds A's with up to 18 W's from the given start, clipped at the end of the string. A
    // window's score then grows with the number of W's it covers.
    auto withRun = [](int length, int start) {
        QString s(length, QChar('A'));
        for (int i = start; i < start + 18 && i < length; ++i)
            s[i] = QChar('W');
        return s;
    };
    // For n residues the scored starts run from 0 to n - 20, and at most to 60. With 21 residues
    // and the run at 3, start 0 covers 15 W's and start 1 covers 16, so start 1 wins and the
    // position is 1 + 16 = 17.
    const std::vector<Case> cases = {
        // Too short: no window is scored at all.
        {"19 residues", QString(19, QChar('A')), 0},
        // 20 residues: only start 0 is scored (starts 1 and 2 are not).
        {"20 residues", withRun(20, 2), 16},
        // 21 residues: starts 0 and 1; the better starts 2 and 3 are not scored.
        {"21 residues", withRun(21, 3), 17},
        {"equal scores keep the earliest", QString(100, QChar('A')), 16},
        {"run at start 60 counts", withRun(100, 60), 76},
        // Start 61 is not scored (it would give 77); start 60 overlaps 17 W's.
        {"run at start 61 lies beyond the scanned 80", withRun(100, 61), 76},
        {"lower case", withRun(100, 30).toLower(), 46},
    };
    for (const Case &c : cases)
        EXPECT_EQ(m.scanSignalPeptide(c.sequence).position, c.position) << c.what;

    // The probability is the normalised best score; with no window scored the
    // best stays -100.
    const SignalPeptideScan none = m.scanSignalPeptide("AAAA");
    EXPECT_EQ(none.best, -100.0);
    EXPECT_EQ(none.probability, 0.0f);
    // The run fits the window exactly, so the raw score is 0. That lies above the upper limit of
    // -5 and is held at probability 1.
    const SignalPeptideScan hit = m.scanSignalPeptide(withRun(100, 10));
    EXPECT_EQ(hit.best, 0.0);
    EXPECT_EQ(hit.probability, 1.0f);
    // A best raw score equal to the cut-off gives exactly 0.5.
    m.setLimits(0.0, 4.0);
    EXPECT_EQ(m.scanSignalPeptide(withRun(100, 10)).probability, 0.5f);
    // Letters outside A-Z are refused, not used as an index.
    EXPECT_THROW(m.scanSignalPeptide(QStringLiteral("AAAAA1") + QString(30, QChar('A'))), std::out_of_range);
}

TEST(SearchMatrix, MinusInfinityCellsAreNeverChosen)
{
    // A stored table with minus infinity everywhere except W at every position.
    using namespace objstream;
    // The reader gets the class names it may accept together with their version numbers. The
    // result is a tree that can be edited and written back, which is how the tests make models
    // that training would not produce.
    NodePtr root = readStream(fixture("searchmatrix.ser"),
                              {{"jspp.SearchMatrix", SearchMatrix::serialVersionUID},
                               {"[I", suid::intArray},
                               {"[[I", suid::intArray2},
                               {"[D", suid::doubleArray},
                               {"[[D", suid::doubleArray2}});
    // Each row is one window position with 26 scores. The edit changes the tree in place, so the
    // stream written next carries the new numbers.
    for (const NodePtr &row : root->refField("logprobmatrix")->refs)
        for (std::size_t j = 0; j < 26; ++j)
            row->reals[j] = j == std::size_t(col('W')) ? -1.0 : -inf;
    const SearchMatrix m = SearchMatrix::fromStream(writeStream(root));
    // One forbidden letter is enough: minus infinity plus two times -1 stays minus infinity.
    EXPECT_EQ(m.getRawScore("AWW"), -inf);
    // No window rises above the starting best of -100, so no position is recorded, although 40
    // residues are long enough to be scanned.
    const SignalPeptideScan all = m.scanSignalPeptide(QString(40, QChar('A')));
    EXPECT_EQ(all.position, 0);
    EXPECT_EQ(all.probability, 0.0f);
    // One finite window among minus-infinity ones wins: start 7 + cpos 1 + 1.
    EXPECT_EQ(m.scanSignalPeptide(QString(7, QChar('A')) + "WWW" + QString(30, QChar('A'))).position, 9);
}

TEST(SearchMatrix, ModelStreamRoundTripAndPlatformFile)
{
    // A matrix written by the platform's own serialization.
    const SearchMatrix j = SearchMatrix::fromStream(fixture("searchmatrix.ser"));
    EXPECT_EQ(j.getSequenceLength(), 3);
    EXPECT_EQ(j.getCleavagePosition(), 1);
    EXPECT_EQ(j.getAACount(), 585);
    EXPECT_EQ(j.getCutOffScore(), -1.5);
    EXPECT_EQ(j.getUpperCut(), 2.25);
    // Infinite cells are valid in a stored model; a loader that insisted on finite numbers would
    // refuse this file.
    EXPECT_EQ(j.getLogProbMatrix()[0][col('B')], -inf);
    // Writing the loaded matrix again must give the same bytes, so field order, array types and
    // numbers are all kept.
    EXPECT_EQ(j.toStream(), fixture("searchmatrix.ser"));
    // Shared arrays in the stream read as well.
    const SearchMatrix s = SearchMatrix::fromStream(fixture("searchmatrix_shared.ser"));
    // NaN cells are read too. They are tested with isnan because an equality check would fail for
    // them.
    EXPECT_TRUE(std::isnan(s.getLogProbMatrix()[1][0]));

    SearchMatrix m(QStringList{"AAL", "ASK", "LSK"}, 1);
    // Background and limits are set so that the optional counts and the derived factor also take
    // part in the round trip.
    m.setFrequencyMatrix(QStringList{"AAALSKKW"});
    m.setLimits(-9.0, -3.0);
    const SearchMatrix back = SearchMatrix::fromStream(m.toStream());
    EXPECT_EQ(back.getMatrix(), m.getMatrix());
    EXPECT_EQ(back.getLogProbMatrix(), m.getLogProbMatrix());
    EXPECT_EQ(back.getFrequencies(), m.getFrequencies());
    EXPECT_EQ(back.getAACount(), m.getAACount());
    EXPECT_EQ(back.getFn(), m.getFn());
    EXPECT_EQ(back.toStream(), m.toStream());
}

TEST(SearchMatrix, MalformedModelsAreLoadErrors)
{
    using namespace objstream;
    // The list names the matrix class and its array types. It is shared by all cases, because the
    // damaged trees are built from the same stream.
    const ClassWhitelist classes = {{"jspp.SearchMatrix", SearchMatrix::serialVersionUID},
                                    {"[I", suid::intArray},
                                    {"[[I", suid::intArray2},
                                    {"[D", suid::doubleArray},
                                    {"[[D", suid::doubleArray2}};
    const QByteArray good = fixture("searchmatrix.ser");
    struct Case {
        const char *what;
        // Each function spoils one property of a tree that was read correctly. The stream stays
        // well-formed, so the refusal must come from the checks on the content.
        std::function<void(Node &)> damage;
    };
    const std::vector<Case> cases = {
        {"alphabet 25", [](Node &n) { n.setField("ydim", Value::Int(25)); }},
        {"window 0", [](Node &n) { n.setField("xdim", Value::Int(0)); }},
        {"window longer than the table", [](Node &n) { n.setField("xdim", Value::Int(4)); }},
        {"cleavage offset past the window", [](Node &n) { n.setField("cpos", Value::Int(3)); }},
        {"negative cleavage offset", [](Node &n) { n.setField("cpos", Value::Int(-1)); }},
        {"no scores", [](Node &n) { n.setField("logprobmatrix", Value::Ref(nullptr)); }},
        {"no counts", [](Node &n) { n.setField("matrix", Value::Ref(nullptr)); }},
        {"short count row", [](Node &n) { n.refField("matrix")->refs[1]->ints.pop_back(); }},
        {"missing score row", [](Node &n) { n.refField("logprobmatrix")->refs[2] = nullptr; }},
        {"short background",
         [](Node &n) { n.setField("aafrequency", Value::Ref(Node::makeIntArray({1, 2}))); }},
        {"information of another length",
         [](Node &n) { n.setField("information", Value::Ref(Node::makeDoubleArray({1.0}))); }},
        {"negative count", [](Node &n) { n.refField("matrix")->refs[0]->ints[3] = -1; }},
        {"column sum past 32 bits",
         [](Node &n) {
             // Each of the two cells fits into 32 bits, but their sum of 4294967294 does not. The
             // check must add in a wider type or it would see a wrapped total.
             n.refField("matrix")->refs[1]->ints[0] = 2147483647;
             n.refField("matrix")->refs[1]->ints[1] = 2147483647;
         }},
        {"row sum past 32 bits",
         [](Node &n) {
             // The same letter at two positions: 2000000000 fits on its own, and only the sum over
             // the positions, at least 4000000000, is too large.
             n.refField("matrix")->refs[0]->ints[5] = 2000000000;
             n.refField("matrix")->refs[1]->ints[5] = 2000000000;
         }},
        {"negative background count",
         [](Node &n) { n.refField("aafrequency")->ints[0] = -5; }},
        {"background total past 32 bits",
         [](Node &n) {
             // Two letters of the background at the 32-bit maximum, so that the total count
             // overflows and not a single entry.
             n.refField("aafrequency")->ints[0] = 2147483647;
             n.refField("aafrequency")->ints[1] = 2147483647;
         }},
    };
    for (const Case &c : cases) {
        // Read anew for every case, because the damage changes the tree and must not carry over to
        // the next one.
        NodePtr root = readStream(good, classes);
        c.damage(*root);
        EXPECT_THROW(SearchMatrix::fromStream(writeStream(root)), FormatError) << c.what;
    }
    // A stream of another class, a stream cut short and a missing file all give the same exception
    // type, so a caller has one error to handle.
    EXPECT_THROW(SearchMatrix::fromStream(fixture("tmhsearch.ser")), FormatError);
    EXPECT_THROW(SearchMatrix::fromStream(good.left(good.size() - 3)), FormatError);
    EXPECT_THROW(SearchMatrix::load(QStringLiteral("/no/such/file.smx")), FormatError);
}

TEST(SearchMatrix, ShippedMatrices)
{
    const struct {
        const char *file;
        int xdim, cpos, windows, aacount;
        double cutoff, upper, fn;
    } shipped[] = {
        {":/gramn.smx", 18, 15, 560, 915936, -47.935518978119013, -43.19330034586811, 0.10543588112947758},
        {":/gramp.smx", 22, 20, 236, 477439, -59.909118160239075, -56.600172172873016, 0.15110551876913622},
        {":/eukarya.smx", 20, 15, 2727, 2639372, -52.561052540231415, -50.319259197242303,
         0.22303572341477346},
    };
    for (const auto &s : shipped) {
        const SearchMatrix m = SearchMatrix::load(s.file);
        EXPECT_EQ(m.getSequenceLength(), s.xdim) << s.file;
        EXPECT_EQ(m.getCleavagePosition(), s.cpos) << s.file;
        EXPECT_EQ(m.getAACount(), s.aacount) << s.file;
        EXPECT_EQ(m.getCutOffScore(), s.cutoff) << s.file;
        EXPECT_EQ(m.getUpperCut(), s.upper) << s.file;
        EXPECT_DOUBLE_EQ(m.getFn(), s.fn) << s.file;
        const auto freq = *m.getFrequencies();
        for (int i = 0; i < s.xdim; ++i) {
            EXPECT_EQ(m.getColumnSum(i), s.windows) << s.file << " " << i;
            for (int j = 0; j < 26; ++j) {
                const double cell = m.getLogProbMatrix()[std::size_t(i)][std::size_t(j)];
                EXPECT_TRUE(std::isfinite(cell)) << s.file;
                const double count = m.getMatrix()[std::size_t(i)][std::size_t(j)];
                const double q = double(freq[std::size_t(j)]) / s.aacount;
                const double expected = count > 0 && q > 0 ? std::log(0.05 * count / (s.windows * q))
                                                           : std::log(1.0 / (s.windows + 1));
                EXPECT_DOUBLE_EQ(cell, expected) << s.file << " " << i << " " << j;
            }
        }
        // A protein shorter than w + 2 has no window: position 0, probability 0.
        const SignalPeptideScan shortOne = m.scanSignalPeptide(QString(s.xdim + 1, QChar('l')));
        EXPECT_EQ(shortOne.position, 0);
        EXPECT_EQ(shortOne.probability, 0.0f);
        // The three optional arrays are absent in the shipped files.
        using namespace objstream;
        QFile f(s.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const NodePtr root = readStream(f.readAll(), {{"jspp.SearchMatrix", SearchMatrix::serialVersionUID},
                                                      {"[I", suid::intArray},
                                                      {"[[I", suid::intArray2},
                                                      {"[D", suid::doubleArray},
                                                      {"[[D", suid::doubleArray2}});
        EXPECT_EQ(root->refField("information"), nullptr);
        EXPECT_EQ(root->refField("positions"), nullptr);
        EXPECT_EQ(root->refField("probmatrix"), nullptr);
    }
}

TEST(SearchMatrix, KnownSignalPeptides)
{
    const SearchMatrix gramn = SearchMatrix::load(":/gramn.smx");
    const SearchMatrix eukarya = SearchMatrix::load(":/eukarya.smx");
    // The cases refer to the two matrices above instead of copying them, so both must outlive this
    // table. The position equals the number of residues in the signal peptide.
    const struct {
        const SearchMatrix &m;
        const char *what;
        QString sequence;
        int position; // 0: not secreted
    } cases[] = {
        {gramn, "OmpA", ompA.toLower(), 21},
        {gramn, "LacZ", lacZ.toLower(), 0},
        {eukarya, "albumin", albumin.toLower(), 18},
        {eukarya, "lysozyme", lysozyme.toLower(), 18},
    };
    for (const auto &c : cases) {
        const SignalPeptideScan r = c.m.scanSignalPeptide(c.sequence);
        // For a protein without a signal peptide only the probability is checked: the scan also
        // reports the position of its best window when that window scores below the cut-off.
        if (c.position) {
            EXPECT_EQ(r.position, c.position) << c.what;
            EXPECT_GE(r.probability, 0.5f) << c.what;
        } else {
            EXPECT_LT(r.probability, 0.5f) << c.what;
        }
    }
}

TEST(SignalPeptidePredictor, ScansWholeSequence)
{
    // A predictor without a matrix can be created but not used for a prediction, and its raw score
    // is -1 until a scan has run.
    SignalPeptidePredictor none;
    EXPECT_THROW(none.predictPosition("AAAA"), std::logic_error);
    EXPECT_EQ(none.getRawScore(), -1.0);

    // No 80-residue limit: a W run at start 90 is found; offset = cpos + 1.
    SearchMatrix m = wMatrix(18, 15);
    m.setLimits(-10.0, -5.0);
    SignalPeptidePredictor p(m);
    QString s(150, QChar('A'));
    for (int i = 90; i < 108; ++i)
        s[i] = QChar('W');
    // The run starts at 90, so the position is 90 + 15 + 1 = 106. This variant ranks windows by
    // the raw score, hence a best of exactly 0.
    EXPECT_EQ(p.predictEnhancedPosition(s), 106);
    EXPECT_EQ(p.getRawScore(), 0.0);
    EXPECT_EQ(p.getScore(), 1.0);
    EXPECT_TRUE(p.isSignalPeptide());
    // With getScore the best is the shifted score.
    EXPECT_EQ(p.predictPosition(s), 106);
    // Same window, other scale: the shifted score is (0 + 10) * 0.1 - 10 = -9. The value of
    // getRawScore thus depends on which of the two predictions ran last.
    EXPECT_DOUBLE_EQ(p.getRawScore(), (0.0 + 10.0) * 0.1 - 10.0);
    // Nothing scored: 0, and the best stays -100.
    EXPECT_EQ(p.predictPosition("AAAA"), 0);
    EXPECT_EQ(p.getRawScore(), -100.0);
    EXPECT_FALSE(p.isSignalPeptide());

    // Training form: offset is cpos itself; the background comes from the negatives.
    SignalPeptidePredictor t(QStringList{"WWW", "WWW"}, QStringList{QString(29, QChar('A')) + "W"}, 1);
    ASSERT_TRUE(t.getPositive() && t.getNegative());
    EXPECT_EQ(t.getPositive()->getAACount(), 30);
    EXPECT_EQ(t.getNegative()->getColumnSum(0), 1);
    EXPECT_EQ(t.predictEnhancedPosition("AAWWWAAA"), 3);
}
