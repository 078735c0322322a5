// Matching of pasted microarray rows to proteins by locus tag, short name
// and name.

#include "base/ProgressMonitor.h"
#include "model/ArrayDataMatcher.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pelnora;

namespace
{

// The straightforward walk: for each row, the first free candidate whose
// non-empty lower-cased name the lower-cased identifier contains.
std::vector<int> referenceMatch(const QStringList &ids, const std::vector<ArrayCandidate> &cands)
{
    // A candidate that has found its row is out of play for the later ones, so the order of the
    // rows influences the result.
    std::vector<bool> taken(cands.size(), false);
    std::vector<int> out;
    for (const QString &raw : ids) {
        const QString id = raw.toLower();
        int found = -1;
        for (std::size_t i = 0; i < cands.size() && found < 0; ++i) {
            if (taken[i])
                continue;
            // The break leaves only this loop over the three names; the outer loop stops because
            // found is no longer negative.
            for (const QString &n : {cands[i].locusTag, cands[i].shortName, cands[i].name})
                if (!n.isEmpty() && id.contains(n.toLower())) {
                    found = static_cast<int>(i);
                    break;
                }
        }
        if (found >= 0)
            taken[static_cast<std::size_t>(found)] = true;
        // Unmatched rows add -1, so the result has one entry per row and can be compared by
        // position.
        out.push_back(found);
    }
    return out;
}

// Candidate index per row (-1 for unmatched rows).
std::vector<int> matchedCandidates(const std::vector<ArrayRow> &rows,
                                   const std::vector<ArrayCandidate> &cands)
{
    // The matcher returns matched rows only, each with its row number, so the other rows keep the
    // -1 set here.
    std::vector<int> out(rows.size(), -1);
    for (const ArrayMatch &m : matchArrayRows(rows, cands))
        out[static_cast<std::size_t>(m.row)] = m.candidate;
    return out;
}

} // namespace

TEST(ArrayDataMatcher, RowsGoToTheFirstFreeCandidateByAnyName)
{
    // Candidates 1 and 3 share the short name dnaN, which lets the cases tell a free candidate
    // from one already taken.
    const std::vector<ArrayCandidate> cands = {
        {"bsu00010", "dnaA", "chromosomal replication initiator"},
        {"", "dnaN", "DNA polymerase III subunit beta"},
        {"", "", "recombination protein RecF"},
        {"bsu00040", "dnaN", "second dnaN"},
    };
    struct Case {
        const char *what;
        std::vector<ArrayRow> rows;
        std::vector<int> expected;
    };
    // Three rows named dnaN get 1, then 3, then nothing, as both holders of that name are taken.
    // The row with two locus tags takes only candidate 0, so candidate 3 is left for the next row.
    // Values are numeric except where a bad value is the point of the case.
    const Case cases[] = {
        {"locus tag, case ignored", {{"BSU00010 dnaA", "1"}}, {0}},
        {"short name without locus tag", {{"gene_dnan_x", "1"}}, {1}},
        {"full name when the short name is empty", {{"RECOMBINATION PROTEIN RECF", "1"}}, {2}},
        {"a candidate takes one row, the next row goes on to the next candidate",
         {{"dnaN", "1"}, {"dnaN", "2"}, {"dnaN", "3"}},
         {1, 3, -1}},
        {"a row takes one candidate", {{"bsu00010 bsu00040", "1"}, {"bsu00040", "2"}}, {0, 3}},
        {"no name inside the identifier", {{"yaaA", "1"}}, {-1}},
        {"empty identifier matches nothing", {{"", "1"}}, {-1}},
        {"a value that is not a number skips the row and leaves the protein free",
         {{"bsu00010", "high"}, {"bsu00010", "2"}},
         {-1, 0}},
        {"missing value", {{"bsu00010", ""}}, {-1}},
        {"undefined and infinite values",
         {{"bsu00010", "NaN"}, {"bsu00010", "Infinity"}},
         {-1, -1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchedCandidates(c.rows, cands), c.expected) << c.what;
}

TEST(ArrayDataMatcher, EmptyNamesNeverMatch)
{
    // A protein without any name must not take every row, the empty first
    // row of a new table included.
    const std::vector<ArrayCandidate> cands = {{"", "", ""}, {"b0001", "thrL", "leader"}};
    EXPECT_EQ(matchedCandidates({{"", ""}, {"x", "1"}, {"b0001", "1"}}, cands),
              (std::vector<int>{-1, -1, 1}));
}

TEST(ArrayDataMatcher, ReadsCommaAndPointAsDecimalSign)
{
    struct Case {
        const char *text;
        bool ok;
        float value;
    };
    // Blanks around the number are accepted. Two commas, an empty text and an infinite value are
    // refused.
    const Case cases[] = {{"1,5", true, 1.5f},       {"1.5", true, 1.5f},
                          {" -0,25 ", true, -0.25f}, {"2e3", true, 2000.0f},
                          {"1,5,0", false, 0.0f},    {"", false, 0.0f},
                          {"abc", false, 0.0f},      {"-Infinity", false, 0.0f}};
    for (const Case &c : cases) {
        float v = 0.0f;
        EXPECT_EQ(parseArraySignal(QString::fromLatin1(c.text), &v), c.ok) << c.text;
        // After a refusal the output value is not examined, so the 0 in those cases is only a
        // filler.
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.value) << c.text;
        }
    }
    const std::vector<ArrayMatch> m = matchArrayRows({{"a1", "1,5"}}, {{"a1", "", ""}});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_FLOAT_EQ(m[0].value, 1.5f);
}

