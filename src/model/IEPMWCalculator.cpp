#include "model/IEPMWCalculator.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "model/PiLanes.h"
#include "model/PowerOfTen.h"

#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

namespace pelnora {

namespace {

using Letters = IEPMWCalculator::Letters;

constexpr Letters kDefaults = {{
    {89.0834f, 0.0f, 0.0f},      // a
    {0.0f, 0.0f, 0.0f},          // b
    {121.14089f, 8.5f, 1.0f},    // c
    {133.08266f, 3.65f, 1.0f},   // d
    {147.10939f, 4.25f, 1.0f},   // e
    {165.17992f, 0.0f, 0.0f},    // f
    {75.05667f, 0.0f, 0.0f},     // g
    {155.14511f, 6.0f, 2.0f},    // h
    {131.16359f, 0.0f, 0.0f},    // i
    {0.0f, 0.0f, 0.0f},          // j
    {146.1783f, 10.53f, 2.0f},   // k
    {131.16359f, 0.0f, 0.0f},    // l
    {149.19435f, 0.0f, 0.0f},    // m
    {132.10312f, 0.0f, 0.0f},    // n
    {0.0f, 0.0f, 0.0f},          // o
    {115.120895f, 0.0f, 0.0f},   // p
    {146.12985f, 0.0f, 0.0f},    // q
    {174.19174f, 12.48f, 2.0f},  // r
    {105.077644f, 13.6f, 1.0f},  // s
    {119.10438f, 13.6f, 1.0f},   // t
    {0.0f, 0.0f, 0.0f},          // u
    {117.136856f, 0.0f, 0.0f},   // v
    {204.21616f, 0.0f, 0.0f},    // w
    {0.0f, 0.0f, 0.0f},          // x
    {181.17418f, 10.07f, 1.0f},  // y
    {0.0f, 0.0f, 0.0f},          // z
}};

// Letters left out of the 20-row exchange form.
bool isNonStandard(int i)
{
    const char c = static_cast<char>('a' + i);
    return c == 'b' || c == 'j' || c == 'o' || c == 'u' || c == 'x' || c == 'z';
}

// The version, read by every core for each sequence, on a cache line of its
// own, apart from the lock and the guard of the static.
struct alignas(64) Table {
    alignas(64) QReadWriteLock lock;
    alignas(64) Letters rows = kDefaults;
    // Raised on every change, so that cached powers of the old table go.
    alignas(64) std::atomic<std::uint64_t> version{1};
};

Table &table()
{
    static Table t;
    return t;
}

// The rows and their version. Each thread keeps the table as it read it
// last and reads it again, under the lock, only when the version has
// changed since: the same as reading it under the lock at the moment the
// version is looked at, without every core taking the lock for every
// sequence.
Letters snapshot(std::uint64_t *version = nullptr)
{
    thread_local Letters rows;
    thread_local std::uint64_t seen = 0;
    if (table().version.load() != seen) {
        QReadLocker l(&table().lock);
        rows = table().rows;
        seen = table().version.load();
    }
    if (version)
        *version = seen;
    return rows;
}

// Index 0-25 of a letter A-Z or a-z, or a value of 26 or more.
constexpr unsigned letterIndex(char16_t u)
{
    const unsigned upper = static_cast<unsigned>(u) - 'A';
    const unsigned lower = static_cast<unsigned>(u) - 'a';
    return upper < 26 ? upper : lower;
}

std::array<int, 26> countLetters(const QString &sequence)
{
    std::array<int, 26> counts{};
    for (QChar ch : sequence) {
        const unsigned k = letterIndex(ch.unicode());
        if (k < 26)
            ++counts[k];
    }
    return counts;
}

// The rows that can carry a charge in a sequence: present letters with a pK
// and an acid or alkaline type, in table order.
struct ChargedRows {
    int n = 0;
    std::array<int, 26> row{};
    std::array<float, 26> count{}, pK{};
    std::array<bool, 26> acid{};
    std::uint64_t version = 0;
};

ChargedRows chargedRows(const Letters &rows, const std::array<int, 26> &count,
                        std::uint64_t version)
{
    ChargedRows c;
    c.version = version;
    for (int i = 0; i < 26; ++i) {
        const float pK = rows[i][1];
        const float type = rows[i][2];
        if (pK == 0.0f || count[i] == 0 || (type != 1.0f && type != 2.0f))
            continue;
        c.row[c.n] = i;
        c.count[c.n] = static_cast<float>(count[i]);
        c.pK[c.n] = pK;
        c.acid[c.n] = type == 1.0f;
        ++c.n;
    }
    return c;
}

// The charge at pH from n = 10^(8 - pH), c = 10^(pH - 3.1) and the power of
// ten of each charged row (power(row index)), summed in table order.
template <typename Power>
inline float chargeFrom(float n, float c, const ChargedRows &rows, Power power)
{
    float q = n / (n + 1.0f) - c / (c + 1.0f);
    for (int i = 0; i < rows.n; ++i) {
        const float x = power(i);
        if (rows.acid[i])
            q = q - rows.count[i] * x / (x + 1.0f);
        else
            q = q + rows.count[i] * x / (x + 1.0f);
    }
    return q;
}

// The power of ten of a charged row at pH: 10^(pH - pK) for an acid,
// 10^(pK - pH) for an alkaline row.
inline float rowPower(float pH, float pK, bool acid)
{
    return powerOfTenFloat(static_cast<double>(acid ? pH - pK : pK - pH));
}

float chargeWith(const ChargedRows &rows, float pH)
{
    return chargeFrom(powerOfTenFloat(8.0 - pH), powerOfTenFloat(static_cast<double>(pH) - 3.1),
                      rows, [&](int i) { return rowPower(pH, rows.pK[i], rows.acid[i]); });
}

// The powers of ten at the pH values of the bisection's first levels, in a
// flat table. Every pI bisection starts at pH 7 with step 13 and halves the
// step at each move, so the pH of a step follows from the moves before it:
// node 1 is pH 7, and node k leads to node 2k after a negative charge (pH -
// step) and to 2k + 1 after a positive one. Per node the table holds n, c
// and the power of every row of the amino-acid table that carries a charge.
// One table for every thread of the process, filled as nodes are first
// reached (by whichever thread comes first: all compute the same values)
// and made anew when the amino-acid table changes; deeper steps compute
// their powers. A node not filled yet holds n = 0, which no pH gives; its
// other values are written before n, so that a thread that sees n sees them.
class BisectionPowers {
  public:
    static constexpr unsigned kLevels = 14;
    static constexpr unsigned kNodes = 1u << kLevels;

