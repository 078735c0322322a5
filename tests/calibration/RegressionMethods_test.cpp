// Fits of the six calibration models. Reference values were computed once
// with mpmath at 50 digits (normal equations of the least-squares problems,
// weighted for the ln y fit weighted with y) and pasted here as constants.
#include "calibration/NotEnoughValues.h"
#include "calibration/RegressionMethods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

using pelnora::NotEnoughValues;
using pelnora::RegressionMethods;

namespace {

using Vec = std::vector<double>;

// Landmarks of a typical gel: pI against image column, MW (Da) against row.
const Vec kPi = {4.5, 5.25, 5.875, 6.375, 7.125, 8.25};
// Columns for kPi, matched by index; kMw and kMwY form the second pair.
const Vec kPiX = {102, 188, 270, 335, 410, 560};
const Vec kMw = {14400, 20100, 30000, 45000, 66200, 97400};
const Vec kMwY = {620, 540, 430, 320, 215, 120};

// The tolerance is relative above 1 and absolute below. For a slope near -0.0000196, a relTol of
// 1e-9 therefore allows an error of 1e-9, about 5e-5 of the value.
void expectClose(const Vec &expected, const Vec &actual, double relTol, const char *what) {
    // Ends the helper on a size mismatch, before the loop could read past the shorter vector.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], relTol * std::max(1.0, std::fabs(expected[i])))
            << what << " [" << i << "]";
}

using Fit2 = std::function<Vec(const Vec &, const Vec &)>;

struct NamedFit {
    const char *name;
    Fit2 fit;
};

// The polynomial is absent because its fit takes a degree and does not match Fit2. Its error cases
// have their own test below.
const std::vector<NamedFit> kTwoParameterFits = {
    {"linear", RegressionMethods::linear},
    {"exponential", RegressionMethods::exponential},
    {"exponential2", RegressionMethods::exponential2},
    {"logarithmic", RegressionMethods::logarithmic},
    {"power", RegressionMethods::power},
};

} // namespace

TEST(RegressionCatalogue, IdsAndNamesAlignedInFixedOrder) {
    const QStringList ids = RegressionMethods::getMethodIds();
    const QStringList names = RegressionMethods::getMethodsNames();
    // The two lists are parallel: position 4 is "pol" here and "polynomial" below. Adding or
    // moving a method means changing both at the same index.
    EXPECT_EQ(ids, (QStringList{"exp", "exp2", "lin", "log", "pol", "pwr"}));
    EXPECT_EQ(names, (QStringList{"exponential", "exponential2", "linear", "logarithmic",
                                  "polynomial", "power"}));
}

TEST(RegressionFits, MatchIndependentLeastSquaresReference) {
    struct Case {
        const char *name;
        Fit2 fit;
        // References to the constants above, which outlive the table. Binding a temporary vector
        // here would leave them dangling.
        const Vec &x;
        const Vec &y;
        Vec expected;
    };
    // Coefficients come constant or factor first, then slope or exponent. For the linear fit, pI 5
    // gives -446.32 + 121.55 * 5, about column 161.4.
    const Case cases[] = {
        {"linear on pI", RegressionMethods::linear, kPi, kPiX,
         {-446.31835314583937, 121.54943461873007}},
        {"logarithmic on MW", RegressionMethods::logarithmic, kMw, kMwY,
         {3159.5562415854877, -264.88062537497324}},
        {"exponential on MW", RegressionMethods::exponential, kMw, kMwY,
         {794.73823259799194, -0.000019613885633765638}},
        {"exponential2 on MW", RegressionMethods::exponential2, kMw, kMwY,
         {807.10185229515375, -0.000020005273835537718}},
        {"power on MW", RegressionMethods::power, kMw, kMwY,
         {2098591.4292565359, -0.83414057187698695}},
    };
    for (const Case &c : cases)
        expectClose(c.expected, c.fit(c.x, c.y), 1e-9, c.name);
}

