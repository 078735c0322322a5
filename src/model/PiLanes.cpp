#include "model/PiLanes.h"

#include "base/ProcessorFeatures.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelnora::pilanes {

bool columnsOf(const std::array<std::array<float, 3>, kLetters> &rows, Columns *out)
{
    Columns c;
    for (int i = 0; i < kLetters; ++i) {
        const float pK = rows[std::size_t(i)][1], type = rows[std::size_t(i)][2];
        if (pK == 0.0f || (type != 1.0f && type != 2.0f))
            continue;
        // The bisection's pH stays inside (-6, 20), so that with a pK in
        // this range every exponent lies within +-30.
        if (!(pK >= -9.0f && pK <= 23.0f))
            return false;
        c.row[std::size_t(c.n)] = i;
        c.pK[std::size_t(c.n)] = pK;
        c.acid[std::size_t(c.n)] = type == 1.0f;
        ++c.n;
    }
    *out = c;
    return true;
}

#if defined(__x86_64__)
namespace {

// 2^(j/16), j = 0..15, each to within an ulp, in two registers' worth.
struct PowersOfTwo {
    alignas(64) double v[16];
    PowersOfTwo()
    {
        for (int j = 0; j < 16; ++j)
            v[j] = std::exp2(j / 16.0);
    }
};

const PowersOfTwo &powersOfTwo()
{
    static const PowersOfTwo table;
    return table;
}

// 10^x of eight doubles (|x| <= 30) to within a few ulps. x = n log10(2) /
// 16 + r with |r| <= log10(2) / 32, 10^x = 2^(n / 16) e^(r ln 10); the series
// of e^u is far more precise than the float result needs.
__attribute__((target("avx512f"))) __m512d tenToThe8(__m512d x, const __m512d twoLow,
                                                      const __m512d twoHigh)
{
    constexpr double kSixteenLog2Of10 = 53.150849518197795;
    // log10(2) / 16 as hi + lo: hi has 31 significant bits, so that n * hi is
    // exact for every n used here.
    constexpr double kStepHi = 0x1.3441350800000p-6;
    constexpr double kStepLo = 0x1.f79fef311f12bp-38;
    constexpr double kLn10 = 2.302585092994046;
    constexpr double kRound = 0x1.8p52;
    const __m512d round = _mm512_set1_pd(kRound);
    const __m512d t = _mm512_add_pd(_mm512_mul_pd(x, _mm512_set1_pd(kSixteenLog2Of10)), round);
    const __m512d nd = _mm512_sub_pd(t, round);
    const __m512d r = _mm512_sub_pd(_mm512_sub_pd(x, _mm512_mul_pd(nd, _mm512_set1_pd(kStepHi))),
                                    _mm512_mul_pd(nd, _mm512_set1_pd(kStepLo)));
    const __m512d u = _mm512_mul_pd(r, _mm512_set1_pd(kLn10));
    __m512d e = _mm512_set1_pd(1.0 / 5040);
    e = _mm512_add_pd(_mm512_mul_pd(u, e), _mm512_set1_pd(1.0 / 720));
    e = _mm512_add_pd(_mm512_mul_pd(u, e), _mm512_set1_pd(1.0 / 120));
    e = _mm512_add_pd(_mm512_mul_pd(u, e), _mm512_set1_pd(1.0 / 24));
    e = _mm512_add_pd(_mm512_mul_pd(u, e), _mm512_set1_pd(1.0 / 6));
    e = _mm512_add_pd(_mm512_mul_pd(u, e), _mm512_set1_pd(1.0 / 2));
    e = _mm512_add_pd(_mm512_mul_pd(u, e), _mm512_set1_pd(1.0));
    e = _mm512_add_pd(_mm512_mul_pd(u, e), _mm512_set1_pd(1.0));
    // n sits in the low bits of t; its low four bits pick the power of two.
    const __m512i n = _mm512_sub_epi64(_mm512_castpd_si512(t), _mm512_castpd_si512(round));
    const __m512d two = _mm512_permutex2var_pd(twoLow, n, twoHigh);
    using Lanes64 = std::int64_t __attribute__((vector_size(64)));
    const __m512i exponent = __m512i(((Lanes64(n) >> 4) + 1023) << 52);
    return _mm512_mul_pd(_mm512_mul_pd(two, e), _mm512_castsi512_pd(exponent));
}

// y, a power 10^x to within a few ulps, rounded to float. One whose dropped
// bits lie near the float rounding midpoint is taken from pow, as
// powerOfTenFloat does, so that both round alike.
__attribute__((target("avx512f"))) __m256 roundedPower8(__m512d y, __m512d x)
{
    const __m512i dropped =
        _mm512_and_si512(_mm512_castpd_si512(y), _mm512_set1_epi64((std::int64_t(1) << 29) - 1));
    const __m512i fromMidpoint =
        _mm512_sub_epi64(dropped, _mm512_set1_epi64(std::int64_t(1) << 28));
    const __mmask8 near = _mm512_cmpgt_epi64_mask(fromMidpoint, _mm512_set1_epi64(-4096)) &
                          _mm512_cmplt_epi64_mask(fromMidpoint, _mm512_set1_epi64(4096));
    __m256 out = _mm512_maskz_cvtpd_ps(0xff, y);
    if (near) {
        alignas(64) double xs[8];
        alignas(32) float ys[8];
        _mm512_store_pd(xs, x);
        _mm256_store_ps(ys, out);
        for (int k = 0; k < 8; ++k)
            if (near & (1u << k))
                ys[k] = static_cast<float>(std::pow(10.0, xs[k]));
        out = _mm256_load_ps(ys);
    }
    return out;
}

// 10^x rounded to float, as powerOfTenFloat gives it (|x| <= 30).
__attribute__((target("avx512f"))) inline __m256 powerOfTen8(__m512d x, const __m512d twoLow,
                                                              const __m512d twoHigh)
{
    return roundedPower8(tenToThe8(x, twoLow, twoHigh), x);
}

// The two halves of sixteen floats as doubles, and back. (The forms with a
// zeroing mask leave no lane undefined, which GCC 12 would warn about.)
__attribute__((target("avx512f"))) inline __m512d lowHalf(__m512 v)
{
    return _mm512_maskz_cvtps_pd(0xff, __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7));
}

