#include "model/PowerOfTen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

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