TEST(RegressionFits, ExactDataIsReproduced) {
    // y = 2 e^(0.5 x), y = 3 + 4 ln x, y = 5 x^1.5, y = 2x
    Vec x = {1, 2, 3, 4, 5};
    Vec yExp, yLog, yPow;
    for (double v : x) {
        yExp.push_back(2.0 * std::exp(0.5 * v));
        yLog.push_back(3.0 + 4.0 * std::log(v));
        yPow.push_back(5.0 * std::pow(v, 1.5));
    }
    expectClose({0, 2}, RegressionMethods::linear({1, 2, 3}, {2, 4, 6}), 1e-12, "linear");
    expectClose({2, 0.5}, RegressionMethods::exponential(x, yExp), 1e-10, "exponential");
    // Without residuals the weights have no influence, so both exponential fits must find the same
    // curve. The next test covers data where they part.
    expectClose({2, 0.5}, RegressionMethods::exponential2(x, yExp), 1e-10, "exponential2");
    expectClose({3, 4}, RegressionMethods::logarithmic(x, yLog), 1e-10, "logarithmic");
    expectClose({5, 1.5}, RegressionMethods::power(x, yPow), 1e-10, "power");
}

TEST(RegressionFits, WeightedExponentialDiffersOnNoisyData) {
    const Vec a = RegressionMethods::exponential(kMw, kMwY);
    const Vec b = RegressionMethods::exponential2(kMw, kMwY);
    // The references above put the factors at about 794.7 and 807.1 and the exponents about 3.9e-7
    // apart, so both thresholds leave ample room.
    EXPECT_GT(std::fabs(a[0] - b[0]), 1.0);
    EXPECT_GT(std::fabs(a[1] - b[1]), 1e-8);
}

TEST(RegressionFits, TwoPointsGiveTheLineThroughThem) {
    // Two values are the minimum and must be accepted. The slope is (30 - 10) / (6 - 2) = 5 and
    // the intercept 10 - 5 * 2 = 0.
    const Vec c = RegressionMethods::linear({2, 6}, {10, 30});
    expectClose({0, 5}, c, 1e-12, "two points");
}

TEST(RegressionFits, TooFewOrMismatchedValues) {
    for (const NamedFit &f : kTwoParameterFits) {
        EXPECT_THROW(f.fit({1}, {2}), NotEnoughValues) << f.name;
        EXPECT_THROW(f.fit({}, {}), NotEnoughValues) << f.name;
        // One y value is too few, and that is reported ahead of the length mismatch.
        EXPECT_THROW(f.fit({1, 2, 3}, {1}), NotEnoughValues) << f.name;
        // Both sides have at least two values here, so the differing lengths surface as
        // out_of_range instead.
        EXPECT_THROW(f.fit({1, 2, 3}, {1, 2}), std::out_of_range) << f.name;
    }
}

TEST(RegressionFits, DegenerateDataGivesNonFiniteCoefficients) {
    // all x equal (1, so that ln x is exact as well): zero denominator
    for (const NamedFit &f : kTwoParameterFits) {
        // For the linear fit the denominator is 3 * 3 - 3 * 3 = 0, and with logarithms it is 0
        // because ln 1 = 0. Floating-point division by zero does not throw, so the caller gets two
        // coefficients and has to check them.
        const Vec c = f.fit({1, 1, 1}, {1, 2, 3});
        ASSERT_EQ(c.size(), 2u) << f.name;
        // Passes as soon as one coefficient is infinite or NaN; which of the two it is remains
        // open.
        EXPECT_FALSE(std::isfinite(c[0]) && std::isfinite(c[1])) << f.name;
    }
    // an x of 0 under a logarithm
    for (const auto &fit : {Fit2(RegressionMethods::logarithmic), Fit2(RegressionMethods::power)}) {
        // ln 0 is minus infinity and spreads through the sums. The y values stay positive so that
        // x alone causes it in the power fit.
        const Vec c = fit({0, 1, 2}, {1, 2, 3});
        EXPECT_FALSE(std::isfinite(c[0]) && std::isfinite(c[1]));
    }
}