    // The table of the amino-acid table of version, made on first use; the
    // calling thread keeps it until it uses another version.
    static BisectionPowers *of(const Letters &rows, std::uint64_t version)
    {
        thread_local std::shared_ptr<BisectionPowers> mine;
        if (mine && mine->version_ == version)
            return mine.get();
        static std::mutex lock;
        static std::shared_ptr<BisectionPowers> current;
        std::lock_guard<std::mutex> guard(lock);
        if (!current || current->version_ != version)
            current = std::make_shared<BisectionPowers>(rows, version);
        mine = current;
        return mine.get();
    }

    BisectionPowers(const Letters &rows, std::uint64_t version) : version_(version)
    {
        for (int i = 0; i < 26; ++i) {
            const float pK = rows[i][1], type = rows[i][2];
            column_[i] = -1;
            if (pK != 0.0f && (type == 1.0f || type == 2.0f)) {
                column_[i] = stride_++;
                pK_[i] = pK;
                acid_[i] = type == 1.0f;
            }
        }
        // Zeroed by the system, and touched only where nodes are reached.
        data_.reset(static_cast<float *>(
            std::calloc(std::size_t(kNodes) * std::size_t(stride_), sizeof(float))));
        if (!data_)
            throw std::bad_alloc();
    }

    // The powers at node (below kNodes), whose pH is pH, copied to out (by
    // column).
    void at(unsigned node, float pH, float *out)
    {
        float *p = data_.get() + std::size_t(node) * std::size_t(stride_);
        using Shared = std::atomic_ref<float>;
        out[0] = Shared(p[0]).load(std::memory_order_acquire);
        if (out[0] == 0.0f) {
            for (int i = 0; i < 26; ++i)
                if (column_[i] >= 0)
                    Shared(p[column_[i]]).store(rowPower(pH, pK_[i], acid_[i]),
                                                std::memory_order_relaxed);
            Shared(p[1]).store(powerOfTenFloat(static_cast<double>(pH) - 3.1),
                               std::memory_order_relaxed);
            out[0] = powerOfTenFloat(8.0 - pH);
            Shared(p[0]).store(out[0], std::memory_order_release);
        }
        for (int k = 1; k < stride_; ++k)
            out[k] = Shared(p[k]).load(std::memory_order_relaxed);
    }

