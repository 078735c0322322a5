#include "model/DiskCache.h"
#include "model/IEPMWCalculator.h"
#include "model/Protein.h"

#include <QLocale>
#include <array>
#include <atomic>
#include <bit>
#include <random>
#include <thread>
#include <vector>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {

class ProteinTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The id counter and signal ranges outlive a single test, so they restart here; the first
        // protein that draws an id then gets 1000, which the id test relies on.
        Protein::resetClassState(1000);
        IEPMWCalculator::resetTable();
    }
    void TearDown() override
    {
        Protein::resetClassState(1000);
        // The default locale belongs to the whole process. Restoring it here rather than in the
        // test that sets Turkish also covers a test that ends early.
        QLocale::setDefault(QLocale::c());
    }
};

// An in-memory sequence store.
class MemoryCache : public DiskCache {
  public:
    std::int64_t saveBytes(const QByteArray &b) override
    {
        // The position handed out is the index of the new entry: the first save returns 0, the
        // second 1. Entries are not removed, so positions stay valid.
        store.push_back(b);
        return static_cast<std::int64_t>(store.size()) - 1;
    }
    // A position that was not handed out makes at() throw instead of yielding an empty sequence.
    QByteArray loadBytes(std::int64_t pos) override { return store.at(pos); }
    std::vector<QByteArray> store;
};

} // namespace

TEST_F(ProteinTest, SequenceIsFilteredToLowerCaseLetters)
{
    Protein p("name", "MKV*LL 12\n-x");
    EXPECT_EQ(p.getAAsequence(), "mkvllx");
    Protein q("name", "MKV*LL 12");
    EXPECT_EQ(q.getAAsequence(), "mkvll");
    EXPECT_EQ(q.getIEP(), IEPMWCalculator::calcPi("mkvll"));
    EXPECT_EQ(q.getMass(), IEPMWCalculator::calcMass("mkvll"));
}

// The letters of UTF-8 bytes, taken without decoding them, are those of
// the decoded text, whatever else the bytes hold.
TEST_F(ProteinTest, SequenceFromUtf8BytesEqualsSequenceFromTheDecodedText)
{
    const QByteArray cases[] = {
        "MKV*LL 12\r\n-x",
        "",
        "\xc3\xa9t\xc3\xa9M",              // two-byte characters
        "M\xe2\x82\xacK\xf0\x9f\x98\x80V", // three- and four-byte characters
        "A\xc3Z\xe2\x82Q\xf0\x9fW",        // sequences cut short before a letter
        "\x80\xbfK\xff\xfeL\xc0\xafM",     // stray continuation and invalid bytes
        QByteArray("N\0U\0L", 5),          // zero bytes
    };
    for (const QByteArray &bytes : cases) {
        Protein fromText("t", QString::fromUtf8(bytes));
        // This constructor draws no id of its own and leaves pI and mass uncomputed, so an id is
        // taken for it first and recalculate has to follow once the sequence is set.
        Protein fromBytes(Protein::takeIds(1), "b", Protein::Uncomputed{});
        // The length is passed along because one case holds zero bytes: built from the bare
        // pointer, the view of "N\0U\0L" would end after one byte instead of five.
        fromBytes.setAAsequenceFromUtf8(std::string_view(bytes.constData(), bytes.size()));
        fromBytes.recalculate();
        // Some cases are not valid text, so a failure prints the bytes in hex.
        EXPECT_EQ(fromBytes.getAAsequence(), fromText.getAAsequence()) << bytes.toHex().constData();
        EXPECT_EQ(fromBytes.getIEP(), fromText.getIEP()) << bytes.toHex().constData();
        EXPECT_EQ(fromBytes.getMass(), fromText.getMass()) << bytes.toHex().constData();
    }
}

TEST_F(ProteinTest, LowerCasingIgnoresTheLocale)
{
    // Under a Turkish locale a locale-aware lower-casing turns I into a
    // dotless i, which is no letter a-z: every isoleucine would be lost.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    Protein p("name", "MIIK");
    EXPECT_EQ(p.getAAsequence(), "miik");
    EXPECT_EQ(IEPMWCalculator::calcMass("MIIK"), IEPMWCalculator::calcMass("miik"));
}

