// Student-t table, confidence and prediction bands, correlation.
// Student-t quantiles were computed independently with mpmath (regularised
// incomplete beta function, bisection at 40 digits) and rounded to three
// decimals; band and correlation references with mpmath at 50 digits from
// the textbook formulas s*sqrt(1/n + (x0-xbar)^2/Sxx) and
// s*sqrt(v (V'V)^-1 v'), using those three-decimal t values.
#include "calibration/Functions.h"
#include "calibration/NotEnoughValues.h"
#include "calibration/RegressionMethods.h"
#include "calibration/ZeroVarianceException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using pelnora::Functions;
using pelnora::NotEnoughValues;
using pelnora::RegressionMethods;
using pelnora::ZeroVarianceException;

namespace {

using Vec = std::vector<double>;
using Band = RegressionMethods::Band;

// The values sum to 37.375, so 37.375 / 6.0 in the tests below is their mean. Changing an entry
// here invalidates that constant and the pasted reference numbers. Six points less two fitted
// parameters leave 4 degrees of freedom for the two-parameter models.
const Vec kPi = {4.5, 5.25, 5.875, 6.375, 7.125, 8.25};
const Vec kPiX = {102, 188, 270, 335, 410, 560};
const Vec kMw = {14400, 20100, 30000, 45000, 66200, 97400};
const Vec kMwY = {620, 540, 430, 320, 215, 120};

// The tolerance is relative for expected values above 1 in magnitude and absolute below that: at
// relTol 1e-9, an expected 657.72 may be off by about 6.6e-7, and an expected 0 by 1e-9. The size
// check comes first because the loop indexes both vectors. A failed ASSERT leaves this helper but
// not the test that called it.
void expectClose(const Vec &expected, const Vec &actual, double relTol, const std::string &what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], relTol * std::max(1.0, std::fabs(expected[i])))
            << what << " [" << i << "]";
}

// A band holds two curves, the upper limits at index 0 and the lower limits at index 1. The size
// is asserted before either is indexed.
void expectBand(const Vec &up, const Vec &lo, const Band &band, double relTol,
                const std::string &what) {
    ASSERT_EQ(band.size(), 2u) << what;
    expectClose(up, band[0], relTol, what + " upper");
    expectClose(lo, band[1], relTol, what + " lower");
}

// Upper p-quantile of Student's t with df degrees of freedom, computed here
// independently of the table: Newton steps on the CDF, which is integrated
// from the density by composite Simpson's rule in long double.
long double studentQuantile(long double p, int df) {
    // The constant factor of the density is built from logarithms of gamma values, so the large
    // gamma values at high df are subtracted instead of divided. The quantile must be positive, so
    // p has to exceed 0.5.
    const long double nu = df;
    const long double logNorm = std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2) -
                                0.5L * std::log(nu * 3.14159265358979323846264338327950288L);
    auto density = [&](long double t) {
        return std::exp(logNorm - (nu + 1) / 2 * std::log1p(t * t / nu));
    };
    // The density is symmetric about zero, so the half below zero contributes exactly 0.5 and the
    // integration runs from 0 to q. Simpson weights are 1, 4, 2, ..., 4, 1, which is why the step
    // count must stay even and odd indices get the factor 4.
    auto cdf = [&](long double q) {
        const int steps = 4000;
        const long double h = q / steps;
        long double s = density(0) + density(q);
        for (int i = 1; i < steps; ++i)
            s += density(i * h) * (i % 2 ? 4 : 2);
        return 0.5L + s * h / 3;
    };
    long double q = 2;
    for (int i = 0; i < 100; ++i) {
        // The density is the derivative of the CDF, so this quotient is the Newton step.
        const long double step = (cdf(q) - p) / density(q);
        q -= step;
        // Starting right of the root, a step can overshoot to zero or below. Restarting just above
        // zero is enough, because the CDF is concave for positive q and Newton steps from the left
        // climb to the root without passing it.
        if (q <= 0)
            q = 1e-3L;
        // The step has already been applied when it is tested, so the returned q includes the last
        // correction.
        if (std::fabs(step) < 1e-14L)
            break;
    }
    return q;
}

} // namespace