    int column(int row) const { return column_[row]; }

  private:
    struct Free {
        void operator()(float *p) const { std::free(p); }
    };
    std::unique_ptr<float[], Free> data_;
    std::array<int, 26> column_{};
    std::array<float, 26> pK_{};
    std::array<bool, 26> acid_{};
    int stride_ = 2;
    const std::uint64_t version_;
};

float chargeWith(const Letters &rows, const std::array<int, 26> &count, float pH,
                 std::uint64_t version)
{
    return chargeWith(chargedRows(rows, count, version), pH);
}

float piWith(const Letters &table, const std::array<int, 26> &counts, std::uint64_t version)
{
    const ChargedRows rows = chargedRows(table, counts, version);
    BisectionPowers *const powers = BisectionPowers::of(table, version);
    std::array<int, 26> columns{};
    for (int k = 0; k < rows.n; ++k)
        columns[std::size_t(k)] = powers->column(rows.row[std::size_t(k)]);
    std::array<float, 28> p{};
    float pH = 7.0f, step = 13.0f, q = 10.0f;
    unsigned node = 1; // kNodes and above: past the table
    int i = 0;
    while (std::fabs(q) > 0.0001f) {
        if (node < BisectionPowers::kNodes) {
            powers->at(node, pH, p.data());
            q = chargeFrom(p[0], p[1], rows, [&](int k) { return p[columns[std::size_t(k)]]; });
        } else {
            q = chargeWith(rows, pH);
        }
        if (q < 0) {
            step = step / 2;
            pH = pH - step;
            node = node < BisectionPowers::kNodes ? 2 * node : node;
        } else if (q > 0) {
            step = step / 2;
            pH = pH + step;
            node = node < BisectionPowers::kNodes ? 2 * node + 1 : node;
        }
        if (i > 1000) {
            console::err(QStringLiteral("1000 iterations exceeded!\n tcharge=") +
                         numtext::floatToString(q));
            break;
        }
        ++i;
    }
    return pH;
}


struct Scan {
    std::array<int, 26> counts{};
    float mass = 0;
};

// What each letter adds to the MW: its mass less water, or 0.0 without a
// mass; index 26 (no letter) adds 0.0 too.
std::array<double, 27> massDeltas(const Letters &rows)
{
    std::array<double, 27> delta{};
    for (int i = 0; i < 26; ++i)
        delta[std::size_t(i)] =
            rows[i][0] == 0.0f ? 0.0 : static_cast<double>(rows[i][0]) - IEPMWCalculator::WATER;
    return delta;
}

// Letter counts and MW in one pass. The MW adds (mass - water) of every
// letter with a mass, letter by letter in 32-bit floats; a letter without
// a mass adds 0.0, which leaves the float sum unchanged.
Scan scan(const Letters &rows, const QString &sequence)
{
    const std::array<double, 27> delta = massDeltas(rows);
    Scan r;
    float sum = 0.0f;
    const char16_t *p = reinterpret_cast<const char16_t *>(sequence.utf16());
    const qsizetype n = sequence.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned k = letterIndex(p[i]);
        if (k >= 26)
            continue;
        ++r.counts[k];
        sum = static_cast<float>(sum + delta[k]);
    }
    r.mass = sum + static_cast<float>(IEPMWCalculator::WATER);
    return r;
}

float massWith(const Letters &rows, const QString &sequence) { return scan(rows, sequence).mass; }

// Index 0-25 of every letter byte A-Z and a-z, 26 for every other byte.
constexpr std::array<std::uint8_t, 256> kByteLetter = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[std::size_t(b)] = std::uint8_t(std::min(letterIndex(char16_t(b)), 26u));
    return t;
}();

