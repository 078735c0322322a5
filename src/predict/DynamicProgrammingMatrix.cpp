#include "predict/DynamicProgrammingMatrix.h"

#include "predict/EmissionRows.h"

#include "base/Console.h"
#include "base/NumberText.h"

#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelnora::phmm
{

namespace
{

// The logarithm of probability 0. Adding a finite logarithm leaves it unchanged, so a path with
// one impossible step stays impossible to its end.
constexpr double NEG = -std::numeric_limits<double>::infinity();
// Fills trace cells that the recursion does not write. It equals no state code, so viterbiPath
// stops when it meets one.
constexpr std::int8_t NONE = -1;
constexpr std::int8_t T_MAIN = std::int8_t(ProfileHMM::MAIN);
constexpr std::int8_t T_INSERT = std::int8_t(ProfileHMM::INSERT);
constexpr std::int8_t T_DELETE = std::int8_t(ProfileHMM::DELETE);
constexpr std::int8_t T_END = std::int8_t(ProfileHMM::END);

inline double ln(double p)
{
    // Zero and negative input give NEG, and so does NaN, because the comparison is false for it.
    return p > 0.0 ? std::log(p) : NEG;
}

// Best of the three ways into a match (or end) cell. Ties go to the match,
// then to the insert.
inline double choose(double m, double n, double d, std::int8_t &type)
{
    // With m = -2 and n = d = -1 the insert wins; if m is -1 as well, this test fails and the
    // match is taken. The trace depends on this order of preference.
    if (n > m) {
        if (n >= d) {
            type = T_INSERT;
            return n;
        }
        type = T_DELETE;
        return d;
    }
    if (m >= d) {
        type = T_MAIN;
        return m;
    }
    type = T_DELETE;
    return d;
}

inline double lse(double a, double b)
{
    // Computes ln(e^a + e^b) with the larger term factored out. For a = b = -1000 this gives -1000
    // + ln 2, whereas exp(-1000) by itself is already 0 in a double.
    const double hi = std::max(a, b);
    // Without this exit the next step would compute NEG - NEG, which is NaN. If just one term is
    // NEG, exp yields 0 and hi comes back unchanged.
    if (hi == NEG)
        return NEG;
    return hi + std::log1p(std::exp(std::min(a, b) - hi));
}

inline double lse(double a, double b, double c)
{
    return lse(lse(a, b), c);
}

QString num(long long v)
{
    return QString::fromStdString(std::to_string(v));
}

// Scratch rows on the stack for the usual small models.
struct Rows {
    explicit Rows(int width)
    {
        // The array holds 288 doubles, so six rows fit for widths up to 48, that is for models of
        // up to 46 positions. It is left uninitialised: users must write a cell before reading it.
        if (width * 6 <= int(sizeof(small) / sizeof(double))) {
            base = small;
        } else {
            big.resize(std::size_t(width) * 6);
            base = big.data();
        }
    }
    double small[6 * 48];
    std::vector<double> big;
    // May point into this very object, so a Rows must not be copied or moved.
    double *base = nullptr;
};

} // namespace

namespace detail
{

// Eight doubles make 64 bytes, or two AVX2 registers.
constexpr int LANES = 8;
// Width of the fixed row buffers, M + 2 included; logOddViterbiWindows sends larger models to the
// single-window code.
constexpr int MAX_COLUMNS = 48;

// The window bound's integers: log values in units of 1/QSCALE, rounded up,
// never below QFLOOR. Three values of at least QFLOOR add up without leaving
// the 16-bit range, so each cell adds at most three and then clamps; values
// above 0 are kept small enough (hasScoreBound) that no sum overflows.
constexpr int QLANES = 16;
constexpr double QSCALE = 64.0;
constexpr std::int16_t QFLOOR = -10880;

inline std::int16_t roundUp(double v)
{
    const double q = std::ceil(v * QSCALE);
    return q <= double(QFLOOR) ? QFLOOR : std::int16_t(q);
}

struct QModel {
    int M;
    const std::int16_t *trans; // (M+1) x 7
    std::int16_t tee;
};

// Windows the coarse bound takes at once.
constexpr int COARSE = 8;

// The emissions of a stretch of residues in K tables: table r holds the
// residues r, r + K, r + 2K, ... of the stretch at 0, 1, 2, ..., so that lane
// w, at row i of the recursion, reads entry w + (i - 1) / K of table
// (i - 1) % K: residue K * w + i - 1.
struct QStretch {
    int P;                      // entries per table
    int K;                      // windows per lane
    const std::int16_t *match;  // K x (M+1) x P
    const std::int16_t *insert; // K x (M+1) x P
    std::size_t insertStride;   // from one insert row to the next: P, or 0 when all are one
    const std::int16_t *start;  // K x P
    const std::int16_t *end;    // K x P
};

// Upper bounds of the Viterbi log score (looping on, in units of 1/QSCALE):
// lane w of out covers the K windows of wl residues starting at residues
// K * (first + w) + k, k = 0 .. K - 1, of the stretch; with K above 1 a path
// may begin at row 0 .. K - 1 and end at row wl - 1 .. wl + K - 2.
void boundLanes(const QModel &qm, const QStretch &st, int first, int wl, std::int16_t *out);

} // namespace detail

DynamicProgrammingMatrix::DynamicProgrammingMatrix(ProfileHMM model) : hmm(std::move(model))
{
    // All zero until a background is set; up to then the log-odds score of a non-empty sequence is
    // NEG.
    bgprob.assign(std::size_t(hmm.getAlphabetSize()), 0.0);
    buildCache();
}

void DynamicProgrammingMatrix::buildCache()
{
    M = hmm.getSize();
    A = hmm.getAlphabetSize();
    const auto &tr = hmm.transitions();
    const auto &em = hmm.emissions();
    logTrans.assign(std::size_t(M + 1) * 7, NEG);
    for (int p = 0; p <= M; ++p)
        for (int t = 0; t < 7; ++t)
            logTrans[std::size_t(p * 7 + t)] = ln(tr[std::size_t(p)][std::size_t(t)]);
    logMatch.assign(std::size_t(M + 1) * std::size_t(A), NEG);
    logInsert.assign(std::size_t(M + 1) * std::size_t(A), NEG);
    for (int j = 0; j <= M; ++j)
        for (int c = 0; c < A; ++c) {
            if (j >= 1)
                logMatch[std::size_t(j * A + c)] =
                    ln(em[std::size_t(j)][ProfileHMM::MAIN][std::size_t(c)]);
            logInsert[std::size_t(j * A + c)] =
                ln(em[std::size_t(j)][ProfileHMM::INSERT][std::size_t(c)]);
        }
    // A model whose inserts all emit alike (the background, say) needs one
    // row of insert emissions in a stretch instead of M + 1.
    insertShared = true;
    for (int j = 1; j <= M; ++j)
        insertShared = insertShared && std::equal(logInsert.begin() + std::ptrdiff_t(j * A),
                                                  logInsert.begin() + std::ptrdiff_t((j + 1) * A),
                                                  logInsert.begin());
    const double lss = ln(hmm.getStartLoopingProb());
    logStart.resize(std::size_t(A));
    logEnd.resize(std::size_t(A));
    for (int c = 0; c < A; ++c) {
        logStart[std::size_t(c)] = ln(hmm.startLoopingEmissions()[std::size_t(c)]) + lss;
        logEnd[std::size_t(c)] = ln(hmm.endLoopingEmissions()[std::size_t(c)]);
    }
    logTEE = ln(hmm.getEndLoopingProb());
    logBg.resize(std::size_t(A));
    for (int c = 0; c < A; ++c)
        logBg[std::size_t(c)] = ln(c < int(bgprob.size()) ? bgprob[std::size_t(c)] : 0.0);
    buildBound();
}

void DynamicProgrammingMatrix::buildBound()
{
    // Log values above 0 (probabilities above 1) are allowed as long as a
    // path's sum of them stays far inside 16 bits (hasScoreBound).
    constexpr double limit = 8000.0 / detail::QSCALE;
    const auto bounded = [](const std::vector<double> &v) {
        return std::all_of(v.begin(), v.end(), [](double x) { return x <= limit; });
    };
    boundUsable = M + 2 <= detail::MAX_COLUMNS && bounded(logTrans) && bounded(logMatch) &&
                  bounded(logInsert) && bounded(logStart) && bounded(logEnd) &&
                  logTEE <= limit;
    qTrans.clear();
    qMatch.clear();
    qInsert.clear();
    qStart.clear();
    qEnd.clear();
    qMatchOdds.clear();
    qInsertOdds.clear();
    qStartOdds.clear();
    qEndOdds.clear();
    qMaxPositive = 0;
    coarseUsable = false;
    if (!boundUsable)
        return;
    const auto quantize = [this](const std::vector<double> &v) {
        std::vector<std::int16_t> q(v.size());
        for (std::size_t k = 0; k < v.size(); ++k) {
            q[k] = detail::roundUp(v[k]);
            qMaxPositive = std::max(qMaxPositive, q[k]);
        }
        return q;
    };
    qTrans = quantize(logTrans);
    qMatch = quantize(logMatch);
    qInsert = quantize(logInsert);
    qStart = quantize(logStart);
    qEnd = quantize(logEnd);
    qTEE = detail::roundUp(logTEE);
    qMaxPositive = std::max(qMaxPositive, qTEE);

    // Log-odds per residue: the letter's background taken off every
    // emission; beyond 125 nats the coarse bound is not used.
    qMaxOddsPositive = 0;
    coarseUsable = true;
    const auto odds = [&](const std::vector<double> &v, int letters) {
        std::vector<std::int16_t> q(v.size());
        for (std::size_t k = 0; k < v.size(); ++k) {
            const double bg = logBg[k % std::size_t(letters)];
            const double x = bg == NEG ? NEG : v[k] - bg;
            if (!(x <= limit))
                coarseUsable = false;
            q[k] = coarseUsable ? detail::roundUp(x) : 0;
            qMaxOddsPositive = std::max(qMaxOddsPositive, q[k]);
        }
        return q;
    };
    qMatchOdds = odds(logMatch, A);
    qInsertOdds = odds(logInsert, A);
    qStartOdds = odds(logStart, A);
    qEndOdds = odds(logEnd, A);
}

bool DynamicProgrammingMatrix::hasCoarseBound(int windowLength) const
{
    // A path adds one emission per row and at most rows + M + 4 transitions.
    const double rows = windowLength + detail::COARSE - 1;
    const double emissions = rows * double(std::max(qMaxPositive, qMaxOddsPositive));
    return hasScoreBound(windowLength) && coarseUsable &&
           emissions + (rows + M + 4) * double(qMaxPositive) <= 30000.0;
}

bool DynamicProgrammingMatrix::hasScoreBound(int windowLength) const
{
    // A path to any cell adds at most 2 * windowLength + M + 4 values, each at
    // most qMaxPositive, so no sum rises beyond 16 bits.
    return boundUsable && windowLength >= 1 &&
           (2.0 * windowLength + M + 4) * double(qMaxPositive) <= 30000.0;
}

namespace
{

// Fills the K emission tables of a stretch (detail::QStretch) whose residue p
// is idx[min(p, last)], from per-letter tables of M+1 rows of A values.
// With sharedInsert (every insert row alike) only insert row 0 is filled.
void fillStretch(int M, int A, int K, int P, const int *idx, int last,
                 const std::vector<std::int16_t> &qm, const std::vector<std::int16_t> &qi,
                 const std::vector<std::int16_t> &qs, const std::vector<std::int16_t> &qe,
                 bool sharedInsert, std::vector<std::uint16_t> &letters,
                 std::vector<std::int16_t> &tables)
{
    const std::size_t sub = std::size_t(M + 1) * std::size_t(P);
    tables.resize(std::size_t(K) * (2 * sub + 2 * std::size_t(P)));
    std::int16_t *match = tables.data();
    std::int16_t *insert = match + std::size_t(K) * sub;
    std::int16_t *start = insert + std::size_t(K) * sub;
    std::int16_t *end = start + std::size_t(K) * std::size_t(P);
    letters.resize(std::size_t(P));
    for (int r = 0; r < K; ++r) {
        for (int p = 0; p < P; ++p)
            letters[std::size_t(p)] = std::uint16_t(idx[std::min(r + K * p, last)]);
        detail::readOutRows({qm.data(), A, M + 1}, letters.data(), P,
                            match + std::size_t(r) * sub, std::size_t(P));
        detail::readOutRows({qi.data(), A, sharedInsert ? 1 : M + 1}, letters.data(), P,
                            insert + std::size_t(r) * sub, std::size_t(P));
        detail::readOutRows({qs.data(), A, 1}, letters.data(), P, start + std::size_t(r) * std::size_t(P),
                            std::size_t(P));
        detail::readOutRows({qe.data(), A, 1}, letters.data(), P, end + std::size_t(r) * std::size_t(P),
                            std::size_t(P));
    }
}

} // namespace

void DynamicProgrammingMatrix::logOddUpperBounds(const int *idx, int windowLength, int count,
                                                 double *out, double enough) const
{
    if (count <= 0)
        return;
    // The rounding of the double recursion and of the background: each finite
    // log value of a double lies within [-746, 710] and a path has at most n
    // terms, so a sum of them is off by less than n * n * 746 * 2^-53.
    const double n = double(windowLength) + double(M) + 4.0;
    const double margin = 1e-9 + 1e-12 * n * n;
    const int last = count - 1 + windowLength - 1; // last residue of the windows
    const detail::QModel qm{M, qTrans.data(), qTEE};
    std::vector<std::int16_t> tables;
    std::vector<std::uint16_t> letters;
    // Windows that need a bound of their own.
    std::vector<char> own(std::size_t(count), 1);

    if (enough > -HUGE_VAL && hasCoarseBound(windowLength)) {
        constexpr int K = detail::COARSE;
        constexpr int perCall = K * detail::QLANES;
        constexpr int chunk = 4 * perCall;
        const int rows = windowLength + K - 1;
        for (int first = 0; first < count; first += chunk) {
            const int m = std::min(chunk, count - first);
            const int calls = (m + perCall - 1) / perCall;
            const int P = calls * detail::QLANES + (rows - 1) / K + 1;
            fillStretch(M, A, K, P, idx + first, last - first, qMatchOdds, qInsertOdds,
                        qStartOdds, qEndOdds, insertShared, letters, tables);
            const std::size_t sub = std::size_t(M + 1) * std::size_t(P);
            const detail::QStretch st{P,
                                      K,
                                      tables.data(),
                                      tables.data() + std::size_t(K) * sub,
                                      insertShared ? 0 : std::size_t(P),
                                      tables.data() + 2 * std::size_t(K) * sub,
                                      tables.data() + 2 * std::size_t(K) * sub +
                                          std::size_t(K) * std::size_t(P)};
            for (int c = 0; c < calls; ++c) {
                std::int16_t lanes[detail::QLANES];
                detail::boundLanes(qm, st, c * detail::QLANES, windowLength, lanes);
                for (int w = 0; w < detail::QLANES; ++w)
                    for (int k = 0; k < K; ++k) {
                        const int win = first + c * perCall + w * K + k;
                        if (win >= first + m)
                            continue;
                        const double b = double(lanes[w]) / detail::QSCALE + margin;
                        if (b <= enough) {
                            out[win] = b;
                            own[std::size_t(win)] = 0;
                        }
                    }
            }
        }
    }

    const bool usable = hasScoreBound(windowLength);
    constexpr int chunk = 64;
    for (int first = 0; first < count; first += chunk) {
        const int m = std::min(chunk, count - first);
        const char *need = own.data() + first;
        if (std::none_of(need, need + m, [](char c) { return c != 0; }))
            continue;
        std::int16_t lanes[chunk];
        if (usable) {
            const int groups = (m + detail::QLANES - 1) / detail::QLANES;
            const int P = groups * detail::QLANES + windowLength - 1;
            fillStretch(M, A, 1, P, idx + first, last - first, qMatch, qInsert, qStart, qEnd,
                        insertShared, letters, tables);
            const std::size_t sub = std::size_t(M + 1) * std::size_t(P);
            const detail::QStretch st{P,
                                      1,
                                      tables.data(),
                                      tables.data() + sub,
                                      insertShared ? 0 : std::size_t(P),
                                      tables.data() + 2 * sub,
                                      tables.data() + 2 * sub + std::size_t(P)};
            for (int g = 0; g < groups; ++g) {
                const int from = g * detail::QLANES, to = std::min(m, from + detail::QLANES);
                if (std::any_of(need + from, need + to, [](char c) { return c != 0; }))
                    detail::boundLanes(qm, st, from, windowLength, lanes + from);
            }
        }
        for (int k = 0; k < m; ++k) {
            if (!need[k])
                continue;
            const double bg = logBackground(idx + first + k, windowLength);
            double &o = out[first + k];
            if (bg == NEG)
                o = NEG;
            else if (!usable)
                o = HUGE_VAL;
            else
                o = double(lanes[k]) / detail::QSCALE - bg + margin;
        }
    }
}

// ---------------------------------------------------------------- background

void DynamicProgrammingMatrix::setBGProbs(const std::vector<QString> &sequences)
{
    // Letter frequencies over all sequences pooled, so longer ones weigh more: "AAC" and "A" give
    // A 0.75 and C 0.25. A letter that does not occur gets 0, which makes the background of a text
    // containing it impossible.
    std::vector<double> counts(std::size_t(A), 0.0);
    double total = 0.0;
    for (const QString &s : sequences)
        for (QChar c : s) {
            counts[std::size_t(hmm.getLetterIndex(c))] += 1.0;
            total += 1.0;
        }
    // With no letters at all the counts stay 0 instead of becoming 0/0.
    if (total > 0.0)
        for (double &v : counts)
            v /= total;
    bgprob = counts;
    buildCache();
}

void DynamicProgrammingMatrix::setBGProbs(const QString &sequence)
{
    setBGProbs(std::vector<QString>{sequence});
}

void DynamicProgrammingMatrix::setBGProbValues(const std::vector<double> &values)
{
    // Checked before the assignment, so a refused call leaves the old background in force.
    if (values.size() != std::size_t(A))
        throw DynamicProgrammingException(
            QStringLiteral("Double array emissions is of wrong size !\nSize must be: double[") +
            num(A) + QStringLiteral("]"));
    bgprob = values;
    buildCache();
}

std::vector<int> DynamicProgrammingMatrix::letterIndices(const QString &s) const
{
    std::vector<int> idx(std::size_t(s.size()));
    for (qsizetype k = 0; k < s.size(); ++k)
        idx[std::size_t(k)] = hmm.getLetterIndex(s.at(k));
    return idx;
}

double DynamicProgrammingMatrix::getBackgroundProb(const QString &s) const
{
    // Starts from 1, the value for an empty text. For long texts the product can underflow to 0
    // where getLogBackgroundProb still gives a finite sum.
    double p = 1.0;
    for (int k : letterIndices(s))
        p *= bgprob[std::size_t(k)];
    return p;
}

double DynamicProgrammingMatrix::logBackground(const int *idx, int length) const
{
    // Letters count as independent, so the logarithms simply add up; a single letter of
    // probability 0 makes the sum NEG.
    double s = 0.0;
    for (int k = 0; k < length; ++k)
        s += logBg[std::size_t(idx[k])];
    return s;
}

double DynamicProgrammingMatrix::getLogBackgroundProb(const QString &s) const
{
    const auto idx = letterIndices(s);
    return logBackground(idx.data(), int(idx.size()));
}

// ------------------------------------------------------------------- Viterbi

namespace
{

// The Viterbi recursion with looping states on logarithms. TM, TI, TD, when
// given, receive the choices of every cell of rows 0..L+1 ((L+2) x (M+2));
// without them only rows 0..L are computed, two at a time.
template <bool Trace>
double viterbiRows(int M, int A, const double *logTrans, const double *logMatch,
                   const double *logInsert, const double *logStart, const double *logEnd,
                   double logTEE, const int *x, int L, bool looping, std::int8_t *TM,
                   std::int8_t *TI, std::int8_t *TD)
{
    // Column 0 is the start, columns 1 to M are the model positions and column M + 1 is the end.
    const int W = M + 2;
    auto lt = [logTrans](int p, int t) { return logTrans[p * 7 + t]; };
    Rows rows(W);
    // The p rows describe the previous residue and the c rows the current one. Exchanging the
    // pointers after each row avoids copying.
    double *pM = rows.base, *pI = pM + W, *pD = pI + W;
    double *cM = pD + W, *cI = cM + W, *cD = cI + W;
    std::fill(pM, pM + 3 * W, NEG);
    // Before the first residue the path is at the start with probability 1, and its logarithm is
    // 0.
    pM[0] = 0.0;
    // Deletes consume no residue, so a path may already skip positions in row 0.
    for (int j = 1; j <= M; ++j) {
        const double a = pM[j - 1] + lt(j - 1, ProfileHMM::TMD);
        const double b = pD[j - 1] + lt(j - 1, ProfileHMM::TDD);
        pD[j] = a >= b ? a : b;
        if constexpr (Trace)
            TD[j] = a >= b ? T_MAIN : T_DELETE;
    }
    // Scores the step from column M to the end, or out of the end loop. It captures the row
    // pointers by reference, so it reads whichever row they point to at the time of the call.
    auto result = [&]() {
        std::int8_t t;
        double v = choose(pM[M] + lt(M, ProfileHMM::TMM), pI[M] + lt(M, ProfileHMM::TIM),
                          pD[M] + lt(M, ProfileHMM::TDM), t);
        if (looping)
            v = std::max(v, pM[M + 1] + logTEE);
        return v;
    };
    // An empty sequence has no row i == L inside the loop, so its score must come from row 0,
    // where the path can only consist of deletes.
    double score = L == 0 ? result() : NEG;
    // Row L + 1 consumes no residue. It exists for the trace, whose walk back begins in its end
    // cell.
    const int lastRow = Trace ? L + 1 : L;
    for (int i = 1; i <= lastRow; ++i) {
        const bool inside = i <= L;
        const int c = inside ? x[i - 1] : 0;
        std::int8_t *tm = nullptr, *ti = nullptr, *td = nullptr;
        if constexpr (Trace) {
            tm = TM + std::size_t(i) * std::size_t(W);
            ti = TI + std::size_t(i) * std::size_t(W);
            td = TD + std::size_t(i) * std::size_t(W);
        }
        // Start-looping state; it never takes the last residue.
        if (looping && i < L) {
            // With L = 3 the start can loop over residues 1 and 2, but the third is left to a
            // later state.
            cM[0] = pM[0] + logStart[c];
            if constexpr (Trace)
                tm[0] = T_MAIN;
        } else {
            // Has to be written: the row is reused and would otherwise offer a stale value, or
            // none at all in the first pass.
            cM[0] = NEG;
        }
        cD[0] = NEG;
        const double *em = logMatch + std::size_t(c);
        for (int j = 1; j <= M + 1; ++j) {
            double eM;
            // Inside the sequence the end column emits only when looping. In row L + 1 no residue
            // is left, so the end is the one cell that can be entered, at a cost of ln 1 = 0.
            if (inside)
                eM = j <= M ? em[j * A] : (looping ? logEnd[c] : NEG);
            else
                eM = j == M + 1 ? 0.0 : NEG;
            std::int8_t t;
            // A match consumes a residue and a position, so it comes from the previous row and the
            // previous column.
            double v = choose(pM[j - 1] + lt(j - 1, ProfileHMM::TMM),
                              pI[j - 1] + lt(j - 1, ProfileHMM::TIM),
                              pD[j - 1] + lt(j - 1, ProfileHMM::TDM), t);
            if (looping && j == M + 1) {
                const double e = pM[M + 1] + logTEE;
                // The strict comparison keeps the model's own states on a tie, so the trace enters
                // the end loop only when that scores better.
                if (e > v) {
                    v = e;
                    t = T_END;
                }
            }
            cM[j] = v + eM;
            if constexpr (Trace)
                tm[j] = t;
            if (j <= M) {
                // A delete advances a position without a residue, so it reads column j - 1 of the
                // current row. That is why j must rise and cM must be filled before cD.
                const double a = cM[j - 1] + lt(j - 1, ProfileHMM::TMD);
                const double b = cD[j - 1] + lt(j - 1, ProfileHMM::TDD);
                cD[j] = a >= b ? a : b;
                if constexpr (Trace)
                    td[j] = a >= b ? T_MAIN : T_DELETE;
            }
        }
        // The end column has no delete and no insert cell. Both are set for the same reason as
        // column 0: the rows are reused.
        cD[M + 1] = NEG;
        const double *ei = logInsert + std::size_t(c);
        for (int j = 0; j <= M; ++j) {
            const double eI = inside ? ei[j * A] : NEG;
            // An insert consumes a residue and keeps its position, so it reads column j of the
            // previous row. Column 0 covers residues inserted ahead of the first position.
            const double a = pM[j] + lt(j, ProfileHMM::TMI);
            const double b = pI[j] + lt(j, ProfileHMM::TII);
            cI[j] = eI + (a >= b ? a : b);
            if constexpr (Trace)
                ti[j] = a >= b ? T_MAIN : T_INSERT;
        }
        cI[M + 1] = NEG;
        std::swap(pM, cM);
        std::swap(pI, cI);
        std::swap(pD, cD);
        // Comes after the exchange, when the p rows hold row L; before it, result would score the
        // sequence without its last residue.
        if (i == L)
            score = result();
    }
    return score;
}

} // namespace

double DynamicProgrammingMatrix::logViterbi(const int *idx, int length, bool looping) const
{
    return viterbiRows<false>(M, A, logTrans.data(), logMatch.data(), logInsert.data(),
                              logStart.data(), logEnd.data(), logTEE, idx, length, looping, nullptr,
                              nullptr, nullptr);
}

double DynamicProgrammingMatrix::logOddViterbi(const int *idx, int length, bool looping) const
{
    // The result is the logarithm of model probability over background probability, so a value
    // above 0 favours the model.
    const double bg = logBackground(idx, length);
    // Subtracting NEG would give plus infinity, or NaN if the model score is NEG too.
    if (bg == NEG)
        return NEG;
    return logViterbi(idx, length, looping) - bg;
}

double DynamicProgrammingMatrix::getLogViterbiScore(const QString &s, bool looping) const
{
    const auto idx = letterIndices(s);
    return logViterbi(idx.data(), int(idx.size()), looping);
}

double DynamicProgrammingMatrix::getViterbiScore(const QString &s, bool looping) const
{
    // Long sequences can underflow to 0 here, so the logarithmic score is the better one to
    // compare.
    return std::exp(getLogViterbiScore(s, looping));
}

double DynamicProgrammingMatrix::getViterbiScore(const QString &s) const
{
    return getViterbiScore(s, false);
}

double DynamicProgrammingMatrix::getLogOddViterbiScore(const QString &s, bool looping) const
{
    const auto idx = letterIndices(s);
    return logOddViterbi(idx.data(), int(idx.size()), looping);
}

double DynamicProgrammingMatrix::getViterbiScoreOld(const QString &s, bool looping) const
{
    // The recursion of viterbiRows on plain probabilities: products replace sums, 0 replaces NEG,
    // and all rows are kept. It reads the model directly instead of the cached logarithms, and
    // small scores can underflow.
    const auto x = letterIndices(s);
    const int L = int(x.size());
    const int W = M + 2;
    auto T = [this](int p, int t) { return hmm.transitions()[std::size_t(p)][std::size_t(t)]; };
    const auto &em = hmm.emissions();
    const double tSS = hmm.getStartLoopingProb(), tEE = hmm.getEndLoopingProb();
    std::vector<double> VM(std::size_t((L + 2) * W), 0.0), VI(VM), VD(VM);
    auto at = [W](std::vector<double> &v, int i, int j) -> double & {
        return v[std::size_t(i * W + j)];
    };
    at(VM, 0, 0) = 1.0;
    for (int j = 1; j <= M; ++j)
        at(VD, 0, j) = std::max(at(VM, 0, j - 1) * T(j - 1, ProfileHMM::TMD),
                                at(VD, 0, j - 1) * T(j - 1, ProfileHMM::TDD));
    for (int i = 1; i <= L + 1; ++i) {
        const int c = i <= L ? x[std::size_t(i - 1)] : 0;
        // Without looping, column 0 keeps its initial 0 below row 0, so the start is occupied only
        // before the first residue.
        if (looping && i < L)
            at(VM, i, 0) = at(VM, i - 1, 0) * hmm.startLoopingEmissions()[std::size_t(c)] * tSS;
        for (int j = 1; j <= M + 1; ++j) {
            double eM = 0.0;
            if (i <= L && j <= M) {
                eM = em[std::size_t(j)][0][std::size_t(c)];
            } else if (i <= L) {
                eM = looping ? hmm.endLoopingEmissions()[std::size_t(c)] : 0.0;
            } else if (j == M + 1) {
                eM = 1.0;
            }
            std::int8_t t;
            double v = choose(at(VM, i - 1, j - 1) * T(j - 1, ProfileHMM::TMM),
                              at(VI, i - 1, j - 1) * T(j - 1, ProfileHMM::TIM),
                              at(VD, i - 1, j - 1) * T(j - 1, ProfileHMM::TDM), t);
            if (looping && j == M + 1)
                v = std::max(v, at(VM, i - 1, M + 1) * tEE);
            at(VM, i, j) = v * eM;
            if (j <= M)
                at(VD, i, j) = std::max(at(VM, i, j - 1) * T(j - 1, ProfileHMM::TMD),
                                        at(VD, i, j - 1) * T(j - 1, ProfileHMM::TDD));
        }
        for (int j = 0; j <= M; ++j) {
            const double eI = i <= L ? em[std::size_t(j)][1][std::size_t(c)] : 0.0;
            at(VI, i, j) = eI * std::max(at(VM, i - 1, j) * T(j, ProfileHMM::TMI),
                                         at(VI, i - 1, j) * T(j, ProfileHMM::TII));
        }
    }
    std::int8_t t;
    // Read from row L, as result does in viterbiRows; the end cell of row L + 1 holds the same
    // value, since its emission is 1.
    double v = choose(at(VM, L, M) * T(M, ProfileHMM::TMM), at(VI, L, M) * T(M, ProfileHMM::TIM),
                      at(VD, L, M) * T(M, ProfileHMM::TDM), t);
    if (looping)
        v = std::max(v, at(VM, L, M + 1) * tEE);
    return v;
}

// Fills the choice tables, then walks from the end cell back to cell (0, 0) and collects one
// letter per cell in reverse. Three residues that match a model of three positions in turn give
// "SMMMe".
QString DynamicProgrammingMatrix::viterbiPath(const int *x, int L, bool looping) const
{
    const int W = M + 2;
    const std::size_t cells = std::size_t(L + 2) * std::size_t(W);
    std::vector<std::int8_t> TM(cells, NONE), TI(cells, NONE), TD(cells, NONE);
    viterbiRows<true>(M, A, logTrans.data(), logMatch.data(), logInsert.data(), logStart.data(),
                      logEnd.data(), logTEE, x, L, looping, TM.data(), TI.data(), TD.data());
    auto cell = [W](const std::vector<std::int8_t> &t, int i, int j) {
        return t[std::size_t(i) * std::size_t(W) + std::size_t(j)];
    };
    std::string buf;
    buf.reserve(std::size_t(L + M + 4));
    buf += 'e';
    int i = L + 1, j = M + 1;
    // cur is the type of the cell the walk stands on. A trace cell stores the type of its
    // predecessor, which goes to ptr.
    int cur = T_END;
    int ptr = cell(TM, i, j);
    while (!(i == 0 && j == 0)) {
        // ptr is the type of the predecessor cell; its letter is appended.
        const int f = ptr;
        char letter = 0;
        int ni = i, nj = j;
        if (cur == T_END || cur == T_MAIN) {
            if (f == T_MAIN) {
                if (cur == T_END && j <= 1)
                    console::err(QStringLiteral("Error ? end->start ??"));
                // Column 1 is entered from column 0, the start, hence S. A start loop sits in
                // column 0 and goes back one residue without leaving it, which is why the column
                // is held at 0.
                letter = j > 1 ? 'M' : 'S';
                ni = i - 1;
                nj = std::max(j - 1, 0);
            } else if (f == T_INSERT || f == T_DELETE) {
                letter = f == T_INSERT ? 'I' : 'D';
                ni = i - 1;
                nj = j - 1;
            } else if (cur == T_END && f == T_END) {
                // The end loop gives back a residue but stays in column M + 1.
                letter = 'E';
                ni = i - 1;
            }
        } else if (cur == T_INSERT) {
            if (f == T_MAIN || f == T_INSERT) {
                // Undoing an insert gives back a residue and keeps the column. A predecessor of
                // main type in column 0 is the start.
                letter = f == T_INSERT ? 'I' : (j > 0 ? 'M' : 'S');
                ni = i - 1;
            }
        } else if (cur == T_DELETE) {
            if (f == T_MAIN || f == T_DELETE) {
                // Undoing a delete gives back a position and keeps the residue, so i does not
                // change.
                letter = f == T_DELETE ? 'D' : (j > 1 ? 'M' : 'S');
                nj = j - 1;
            }
        }
        // Covers NONE and steps out of the tables. Without the break the walk might never reach
        // (0, 0); the part collected so far is still returned.
        if (letter == 0 || ni < 0 || nj < 0) {
            console::err(QStringLiteral("Unknown transition !!!"));
            break;
        }
        buf += letter;
        i = ni;
        j = nj;
        // The next choice is in the table of the state just entered. The end state shares TM,
        // where it is column M + 1.
        ptr = f == T_INSERT ? cell(TI, i, j) : f == T_DELETE ? cell(TD, i, j) : cell(TM, i, j);
        cur = f;
    }
    std::reverse(buf.begin(), buf.end());
    // After a complete walk this letter belongs to cell (0, 0), the start; after a break it
    // replaces whichever letter came last in the walk.
    buf[0] = 'S';
    return QString::fromLatin1(buf.data(), qsizetype(buf.size()));
}

// ------------------------------------------------------ windows side by side

namespace detail
{

// Borrows the tables of the matrix object, which must outlive it and stay unchanged while lanes
// are scored.
struct WindowModel {
    int M, A;
    const double *logTrans;
    double logTEE;
};

// Emissions of a stretch of residues, laid out per state and residue so
// that consecutive windows read consecutive values.
struct Stretch {
    int P;                // residues in the tables
    const double *match;  // (M+1) x P, row j = ln eM(j, residue p)
    const double *insert; // (M+1) x P
    std::size_t insertStride; // from one insert row to the next: P, or 0 when all are one
    const double *start;  // P: ln start emission + ln start self-loop
    const double *end;    // P
};

// The Viterbi recursion of viterbiRows for LANES windows at once: lane w
// scores the window of wl residues starting at residue first + w of the
// stretch. Only additions and exact maxima, in the same order as the
// single-window code, so every lane gives the same bits. The lane loops are
// left to the compiler's vectoriser; the body is built twice, for plain
// x86-64 and for AVX2, and viterbiLanes picks one at run time.
__attribute__((always_inline)) inline void viterbiLanesBody(const WindowModel &km,
                                                            const Stretch &st, int first, int wl,
                                                            bool looping, double *out)
{
    const int M = km.M;
    const std::size_t P = std::size_t(st.P);
    const double *lt = km.logTrans;
    typedef double Row[MAX_COLUMNS][LANES];
    alignas(64) Row bufs[6];
    Row *pM = &bufs[0], *pI = &bufs[1], *pD = &bufs[2], *cM = &bufs[3], *cI = &bufs[4],
        *cD = &bufs[5];
#define LANE_LOOP for (int w = 0; w < LANES; ++w)
#define MAX2(a, b) ((a) > (b) ? (a) : (b))
    for (int j = 0; j < M + 2; ++j)
        LANE_LOOP(*pM)[j][w] = (*pI)[j][w] = (*pD)[j][w] = NEG;
    LANE_LOOP(*pM)[0][w] = 0.0;
    for (int j = 1; j <= M; ++j) {
        const double tmd = lt[(j - 1) * 7 + ProfileHMM::TMD],
                     tdd = lt[(j - 1) * 7 + ProfileHMM::TDD];
        LANE_LOOP(*pD)[j][w] = MAX2((*pM)[j - 1][w] + tmd, (*pD)[j - 1][w] + tdd);
    }
    for (int i = 1; i <= wl; ++i) {
        const std::size_t col = std::size_t(first + i - 1);
        const double *es = st.start + col;
        const double *ee = st.end + col;
        if (looping && i < wl) {
            LANE_LOOP(*cM)[0][w] = (*pM)[0][w] + es[w];
        } else {
            LANE_LOOP(*cM)[0][w] = NEG;
        }
        LANE_LOOP(*cD)[0][w] = NEG;
        for (int j = 1; j <= M; ++j) {
            const double *t = lt + (j - 1) * 7;
            const double tmm = t[ProfileHMM::TMM], tim = t[ProfileHMM::TIM],
                         tdm = t[ProfileHMM::TDM], tmd = t[ProfileHMM::TMD],
                         tdd = t[ProfileHMM::TDD];
            const double *em = st.match + std::size_t(j) * P + col;
            LANE_LOOP
            {
                const double a = (*pM)[j - 1][w] + tmm;
                const double b = (*pI)[j - 1][w] + tim;
                const double ab = MAX2(a, b);
                const double d = (*pD)[j - 1][w] + tdm;
                (*cM)[j][w] = MAX2(ab, d) + em[w];
            }
            LANE_LOOP
            {
                const double x = (*cM)[j - 1][w] + tmd;
                const double y = (*cD)[j - 1][w] + tdd;
                (*cD)[j][w] = MAX2(x, y);
            }
        }
        {
            const double *t = lt + M * 7;
            const double tmm = t[ProfileHMM::TMM], tim = t[ProfileHMM::TIM],
                         tdm = t[ProfileHMM::TDM], tee = km.logTEE;
            if (looping) {
                LANE_LOOP
                {
                    const double a = (*pM)[M][w] + tmm;
                    const double b = (*pI)[M][w] + tim;
                    const double ab = MAX2(a, b);
                    const double d = (*pD)[M][w] + tdm;
                    const double v = MAX2(ab, d);
                    const double e = (*pM)[M + 1][w] + tee;
                    (*cM)[M + 1][w] = MAX2(v, e) + ee[w];
                }
            } else {
                LANE_LOOP(*cM)[M + 1][w] = NEG;
            }
        }
        LANE_LOOP(*cD)[M + 1][w] = NEG;
        for (int j = 0; j <= M; ++j) {
            const double tmi = lt[j * 7 + ProfileHMM::TMI], tii = lt[j * 7 + ProfileHMM::TII];
            const double *ei = st.insert + std::size_t(j) * st.insertStride + col;
            LANE_LOOP
            {
                const double a = (*pM)[j][w] + tmi;
                const double b = (*pI)[j][w] + tii;
                (*cI)[j][w] = ei[w] + MAX2(a, b);
            }
        }
        LANE_LOOP(*cI)[M + 1][w] = NEG;
        std::swap(pM, cM);
        std::swap(pI, cI);
        std::swap(pD, cD);
    }
    const double *t = lt + M * 7;
    const double tmm = t[ProfileHMM::TMM], tim = t[ProfileHMM::TIM], tdm = t[ProfileHMM::TDM];
    LANE_LOOP
    {
        const double a = (*pM)[M][w] + tmm;
        const double b = (*pI)[M][w] + tim;
        const double ab = MAX2(a, b);
        const double d = (*pD)[M][w] + tdm;
        double v = MAX2(ab, d);
        if (looping) {
            const double e = (*pM)[M + 1][w] + km.logTEE;
            v = MAX2(v, e);
        }
        out[w] = v;
    }
#undef LANE_LOOP
#undef MAX2
}

void viterbiLanesPlain(const WindowModel &km, const Stretch &st, int first, int wl,
                       bool looping, double *out)
{
    viterbiLanesBody(km, st, first, wl, looping, out);
}

#if defined(__x86_64__) || defined(__i386__)
// Call this only when hasAvx2 returns true; a processor without AVX2 cannot execute its
// instructions.
__attribute__((target("avx2"))) void viterbiLanesAvx2(const WindowModel &km, const Stretch &st,
                                                      int first, int wl, bool looping,
                                                      double *out)
{
    viterbiLanesBody(km, st, first, wl, looping, out);
}

// Whether the processor runs AVX2 code, asked once at the first call. (A
// resolver run by the loader, as function multi-versioning uses, would run
// before the sanitizer runtimes are ready.)
bool hasAvx2()
{
    // The language guarantees one initialisation of a local static, even if several threads make
    // the first call together.
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}
#endif

void viterbiLanes(const WindowModel &km, const Stretch &st, int first, int wl, bool looping,
                  double *out)
{
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2()) {
        viterbiLanesAvx2(km, st, first, wl, looping, out);
        return;
    }
#endif
    viterbiLanesPlain(km, st, first, wl, looping, out);
}

// The recursion of viterbiLanesBody on 16-bit integers for QLANES windows,
// written with the compiler's vector types (one vector holds all lanes).
// Every term is at least QFLOOR, every cell value is clamped to QFLOOR after
// its additions, and values above 0 stay small (hasScoreBound), so no sum
// wraps around and each cell is at least the exact value of its best path.
typedef std::int16_t QVec __attribute__((vector_size(2 * QLANES)));
// The same for reading the tables, which are not aligned to a whole vector.
typedef std::int16_t QVecU __attribute__((vector_size(2 * QLANES), aligned(2), may_alias));
// (Macros rather than functions: a function taking or returning a vector
// wider than the baseline's registers would change its calling convention.)
#define QLOAD(p) QVec(*reinterpret_cast<const QVecU *>(p))
#define QMAX(a, b) ((a) < (b) ? (b) : (a))

__attribute__((always_inline)) inline void boundLanesBody(const QModel &qm, const QStretch &st,
                                                          int first, int wl, std::int16_t *out)
{
    const int M = qm.M;
    const std::size_t P = std::size_t(st.P);
    const std::int16_t *lt = qm.trans;
    const QVec floor = QVec{} + QFLOOR;
    QVec bufs[6][MAX_COLUMNS];
    QVec *pM = bufs[0], *pI = bufs[1], *pD = bufs[2], *cM = bufs[3], *cI = bufs[4], *cD = bufs[5];
    for (int j = 0; j < M + 2; ++j)
        pM[j] = pI[j] = pD[j] = floor;
    pM[0] = QVec{};
    for (int j = 1; j <= M; ++j)
        pD[j] = QMAX(QMAX(pM[j - 1] + lt[(j - 1) * 7 + ProfileHMM::TMD],
                          pD[j - 1] + lt[(j - 1) * 7 + ProfileHMM::TDD]),
                     floor);
    const int K = st.K;
    const int rows = wl + K - 1;
    const std::size_t sub = std::size_t(qm.M + 1) * P;
    QVec result = floor;
    for (int i = 1; i <= rows; ++i) {
        const std::size_t r = std::size_t((i - 1) % K);
        const std::size_t col = std::size_t(first + (i - 1) / K);
        const std::int16_t *stMatch = st.match + r * sub;
        const std::int16_t *stInsert = st.insert + r * sub;
        const std::int16_t *stStart = st.start + r * P;
        const std::int16_t *stEnd = st.end + r * P;
        cM[0] = i < rows ? QMAX(pM[0] + QLOAD(stStart + col), floor) : floor;
        // A later window of the lane begins here.
        if (i < K)
            cM[0] = QMAX(cM[0], QVec{});
        cD[0] = floor;
        for (int j = 1; j <= M; ++j) {
            const std::int16_t *t = lt + (j - 1) * 7;
            const QVec a = pM[j - 1] + t[ProfileHMM::TMM];
            const QVec b = pI[j - 1] + t[ProfileHMM::TIM];
            const QVec d = pD[j - 1] + t[ProfileHMM::TDM];
            const QVec ab = QMAX(a, b);
            const QVec v = QMAX(ab, d) + QLOAD(stMatch + std::size_t(j) * P + col);
            cM[j] = QMAX(v, floor);
        }
        {
            const std::int16_t *t = lt + M * 7;
            const QVec a = pM[M] + t[ProfileHMM::TMM];
            const QVec b = pI[M] + t[ProfileHMM::TIM];
            const QVec d = pD[M] + t[ProfileHMM::TDM];
            const QVec e = pM[M + 1] + qm.tee;
            const QVec ab = QMAX(a, b);
            const QVec de = QMAX(d, e);
            const QVec v = QMAX(ab, de) + QLOAD(stEnd + col);
            cM[M + 1] = QMAX(v, floor);
        }
        // The deletes of the row, one after the other.
        for (int j = 1; j <= M; ++j) {
            const std::int16_t *t = lt + (j - 1) * 7;
            const QVec a = cM[j - 1] + t[ProfileHMM::TMD];
            const QVec b = cD[j - 1] + t[ProfileHMM::TDD];
            const QVec v = QMAX(a, b);
            cD[j] = QMAX(v, floor);
        }
        cD[M + 1] = floor;
        for (int j = 0; j <= M; ++j) {
            const std::int16_t *t = lt + j * 7;
            const QVec a = pM[j] + t[ProfileHMM::TMI];
            const QVec b = pI[j] + t[ProfileHMM::TII];
            const QVec v = QMAX(a, b) + QLOAD(stInsert + std::size_t(j) * st.insertStride + col);
            cI[j] = QMAX(v, floor);
        }
        cI[M + 1] = floor;
        std::swap(pM, cM);
        std::swap(pI, cI);
        std::swap(pD, cD);
        if (i >= wl) {
            // The end of the lane's window that ends at this row.
            const std::int16_t *t = lt + M * 7;
            const QVec v = QMAX(QMAX(QMAX(pM[M] + t[ProfileHMM::TMM], pI[M] + t[ProfileHMM::TIM]),
                                     pD[M] + t[ProfileHMM::TDM]),
                                pM[M + 1] + qm.tee);
            result = QMAX(result, v);
        }
    }
    std::memcpy(out, &result, sizeof result);
}
#undef QLOAD
#undef QMAX

void boundLanesPlain(const QModel &qm, const QStretch &st, int first, int wl, std::int16_t *out)
{
    boundLanesBody(qm, st, first, wl, out);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void boundLanesAvx2(const QModel &qm, const QStretch &st,
                                                    int first, int wl, std::int16_t *out)
{
    boundLanesBody(qm, st, first, wl, out);
}
#endif

void boundLanes(const QModel &qm, const QStretch &st, int first, int wl, std::int16_t *out)
{
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2()) {
        boundLanesAvx2(qm, st, first, wl, out);
        return;
    }
#endif
    boundLanesPlain(qm, st, first, wl, out);
}

} // namespace detail