TEST(ArrayDataMatcher, AgreesWithTheWalkOverEveryCandidate)
{
    // Short random names over a small alphabet overlap a lot: names inside
    // names, shared names, names longer than every identifier.
    std::mt19937 rng(7);
    // Words use the letters a to d in either case. Lengths start at 0, so empty names and empty
    // identifiers occur as well.
    auto word = [&rng](int maxLen) {
        std::uniform_int_distribution<int> len(0, maxLen), letter(0, 3);
        QString s;
        for (int n = len(rng); n > 0; --n)
            s += QChar(char16_t((letter(rng) % 2 ? u'a' : u'A') + letter(rng)));
        return s;
    };
    int matched = 0, unmatched = 0;
    for (int round = 0; round < 30; ++round) {
        std::vector<ArrayCandidate> cands;
        // Names of up to 12 characters meet identifiers of at most 8, so some names cannot fit
        // into any of them.
        for (int i = 0; i < 40; ++i)
            cands.push_back({word(3), word(4), word(12)});
        std::vector<ArrayRow> rows;
        QStringList ids;
        for (int i = 0; i < 60; ++i) {
            rows.push_back({word(8), QStringLiteral("1")});
            ids << rows.back().id;
        }
        std::vector<int> expected = referenceMatch(ids, cands);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id.isEmpty())
                expected[i] = -1;
        // Fatal, so the first round that differs is reported and the later ones are not run.
        ASSERT_EQ(matchedCandidates(rows, cands), expected) << "round " << round;
        // The conditional picks one of the two counters, which is then incremented.
        for (int e : expected)
            ++(e < 0 ? unmatched : matched);
    }
    // Both outcomes occur often enough to tell a wrong automaton apart.
    EXPECT_GT(matched, 300);
    // The rounds give 30 times 60, or 1800 rows, so each outcome must make up more than a sixth of
    // them.
    EXPECT_GT(unmatched, 300);
}

TEST(ArrayDataMatcher, ProgressReachesTheLastRow)
{
    RecordingProgressMonitor monitor;
    // No identifier contains the candidate's name, so progress has to advance for unmatched rows
    // too. It counts from 0, hence 1233 for the last of 1234 rows.
    std::vector<ArrayRow> rows(1234, ArrayRow{"x", "1"});
    matchArrayRows(rows, {{"y", "", ""}}, &monitor);
    EXPECT_EQ(monitor.progress, 1233);
    // Without rows nothing is reported, and the monitor keeps the value of the run before.
    matchArrayRows({}, {}, &monitor);
    EXPECT_EQ(monitor.progress, 1233);
}