// scan() of the letters of many texts, several texts at a time. Each text's
// MW is the same chain of float sums as scan() makes, one letter after
// another; a chain waits for each sum before the next, so chains of
// different texts run side by side. A byte that is no letter adds 0.0,
// which leaves a float sum as it is, and is counted apart.
void scanTexts(const Letters &rows, std::span<const std::string_view> texts, Scan *out)
{
    const std::array<double, 27> delta = massDeltas(rows);
    constexpr int kLanes = 8;
    // A lane without a text reads these bytes, which are no letters.
    static constexpr unsigned char kIdle[256] = {};
    struct Lanes {
        std::array<const unsigned char *, kLanes> at{}, end{};
        std::array<float, kLanes> sum{};
        std::array<std::size_t, kLanes> text{};
        std::array<bool, kLanes> busy{};
        alignas(64) std::array<std::array<int, 28>, kLanes> counts{};
    } l;
    std::size_t next = 0;
    int busy = 0;
    // Gives lane k the next text, or leaves it idle.
    const auto load = [&](int k) {
        l.busy[k] = next < texts.size();
        l.sum[k] = 0.0f;
        l.counts[k].fill(0);
        if (!l.busy[k]) {
            l.at[k] = kIdle;
            return;
        }
        const std::string_view t = texts[next];
        l.at[k] = reinterpret_cast<const unsigned char *>(t.data());
        l.end[k] = l.at[k] + t.size();
        l.text[k] = next++;
        ++busy;
    };
    for (int k = 0; k < kLanes; ++k)
        load(k);
    while (busy > 0) {
        std::size_t steps = sizeof kIdle;
        for (int k = 0; k < kLanes; ++k)
            if (l.busy[k])
                steps = std::min(steps, std::size_t(l.end[k] - l.at[k]));
        for (std::size_t j = 0; j < steps; ++j) {
#pragma GCC unroll 8
            for (int k = 0; k < kLanes; ++k) {
                const unsigned letter = kByteLetter[l.at[k][j]];
                ++l.counts[k][letter];
                l.sum[k] = static_cast<float>(l.sum[k] + delta[letter]);
            }
        }
        for (int k = 0; k < kLanes; ++k) {
            if (!l.busy[k])
                continue;
            l.at[k] += steps;
            while (l.busy[k] && l.at[k] == l.end[k]) {
                Scan &r = out[l.text[k]];
                std::copy_n(l.counts[k].begin(), 26, r.counts.begin());
                r.mass = l.sum[k] + static_cast<float>(IEPMWCalculator::WATER);
                --busy;
                load(k);
            }
        }
    }
}

} // namespace

float IEPMWCalculator::calcPi(const QString &sequence)
{
    std::uint64_t version = 0;
    const Letters rows = snapshot(&version);
    return piWith(rows, countLetters(sequence), version);
}

IEPMWCalculator::PiMass IEPMWCalculator::calcPiMass(const QString &sequence)
{
    return calcPiMass(currentTable(), sequence);
}

IEPMWCalculator::TableState IEPMWCalculator::currentTable()
{
    TableState state;
    state.rows = snapshot(&state.version);
    return state;
}

IEPMWCalculator::PiMass IEPMWCalculator::calcPiMass(const TableState &state,
                                                    const QString &sequence)
{
    const Scan sc = scan(state.rows, sequence);
    return {piWith(state.rows, sc.counts, state.version), sc.mass, state.version};
}