TEST(StudentT, EveryEntryIsTheQuantileRoundedToThreeDecimals) {
    struct Column {
        double alpha;
        long double p;
    };
    // Each p is 1 - alpha, written as a long double literal so that the reference does not inherit
    // the double rounding error of 1 - 0.1 and the like.
    for (const Column &c : {Column{0.1, 0.90L}, Column{0.05, 0.95L}, Column{0.025, 0.975L}}) {
        for (int df = 1; df <= 100; ++df) {
            // Scaling by 1000 puts the rounding boundary at a fraction of 0.5. The quantile
            // 1.2924996 becomes 1292.4996, whose fraction is 0.0004 away from the half. That
            // exceeds 1e-5, so the entry is still checked and rounds down to 1.292. An entry is
            // skipped when its quantile lies within 1e-8 of a boundary.
            const long double q = studentQuantile(c.p, df) * 1000;
            const long double frac = q - std::floor(q);
            if (std::fabs(frac - 0.5L) < 1e-5L)
                continue; // too close to call here; such entries are listed in TableValues
            const double expected = static_cast<double>(std::round(q)) / 1000;
            EXPECT_NEAR(RegressionMethods::getTvalue(c.alpha, df), expected, 1e-12)
                << "p " << static_cast<double>(c.p) << " df " << df;
        }
    }
}

TEST(StudentT, TableValues) {
    struct Case {
        double alpha;
        int df;
        double t;
    };
    // Alpha is the probability in one tail. The boundary rows fix how a column is chosen: above
    // 0.09 the first, above 0.04 up to 0.09 the middle, 0.04 the last. Ranges are needed because
    // (1 - 0.9) / 2 is slightly less than 0.05 in double arithmetic, so an exact comparison with
    // 0.05 would miss it.
    const Case cases[] = {
        // rows given with the table
        {0.1, 1, 3.078}, {0.05, 1, 6.314}, {0.025, 1, 12.706},
        {0.1, 2, 1.886}, {0.05, 2, 2.920}, {0.025, 2, 4.303},
        {0.1, 10, 1.372}, {0.05, 10, 1.812}, {0.025, 10, 2.228},
        {0.1, 30, 1.310}, {0.05, 30, 1.697}, {0.025, 30, 2.042},
        {0.1, 100, 1.290}, {0.05, 100, 1.660}, {0.025, 100, 1.984},
        // entries whose quantile lies near a rounding boundary
        {0.05, 31, 1.696},  // 1.695519
        {0.025, 31, 2.040}, // 2.039513
        {0.025, 33, 2.035}, // 2.034515
        {0.1, 36, 1.306},   // 1.305514
        {0.1, 66, 1.295},   // 1.294511
        {0.1, 78, 1.292},   // 1.2924996
        // other rows
        {0.1, 5, 1.476}, {0.05, 5, 2.015}, {0.025, 5, 2.571},
        {0.05, 3, 2.353}, {0.025, 4, 2.776}, {0.025, 7, 2.365}, {0.05, 20, 1.725},
        {0.025, 60, 2.000}, {0.1, 99, 1.290}, {0.025, 50, 2.009},
        // limit row
        {0.1, 101, 1.282}, {0.05, 101, 1.645}, {0.025, 250, 1.96}, {0.1, 1000000, 1.282},
        // column boundaries: 0.09 belongs to the middle column, 0.04 to the last
        {0.09, 5, 2.015}, {0.0900001, 5, 1.476}, {0.04, 5, 2.571}, {0.0400001, 5, 2.015},
        // the alphas the three interval sizes pass
        {(1 - 0.8) / 2, 4, 1.533}, {(1 - 0.9) / 2, 4, 2.132}, {(1 - 0.95) / 2, 4, 2.776},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.t, RegressionMethods::getTvalue(c.alpha, c.df))
            << "alpha " << c.alpha << " df " << c.df;
    // Zero and negative degrees of freedom have no row and must throw, so that the lookup does not
    // index in front of the table.
    EXPECT_THROW(RegressionMethods::getTvalue(0.05, 0), std::out_of_range);
    EXPECT_THROW(RegressionMethods::getTvalue(0.05, -3), std::out_of_range);
}

