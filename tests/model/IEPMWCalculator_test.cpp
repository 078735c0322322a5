#include "model/IEPMWCalculator.h"

#include "base/Parallel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>

using namespace pelnora;

namespace {
class CalculatorTest : public ::testing::Test {
  protected:
    // Resetting on both sides matters because the table is static: an edit left behind by one test
    // would change the numbers that the next one expects.
    void SetUp() override { IEPMWCalculator::resetTable(); }
    void TearDown() override { IEPMWCalculator::resetTable(); }
};

// Gives the current table as editor text. QString::number keeps six significant digits, so
// 75.05667 becomes "75.0567": setting this table back unedited already shifts some masses, while
// pK values such as 10.53 survive. Tests built on it can compare pI values but not exact masses.
IEPMWCalculator::TextTable textTable()
{
    IEPMWCalculator::TextTable t;
    for (const auto &row : IEPMWCalculator::getpKsMW())
        t.push_back({QString::number(row[0]), QString::number(row[1]),
                     QString::number(static_cast<int>(row[2]))});
    return t;
}
} // namespace

TEST_F(CalculatorTest, Masses)
{
    EXPECT_EQ(IEPMWCalculator::calcMass(""), 18.0153f);
    EXPECT_EQ(IEPMWCalculator::calcMass("G"), 75.05667f);
    EXPECT_EQ(IEPMWCalculator::calcMass("g"), 75.05667f);
    // Letters without a mass and other characters add nothing.
    EXPECT_EQ(IEPMWCalculator::calcMass("MKVX"), IEPMWCalculator::calcMass("MKV"));
    EXPECT_EQ(IEPMWCalculator::calcMass("m k-v*1"), IEPMWCalculator::calcMass("mkv"));
    // Dipeptide GG loses one water: 2 * 75.05667 - 18.0153.
    EXPECT_NEAR(IEPMWCalculator::calcMass("GG"), 132.09804, 1e-3);
}

TEST_F(CalculatorTest, IsoelectricPoints)
{
    // Only the terminal groups: they balance between pH 5 and 6.
    const float gly = IEPMWCalculator::calcPi("GGGG");
    EXPECT_GT(gly, 5.0f);
    EXPECT_LT(gly, 6.0f);
    EXPECT_NEAR(IEPMWCalculator::calcCharge("GGGG", gly), 0.0f, 1e-3);
    EXPECT_EQ(IEPMWCalculator::calcPi(""), gly);
    // Acidic and basic sequences land on their side of neutral.
    EXPECT_LT(IEPMWCalculator::calcPi("DDDDEEEE"), 4.0f);
    EXPECT_GT(IEPMWCalculator::calcPi("KKKKRRRR"), 11.0f);
    EXPECT_EQ(IEPMWCalculator::calcPi("mkvd"), IEPMWCalculator::calcPi("MKVD"));
    // The charge falls with pH.
    EXPECT_GT(IEPMWCalculator::calcCharge("KDE", 2.0f), IEPMWCalculator::calcCharge("KDE", 12.0f));
    std::array<int, 26> counts{};
    counts['k' - 'a'] = 1;
    EXPECT_EQ(IEPMWCalculator::charge(counts, 7.0f), IEPMWCalculator::calcCharge("K", 7.0f));
}

TEST_F(CalculatorTest, ExchangeFormHasTheTwentyStandardRows)
{
    const auto t = IEPMWCalculator::getpKsMW();
    ASSERT_EQ(t.size(), 20u);
    EXPECT_EQ(t[8][0], 146.1783f); // lysine
    EXPECT_EQ(t[8][1], 10.53f);
    EXPECT_EQ(t[8][2], 2.0f);
    EXPECT_EQ(t[0][0], 89.0834f);  // alanine
    EXPECT_EQ(t[19][0], 181.17418f); // tyrosine
}