__attribute__((target("avx512f"))) inline __m512d highHalf(__m512 v)
{
    return _mm512_maskz_cvtps_pd(0xff, __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15));
}

__attribute__((target("avx512f"))) inline __m512 joined(__m256 low, __m256 high)
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

__attribute__((target("avx512f"))) void powersOfTenAvx512(const double *x, int count, float *out)
{
    const __m512d twoLow = _mm512_load_pd(powersOfTwo().v);
    const __m512d twoHigh = _mm512_load_pd(powersOfTwo().v + 8);
    for (int k = 0; k < count; k += 8) {
        const int n = count - k < 8 ? count - k : 8;
        const __mmask8 mask = __mmask8((1u << n) - 1);
        alignas(32) float y[8];
        _mm256_store_ps(y, powerOfTen8(_mm512_maskz_loadu_pd(mask, x + k), twoLow, twoHigh));
        std::copy_n(y, n, out + k);
    }
}

// 10^x rounded to float for x, the float difference a - b of two floats (pH
// - pK for an acid row, pK - pH for an alkaline one), from ten = 10^a and
// power = 10^-b: 10^x = 10^a 10^-b 10^(x - (a - b)). In double a - b is
// exact (off by an ulp only for a pH or pK within 2^-20 of 0), x differs from
// it by the rounding to float alone, so the last factor lies within
// 10^(+-2^-24 * 64) of 1, where two terms of its series are far more than
// enough. The product lies within some ulps of the power, far inside the
// band around a float rounding midpoint where pow decides.
__attribute__((target("avx512f"))) inline __m256 differencePower8(__m512d x, __m512d a, __m512d b,
                                                                   __m512d ten, __m512d power)
{
    constexpr double kLn10 = 2.302585092994046;
    const __m512d u = _mm512_mul_pd(_mm512_sub_pd(x, _mm512_sub_pd(a, b)), _mm512_set1_pd(kLn10));
    const __m512d correction = _mm512_add_pd(
        _mm512_set1_pd(1.0), _mm512_mul_pd(u, _mm512_add_pd(_mm512_set1_pd(1.0),
                                                           _mm512_mul_pd(u, _mm512_set1_pd(0.5)))));
    return roundedPower8(_mm512_mul_pd(_mm512_mul_pd(ten, power), correction), x);
}