TEST(RegressionPolynomial, MatchesReferenceAndLowerModels) {
    expectClose({-423.68340133898507, 114.18601988670126, 0.57650833894545022},
                RegressionMethods::polynomial(kPi, kPiX, 2), 1e-8, "degree 2");
    expectClose({-782.63728329119711, 292.12690748489622, -28.088000367453547, 1.501729324045143},
                RegressionMethods::polynomial(kPi, kPiX, 3), 1e-8, "degree 3");
    // A cross-check between two separate entry points: the same straight line must come out with
    // the same coefficient order.
    expectClose(RegressionMethods::linear(kPi, kPiX), RegressionMethods::polynomial(kPi, kPiX, 1),
                1e-10, "degree 1 equals linear");
    // degree 0 is the mean pixel
    double mean = 0;
    for (double v : kPiX)
        mean += v / kPiX.size();
    // The constant with the least squared error is the mean, here 1865 / 6, about 310.83.
    expectClose({mean}, RegressionMethods::polynomial(kPi, kPiX, 0), 1e-12, "degree 0");
}

TEST(RegressionPolynomial, InterpolatesWhenDegreeIsPointsMinusOne) {
    // y = 1 - 2x + 3x^2 through three points
    const Vec c = RegressionMethods::polynomial({-1, 0.5, 2}, {6, 0.75, 9}, 2);
    // Coefficients are in ascending powers: at x = 0.5, 1 - 2 * 0.5 + 3 * 0.25 = 0.75. Three
    // points are just enough for degree 2.
    expectClose({1, -2, 3}, c, 1e-10, "interpolation");
}

TEST(RegressionPolynomial, TooFewValuesAndBadArguments) {
    // Degree d needs at least d + 1 values, so three are one short for degree 3.
    EXPECT_THROW(RegressionMethods::polynomial({1, 2, 3}, {1, 2, 3}, 3), NotEnoughValues);
    // The lengths differ too, but the shortage takes precedence.
    EXPECT_THROW(RegressionMethods::polynomial({1, 2, 3, 4}, {1, 2, 3}, 3), NotEnoughValues);
    EXPECT_THROW(RegressionMethods::polynomial({}, {}, 0), NotEnoughValues);
    // Three values suffice for degree 1, so the mismatch is what gets reported, as
    // invalid_argument and not as the out_of_range of the two-parameter fits.
    EXPECT_THROW(RegressionMethods::polynomial({1, 2, 3, 4}, {1, 2, 3}, 1), std::invalid_argument);
    EXPECT_THROW(RegressionMethods::polynomial({1, 2}, {1, 2}, -1), std::invalid_argument);
}

TEST(RegressionPolynomial, RepeatedXGivesFiniteMinimumNormSolution) {
    // x = {1, 1, 2}, degree 2: the Vandermonde matrix has rank 2; the tiny
    // singular value is dropped and the minimum-norm solution comes back.
    const Vec c = RegressionMethods::polynomial({1, 1, 2}, {3, 5, 8}, 2);
    ASSERT_EQ(c.size(), 3u);
    for (double v : c)
        EXPECT_TRUE(std::isfinite(v));
    // It fits the mean at x = 1 and the point at x = 2 exactly.
    EXPECT_NEAR(c[0] + c[1] + c[2], 4.0, 1e-9);
    // The direction (2, -3, 1) is the polynomial (x - 1)(x - 2), which is 0 at both x values.
    // These two sums therefore cannot single out one solution; the last check does.
    EXPECT_NEAR(c[0] + 2 * c[1] + 4 * c[2], 8.0, 1e-9);
    // minimum norm: among all exact solutions c + t*(2,-3,1) the norm is smallest
    EXPECT_NEAR(2 * c[0] - 3 * c[1] + c[2], 0.0, 1e-9);
}

TEST(RegressionPolynomial, NonFiniteInputGivesNaNCoefficients) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    // 1e200 is finite, but its square in the degree 2 column overflows to infinity, so it must be
    // treated like the other two inputs.
    for (const auto &xy : {std::pair<Vec, Vec>{{1, nan, 3}, {1, 2, 3}},
                           std::pair<Vec, Vec>{{1, 2, 3}, {1, inf, 3}},
                           std::pair<Vec, Vec>{{1, 1e200, 3}, {1, 2, 3}}}) {
        const Vec c = RegressionMethods::polynomial(xy.first, xy.second, 2);
        // The size remains degree + 1 even when the fit fails, so callers can index the result as
        // usual.
        ASSERT_EQ(c.size(), 3u);
        for (double v : c)
            EXPECT_TRUE(std::isnan(v));
    }
}