TEST_F(CalculatorTest, DefaultTableHasEveryRow)
{
    // Independent references: the free amino acids' molecular formulas with
    // the standard atomic weights (the table's masses are within 0.025 Da of
    // them), the side-chain pKs of Lehninger's table (cysteine's 8.5 and the
    // hydroxyls' 13.6 are this program's own), and which side chains take a
    // charge: acids lose a proton, bases take one.
    const double C = 12.011, H = 1.008, N = 14.007, O = 15.999, S = 32.06;
    const auto mass = [&](int c, int h, int n, int o, int s) {
        return c * C + h * H + n * N + o * O + s * S;
    };
    enum Kind { None = 0, Acid = 1, Base = 2 };
    const struct {
        char letter;
        double mass;
        float pK;
        Kind kind;
    } rows[] = {
        {'a', mass(3, 7, 1, 2, 0), 0.0f, None},     {'c', mass(3, 7, 1, 2, 1), 8.5f, Acid},
        {'d', mass(4, 7, 1, 4, 0), 3.65f, Acid},    {'e', mass(5, 9, 1, 4, 0), 4.25f, Acid},
        {'f', mass(9, 11, 1, 2, 0), 0.0f, None},    {'g', mass(2, 5, 1, 2, 0), 0.0f, None},
        {'h', mass(6, 9, 3, 2, 0), 6.0f, Base},     {'i', mass(6, 13, 1, 2, 0), 0.0f, None},
        {'k', mass(6, 14, 2, 2, 0), 10.53f, Base},  {'l', mass(6, 13, 1, 2, 0), 0.0f, None},
        {'m', mass(5, 11, 1, 2, 1), 0.0f, None},    {'n', mass(4, 8, 2, 3, 0), 0.0f, None},
        {'p', mass(5, 9, 1, 2, 0), 0.0f, None},     {'q', mass(5, 10, 2, 3, 0), 0.0f, None},
        {'r', mass(6, 14, 4, 2, 0), 12.48f, Base},  {'s', mass(3, 7, 1, 3, 0), 13.6f, Acid},
        {'t', mass(4, 9, 1, 3, 0), 13.6f, Acid},    {'v', mass(5, 11, 1, 2, 0), 0.0f, None},
        {'w', mass(11, 12, 2, 2, 0), 0.0f, None},   {'y', mass(9, 11, 1, 3, 0), 10.07f, Acid},
    };
    const auto exchange = IEPMWCalculator::getpKsMW();
    ASSERT_EQ(exchange.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto &r = rows[i];
        SCOPED_TRACE(std::string(1, r.letter));
        const IEPMWCalculator::Row row = IEPMWCalculator::row(r.letter);
        EXPECT_NEAR(row[0], r.mass, 0.025);
        EXPECT_EQ(row[1], r.pK);
        EXPECT_EQ(row[2], float(r.kind));
        EXPECT_EQ(IEPMWCalculator::row(static_cast<char>(r.letter - 'a' + 'A')), row);
        EXPECT_EQ(exchange[i], row); // the exchange form keeps the letter order
    }
    // The letters of no standard amino acid weigh nothing and take no charge.
    for (char letter : std::string("bjouxz")) {
        SCOPED_TRACE(std::string(1, letter));
        EXPECT_EQ(IEPMWCalculator::row(letter), (IEPMWCalculator::Row{0.0f, 0.0f, 0.0f}));
    }
}

TEST_F(CalculatorTest, FloatTableReplacesOnlyWithTwentyRows)
{
    auto t = IEPMWCalculator::getpKsMW();
    t.pop_back();
    const float before = IEPMWCalculator::calcMass("Y");
    IEPMWCalculator::setpKsMW(t); // 19 rows: ignored
    EXPECT_EQ(IEPMWCalculator::calcMass("Y"), before);

    auto full = IEPMWCalculator::getpKsMW();
    // Row 5 is 'g', the seventh letter, because 'b' has no row. Reading 'x' afterwards checks that
    // the 20 rows go to their own letters and leave the others at zero.
    full[5][0] = 100.0f; // glycine
    IEPMWCalculator::setpKsMW(full);
    EXPECT_EQ(IEPMWCalculator::row('g')[0], 100.0f);
    EXPECT_EQ(IEPMWCalculator::row('x')[0], 0.0f);
}

TEST_F(CalculatorTest, AcidTypeSetToNoneRaisesThePi)
{
    const float before = IEPMWCalculator::calcPi("DDDDGK");
    auto cells = textTable();
    cells[2][2] = "0"; // aspartate: no charge
    ASSERT_TRUE(IEPMWCalculator::setpKsMW(cells));
    EXPECT_GT(IEPMWCalculator::calcPi("DDDDGK"), before);
    EXPECT_EQ(IEPMWCalculator::getpKsMW()[2][2], 0.0f);
}