TEST(StudentT, ColumnsDecreaseTowardsTheNormalLimit) {
    for (double alpha : {0.1, 0.05, 0.025}) {
        // Infinity lets the first row pass the comparison, whatever its value.
        double previous = INFINITY;
        for (int df = 1; df <= 101; ++df) {
            const double t = RegressionMethods::getTvalue(alpha, df);
            // Neighbouring rows may be equal after rounding, as 1.290 is for both df 99 and df 100
            // at alpha 0.1, so a strict comparison would fail. The loop runs to 101 to include the
            // drop from the last row to the limit row, here 1.290 to 1.282.
            EXPECT_LE(t, previous) << alpha << " " << df;
            previous = t;
        }
    }
}

TEST(LinearBands, MatchReferenceAtAllIntervalSizes) {
    const Vec c = RegressionMethods::linear(kPi, kPiX);
    // Two sets of fitted values are needed: those at the data points give the residual variance,
    // and those at lineX give the centre of the band.
    const Vec yhat = Functions::linear(c, kPi);
    // The positions lie below the data range, at its mean and above it. The reference vectors
    // below follow this order.
    const Vec lineX = {4.0, 37.375 / 6.0, 9.0};
    const Vec lineY = Functions::linear(c, lineX);
    struct Case {
        double size;
        Vec confUp, confLo, predUp, predLo;
    };
    // At a fixed position the interval size changes the half-width through t alone. At 4.0 the
    // confidence half-width is 8.474 for size 0.8 and 11.785 for size 0.9, a ratio of 1.391, which
    // is 2.132 / 1.533.
    const Case cases[] = {
        {0.8,
         {48.353315230715958, 314.91058462804798, 657.72031504417474},
         {31.405455427445828, 306.75608203861869, 637.53280180128771},
         {52.977146843909996, 321.62072629186441, 661.82612853785965},
         {26.78162381425179, 300.04594037480227, 633.4269883076028}},
        {0.9,
         {51.664394168145446, 316.50371804326916, 661.6643204037603},
         {28.09437649001634, 305.16294862339751, 633.58879644170215},
         {58.094928414283533, 325.83576111388666, 667.37442762394049},
         {21.663842243878253, 295.83090555278002, 627.87868922152196}},
        {0.95,
         {55.224218601709035, 318.21653593876573, 665.90461998902424},
         {24.534552056452751, 303.45013072790095, 629.34849685643821},
         {63.59718439311585, 330.36745130651158, 673.3395438366885},
         {16.161586265045936, 291.29921536015509, 621.91357300877395}},
    };
    for (const Case &k : cases) {
        const std::string tag = "size " + std::to_string(k.size);
        expectBand(k.confUp, k.confLo,
                   RegressionMethods::getLinearConfidenceIntervall(kPi, kPiX, yhat, lineX, lineY,
                                                                   k.size),
                   1e-9, tag + " confidence");
        expectBand(k.predUp, k.predLo,
                   RegressionMethods::getLinearPredictionIntervall(kPi, kPiX, yhat, lineX, lineY,
                                                                   k.size),
                   1e-9, tag + " prediction");
    }
}