namespace {

constexpr std::size_t kGroup = 64;

// The values of up to kGroup scans: the pI in the lanes where the processor
// and the table allow it (the lanes give the same values as piWith).
void valuesOf(const IEPMWCalculator::TableState &state, const Scan *scans, std::size_t n,
              IEPMWCalculator::PiMass *out)
{
    pilanes::Columns columns;
    std::array<std::array<int, 26>, kGroup> counts;
    std::array<float, kGroup> pis;
    std::array<bool, kGroup> redo;
    bool wide = pilanes::columnsOf(state.rows, &columns);
    if (wide) {
        for (std::size_t i = 0; i < n; ++i)
            counts[i] = scans[i].counts;
        wide = pilanes::piWide(columns, counts.data(), int(n), pis.data(), redo.data());
    }
    for (std::size_t i = 0; i < n; ++i) {
        const float pi =
            wide && !redo[i] ? pis[i] : piWith(state.rows, scans[i].counts, state.version);
        out[i] = {pi, scans[i].mass, state.version};
    }
}

} // namespace

void IEPMWCalculator::calcPiMass(const TableState &state, std::span<const std::string_view> texts,
                                 PiMass *out)
{
    std::array<Scan, kGroup> scans;
    for (std::size_t first = 0; first < texts.size(); first += kGroup) {
        const std::size_t n = std::min(kGroup, texts.size() - first);
        scanTexts(state.rows, texts.subspan(first, n), scans.data());
        valuesOf(state, scans.data(), n, out + first);
    }
}

void IEPMWCalculator::calcPiMass(const TableState &state, std::span<const QString> sequences,
                                 PiMass *out)
{
    std::array<Scan, kGroup> scans;
    for (std::size_t first = 0; first < sequences.size(); first += kGroup) {
        const std::size_t n = std::min(kGroup, sequences.size() - first);
        for (std::size_t i = 0; i < n; ++i)
            scans[i] = scan(state.rows, sequences[first + i]);
        valuesOf(state, scans.data(), n, out + first);
    }
}

std::uint64_t IEPMWCalculator::tableVersion() { return table().version.load(); }

float IEPMWCalculator::calcCharge(const QString &sequence, float pH)
{
    std::uint64_t version = 0;
    const Letters rows = snapshot(&version);
    return chargeWith(rows, countLetters(sequence), pH, version);
}

float IEPMWCalculator::charge(const std::array<int, 26> &letterCounts, float pH)
{
    std::uint64_t version = 0;
    const Letters rows = snapshot(&version);
    return chargeWith(rows, letterCounts, pH, version);
}

float IEPMWCalculator::calcMass(const QString &sequence) { return massWith(snapshot(), sequence); }

IEPMWCalculator::Table IEPMWCalculator::getpKsMW()
{
    const Letters rows = snapshot();
    Table out;
    out.reserve(20);
    for (int i = 0; i < 26; ++i)
        if (!isNonStandard(i))
            out.push_back(rows[i]);
    return out;
}

void IEPMWCalculator::setpKsMW(const Table &t)
{
    if (t.size() != 20)
        return;
    QWriteLocker l(&table().lock);
    ++table().version;
    auto &rows = table().rows;
    std::size_t next = 0;
    for (int i = 0; i < 26; ++i) {
        if (isNonStandard(i)) {
            rows[i][0] = 0.0f;
            rows[i][1] = 0.0f;
        } else {
            rows[i] = t[next++];
        }
    }
}

bool IEPMWCalculator::setpKsMW(const TextTable &cells)
{
    if (cells.size() != 20)
        return false;
    Table parsed;
    parsed.reserve(20);
    for (const auto &cell : cells) {
        float mass = 0, pK = 0;
        int type = 0;
        if (!numtext::parseFloat(cell[0], &mass) || !std::isfinite(mass))
            return false;
        if (!numtext::parseFloat(cell[1], &pK) || !std::isfinite(pK))
            return false;
        if (!numtext::parseInt(cell[2].trimmed(), &type) || type < 0 || type > 2)
            return false;
        parsed.push_back({mass, pK, static_cast<float>(type)});
    }
    setpKsMW(parsed);
    return true;
}

IEPMWCalculator::Row IEPMWCalculator::row(char letter)
{
    const int i = letter >= 'A' && letter <= 'Z' ? letter - 'A' : letter - 'a';
    if (i < 0 || i >= 26)
        return {0.0f, 0.0f, 0.0f};
    return snapshot()[i];
}

void IEPMWCalculator::resetTable()
{
    QWriteLocker l(&table().lock);
    ++table().version;
    table().rows = kDefaults;
}

} // namespace pelnora