TEST_F(ProteinTest, ConstructorsAndIdCounter)
{
    // A default-constructed protein gets id 0 and takes nothing from the counter, which is why the
    // next one made still receives 1000.
    Protein none;
    EXPECT_EQ(none.getID(), 0);
    EXPECT_EQ(none.getTMhelices(), -1);
    EXPECT_EQ(none.getCleavedIEP(), -1.0f);
    EXPECT_EQ(none.getCleavedMW(), -1.0f);
    EXPECT_EQ(none.getCleavageProbability(), -1.0f);
    EXPECT_TRUE(none.isVisible());
    EXPECT_FALSE(none.color.isValid());

    // Line breaks are dropped from names, not replaced by a space: "a\nb" becomes "ab".
    Protein a("a\nb", "GG");
    Protein b("n", "short\nname", "GG");
    Protein c("n", "sn", "org", "MKK", 4.5f, 1234.0f, 3, "P12345");
    Protein d("n", "MKK", 4.5f, 1234.0f);
    Protein e("n", 4.5f, 1234.0f);
    EXPECT_EQ(a.getID(), 1000);
    EXPECT_EQ(b.getID(), 1001);
    EXPECT_EQ(c.getID(), 1002);
    EXPECT_EQ(d.getID(), 1003);
    EXPECT_EQ(e.getID(), 1004);
    EXPECT_EQ(a.getName(), "ab");
    EXPECT_EQ(b.getShortName(), "shortname");
    EXPECT_EQ(a.getTMhelices(), -1);
    // The given pI and MW are kept even though they disagree with the sequence.
    EXPECT_EQ(c.getIEP(), 4.5f);
    EXPECT_EQ(c.getMass(), 1234.0f);
    EXPECT_EQ(c.getTMhelices(), 3);
    EXPECT_EQ(c.getAccNo(), "P12345");
    EXPECT_EQ(c.getOrganism(), "org");
    // Leaving out the helix count means 0 in the constructor that takes pI and mass, but -1 in the
    // one that takes just a name and a sequence.
    EXPECT_EQ(d.getTMhelices(), 0);
    EXPECT_EQ(d.getAAsequence(), "mkk");
    EXPECT_EQ(e.getAAsequence(), "");
    EXPECT_EQ(e.getIEP(), 4.5f);

    // Restored ids are kept and do not move the counter.
    a.setID(std::int64_t{5});
    a.setID(std::int32_t{-7});
    EXPECT_EQ(a.getID(), -7);
    Protein f("n", "G");
    // Five proteins used 1000 to 1004, so the next id is 1005 even though the first one now
    // carries -7.
    EXPECT_EQ(f.getID(), 1005);
}

TEST_F(ProteinTest, DisplayNameFallsBackToPrefixedAccession)
{
    // Sources 2 and 3 share a prefix; 0 and the unlisted 7 give the bare accession.
    struct Case {
        std::int16_t source;
        const char *expected;
    } cases[] = {{1, "TALVENOR:P1"}, {2, "SWP/TrEMBL:P1"}, {3, "SWP/TrEMBL:P1"},
                 {4, "GI:P1"},       {0, "P1"},            {7, "P1"}};
    for (const auto &c : cases) {
        Protein p;
        p.setAccNo("P1");
        p.setDataSource(c.source);
        EXPECT_EQ(p.getShortName(), c.expected);
        EXPECT_EQ(p.toString(), c.expected);
    }
    // Names are added from the weakest to the strongest: the full name replaces the prefixed
    // accession, and a short name then replaces the full name.
    Protein named;
    named.setAccNo("P1");
    named.setName("full name");
    EXPECT_EQ(named.getShortName(), "full name");
    named.setShortName("gene");
    EXPECT_EQ(named.getShortName(), "gene");
}

TEST_F(ProteinTest, CleavagePositionAndMatureValues)
{
    Protein p("n", "MKKLLPTAAAGLLLLAAQPAMAAEQKLISEEDL");
    // The threshold is inclusive: 0.49 is below 0.5 and yields position 0, while exactly 0.5
    // yields 23. Without an argument the stored position comes back whatever its probability.
    p.setCleavagePosition(23, 0.49f);
    EXPECT_EQ(p.getCleavagePosition(0.5f), 0);
    EXPECT_EQ(p.getCleavagePosition(), 23);
    p.setCleavagePosition(23, 0.5f);
    EXPECT_EQ(p.getCleavagePosition(0.5f), 23);

    // Never computed: using cleaved values changes nothing.
    p.setUseCleavedIEPWW(true);
    EXPECT_FALSE(p.isCleaved());

    // The flag set above was kept, so it takes effect as soon as the mature values exist, without
    // being set again.
    p.recalculate();
    EXPECT_TRUE(p.isCleaved());
    // The position counts the residues cut off. Dropping 23 of the 33 letters leaves indices 23 to
    // 32, "eqkliseedl".
    const QString mature = p.getAAsequence().mid(23);
    EXPECT_EQ(p.getCleavedIEP(), IEPMWCalculator::calcPi(mature));
    EXPECT_EQ(p.getCleavedMW(), IEPMWCalculator::calcMass(mature));
    p.setUseCleavedIEPWW(false);
    EXPECT_FALSE(p.isCleaved());

    // A position beyond the sequence leaves the mature values alone.
    Protein q("n", "MKK");
    q.setCleavagePosition(10, 0.9f);
    q.recalculate();
    EXPECT_EQ(q.getCleavedIEP(), -1.0f);
    EXPECT_EQ(q.getCleavedMW(), -1.0f);
}