TEST(LinearBands, ShapeAtTheMeanAndExactData) {
    const Vec c = RegressionMethods::linear(kPi, kPiX);
    const Vec yhat = Functions::linear(c, kPi);
    // The residual sum of squares is recomputed here so that the width at the mean can be checked
    // without a pasted reference.
    double sse = 0;
    for (std::size_t i = 0; i < kPi.size(); ++i)
        sse += (kPiX[i] - yhat[i]) * (kPiX[i] - yhat[i]);
    const double xbar = 37.375 / 6.0;
    Vec lineX;
    // Steps of 0.25 are exact in binary, so the loop yields 3.0 to 9.75 without drift. The mean,
    // about 6.229, falls between two grid points.
    for (double v = 3.0; v < 10.0; v += 0.25)
        lineX.push_back(v);
    // The mean has to be appended last, because the check at the mean reads it with back().
    lineX.push_back(xbar);
    const Vec lineY = Functions::linear(c, lineX);
    const Band conf =
        RegressionMethods::getLinearConfidenceIntervall(kPi, kPiX, yhat, lineX, lineY, 0.9);
    const Band pred =
        RegressionMethods::getLinearPredictionIntervall(kPi, kPiX, yhat, lineX, lineY, 0.9);
    // At the mean the (x0 - xbar)^2 term vanishes and s*sqrt(1/n) remains. Here s^2 is sse / 4
    // from 6 - 2 degrees of freedom, and the further division by 6 is the 1/n.
    const double atMean = 2.132 * std::sqrt(sse / 4 / 6); // t(0.95, 4) * sqrt(s^2 / n)
    EXPECT_NEAR(conf[0].back() - lineY.back(), atMean, 1e-9);
    for (std::size_t k = 0; k < lineX.size(); ++k) {
        const double halfConf = conf[0][k] - lineY[k];
        EXPECT_NEAR(halfConf, lineY[k] - conf[1][k], 1e-9);
        // The confidence band is narrowest at the mean. The small allowance is needed because the
        // mean itself is among the positions and would otherwise be compared with its own rounded
        // value.
        EXPECT_GE(halfConf, atMean - 1e-9);
        // Prediction adds the scatter of a single observation, an extra 1 under the root, so its
        // band must be strictly wider wherever the residuals are not all zero.
        EXPECT_GT(pred[0][k] - lineY[k], halfConf);
    }
    // points on the line: the bands collapse onto it
    const Vec x = {1, 2, 3, 4}, y = {3, 5, 7, 9};
    // The points satisfy y = 2x + 1, and y is passed again as the fitted values. All residuals are
    // therefore zero, and the limits equal the line values 1, 6 and 21, even at 10, far outside
    // the data.
    const Band flat = RegressionMethods::getLinearPredictionIntervall(x, y, y, {0, 2.5, 10},
                                                                      {1, 6, 21}, 0.95);
    expectBand({1, 6, 21}, {1, 6, 21}, flat, 1e-15, "exact data");
}

TEST(LinearBands, DegreesOfFreedomAndTooFewValues) {
    // three points: df = 1 uses the first table row
    const Vec x = {1, 2, 3}, y = {1, 3, 2}, yhat = {1.5, 2, 2.5};
    const Band b = RegressionMethods::getLinearConfidenceIntervall(x, y, yhat, {2}, {2}, 0.8);
    // The residuals are -0.5, 1 and -0.5, giving 1.5 over one degree of freedom. Position 2 is the
    // mean, so the half-width is 3.078 * sqrt(0.5), about 2.176.
    const double s2 = (0.25 + 1 + 0.25) / 1;
    EXPECT_NEAR(b[0][0], 2 + 3.078 * std::sqrt(s2 / 3), 1e-12);
    // The list compiles because the eight functions have the same signature and decay to one
    // pointer type. Giving one of them an overload or another parameter breaks the deduction.
    for (const auto &band : {RegressionMethods::getLinearConfidenceIntervall,
                             RegressionMethods::getLinearPredictionIntervall,
                             RegressionMethods::getLogarithmicConfidenceIntervall,
                             RegressionMethods::getLogarithmicPredictionIntervall,
                             RegressionMethods::getExponentialConfidenceIntervall,
                             RegressionMethods::getExponentialPredictionIntervall,
                             RegressionMethods::getPowerConfidenceIntervall,
                             RegressionMethods::getPowerPredictionIntervall}) {
        // Two values less two parameters leave no degree of freedom, so no variance can be
        // estimated.
        EXPECT_THROW(band({1, 2}, {1, 2}, {1, 2}, {1}, {1}, 0.9), NotEnoughValues);
        // A y vector shorter than x is reported as too few values, unlike short fitted values,
        // which give an out_of_range below.
        EXPECT_THROW(band({1, 2, 3}, {1, 2}, {1, 2}, {1}, {1}, 0.9), NotEnoughValues);
        // fitted values missing for some landmarks
        EXPECT_THROW(band({1, 2, 3}, {1, 2, 3}, {1, 2}, {1}, {1}, 0.9), std::out_of_range);
    }
}

