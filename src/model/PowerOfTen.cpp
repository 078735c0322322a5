#include "model/PowerOfTen.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace pelnora {

namespace {

// 2^(j/64), j = 0..63, each to within an ulp.
const std::array<double, 64> &powersOfTwo()
{
    static const std::array<double, 64> table = [] {
        std::array<double, 64> t{};
        for (int j = 0; j < 64; ++j)
            t[std::size_t(j)] = std::exp2(j / 64.0);
        return t;
    }();
    return table;
}

constexpr double kSixtyFourLog2Of10 = 212.60339807279118;
// log10(2) / 64 as hi + lo: hi has 31 significant bits, so that n * hi is
// exact for every n used here, and lo the rest to double precision.
constexpr double kStepHi = 0x1.3441350800000p-8;
constexpr double kStepLo = 0x1.f79fef311f12bp-40;
constexpr double kLn10 = 2.302585092994046;

float exact(double x) { return static_cast<float>(std::pow(10.0, x)); }

} // namespace

float powerOfTenFloat(double x)
{
    // Outside this range (or NaN) pow decides: no float underflows or
    // overflows inside it.
    if (!(std::fabs(x) <= 30.0))
        return exact(x);
    // x = n log10(2) / 64 + r with |r| <= log10(2) / 128; 10^x = 2^(n / 64) 10^r.
    // Rounded to the nearest integer by the addition (|x * 64 log2(10)| is
    // far below 2^51).
    constexpr double kRound = 0x1.8p52;
    const double nd = (x * kSixtyFourLog2Of10 + kRound) - kRound;
    const double r = (x - nd * kStepHi) - nd * kStepLo;
    const double u = r * kLn10; // |u| < 0.0055: e^u to far below an ulp
    const double e =
        1.0 + u * (1.0 + u * (1.0 / 2 + u * (1.0 / 6 + u * (1.0 / 24 + u * (1.0 / 120 + u * (1.0 / 720))))));
    const int n = static_cast<int>(nd);
    const double scale = std::bit_cast<double>(std::uint64_t(1023 + (n >> 6)) << 52);
    const double y = powersOfTwo()[std::size_t(n & 63)] * e * scale;
    // y lies within a few ulps of the true power, as does pow's result. Both
    // round to the same float unless y lies near the midpoint between two
    // floats: the low 29 bits of a double are what rounding to float drops,
    // and their midpoint is 2^28. Near it, pow's own result is rounded.
    const std::int64_t dropped = std::int64_t(std::bit_cast<std::uint64_t>(y) & ((std::uint64_t(1) << 29) - 1));
    const std::int64_t fromMidpoint = dropped - (std::int64_t(1) << 28);
    if (fromMidpoint > -4096 && fromMidpoint < 4096)
        return exact(x);
    return static_cast<float>(y);
}

} // namespace pelnora
