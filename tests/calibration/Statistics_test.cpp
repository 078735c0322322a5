// Statistics of the chart kit against values worked out by hand and against
// a separate computation in long double.
#include "calibration/Statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

using pelnora::Statistics;

namespace
{

using Vec = std::vector<double>;

// Reference values from their definitions: two passes, long double, the
// least-squares line from the normal equations.
struct Reference {
    // The variances and the covariance divide by n - 1, while error divides by n. The minimum and
    // maximum are absolute residuals.
    long double meanX, meanY, varX, varY, cov, slope, intercept, r, error, minErr, maxErr;
};

// Expects equal lengths, at least two values and neither x nor y constant; otherwise the divisions
// below give NaN or infinity.
Reference reference(const Vec &x, const Vec &y)
{
    const std::size_t n = x.size();
    long double sx = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
    }
    Reference r{};
    r.meanX = sx / n;
    r.meanY = sy / n;
    long double sxx = 0, syy = 0, sxy = 0;
    // The second pass needs the finished means. Summing deviations also avoids subtracting two
    // large, nearly equal sums.
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (x[i] - r.meanX) * (x[i] - r.meanX);
        syy += (y[i] - r.meanY) * (y[i] - r.meanY);
        sxy += (x[i] - r.meanX) * (y[i] - r.meanY);
    }
    r.varX = sxx / (n - 1);
    r.varY = syy / (n - 1);
    r.cov = sxy / (n - 1);
    // The factor 1 / (n - 1) would cancel in the quotient, so the raw sums are used.
    r.slope = sxy / sxx;
    r.intercept = r.meanY - r.slope * r.meanX;
    r.r = sxy / std::sqrt(sxx * syy);
    long double sse = 0;
    // Starting at infinity lets the first residual replace it; for the maximum, 0 does the same
    // job.
    r.minErr = INFINITY;
    r.maxErr = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const long double e = y[i] - (r.slope * x[i] + r.intercept);
        sse += e * e;
        r.minErr = std::min(r.minErr, std::fabs(e));
        r.maxErr = std::max(r.maxErr, std::fabs(e));
    }
    r.error = std::sqrt(sse / n); // the residual error of the line
    return r;
}

void expectMatches(const Vec &x, const Vec &y, double tol)
{
    const Reference r = reference(x, y);
    // Compares relative to the expected size, but with tol as an absolute floor for values below
    // 1, so results near zero do not fail on rounding.
    const auto near = [tol](long double expected, double actual, const char *what) {
        EXPECT_NEAR(actual, static_cast<double>(expected),
                    tol * std::max(1.0L, std::fabs(expected)))
            << what;
    };
    near(r.meanX, Statistics::calculateMean(x), "mean");
    near(r.varX, Statistics::calculateVariance(x), "variance x");
    near(r.varY, Statistics::calculateVariance(y), "variance y");
    near(r.cov, Statistics::calculateCovariance(x, y), "covariance");
    near(r.slope, Statistics::calculateSlope(x, y), "slope");
    near(r.intercept, Statistics::calculateIntercept(x, y), "intercept");
    near(r.r, Statistics::calculateCorrelation(x, y), "correlation");
    near(r.error, Statistics::calculateError(x, y), "error");
    near(r.minErr, Statistics::minError(x, y), "min error");
    near(r.maxErr, Statistics::maxError(x, y), "max error");
}

} // namespace

TEST(Statistics, SmallSampleWorkedByHand)
{
    // mean 3 and 4, variances 2.5 and 1.5, covariance 1.5, line y = 0.6 x + 2.2,
    // residuals 0.8, 0.6, 1.0, 0.6, 0.2, error sqrt(6 * 0.4 / 5)
    const Vec x{1, 2, 3, 4, 5};
    const Vec y{2, 4, 5, 4, 5};
    EXPECT_DOUBLE_EQ(Statistics::calculateMean(x), 3);
    EXPECT_DOUBLE_EQ(Statistics::calculateMean(y), 4);
    EXPECT_DOUBLE_EQ(Statistics::calculateVariance(x), 2.5);
    EXPECT_DOUBLE_EQ(Statistics::calculateVariance(y), 1.5);
    EXPECT_DOUBLE_EQ(Statistics::calculateCovariance(x, y), 1.5);
    EXPECT_DOUBLE_EQ(Statistics::calculateSlope(x, y), 0.6);
    EXPECT_NEAR(Statistics::calculateIntercept(x, y), 2.2, 1e-15);
    // The denominator is the root of the product of the variances, 2.5 * 1.5 = 3.75, which gives r
    // of about 0.775.
    EXPECT_NEAR(Statistics::calculateCorrelation(x, y), 1.5 / std::sqrt(3.75), 1e-15);
    // The squared residuals 0.64 + 0.36 + 1.0 + 0.36 + 0.04 add up to 2.4, and 2.4 / 5 = 0.48. The
    // divisor is n, unlike in the variances.
    EXPECT_NEAR(Statistics::calculateError(x, y), std::sqrt(0.48), 1e-15);
    EXPECT_NEAR(Statistics::minError(x, y), 0.2, 1e-14);
    EXPECT_NEAR(Statistics::maxError(x, y), 1.0, 1e-14);
}