TEST(TransformedBands, MatchReference) {
    {
        const Vec c = RegressionMethods::logarithmic(kMw, kMwY);
        const Vec yhat = Functions::logarithmic(c, kMw);
        // The first and last positions lie outside the fitted masses of 14400 to 97400. At 150000
        // the lower limits are negative, so the band is expected unclamped even where it leaves
        // the image.
        const Vec lx = {10000, 40000, 150000};
        const Vec ly = Functions::logarithmic(c, lx);
        expectBand({727.79698044370388, 356.29968134323334, 10.958664040051393},
                   {712.03406743644167, 349.12633188244097, -5.7476777894567572},
                   RegressionMethods::getLogarithmicConfidenceIntervall(kMw, kMwY, yhat, lx, ly,
                                                                        0.9),
                   1e-9, "logarithmic confidence");
        expectBand({731.6696964645635, 362.14208136800408, 14.681033670049633},
                   {708.16135141558205, 343.28393185767023, -9.4700474194549979},
                   RegressionMethods::getLogarithmicPredictionIntervall(kMw, kMwY, yhat, lx, ly,
                                                                        0.9),
                   1e-9, "logarithmic prediction");
    }
    {
        // The exponential band is formed for ln y and then exponentiated, so the product of its
        // limits is the squared curve value. At 10000 both the confidence and the prediction
        // limits multiply to about 426662, the square of 653.19.
        const Vec c = RegressionMethods::exponential(kMw, kMwY);
        const Vec yhat = Functions::exponential(c, kMw);
        const Vec lx = {10000, 50000};
        const Vec ly = Functions::exponential(c, lx);
        const Band conf =
            RegressionMethods::getExponentialConfidenceIntervall(kMw, kMwY, yhat, lx, ly, 0.95);
        expectBand({686.75199383969492, 307.73833790694588},
                   {621.2755141234588, 288.69973059351085}, conf, 1e-9, "exponential confidence");
        expectBand({716.21194917286069, 324.06354197554592},
                   {595.72058039636281, 274.15603342919185},
                   RegressionMethods::getExponentialPredictionIntervall(kMw, kMwY, yhat, lx, ly,
                                                                        0.95),
                   1e-9, "exponential prediction");
        // asymmetric in pixels, symmetric on the logarithmic scale
        EXPECT_GT(std::fabs((conf[0][0] - ly[0]) - (ly[0] - conf[1][0])), 1.0);
        // The logarithmic distances agree although the pixel distances are about 33.6 above and
        // 31.9 below the curve.
        EXPECT_NEAR(std::log(conf[0][0]) - std::log(ly[0]), std::log(ly[0]) - std::log(conf[1][0]),
                    1e-12);
    }
    {
        // The power model takes logarithms on both axes. Its limits are again symmetric as ratios:
        // both pairs below multiply to about 202701, for a curve value near 450.2.
        const Vec c = RegressionMethods::power(kMw, kMwY);
        const Vec yhat = Functions::power(c, kMw);
        const Vec lx = {25000};
        const Vec ly = Functions::power(c, lx);
        expectBand({503.15921642025894}, {402.85612383207214},
                   RegressionMethods::getPowerConfidenceIntervall(kMw, kMwY, yhat, lx, ly, 0.8),
                   1e-9, "power confidence");
        expectBand({583.70750276588334}, {347.26429014010563},
                   RegressionMethods::getPowerPredictionIntervall(kMw, kMwY, yhat, lx, ly, 0.8),
                   1e-9, "power prediction");
    }
}

TEST(TransformedBands, NonPositiveValuesGiveNaN) {
    // The logarithm of 0 is minus infinity, which spreads through the mean and the sum of squares.
    // Even the valid position 1 then gives NaN, and no exception is thrown, so callers have to
    // expect NaN in a band.
    const Band b = RegressionMethods::getLogarithmicConfidenceIntervall(
        {0, 1, 2, 3}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1}, {2}, 0.9);
    EXPECT_TRUE(std::isnan(b[0][0]));
}