void DynamicProgrammingMatrix::logOddViterbiWindows(const int *idx, int windowLength, int count,
                                                    bool looping, double *out,
                                                    const bool *wanted) const
{
    const auto anyWanted = [wanted](int from, int to) {
        return !wanted || std::any_of(wanted + from, wanted + to, [](bool b) { return b; });
    };
    if (M + 2 > detail::MAX_COLUMNS || windowLength < 1) {
        for (int w = 0; w < count; ++w)
            if (!wanted || wanted[w])
                out[w] = logOddViterbi(idx + w, windowLength, looping);
        return;
    }
    const detail::WindowModel km{M, A, logTrans.data(), logTEE};
    // Chunks of windows; the emission tables of a chunk stay small.
    constexpr int chunk = 64;
    std::vector<double> tables;
    for (int first = 0; first < count; first += chunk) {
        const int n = std::min(chunk, count - first);
        if (!anyWanted(first, first + n))
            continue;
        const int groups = (n + detail::LANES - 1) / detail::LANES;
        const int P = groups * detail::LANES + windowLength - 1;
        const int last = first + n - 1 + windowLength - 1; // last residue in use
        tables.resize(std::size_t(2 * (M + 1) + 2) * std::size_t(P));
        double *match = tables.data();
        double *insert = match + std::size_t(M + 1) * std::size_t(P);
        double *start = insert + std::size_t(M + 1) * std::size_t(P);
        double *end = start + P;
        for (int p = 0; p < P; ++p) {
            // Lanes past the last window read copies of the last residue.
            const int c = idx[std::min(first + p, last)];
            for (int j = 0; j <= M; ++j)
                match[std::size_t(j) * std::size_t(P) + std::size_t(p)] =
                    logMatch[std::size_t(j * A + c)];
            for (int j = 0; j <= (insertShared ? 0 : M); ++j)
                insert[std::size_t(j) * std::size_t(P) + std::size_t(p)] =
                    logInsert[std::size_t(j * A + c)];
            start[p] = logStart[std::size_t(c)];
            end[p] = logEnd[std::size_t(c)];
        }
        const detail::Stretch st{P, match, insert, insertShared ? 0 : std::size_t(P), start, end};
        for (int g = 0; g < groups; ++g) {
            const int from = first + g * detail::LANES;
            if (!anyWanted(from, std::min(from + detail::LANES, first + n)))
                continue;
            double lanes[detail::LANES];
            detail::viterbiLanes(km, st, g * detail::LANES, windowLength, looping, lanes);
            for (int w = 0; w < detail::LANES && g * detail::LANES + w < n; ++w) {
                const int k = first + g * detail::LANES + w;
                const double bg = logBackground(idx + k, windowLength);
                out[k] = bg == NEG ? NEG : lanes[w] - bg;
            }
        }
    }
}