TEST_F(ProteinTest, KeyedSignalsWidenTheirClassWideRange)
{
    Protein a, b;
    // A key that was not set reads as -1, both on the record and in the class-wide range.
    EXPECT_EQ(a.getSignal("Array Experiment 1"), -1.0f);
    EXPECT_EQ(Protein::getMinSignal("Array Experiment 1"), -1.0f);
    a.setSignal("Array Experiment 1", 2.0f);
    b.setSignal("Array Experiment 1", -3.0f);
    EXPECT_EQ(Protein::getMinSignal("Array Experiment 1"), -3.0f);
    EXPECT_EQ(Protein::getMaxSignal("Array Experiment 1"), 2.0f);
    EXPECT_EQ(a.getSignal("Array Experiment 1"), 2.0f);
    EXPECT_EQ(Protein::getMaxSignal("Array Experiment 2"), -1.0f);
    // Keyed signals do not touch the CAI range.
    EXPECT_EQ(Protein::getMinSignal(), -1.0f);
}

TEST_F(ProteinTest, CaiSignalRange)
{
    Protein a, b, c;
    // The first value becomes both ends of the range. If the range started from the -1 placeholder
    // instead, the minimum would stay at -1.
    a.setSignal(0.7f);
    EXPECT_EQ(Protein::getMinSignal(), 0.7f);
    EXPECT_EQ(Protein::getMaxSignal(), 0.7f);
    b.setSignal(0.4f);
    EXPECT_EQ(Protein::getMinSignal(), 0.4f);
    EXPECT_EQ(Protein::getMaxSignal(), 0.7f);
    c.setSignal(-1.0f); // "no value" does not widen the range
    EXPECT_EQ(Protein::getMinSignal(), 0.4f);
    EXPECT_EQ(a.getSignal(), 0.7f);
    // On a record the key "CAI" reads the plain signal, but the class-wide lookup by that key does
    // not reach the plain range.
    EXPECT_EQ(a.getSignal("CAI"), 0.7f);
    EXPECT_EQ(Protein::getMinSignal("CAI"), -1.0f); // the per-key tables are separate
}

TEST_F(ProteinTest, SignalRangesStayExactUnderConcurrentWorkers)
{
    // Workers (codon usage of imports, project loads) widen the ranges while
    // the GUI thread reads them for painting.
    constexpr int kThreads = 8, kPerThread = 20000, kKeys = 5000;
    std::atomic<bool> stop{false};
    // The sum gives the reads a use, and a NaN in it would show that a read returned something
    // that was not stored.
    std::thread painter([&] {
        float sink = 0;
        for (int k = 0; !stop; k = (k + 1) % kKeys)
            sink += Protein::getMaxSignal(QString::number(k)) +
                    Protein::getMinSignal(QString::number(k)) + Protein::getMaxSignal();
        EXPECT_FALSE(std::isnan(sink));
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t] {
            Protein p;
            for (int i = 0; i < kPerThread; ++i) {
                // Each thread has its own block of values: thread 1 starts at 20000 and thread 7
                // ends at 159999. Whole numbers of this size are exact in a float, so the limits
                // below can be compared for equality.
                const float v = static_cast<float>(t * kPerThread + i);
                p.setSignal(QString::number(i % kKeys), v - 5000.0f);
                // The added 1 keeps the plain signal above zero; it runs from 1/160000 to 1.
                p.setSignal((v + 1.0f) / (kThreads * kPerThread));
            }
        });
    for (auto &w : workers)
        w.join();
    // The painter is stopped after the workers have been joined, so that it keeps reading for as
    // long as they write. It must be joined before it goes out of scope, or the program would
    // terminate.
    stop = true;
    painter.join();

    for (int k = 0; k < kKeys; ++k) {
        SCOPED_TRACE(k);
        // Key k gets the values i - 5000 of every thread with i % kKeys == k.
        const int lastI = (kPerThread - 1) - ((kPerThread - 1 - k) % kKeys);
        // The minimum comes from thread 0 at i = k. For k = 4999 that is -1, which counts as a
        // value here, although a plain signal of -1 would not.
        EXPECT_EQ(Protein::getMinSignal(QString::number(k)), k - 5000.0f);
        // The maximum comes from the last thread at its last i for this key. For k = 0, lastI is
        // 19999 - 4999 = 15000, giving 140000 + 15000 - 5000 = 150000.
        EXPECT_EQ(Protein::getMaxSignal(QString::number(k)),
                  static_cast<float>((kThreads - 1) * kPerThread + lastI) - 5000.0f);
    }
    EXPECT_EQ(Protein::getMinSignal(), 1.0f / (kThreads * kPerThread));
    EXPECT_EQ(Protein::getMaxSignal(), 1.0f);
}