TEST(PolynomialBands, MatchReference) {
    struct Case {
        int degree;
        Vec confUp, confLo, predUp, predLo;
    };
    // A fit of degree d leaves n - d - 1 degrees of freedom, so the six points give 3 for degree 2
    // and 2 for degree 3, with t values 2.353 and 2.920. Together with the less certain
    // extrapolation this widens the confidence half-width at 4.0 from about 25.2 to 60.5.
    const Case cases[] = {
        {2,
         {67.447788748465761, 292.05660082826495, 609.34378471456401},
         {17.121834513428626, 272.3174355382525, 567.7572056590049},
         {72.921413912775078, 302.25775916471595, 615.71272763082715},
         {11.648209349119308, 262.1162772018015, 561.38826274274176}},
        {3,
         {93.087045491032954, 298.36848785305833, 631.2793152858164},
         {-27.941010474992584, 268.29087691414853, 555.38653453643455},
         {97.891832008498026, 312.1526873443477, 638.54938748270905},
         {-32.745796992457657, 254.50667742285917, 548.11646233954191}},
    };
    const Vec lineX = {4.0, 6.0, 8.5};
    for (const Case &k : cases) {
        const Vec c = RegressionMethods::polynomial(kPi, kPiX, k.degree);
        const Vec yhat = Functions::polynomial(c, kPi);
        const Vec lineY = Functions::polynomial(c, lineX);
        const std::string tag = "degree " + std::to_string(k.degree);
        // The band functions take the degree, not the coefficients, so it must be the degree that
        // produced yhat and lineY. Another value would give the wrong degrees of freedom and
        // design matrix.
        expectBand(k.confUp, k.confLo,
                   RegressionMethods::getPolynomialConfidenceIntervall(kPi, kPiX, yhat, lineX,
                                                                       lineY, k.degree, 0.9),
                   1e-8, tag + " confidence");
        expectBand(k.predUp, k.predLo,
                   RegressionMethods::getPolynomialPredictionIntervall(kPi, kPiX, yhat, lineX,
                                                                       lineY, k.degree, 0.9),
                   1e-8, tag + " prediction");
    }
}

TEST(PolynomialBands, DegreeOneEqualsLinearBand) {
    const Vec c = RegressionMethods::linear(kMw, kMwY);
    const Vec yhat = Functions::linear(c, kMw);
    const Vec lx = {10000, 35000, 120000};
    const Vec ly = Functions::linear(c, lx);
    // Degree 1 has the same design as the straight line, so the general matrix formula must
    // reproduce the closed one. The masses up to 97400 also test this on x values of large
    // magnitude.
    for (double size : {0.8, 0.9, 0.95}) {
        const Band lin =
            RegressionMethods::getLinearConfidenceIntervall(kMw, kMwY, yhat, lx, ly, size);
        const Band pol =
            RegressionMethods::getPolynomialConfidenceIntervall(kMw, kMwY, yhat, lx, ly, 1, size);
        expectBand(lin[0], lin[1], pol, 1e-9, "confidence");
        const Band linP =
            RegressionMethods::getLinearPredictionIntervall(kMw, kMwY, yhat, lx, ly, size);
        const Band polP =
            RegressionMethods::getPolynomialPredictionIntervall(kMw, kMwY, yhat, lx, ly, 1, size);
        expectBand(linP[0], linP[1], polP, 1e-9, "prediction");
    }
}

TEST(PolynomialBands, NoDegreeOfFreedomOrSingularDesign) {
    // Three points less three coefficients leave nothing to estimate the variance from. The next
    // case does the same with two points and degree 1.
    EXPECT_THROW(RegressionMethods::getPolynomialConfidenceIntervall({1, 2, 3}, {1, 2, 3},
                                                                     {1, 2, 3}, {1}, {1}, 2, 0.9),
                 NotEnoughValues);
    EXPECT_THROW(RegressionMethods::getPolynomialPredictionIntervall({1, 2}, {1, 2}, {1, 2}, {1},
                                                                     {1}, 1, 0.9),
                 NotEnoughValues);
    // degree 0 on one value: no degree of freedom either
    EXPECT_THROW(RegressionMethods::getPolynomialConfidenceIntervall({1}, {1}, {1}, {1}, {1}, 0,
                                                                     0.9),
                 NotEnoughValues);
    // all x = 0 with degree 1: the triangular factor is singular, the band is NaN
    const Band b = RegressionMethods::getPolynomialConfidenceIntervall(
        {0, 0, 0, 0}, {1, 2, 3, 4}, {2.5, 2.5, 2.5, 2.5}, {0, 1}, {2.5, 2.5}, 1, 0.9);
    // The residuals are finite, with squares summing to 5, so the NaN comes from the design. It
    // must reach both limits, also at position 0 where the data lie.
    for (const Vec &side : b)
        for (double v : side)
            EXPECT_TRUE(std::isnan(v));
}