QString DynamicProgrammingMatrix::getViterbiPath(const QString &s, bool looping) const
{
    const auto idx = letterIndices(s);
    return viterbiPath(idx.data(), int(idx.size()), looping);
}

QString DynamicProgrammingMatrix::getViterbiPath(const QString &s) const
{
    return getViterbiPath(s, false);
}

// ---------------------------------------------------------- forward/backward

void DynamicProgrammingMatrix::runForward(const std::vector<int> &x, bool looping)
{
    // Adds up all paths where Viterbi keeps the best one: FM[i][j] is the logarithm of the total
    // probability of emitting the first i residues and standing in match j. FI and FD say the same
    // for insert and delete.
    const int L = int(x.size());
    const int W = M + 2;
    // All rows are kept, unlike in the score-only Viterbi run, because cellAt and workingTable
    // read single cells and whole tables later.
    DoubleMatrix FM(std::size_t(L + 2), std::vector<double>(std::size_t(W), NEG));
    DoubleMatrix FI(FM), FD(FM);
    FM[0][0] = 0.0;
    for (int j = 1; j <= M; ++j)
        FD[0][std::size_t(j)] = lse(FM[0][std::size_t(j - 1)] + lt(j - 1, ProfileHMM::TMD),
                                    FD[0][std::size_t(j - 1)] + lt(j - 1, ProfileHMM::TDD));
    for (int i = 1; i <= L; ++i) {
        const std::size_t r = std::size_t(i), q = std::size_t(i - 1);
        const int c = x[q];
        // Only the start state loops in this recursion; the end column stays NEG until the closing
        // step.
        if (looping && i < L)
            FM[r][0] = FM[q][0] + logStart[std::size_t(c)];
        for (int j = 1; j <= M; ++j) {
            const std::size_t u = std::size_t(j), v = std::size_t(j - 1);
            FM[r][u] =
                logMatch[std::size_t(j * A + c)] + lse(FM[q][v] + lt(j - 1, ProfileHMM::TMM),
                                                       FI[q][v] + lt(j - 1, ProfileHMM::TIM),
                                                       FD[q][v] + lt(j - 1, ProfileHMM::TDM));
            // Uses the match cell of column j - 1 in this same row, so j must rise here as well.
            FD[r][u] =
                lse(FM[r][v] + lt(j - 1, ProfileHMM::TMD), FD[r][v] + lt(j - 1, ProfileHMM::TDD));
        }
        for (int j = 0; j <= M; ++j) {
            const std::size_t u = std::size_t(j);
            FI[r][u] = logInsert[std::size_t(j * A + c)] +
                       lse(FM[q][u] + lt(j, ProfileHMM::TMI), FI[q][u] + lt(j, ProfileHMM::TII));
        }
    }
    const std::size_t l = std::size_t(L), m = std::size_t(M);
    // All ways out of column M after the last residue meet in this one cell, which is the total
    // score.
    FM[l + 1][m + 1] = lse(FM[l][m] + lt(M, ProfileHMM::TMM), FI[l][m] + lt(M, ProfileHMM::TIM),
                           FD[l][m] + lt(M, ProfileHMM::TDM));
    // The member sequence is not touched here, so the caller has to bring it into line with the
    // new tables.
    tables[FDMMX] = std::move(FM);
    tables[FDIMX] = std::move(FI);
    tables[FDDMX] = std::move(FD);
}