// 10^(8 - pH) and 10^(pH - 3.1) of eight pH values p as doubles, rounded to
// float, the first as 10^8 10^-pH from down = 10^-pH (8 - pH is exact).
__attribute__((target("avx512f"))) inline void endPowers8(__m512d p, __m512d down,
                                                          const __m512d twoLow,
                                                          const __m512d twoHigh, __m256 *n,
                                                          __m256 *c)
{
    *n = roundedPower8(_mm512_mul_pd(_mm512_set1_pd(1e8), down),
                       _mm512_sub_pd(_mm512_set1_pd(8.0), p));
    *c = powerOfTen8(_mm512_sub_pd(p, _mm512_set1_pd(3.1)), twoLow, twoHigh);
}

// A pI takes 20 to 30 steps; a lane still far from charge 0 after this many
// is left to the one-protein form, which goes on to its own limit.
constexpr int kLaneSteps = 100;

__attribute__((target("avx512f"))) void piAvx512(const Columns &columns,
                                                 const std::array<int, kLetters> *counts,
                                                 int count, float *pi, bool *redo)
{
    constexpr int kLanes = 16;
    const __m512d twoLow = _mm512_load_pd(powersOfTwo().v);
    const __m512d twoHigh = _mm512_load_pd(powersOfTwo().v + 8);
    alignas(64) float laneCount[kLetters][kLanes] = {};
    alignas(64) float pH[kLanes], step[kLanes];
    alignas(64) int steps[kLanes];
    int protein[kLanes];
    int next = 0;
    __mmask16 busy = 0;
    // Gives lane k the next protein, or leaves it idle.
    const auto load = [&](int k) {
        pH[k] = 7.0f;
        step[k] = 13.0f;
        steps[k] = 0;
        protein[k] = next < count ? next : -1;
        for (int c = 0; c < columns.n; ++c)
            laneCount[c][k] =
                next < count ? float(counts[next][std::size_t(columns.row[std::size_t(c)])]) : 0.0f;
        if (next < count) {
            busy = __mmask16(busy | (1u << k));
            ++next;
        } else {
            busy = __mmask16(busy & ~(1u << k));
        }
    };
    for (int k = 0; k < kLanes; ++k)
        load(k);
    // 10^-pK of an acid row and 10^pK of an alkaline one: the rows' powers
    // come from those of pH.
    alignas(64) double rowPower[kLetters];
    for (int c = 0; c < columns.n; ++c) {
        const double pK = columns.pK[std::size_t(c)];
        rowPower[c] = std::pow(10.0, columns.acid[std::size_t(c)] ? -pK : pK);
    }
    __m512 vpH = _mm512_load_ps(pH), vstep = _mm512_load_ps(step);
    __m512i vsteps = _mm512_load_si512(steps);
    const __m512 one = _mm512_set1_ps(1.0f);
    while (busy) {
        // The charge at pH, as chargeFrom sums it: n / (n + 1) - c / (c + 1),
        // then each charged row in table order.
        const __m512d pHLow = lowHalf(vpH), pHHigh = highHalf(vpH);
        // 10^pH and 10^-pH, of which the rows' powers are made.
        const __m512d upLow = tenToThe8(pHLow, twoLow, twoHigh);
        const __m512d upHigh = tenToThe8(pHHigh, twoLow, twoHigh);
        const __m512d downLow = _mm512_div_pd(_mm512_set1_pd(1.0), upLow);
        const __m512d downHigh = _mm512_div_pd(_mm512_set1_pd(1.0), upHigh);
        __m256 nLow, nHigh, cLow, cHigh;
        endPowers8(pHLow, downLow, twoLow, twoHigh, &nLow, &cLow);
        endPowers8(pHHigh, downHigh, twoLow, twoHigh, &nHigh, &cHigh);
        const __m512 n = joined(nLow, nHigh), c = joined(cLow, cHigh);
        __m512 vq = _mm512_sub_ps(_mm512_div_ps(n, _mm512_add_ps(n, one)),
                                  _mm512_div_ps(c, _mm512_add_ps(c, one)));
        // A row a protein lacks adds (0 * x) / (x + 1) = +0, which leaves the
        // sum as it is (it is never -0).
        for (int r = 0; r < columns.n; ++r) {
            const __m512 pK = _mm512_set1_ps(columns.pK[std::size_t(r)]);
            const bool acid = columns.acid[std::size_t(r)];
            const __m512 d = acid ? _mm512_sub_ps(vpH, pK) : _mm512_sub_ps(pK, vpH);
            const __m512d k = _mm512_set1_pd(double(columns.pK[std::size_t(r)]));
            const __m512d power = _mm512_set1_pd(rowPower[r]);
            const __m512 x =
                acid ? joined(differencePower8(lowHalf(d), pHLow, k, upLow, power),
                              differencePower8(highHalf(d), pHHigh, k, upHigh, power))
                     : joined(differencePower8(lowHalf(d), k, pHLow, downLow, power),
                              differencePower8(highHalf(d), k, pHHigh, downHigh, power));
            const __m512 term = _mm512_div_ps(_mm512_mul_ps(_mm512_load_ps(laneCount[r]), x),
                                              _mm512_add_ps(x, one));
            vq = acid ? _mm512_sub_ps(vq, term) : _mm512_add_ps(vq, term);
        }
        const __m512 zero = _mm512_setzero_ps();
        const __mmask16 negative = _mm512_cmp_ps_mask(vq, zero, _CMP_LT_OQ);
        const __mmask16 positive = _mm512_cmp_ps_mask(vq, zero, _CMP_GT_OQ);
        vstep = _mm512_mask_mul_ps(vstep, __mmask16(negative | positive), vstep,
                                   _mm512_set1_ps(0.5f));
        vpH = _mm512_mask_sub_ps(vpH, negative, vpH, vstep);
        vpH = _mm512_mask_add_ps(vpH, positive, vpH, vstep);
        vsteps = _mm512_add_epi32(vsteps, _mm512_set1_epi32(1));
        // Not above the tolerance (NaN included) ends a lane's bisection.
        const __mmask16 going =
            _mm512_cmp_ps_mask(_mm512_abs_ps(vq), _mm512_set1_ps(0.0001f), _CMP_GT_OQ);
        const __mmask16 tooLong = _mm512_cmpge_epi32_mask(vsteps, _mm512_set1_epi32(kLaneSteps));
        const __mmask16 ended = __mmask16((~going | tooLong) & busy);
        if (!ended)
            continue;
        _mm512_store_ps(pH, vpH);
        _mm512_store_ps(step, vstep);
        _mm512_store_si512(steps, vsteps);
        for (int k = 0; k < kLanes; ++k) {
            if (!(ended & (1u << k)))
                continue;
            const bool left = (going & (1u << k)) != 0;
            redo[protein[k]] = left;
            if (!left)
                pi[protein[k]] = pH[k];
            load(k);
        }
        vpH = _mm512_load_ps(pH);
        vstep = _mm512_load_ps(step);
        vsteps = _mm512_load_si512(steps);
    }
}