TEST_F(CalculatorTest, BadEditorCellsChangeNothing)
{
    const auto before = IEPMWCalculator::getpKsMW();
    struct Case {
        int row, col;
        const char *text;
    } cases[] = {{0, 0, "abc"}, {19, 1, ""},   {10, 2, "3"}, {10, 2, "-1"},
                 {10, 2, "1.5"}, {4, 0, "NaN"}, {4, 1, "Infinity"}};
    for (const auto &c : cases) {
        auto cells = textTable();
        cells[0][0] = "1.0"; // a valid change before the bad cell
        cells[c.row][c.col] = c.text;
        EXPECT_FALSE(IEPMWCalculator::setpKsMW(cells)) << c.text;
        EXPECT_EQ(IEPMWCalculator::getpKsMW(), before) << c.text;
    }
    auto shortTable = textTable();
    shortTable.pop_back();
    EXPECT_FALSE(IEPMWCalculator::setpKsMW(shortTable));
}

TEST_F(CalculatorTest, ATableStateKeepsComputingWithTheTableItWasTakenFrom)
{
    const QString seq = QStringLiteral("MKKLLPTAAAGLLLLAAQPAMAADDDD");
    const IEPMWCalculator::PiMass before = IEPMWCalculator::calcPiMass(seq);
    const IEPMWCalculator::TableState state = IEPMWCalculator::currentTable();
    EXPECT_EQ(state.version, IEPMWCalculator::tableVersion());

    auto table = IEPMWCalculator::getpKsMW();
    table[2][2] = IEPMWCalculator::TYPE_NONE; // aspartate: no charge
    table[0][0] = 100.0f;                     // alanine heavier
    IEPMWCalculator::setpKsMW(table);
    const IEPMWCalculator::PiMass now = IEPMWCalculator::calcPiMass(seq);
    ASSERT_NE(now.pi, before.pi);
    ASSERT_NE(now.mass, before.mass);

    const IEPMWCalculator::PiMass old = IEPMWCalculator::calcPiMass(state, seq);
    EXPECT_EQ(old.pi, before.pi);
    EXPECT_EQ(old.mass, before.mass);
    EXPECT_EQ(old.table, before.table);
    const IEPMWCalculator::PiMass fresh =
        IEPMWCalculator::calcPiMass(IEPMWCalculator::currentTable(), seq);
    EXPECT_EQ(fresh.pi, now.pi);
    EXPECT_EQ(fresh.mass, now.mass);
    EXPECT_EQ(fresh.table, now.table);
}

TEST_F(CalculatorTest, ResultsDoNotDependOnWhatWasComputedBefore)
{
    // Powers of ten are kept per pH between calls; the order of the calls,
    // the thread and earlier tables must not change any result.
    std::mt19937 rng(7);
    const QString letters = QStringLiteral("ACDEFGHIKLMNPQRSTVWYXBUZ");
    std::vector<QString> seqs;
    for (int i = 0; i < 2000; ++i) {
        QString s;
        const int len = 1 + static_cast<int>(rng() % 400);
        for (int k = 0; k < len; ++k)
            s += letters[static_cast<int>(rng() % letters.size())];
        seqs.push_back(s);
    }
    std::vector<float> forward;
    for (const auto &s : seqs)
        forward.push_back(IEPMWCalculator::calcPi(s));

    auto cells = textTable();
    cells[8][1] = "9.0"; // lysine pK: a different table in between
    ASSERT_TRUE(IEPMWCalculator::setpKsMW(cells));
    const float changed = IEPMWCalculator::calcPi("KKKK");
    IEPMWCalculator::resetTable();
    EXPECT_NE(changed, IEPMWCalculator::calcPi("KKKK"));

    std::vector<float> backward(seqs.size());
    for (std::size_t i = seqs.size(); i-- > 0;)
        backward[i] = IEPMWCalculator::calcPi(seqs[i]);
    EXPECT_EQ(forward, backward);

    std::vector<float> other(seqs.size());
    std::thread t([&] {
        for (std::size_t i = 0; i < seqs.size(); i += 2)
            other[i] = IEPMWCalculator::calcPi(seqs[i]);
        for (std::size_t i = 1; i < seqs.size(); i += 2)
            other[i] = IEPMWCalculator::calcPi(seqs[i]);
    });
    t.join();
    EXPECT_EQ(forward, other);

    // Every core at once on the kept powers, made anew for a new table
    // version: threads filling the same steps side by side agree.
    IEPMWCalculator::resetTable();
    std::vector<float> together(seqs.size());
    parallelFor(int(seqs.size()),
                [&](int i) { together[std::size_t(i)] = IEPMWCalculator::calcPi(seqs[std::size_t(i)]); });
    EXPECT_EQ(forward, together);
}