void DynamicProgrammingMatrix::runBackward(const std::vector<int> &x)
{
    const int L = int(x.size());
    const int W = M + 2;
    // A cell holds the logarithm of the probability of everything still to come, given the state
    // of column j after i residues. The state's own emission is therefore not included.
    DoubleMatrix BM(std::size_t(L + 2), std::vector<double>(std::size_t(W), NEG));
    DoubleMatrix BI(BM), BD(BM);
    BM[std::size_t(L + 1)][std::size_t(M + 1)] = 0.0; // terminal
    // Runs from the end towards the start, because a cell needs row i + 1 and, for deletes, column
    // j + 1 of its own row.
    for (int i = L; i >= 0; --i) {
        const std::size_t r = std::size_t(i);
        // Row i has consumed i residues, so x[i], counted from 0, is the next one to emit; -1
        // means that none is left.
        const int c = i < L ? x[std::size_t(i)] : -1;
        for (int j = M; j >= 0; --j) {
            const std::size_t u = std::size_t(j);
            // Rest of the path after moving to the next match (or the end),
            // the insert of this column, or the next delete.
            double toMatch, toInsert, toDelete;
            // From column M this step leads to the end, which is open only once all residues are
            // consumed.
            if (j == M)
                toMatch = i == L ? 0.0 : NEG;
            else
                toMatch = c >= 0 ? logMatch[std::size_t((j + 1) * A + c)] + BM[r + 1][u + 1] : NEG;
            toInsert = c >= 0 ? logInsert[std::size_t(j * A + c)] + BI[r + 1][u] : NEG;
            toDelete = j < M ? BD[r][u + 1] : NEG;
            // Column 0 is the start, occupied in row 0 alone because this recursion has no start
            // loop; its match cells further down stay NEG.
            if (j >= 1 || i == 0)
                BM[r][u] = lse(lt(j, ProfileHMM::TMM) + toMatch, lt(j, ProfileHMM::TMI) + toInsert,
                               lt(j, ProfileHMM::TMD) + toDelete);
            // Two terms suffice here and for the deletes, as the model has no transitions between
            // insert and delete.
            BI[r][u] = lse(lt(j, ProfileHMM::TIM) + toMatch, lt(j, ProfileHMM::TII) + toInsert);
            if (j >= 1)
                BD[r][u] = lse(lt(j, ProfileHMM::TDM) + toMatch, lt(j, ProfileHMM::TDD) + toDelete);
        }
    }
    tables[BDMMX] = std::move(BM);
    tables[BDIMX] = std::move(BI);
    tables[BDDMX] = std::move(BD);
}