TEST(Correlation, PearsonAndZeroVariance) {
    const Vec yhat = Functions::linear(RegressionMethods::linear(kPi, kPiX), kPi);
    // The correlation is taken between measured and fitted pixels, not between pI and pixels, so
    // it measures how well the chosen model fits.
    EXPECT_NEAR(RegressionMethods::corrCoeff(kPiX, yhat), 0.99936093127045503, 1e-12);
    EXPECT_NEAR(RegressionMethods::corrCoeff(kPiX, kPiX), 1.0, 1e-15);
    EXPECT_NEAR(RegressionMethods::corrCoeff({1, 2, 3}, {3, 2, 1}), -1.0, 1e-15);
    struct Case {
        Vec x, y;
        const char *which;
    };
    // A constant vector has no variance to divide by. The exception carries the name of the
    // offending argument, so callers can tell which side was constant.
    const Case cases[] = {
        {{2, 2, 2}, {1, 2, 3}, "x"},
        {{1, 2, 3}, {5, 5, 5}, "y"},
        {{4, 4}, {7, 7}, "x"}, // x is checked first
    };
    for (const Case &c : cases) {
        // EXPECT_THROW would check the type alone. Catching by hand gives access to the message,
        // and the failure line after the call is reached only if nothing was thrown.
        try {
            RegressionMethods::corrCoeff(c.x, c.y);
            ADD_FAILURE() << "no exception for " << c.which;
        } catch (const ZeroVarianceException &e) {
            EXPECT_EQ(e.getMessage(), QString(c.which));
            EXPECT_STREQ(e.what(), c.which);
        }
    }
    EXPECT_THROW(RegressionMethods::corrCoeff({1, 2, 3}, {1, 2}), std::out_of_range);
}

TEST(Correlation, CovarianceVarianceFactorialBinomial) {
    // The mean is 5 and the squared deviations sum to 32, divided by n - 1 = 7. Dividing by n
    // would give 4.
    EXPECT_DOUBLE_EQ(RegressionMethods::variance({2, 4, 4, 4, 5, 5, 7, 9}), 32.0 / 7.0);
    // The products of the deviations are 4.5, 0.5, 0.5 and 4.5, so the result is 10 over n - 1 =
    // 3.
    EXPECT_DOUBLE_EQ(RegressionMethods::covariance({1, 2, 3, 4}, {2, 4, 6, 8}), 10.0 / 3.0);
    EXPECT_DOUBLE_EQ(RegressionMethods::covariance({1, 2, 3}, {3, 2, 1}), -1.0);

    struct F {
        int n;
        int value;
    };
    // Negative arguments give 1, like 0. The largest factorial that fits a 32-bit int is 12! =
    // 479001600.
    for (const F &f : {F{-2, 1}, F{0, 1}, F{1, 1}, F{2, 2}, F{5, 120}, F{10, 3628800},
                       F{12, 479001600}})
        EXPECT_EQ(RegressionMethods::factorial(f.n), f.value) << f.n;
    // 13! is 6227020800, beyond the int limit of 2147483647, and must throw instead of wrapping.
    EXPECT_THROW(RegressionMethods::factorial(13), std::overflow_error);

    struct B {
        int n, k, value;
    };
    // A k outside 0..n gives 0 and no error. The case 30 over 15 fits an int although 30! does
    // not, so the result cannot be built from factorial().
    for (const B &b : {B{5, 2, 10}, B{5, 0, 1}, B{5, 5, 1}, B{12, 6, 924}, B{4, 5, 0}, B{4, -1, 0},
                       B{30, 15, 155117520}, B{20, 1, 20}})
        EXPECT_EQ(RegressionMethods::atop(b.n, b.k), b.value) << b.n << " " << b.k;
    // 40 over 20 is 137846528820, so here the result itself exceeds an int.
    EXPECT_THROW(RegressionMethods::atop(40, 20), std::overflow_error);
}