TEST_F(ProteinTest, UndefinedSignalsDoNotPoisonTheRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Protein a, b;
    // Comparisons with NaN are false, so a NaN accepted as the starting value could not be
    // displaced by later values. The record itself still keeps it.
    a.setSignal(nan); // first value of the run
    b.setSignal(0.3f);
    EXPECT_EQ(Protein::getMinSignal(), 0.3f);
    EXPECT_EQ(Protein::getMaxSignal(), 0.3f);
    EXPECT_TRUE(std::isnan(a.getSignal()));
    a.setSignal("Array Experiment 2", nan);
    b.setSignal("Array Experiment 2", 1.5f);
    EXPECT_EQ(Protein::getMinSignal("Array Experiment 2"), 1.5f);
}

TEST_F(ProteinTest, SignalRangesStartAfreshAndTakeInRecordsAgain)
{
    Protein a, b;
    a.setSignal(0.7f);
    a.setSignal("Array Experiment 1", 2.0f);
    b.setSignal(0.1f);
    b.setSignal("Array Experiment 1", -3.0f);
    Protein::resetSignalRanges();
    EXPECT_EQ(Protein::getMinSignal(), -1.0f);
    EXPECT_EQ(Protein::getMaxSignal(), -1.0f);
    EXPECT_EQ(Protein::getMinSignal("Array Experiment 1"), -1.0f);
    EXPECT_EQ(a.getSignal(), 0.7f) << "the records keep their values";

    // Only the records taken in count; CAI stays out of the keyed tables.
    Protein c;
    c.setSignal(-1.0f);
    Protein::resetSignalRanges();
    // One call takes in both the plain signal and the keyed ones. b is left out, so its 0.1 and -3
    // do not show up in the limits below.
    a.addToSignalRanges();
    c.addToSignalRanges();
    EXPECT_EQ(Protein::getMinSignal(), 0.7f);
    EXPECT_EQ(Protein::getMaxSignal(), 0.7f);
    EXPECT_EQ(Protein::getMinSignal("Array Experiment 1"), 2.0f);
    EXPECT_EQ(Protein::getMaxSignal("Array Experiment 1"), 2.0f);
    EXPECT_EQ(Protein::getMinSignal("CAI"), -1.0f);
}

TEST_F(ProteinTest, OrderIsByCaseInsensitiveShortName)
{
    // The first two differ just in case and must tie; d has no short name and is compared as
    // "zzz".
    Protein a("n", "Abc", "G"), b("n", "aBC", "G"), c("n", "abd", "G"), d("zzz", "G");
    EXPECT_EQ(a.compareTo(b), 0);
    EXPECT_LT(a.compareTo(c), 0);
    EXPECT_GT(c.compareTo(a), 0);
    EXPECT_LT(a.compareTo(d), 0); // d's display name is its name
}

TEST_F(ProteinTest, SequenceCacheKeepsOnlyThePosition)
{
    auto cache = std::make_shared<MemoryCache>();
    // The cache has to be in place before the proteins are built, since the constructor is what
    // stores the sequence.
    Protein::setCache(cache);
    Protein p("n", "MKV");
    Protein q("n", "GGW");
    EXPECT_EQ(cache->store.size(), 2u);
    EXPECT_EQ(p.getAAsequence(), "mkv");
    EXPECT_EQ(q.getAAsequence(), "ggw");
    EXPECT_EQ(q.getMass(), IEPMWCalculator::calcMass("ggw"));
    // The cache is shared by the class, so it is taken out again, after the last read of the two
    // sequences stored in it.
    Protein::setCache(nullptr);
    EXPECT_EQ(Protein::getCache(), nullptr);
}