double DynamicProgrammingMatrix::getLogForwardScore(const QString &s, bool looping)
{
    const auto x = letterIndices(s);
    runForward(x, looping);
    sequence = QString(); // the tables no longer form a pair for one sequence
    return tables[FDMMX][x.size() + 1][std::size_t(M + 1)];
}

double DynamicProgrammingMatrix::getLogBackwardScore(const QString &s)
{
    const auto x = letterIndices(s);
    runBackward(x);
    sequence = QString();
    // In cell (0, 0) everything is still to come, so this equals the forward score without
    // looping, apart from rounding.
    return tables[BDMMX][0][0];
}

double DynamicProgrammingMatrix::getForwardScore(const QString &s, bool looping)
{
    return std::exp(getLogForwardScore(s, looping));
}

double DynamicProgrammingMatrix::getForwardScore(const QString &s)
{
    return getForwardScore(s, false);
}

double DynamicProgrammingMatrix::getBackwardScore(const QString &s)
{
    return std::exp(getLogBackwardScore(s));
}

double DynamicProgrammingMatrix::getLogOddForwardScore(const QString &s, bool looping)
{
    const double bg = getLogBackgroundProb(s);
    if (bg == NEG)
        return NEG;
    return getLogForwardScore(s, looping) - bg;
}

