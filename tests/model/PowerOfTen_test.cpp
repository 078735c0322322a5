#include "model/PiLanes.h"
#include "model/PowerOfTen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace pelnora;

namespace {

std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

std::uint32_t powBits(double x) { return bitsOf(static_cast<float>(std::pow(10.0, x))); }

} // namespace

// Every power the pI bisection asks for must be pow's, bit for bit: any
// other float changes the sign of a charge somewhere and so a pI.
TEST(PowerOfTen, EqualsPowRoundedToFloat)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> wide(-31.0, 31.0);
    for (int i = 0; i < 1000000; ++i) {
        const double x = wide(rng);
        ASSERT_EQ(bitsOf(powerOfTenFloat(x)), powBits(x)) << x;
        const double f = static_cast<float>(x); // the float differences pH - pK
        ASSERT_EQ(bitsOf(powerOfTenFloat(f)), powBits(f)) << f;
        const double fromEight = 8.0 - static_cast<float>(x / 2 + 7); // 10^(8 - pH)
        ASSERT_EQ(bitsOf(powerOfTenFloat(fromEight)), powBits(fromEight)) << fromEight;
    }
    // Neighbouring floats around the pK values of the default table, where
    // the bisection ends.
    for (const float pK : {3.1f, 3.65f, 4.25f, 6.0f, 8.5f, 10.07f, 10.53f, 12.48f, 13.6f}) {
        float pH = pK - 0.01f;
        for (int i = 0; i < 200000; ++i, pH = std::nextafter(pH, 100.0f)) {
            const double x = static_cast<double>(pH - pK);
            ASSERT_EQ(bitsOf(powerOfTenFloat(x)), powBits(x)) << x;
        }
    }
}

TEST(PowerOfTen, EdgesAndValuesOutsideTheFastRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : {0.0, -0.0, 1.0, -1.0, 2.0, 7.0, 30.0, -30.0, 30.5, -30.5, 38.0, 39.0,
                           -45.0, -46.0, -50.0, 400.0, -400.0, inf, -inf,
                           std::nextafter(30.0, 31.0), std::nextafter(-30.0, -31.0)})
        EXPECT_EQ(bitsOf(powerOfTenFloat(x)), powBits(x)) << x;
    EXPECT_TRUE(std::isnan(powerOfTenFloat(std::numeric_limits<double>::quiet_NaN())));
    // Exact powers stay exact.
    for (int k = -10; k <= 10; ++k)
        EXPECT_EQ(powerOfTenFloat(k), static_cast<float>(std::pow(10.0, k))) << k;
}

// The powers of the pI lanes, eight at a time where the processor has
// AVX-512: the same floats as pow gives, over the range the bisection uses,
// including exponents whose power lies near a float rounding midpoint.
TEST(PowerOfTen, LanesEqualPowRoundedToFloat)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> range(-30.0, 30.0);
    std::vector<double> x;
    for (int i = 0; i < 1000000; ++i) {
        const double v = range(rng);
        x.push_back(v);
        x.push_back(static_cast<float>(v));
        x.push_back(8.0 - static_cast<float>(v / 2 + 7));
    }
    for (const float pK : {3.1f, 3.65f, 4.25f, 6.0f, 8.5f, 10.07f, 10.53f, 12.48f, 13.6f}) {
        float pH = pK - 0.01f;
        for (int i = 0; i < 200000; ++i, pH = std::nextafter(pH, 100.0f))
            x.push_back(static_cast<double>(pH - pK));
    }
    // Exponents whose power lies within a few double ulps of the midpoint
    // between two floats, where a power a little off rounds the other way.
    std::uniform_int_distribution<std::uint32_t> bits(std::bit_cast<std::uint32_t>(1e-30f),
                                                      std::bit_cast<std::uint32_t>(1e30f));
    for (int i = 0; i < 1000000; ++i) {
        const float f = std::bit_cast<float>(bits(rng));
        const double midpoint = (double(f) + double(std::nextafter(f, 2e30f))) / 2;
        x.push_back(std::log10(midpoint));
    }
    for (const double v : {0.0, -0.0, 1.0, -1.0, 30.0, -30.0, 29.999999, -29.999999})
        x.push_back(v);
    // A tail of five after the groups of eight.
    x.resize(x.size() - x.size() % 8 + 5);
    std::vector<float> out(x.size(), -1.0f);
    if (!pilanes::powersOfTenWide(x.data(), int(x.size()), out.data()))
        GTEST_SKIP() << "no AVX-512 on this processor";
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(bitsOf(out[i]), powBits(x[i])) << x[i];
}

// The powers of the charge as the pI lanes make them from 10^pH: the same
// floats as pow gives, over pH values across the bisection's range (dense
// around 0 and around the pK): 10^(8 - pH), 10^(pH - 3.1) and the rows' powers
// of the float difference, for acid and alkaline rows of usual and extreme pK
// values.
TEST(PowerOfTen, LanePowersOfTheChargeEqualPowRoundedToFloat)
{
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<float> range(-5.999f, 19.999f);
    std::vector<float> pH;
    for (int i = 0; i < 200000; ++i)
        pH.push_back(range(rng));
    for (float v = 0x1p-30f; v < 1e-3f; v *= 1.01f) {
        pH.push_back(v);
        pH.push_back(-v);
    }
    pH.push_back(0.0f);
    std::vector<float> n(pH.size()), c(pH.size());
    if (!pilanes::endPowersWide(pH.data(), int(pH.size()), n.data(), c.data()))
        GTEST_SKIP() << "no AVX-512 on this processor";
    for (std::size_t i = 0; i < pH.size(); ++i) {
        ASSERT_EQ(bitsOf(n[i]), powBits(8.0 - pH[i])) << "pH " << pH[i];
        ASSERT_EQ(bitsOf(c[i]), powBits(static_cast<double>(pH[i]) - 3.1)) << "pH " << pH[i];
    }
    std::vector<float> out;
    for (const float pK :
         {3.65f, 4.25f, 6.0f, 8.5f, 10.07f, 12.48f, 13.6f, -9.0f, 23.0f, 1e-7f, -3e-9f}) {
        std::vector<float> at = pH;
        float v = pK - 0.001f;
        for (int i = 0; i < 20000; ++i, v = std::nextafter(v, 100.0f))
            if (v > -6.0f && v < 20.0f)
                at.push_back(v);
        out.resize(at.size());
        for (const bool acid : {true, false}) {
            if (!pilanes::rowPowersWide(at.data(), int(at.size()), pK, acid, out.data()))
                GTEST_SKIP() << "no AVX-512 on this processor";
            for (std::size_t i = 0; i < at.size(); ++i) {
                const float d = acid ? at[i] - pK : pK - at[i];
                ASSERT_EQ(bitsOf(out[i]), powBits(static_cast<double>(d)))
                    << "pH " << at[i] << " pK " << pK << (acid ? " acid" : " alkaline");
            }
        }
    }
}