TEST_F(ProteinTest, MatureValuesAtTheEdgesOfTheSequence)
{
    // Positions from 1 up to and including the length are computed. With four residues, 4 leaves
    // an empty mature form that still gets values, while 5 is past the end and 0 or less means no
    // cut.
    struct Case {
        int position;
        bool computed;
        const char *mature;
    } cases[] = {{0, false, ""}, {-3, false, ""}, {1, true, "kvd"},
                 {4, true, ""},  {5, false, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        Protein p("n", "MKVD");
        p.setCleavagePosition(c.position, 0.9f);
        p.setUseCleavedIEPWW(true);
        p.recalculate();
        // recalculate leaves the cleavage data and the flag alone
        EXPECT_EQ(p.getCleavagePosition(), c.position);
        EXPECT_EQ(p.getCleavageProbability(), 0.9f);
        EXPECT_EQ(p.isCleaved(), c.computed);
        if (c.computed) {
            EXPECT_EQ(p.getCleavedIEP(), IEPMWCalculator::calcPi(c.mature));
            EXPECT_EQ(p.getCleavedMW(), IEPMWCalculator::calcMass(c.mature));
        } else {
            EXPECT_EQ(p.getCleavedIEP(), -1.0f);
            EXPECT_EQ(p.getCleavedMW(), -1.0f);
        }
    }
    // An empty sequence computes nothing, whatever the position.
    Protein empty("n", "");
    empty.setCleavagePosition(2, 0.9f);
    empty.recalculate();
    // With no residues the mass is 18.0153, not zero, so a mass of zero cannot serve as the sign
    // of an empty sequence.
    EXPECT_EQ(empty.getMass(), 18.0153f);
    EXPECT_EQ(empty.getCleavedMW(), -1.0f);
}

TEST_F(ProteinTest, RecalculateFollowsAChangedSequenceAndTable)
{
    Protein p("n", "GG");
    const float gg = p.getMass();
    p.setAAsequence("GGW");
    EXPECT_EQ(p.getMass(), gg); // nothing recomputed until asked
    p.recalculate();
    EXPECT_EQ(p.getMass(), IEPMWCalculator::calcMass("ggw"));
    // Editing t changes nothing for the calculator until it is handed back through setpKsMW.
    // Column 0 feeds the mass.
    auto t = IEPMWCalculator::getpKsMW();
    t[18][0] = 300.0f; // tryptophan
    IEPMWCalculator::setpKsMW(t);
    p.recalculate();
    EXPECT_EQ(p.getMass(), IEPMWCalculator::calcMass("ggw"));
    EXPECT_NE(p.getMass(), gg);
    IEPMWCalculator::resetTable();
}

TEST_F(ProteinTest, KeptValuesNeverOutliveWhatTheyWereComputedFrom)
{
    // pI and MW are kept between recalculations of the same sequence and
    // table; everything they depend on makes the next one compute again.
    const QString seq = QStringLiteral("MKKLLPTAAAGLLLLAAQPAMADEKRHHYCST");
    Protein p("n", seq);
    const float pi = p.getIEP(), mw = p.getMass();
    p.recalculate();
    EXPECT_EQ(p.getIEP(), pi);
    EXPECT_EQ(p.getMass(), mw);

    // Values set from outside (a loaded file) are replaced.
    p.setIEP(1.5f);
    p.setMass(2.5f);
    p.recalculate();
    EXPECT_EQ(p.getIEP(), pi);
    EXPECT_EQ(p.getMass(), mw);

    // The mature form follows the cleavage position and outside values.
    p.setCleavagePosition(22, 0.9f);
    p.recalculate();
    EXPECT_EQ(p.getCleavedIEP(), IEPMWCalculator::calcPi(seq.mid(22)));
    // Only the position moves. The whole-sequence values remain right, but the mature form grows
    // from 10 residues to 22 and must be computed anew.
    p.setCleavagePosition(10, 0.9f);
    p.recalculate();
    EXPECT_EQ(p.getCleavedMW(), IEPMWCalculator::calcMass(seq.mid(10)));
    p.setCleavedIEP(3.0f);
    p.setCleavedMW(4.0f);
    p.recalculate();
    EXPECT_EQ(p.getCleavedIEP(), IEPMWCalculator::calcPi(seq.mid(10)));
    EXPECT_EQ(p.getCleavedMW(), IEPMWCalculator::calcMass(seq.mid(10)));

    // A new table changes both forms.
    auto t = IEPMWCalculator::getpKsMW();
    // Column 1 feeds the pI. The lysine in "DEKR" lies behind the cut at 10, so the change reaches
    // the mature form as well as the whole one.
    t[8][1] = 9.0f; // lysine
    IEPMWCalculator::setpKsMW(t);
    p.recalculate();
    EXPECT_EQ(p.getIEP(), IEPMWCalculator::calcPi(seq));
    EXPECT_NE(p.getIEP(), pi);
    EXPECT_EQ(p.getCleavedIEP(), IEPMWCalculator::calcPi(seq.mid(10)));
    IEPMWCalculator::resetTable();
    p.recalculate();
    EXPECT_EQ(p.getIEP(), pi);
}

// Proteins recalculated many at a time (on this thread and on every core)
// end with the values that recalculating them one by one gives, whatever
// state each was in: new sequences, values set from outside, cleavage
// positions inside, at and beyond the end, values that are still current.
TEST_F(ProteinTest, ManyAtOnceGetTheValuesOfOneByOne)
{
    std::mt19937 rng(3);
    const std::string letters = "ACDEFGHIKLMNPQRSTVWYacdehkry";
    std::vector<QString> seqs = {QString(), QStringLiteral("K"), QStringLiteral("DDDD")};
    for (int i = 0; i < 300; ++i) {
        QString s;
        const int len = i % 40 == 0 ? int(rng() % 3000) : int(rng() % 400);
        for (int k = 0; k < len; ++k)
            s += QLatin1Char(letters[rng() % letters.size()]);
        seqs.push_back(s);
    }
    // Three equal sets of records, each changed the same way.
    std::array<std::vector<ProteinPtr>, 3> sets;
    for (auto &set : sets)
        for (const QString &s : seqs)
            set.push_back(std::make_shared<Protein>(QStringLiteral("n"), s));
    const auto change = [&](int round) {
        for (auto &set : sets) {
            std::mt19937 pick{unsigned(round)};
            for (const ProteinPtr &p : set) {
                switch (pick() % 5) {
                case 0:
                    p->setCleavagePosition(int(pick() % 40), 0.9f);
                    break;
                case 1:
                    p->setIEP(1.5f);
                    p->setCleavedMW(2.0f);
                    break;
                case 2:
                    p->setAAsequence(p->getAAsequence() + QStringLiteral("KR"));
                    break;
                case 3:
                    p->setCleavagePosition(int(p->getAAsequence().size()) + int(pick() % 2), 0.9f);
                    break;
                default:
                    break; // stays as it is
                }
            }
        }
    };
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    const auto compare = [&](const char *when) {
        for (const ProteinPtr &p : sets[0])
            p->recalculate();
        std::vector<ProteinPtr> withGaps = sets[1];
        withGaps.insert(withGaps.begin() + 7, nullptr);
        withGaps.push_back(nullptr);
        Protein::recalculate(withGaps);
        Protein::recalculateOnAllCores(sets[2]);
        for (std::size_t i = 0; i < seqs.size(); ++i) {
            const Protein &one = *sets[0][i];
            for (const auto *set : {&sets[1], &sets[2]}) {
                const Protein &many = *(*set)[i];
                ASSERT_EQ(bits(many.getIEP()), bits(one.getIEP())) << when << i;
                ASSERT_EQ(bits(many.getMass()), bits(one.getMass())) << when << i;
                ASSERT_EQ(bits(many.getCleavedIEP()), bits(one.getCleavedIEP())) << when << i;
                ASSERT_EQ(bits(many.getCleavedMW()), bits(one.getCleavedMW())) << when << i;
            }
        }
    };
    for (int round = 1; round <= 4; ++round) {
        change(round);
        compare("after changes, protein ");
    }
    auto t = IEPMWCalculator::getpKsMW();
    t[8][1] = 9.0f; // lysine
    t[0][0] = 90.0f; // alanine
    IEPMWCalculator::setpKsMW(t);
    compare("new table, protein ");
    compare("nothing changed, protein ");
    IEPMWCalculator::resetTable();
}