void DynamicProgrammingMatrix::ensureTables(const QString &s)
{
    // A single forward or backward run clears the text, so its tables are not reused here. The
    // background needs no test, because neither recursion uses it.
    bool present = !sequence.isNull() && sequence == s;
    for (const auto &t : tables)
        present = present && !t.empty();
    if (present)
        return;
    const auto x = letterIndices(s);
    // Both runs must describe the same model, and the backward one has no loops, so looping is off
    // here too.
    runForward(x, false);
    runBackward(x);
    sequence = s;
}

double DynamicProgrammingMatrix::cellAt(bool forward, const QString &s, int state, int position,
                                        int type)
{
    // The backward tables include the terminal cell in row L + 1 and column M + 1, so both limits
    // are one higher than for the forward tables.
    const int L = int(s.size());
    const int lastState = forward ? M : M + 1;
    const int lastPos = forward ? L : L + 1;
    if (state < 0 || state > lastState)
        throw DynamicProgrammingException(QStringLiteral("Wrong state: ") + num(state));
    if (position < 0 || position > lastPos)
        throw DynamicProgrammingException(QStringLiteral("Wrong sequence position: ") +
                                          num(position));
    if (type < 0 || type > 2)
        throw DynamicProgrammingException(QStringLiteral("Unknown Matrix type !"));
    // Comes after the checks, so a bad argument throws before any tables are replaced.
    ensureTables(s);
    // The position in these arrays is the type number: 0 match, 1 insert, 2 delete.
    static constexpr Table fw[3] = {FDMMX, FDIMX, FDDMX};
    static constexpr Table bw[3] = {BDMMX, BDIMX, BDDMX};
    const Table t = forward ? fw[type] : bw[type];
    // The tables hold logarithms, so an impossible cell comes back as 0.
    return std::exp(tables[t][std::size_t(position)][std::size_t(state)]);
}