// Threads that live on (those of parallelFor) keep the table they read
// last; a changed table must reach them before their next result.
TEST_F(CalculatorTest, AChangedTableReachesThreadsThatComputedBefore)
{
    const QString lysines = QStringLiteral("KKKKGG");
    // Each index writes its own float, so the threads need no lock. The first call matters: it
    // lets the threads read the default table, which later calls must find replaced.
    const auto onEveryThread = [&] {
        std::vector<float> pi(3000);
        parallelFor(int(pi.size()),
                    [&](int i) { pi[std::size_t(i)] = IEPMWCalculator::calcPi(lysines); });
        return pi;
    };
    const float old = IEPMWCalculator::calcPi(lysines);
    EXPECT_EQ(onEveryThread(), std::vector<float>(3000, old));
    auto cells = textTable();
    cells[8][1] = "9.0"; // lysine pK
    ASSERT_TRUE(IEPMWCalculator::setpKsMW(cells));
    const float changed = IEPMWCalculator::calcPi(lysines);
    ASSERT_NE(changed, old);
    EXPECT_EQ(onEveryThread(), std::vector<float>(3000, changed));
    IEPMWCalculator::resetTable();
    EXPECT_EQ(onEveryThread(), std::vector<float>(3000, old));
}

namespace {

// The pI bisection and the MW sum written out plainly, one charge evaluation
// at a time from the current table, without any of the calculator's shortcuts.
float plainCharge(const std::array<int, 26> &count, float pH)
{
    // Without charged residues q is zero where 8.0 - pH equals pH - 3.1, at pH 5.55, so GGGG lands
    // between 5 and 6. These exponents are computed in double, whereas the pK differences below
    // are taken in float first; exact agreement depends on keeping both as they are.
    const float n = static_cast<float>(std::pow(10.0, 8.0 - pH));
    const float c = static_cast<float>(std::pow(10.0, pH - 3.1));
    float q = n / (n + 1) - c / (c + 1);
    // Float addition depends on order, so the letters are added from a to z, and count * x is
    // formed before the division; regrouping could change the last bit.
    for (int i = 0; i < 26; ++i) {
        const auto row = IEPMWCalculator::row(static_cast<char>('a' + i));
        const float pK = row[1];
        // A pK of 0 switches a row off whatever its type. At pH equal to pK, x is 1 and each
        // residue contributes half a charge.
        if (row[2] == 1.0f && pK != 0.0f) {
            const float x = static_cast<float>(std::pow(10.0, static_cast<double>(pH - pK)));
            q = q - count[i] * x / (x + 1);
        } else if (row[2] == 2.0f && pK != 0.0f) {
            const float x = static_cast<float>(std::pow(10.0, static_cast<double>(pK - pH)));
            q = q + count[i] * x / (x + 1);
        }
    }
    return q;
}

float plainPi(const QString &seq)
{
    std::array<int, 26> count{};
    for (QChar ch : seq) {
        const char16_t u = ch.unicode();
        if (u >= 'A' && u <= 'Z')
            ++count[u - 'A'];
        else if (u >= 'a' && u <= 'z')
            ++count[u - 'a'];
    }
    // The first step is 6.5, to 0.5 or 13.5, then 3.25, 1.625 and so on, so the search stays
    // between -6 and 20. q starts at 10 only to enter the loop.
    float pH = 7.0f, step = 13.0f, q = 10.0f;
    int i = 0;
    while (std::fabs(q) > 0.0001) {
        // pH still moves after q was taken, so the returned value lies one step beyond the pH
        // whose charge met the limit, unless q was exactly 0.
        q = plainCharge(count, pH);
        if (q < 0) {
            step = step / 2;
            pH = pH - step;
        } else if (q > 0) {
            step = step / 2;
            pH = pH + step;
        }
        // The loop leaves here with i at 1001, on its 1002nd pass; long before that the step is
        // too small to change a float pH.
        if (i > 1000)
            break;
        ++i;
    }
    return pH;
}

float plainMass(const QString &seq)
{
    float sum = 0;
    for (QChar ch : seq) {
        const char16_t u = ch.unicode();
        char letter = 0;
        if (u >= 'A' && u <= 'Z')
            letter = static_cast<char>(u - 'A' + 'a');
        else if (u >= 'a' && u <= 'z')
            letter = static_cast<char>(u);
        if (!letter)
            continue;
        const float m = IEPMWCalculator::row(letter)[0];
        // 18.0153 is a double, so difference and sum are formed in double and rounded to float at
        // each letter; writing 18.0153f could alter the last digits. A letter of zero mass is
        // skipped, as it would otherwise subtract a water.
        if (m != 0.0f)
            sum += m - 18.0153;
    }
    return sum + 18.0153f;
}

} // namespace