__attribute__((target("avx512f"))) void rowPowersAvx512(const float *pH, int count, float pK,
                                                        bool acid, float *out)
{
    const __m512d twoLow = _mm512_load_pd(powersOfTwo().v);
    const __m512d twoHigh = _mm512_load_pd(powersOfTwo().v + 8);
    const __m512d k = _mm512_set1_pd(double(pK));
    const __m512d power = _mm512_set1_pd(std::pow(10.0, acid ? -double(pK) : double(pK)));
    for (int i = 0; i < count; i += 8) {
        alignas(32) float in[8] = {7, 7, 7, 7, 7, 7, 7, 7}, d[8], y[8];
        const int n = std::min(8, count - i);
        std::copy_n(pH + i, n, in);
        for (int j = 0; j < 8; ++j)
            d[j] = acid ? in[j] - pK : pK - in[j];
        const __m512d p = _mm512_maskz_cvtps_pd(0xff, _mm256_load_ps(in));
        const __m512d x = _mm512_maskz_cvtps_pd(0xff, _mm256_load_ps(d));
        const __m512d up = tenToThe8(p, twoLow, twoHigh);
        _mm256_store_ps(y, acid ? differencePower8(x, p, k, up, power)
                                : differencePower8(x, k, p, _mm512_div_pd(_mm512_set1_pd(1.0), up),
                                                   power));
        std::copy_n(y, n, out + i);
    }
}