double DynamicProgrammingMatrix::getForwardAt(const QString &s, int state, int position, int type)
{
    return cellAt(true, s, state, position, type);
}

double DynamicProgrammingMatrix::getBackwardAt(const QString &s, int state, int position, int type)
{
    return cellAt(false, s, state, position, type);
}

DoubleMatrix DynamicProgrammingMatrix::workingTable(Table t) const
{
    // Converts a copy, since the recursions and cellAt expect logarithms in the member.
    DoubleMatrix out = tables[std::size_t(t)];
    for (auto &row : out)
        for (double &v : row)
            v = std::exp(v);
    return out;
}

void DynamicProgrammingMatrix::setWorkingTables(const QString &storedSequence,
                                                const std::array<DoubleMatrix, 6> &plain)
{
    // Expects plain probabilities in Table order, as workingTable returns them. Each table needs
    // length + 2 rows and M + 2 columns for the stored text, because cellAt derives its limits
    // from the text and the model. Values that had underflowed to 0 come back as NEG.
    for (std::size_t k = 0; k < plain.size(); ++k) {
        DoubleMatrix t = plain[k];
        for (auto &row : t)
            for (double &v : row)
                v = ln(v);
        tables[k] = std::move(t);
    }
    // From now on ensureTables accepts these tables for this text without computing anything.
    sequence = storedSequence;
}