TEST_F(CalculatorTest, AgreesExactlyWithThePlainComputation)
{
    std::mt19937 rng(11);
    const QString letters = QStringLiteral("ACDEFGHIKLMNPQRSTVWYXBacdkhry* 1");
    std::vector<QString> seqs = {"", "G", "GGGG", "K", "D", "CCCCYYYY", "HHHHHH"};
    for (int i = 0; i < 300; ++i) {
        QString s;
        const int len = static_cast<int>(rng() % 600);
        for (int k = 0; k < len; ++k)
            s += letters[static_cast<int>(rng() % letters.size())];
        seqs.push_back(s);
    }
    // ASSERT returns only from this lambda, so after a mismatch the test still goes on to the next
    // table. The plain functions read the table through row(), so one check serves both tables.
    auto check = [&](const char *table) {
        for (const QString &s : seqs) {
            ASSERT_EQ(IEPMWCalculator::calcPi(s), plainPi(s)) << table << ' ' << s.toStdString();
            ASSERT_EQ(IEPMWCalculator::calcMass(s), plainMass(s)) << table << ' '
                                                                  << s.toStdString();
            const auto both = IEPMWCalculator::calcPiMass(s);
            ASSERT_EQ(both.pi, plainPi(s)) << table;
            ASSERT_EQ(both.mass, plainMass(s)) << table;
        }
    };
    check("defaults");
    // An edited table: histidine without charge, cysteine alkaline, a new mass.
    auto t = IEPMWCalculator::getpKsMW();
    t[6][2] = 0.0f;
    t[1][2] = 2.0f;
    t[0][0] = 90.5f;
    t[8][1] = 9.25f;
    IEPMWCalculator::setpKsMW(t);
    check("edited");
}

// The values of many byte texts at once: each as the plain computation of
// its letters gives them, whatever the texts beside it, under the default
// and an edited table.
TEST_F(CalculatorTest, ManyTextsAgreeExactlyWithThePlainComputation)
{
    std::mt19937 rng(23);
    const std::string letters = "ACDEFGHIKLMNPQRSTVWYXBacdkhry* 1\r\x80\xc3\xa9\xff";
    std::vector<std::string> texts = {"", "G", "", "KKKK", std::string(3000, 'D'), "\xc3\xa9K"};
    for (int i = 0; i < 300; ++i) {
        std::string s;
        // Mostly protein lengths, some very short or long.
        const int len = i % 17 == 0 ? int(rng() % 4) : i % 29 == 0 ? 5000 : int(rng() % 700);
        for (int k = 0; k < len; ++k)
            s += letters[rng() % letters.size()];
        texts.push_back(s);
    }
    const auto check = [&](const char *table) {
        std::vector<std::string_view> views(texts.begin(), texts.end());
        // One text, a handful, and all (several groups of lanes).
        for (const std::size_t n : {std::size_t(1), std::size_t(7), views.size()}) {
            const auto state = IEPMWCalculator::currentTable();
            std::vector<IEPMWCalculator::PiMass> out(n);
            IEPMWCalculator::calcPiMass(state, std::span(views.data(), n), out.data());
            for (std::size_t i = 0; i < n; ++i) {
                const QString s = QString::fromLatin1(texts[i].data(), qsizetype(texts[i].size()));
                ASSERT_EQ(out[i].pi, plainPi(s)) << table << ' ' << i;
                ASSERT_EQ(out[i].mass, plainMass(s)) << table << ' ' << i;
                ASSERT_EQ(out[i].table, state.version);
            }
        }
    };
    check("defaults");
    auto t = IEPMWCalculator::getpKsMW();
    t[6][2] = 0.0f;
    t[1][2] = 2.0f;
    t[0][0] = 0.0f; // alanine without a mass adds nothing
    t[8][1] = 9.25f;
    IEPMWCalculator::setpKsMW(t);
    check("edited");
    // pK values far outside the usual ones: computed one protein at a time.
    t[8][1] = 30.0f;
    t[2][1] = -12.0f;
    IEPMWCalculator::setpKsMW(t);
    check("extreme pK");
}