__attribute__((target("avx512f"))) void endPowersAvx512(const float *pH, int count, float *n,
                                                        float *c)
{
    const __m512d twoLow = _mm512_load_pd(powersOfTwo().v);
    const __m512d twoHigh = _mm512_load_pd(powersOfTwo().v + 8);
    for (int i = 0; i < count; i += 8) {
        alignas(32) float in[8] = {7, 7, 7, 7, 7, 7, 7, 7}, ns[8], cs[8];
        const int k = std::min(8, count - i);
        std::copy_n(pH + i, k, in);
        const __m512d p = _mm512_maskz_cvtps_pd(0xff, _mm256_load_ps(in));
        const __m512d down = _mm512_div_pd(_mm512_set1_pd(1.0), tenToThe8(p, twoLow, twoHigh));
        __m256 vn, vc;
        endPowers8(p, down, twoLow, twoHigh, &vn, &vc);
        _mm256_store_ps(ns, vn);
        _mm256_store_ps(cs, vc);
        std::copy_n(ns, k, n + i);
        std::copy_n(cs, k, c + i);
    }
}

} // namespace
#else
namespace {

// Without AVX-512 registers the wide forms are never run (hasAvx512 is false).
void rowPowersAvx512(const float *, int, float, bool, float *) {}
void powersOfTenAvx512(const double *, int, float *) {}
void endPowersAvx512(const float *, int, float *, float *) {}
void piAvx512(const Columns &, const std::array<int, kLetters> *, int, float *, bool *) {}

} // namespace
#endif

bool rowPowersWide(const float *pH, int count, float pK, bool acid, float *out)
{
    if (!cpu::hasAvx512())
        return false;
    rowPowersAvx512(pH, count, pK, acid, out);
    return true;
}

bool endPowersWide(const float *pH, int count, float *n, float *c)
{
    if (!cpu::hasAvx512())
        return false;
    endPowersAvx512(pH, count, n, c);
    return true;
}

bool powersOfTenWide(const double *x, int count, float *out)
{
    if (!cpu::hasAvx512())
        return false;
    powersOfTenAvx512(x, count, out);
    return true;
}

bool piWide(const Columns &columns, const std::array<int, kLetters> *counts, int count, float *pi,
            bool *redo)
{
    if (!cpu::hasAvx512())
        return false;
    piAvx512(columns, counts, count, pi, redo);
    return true;
}

} // namespace pelnora::pilanes