// ------------------------------------------------------------------ developer

void DynamicProgrammingMatrix::developerMain(QTextStream &out)
{
    ProfileHMM model(QStringLiteral("ACGT"), 3);
    DoubleMatrix tr(4, std::vector<double>(7, 0.0));
    for (int p = 0; p <= 3; ++p) {
        tr[std::size_t(p)] = {0.8, 0.1, 0.1, 0.7, 0.6, 0.3, 0.4};
    }
    tr[3] = {0.9, 0.1, 0.0, 0.7, 1.0, 0.3, 0.0};
    DoubleCube em(4, DoubleMatrix(2, std::vector<double>(4, 0.25)));
    em[1][0] = {0.7, 0.1, 0.1, 0.1};
    em[2][0] = {0.1, 0.7, 0.1, 0.1};
    em[3][0] = {0.1, 0.1, 0.7, 0.1};
    model.setHMMParameter(tr, em);
    DynamicProgrammingMatrix dp(model);
    dp.setBGProbs(QStringLiteral("ACGT"));
    for (const char *t : {"ACG", "AACG", "ACGT", "TTTT"}) {
        const QString s = QString::fromLatin1(t);
        out << "FWScore: " << numtext::doubleToString(dp.getForwardScore(s)) << "\n";
        out << "BWScore: " << numtext::doubleToString(dp.getBackwardScore(s)) << "\n";
        out << "Viterbi: " << numtext::doubleToString(dp.getViterbiScore(s)) << " "
            << dp.getViterbiPath(s) << "\n";
    }
    out.flush();
}

} // namespace pelnora::phmm