TEST(Statistics, MatchesASeparateComputation)
{
    // The fixed seed makes runs repeatable with a given standard library. The distribution may map
    // the numbers differently elsewhere, which does no harm because the expected values are
    // computed from the same data.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-50, 50);
    for (int trial = 0; trial < 5; ++trial) {
        // Sizes 3, 10, 17, 24 and 31.
        const std::size_t n = 3 + static_cast<std::size_t>(trial) * 7;
        Vec x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = u(rng);
            // The noise is within 10 of the line, so the residuals are clearly nonzero and the
            // error functions have something to measure.
            y[i] = 0.3 * x[i] - 4 + u(rng) / 5;
        }
        SCOPED_TRACE(n);
        expectMatches(x, y, 1e-9);
    }
    // a line exactly: no residual, r = 1
    const Vec x{0.5, 1.5, 2.5, 3.5}, y{2, 5, 8, 11};
    // The points lie on y = 3x + 0.5.
    EXPECT_NEAR(Statistics::calculateCorrelation(x, y), 1.0, 1e-15);
    EXPECT_NEAR(Statistics::maxError(x, y), 0.0, 1e-14);
}

TEST(Statistics, ArraysOfDifferentLengthFail)
{
    const Vec x{1, 2, 3}, y{1, 2};
    // The single-array functions are left out, as they have no second length to compare.
    const std::function<double(const Vec &, const Vec &)> ops[] = {
        Statistics::calculateCovariance,
        Statistics::calculateSlope,
        Statistics::calculateIntercept,
        Statistics::calculateCorrelation,
        Statistics::calculateError,
        Statistics::minError,
        Statistics::maxError,
    };
    for (const auto &op : ops) {
        // EXPECT_THROW does not look at the message, so the text is checked by hand, and reaching
        // the line after the call counts as a failure.
        try {
            op(x, y);
            ADD_FAILURE() << "no error";
        } catch (const std::domain_error &e) {
            EXPECT_STREQ(e.what(), "x[] and y[] must have same length");
        }
        // The shorter array comes second above and first here, so a check in one direction only
        // would be noticed.
        EXPECT_THROW(op(y, x), std::domain_error);
    }
}

TEST(Statistics, TooFewValues)
{
    // With no residuals the minimum is 0, not the infinity that a plain minimum search would start
    // from.
    EXPECT_EQ(Statistics::minError({}, {}), 0.0);
    EXPECT_EQ(Statistics::maxError({}, {}), 0.0);
    EXPECT_TRUE(std::isnan(Statistics::calculateMean({})));
    EXPECT_EQ(Statistics::calculateMean({2.5}), 2.5);
    // A single value has a mean but no sample variance: 0 / (n - 1) is 0 / 0.
    EXPECT_TRUE(std::isnan(Statistics::calculateVariance({2.5})));
    // Equal x values make both covariance and variance 0, so the slope is 0 / 0 as well.
    EXPECT_TRUE(std::isnan(Statistics::calculateSlope({1, 1}, {2, 3})));
}

TEST(Statistics, MainPrintsEveryResult)
{
    testing::internal::CaptureStdout();
    // A non-fatal check, so that the capture started above is ended even if the return value is
    // wrong.
    EXPECT_EQ(Statistics::main(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the first two entries pin a value; the others look for the label, leaving the printed
    // digits open.
    for (const char *line :
         {"mean x = 3.0\n", "variance x = 2.5\n", "covariance = ", "slope = ", "intercept = ",
          "correlation = ", "error = ", "min error = ", "max error = "})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}