// Proteins of every charge balance, from very acidic to very basic, many at
// once: every pI as one protein alone gets it.
TEST_F(CalculatorTest, ManyProteinsOfEveryChargeAgreeExactly)
{
    std::mt19937 rng(31);
    const std::string neutral = "AFGILMNPQVW";
    const std::string charged = "CDEHKRSTY";
    std::vector<std::string> texts;
    for (int i = 0; i < 4000; ++i) {
        // A share of charged residues, and within them a share of each.
        std::array<double, 9> weight{};
        for (double &w : weight)
            w = std::pow(double(rng() % 1000) / 1000.0, 3);
        std::discrete_distribution<int> pick(weight.begin(), weight.end());
        const int share = int(rng() % 100);
        const int len = i % 50 == 0 ? int(rng() % 20000) : int(rng() % 900);
        std::string s;
        for (int k = 0; k < len; ++k)
            s += int(rng() % 100) < share ? charged[std::size_t(pick(rng))]
                                          : neutral[rng() % neutral.size()];
        texts.push_back(s);
    }
    std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<IEPMWCalculator::PiMass> out(views.size());
    IEPMWCalculator::calcPiMass(IEPMWCalculator::currentTable(), views, out.data());
    float lowest = 14, highest = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString s = QString::fromLatin1(texts[i].data(), qsizetype(texts[i].size()));
        ASSERT_EQ(out[i].pi, plainPi(s)) << i << ' ' << texts[i];
        lowest = std::min(lowest, out[i].pi);
        highest = std::max(highest, out[i].pi);
    }
    EXPECT_LT(lowest, 3.0f);
    EXPECT_GT(highest, 12.0f);
}

TEST_F(CalculatorTest, BisectionGivesUpAfterTheIterationLimit)
{
    // So many residues charged near their pK that the charge jumps over the
    // band of +-0.0001 between two neighbouring float pH values.
    const QString seq = QString(50000, QLatin1Char('h')) + QString(50000, QLatin1Char('c'));
    testing::internal::CaptureStderr();
    const float pi = IEPMWCalculator::calcPi(seq);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("1000 iterations exceeded!\n tcharge=", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(pi, plainPi(seq));
    EXPECT_NEAR(pi, 7.25f, 0.01f);
    // Among many proteins it is given up the same way, once, and the others
    // are not held up.
    const std::string bytes = seq.toStdString();
    const std::vector<std::string_view> texts = {"KKDD", bytes, "HHCC", "DDDDK"};
    std::vector<IEPMWCalculator::PiMass> out(texts.size());
    testing::internal::CaptureStderr();
    IEPMWCalculator::calcPiMass(IEPMWCalculator::currentTable(), texts, out.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), err);
    EXPECT_EQ(out[1].pi, pi);
    for (const std::size_t i : {0, 2, 3}) {
        const QString text = QString::fromLatin1(texts[i].data(), qsizetype(texts[i].size()));
        EXPECT_EQ(out[i].pi, plainPi(text));
    }
    // A sequence that converges prints nothing.
    testing::internal::CaptureStderr();
    IEPMWCalculator::calcPi(QStringLiteral("HHCC"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
