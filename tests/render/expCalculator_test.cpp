/*
 * Checks the calculator that places proteins on a gel image by regression models, one for the
 * column against pI and one for the row against mass. The models live in a RegressionBean that the
 * calculator keeps using, so a test fills the bean, makes the calculator and may refill the bean
 * later. Most tests go from a pixel to a value and back, or compare positions with sums done by
 * hand. The rest cover fits that are missing or cannot be inverted, and the pixel rounding of
 * ImageTransform.
 */
#include "calibration/RegressionBean.h"
#include "render/ImageTransform.h"
#include "render/expCalculator.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace pelnora;

namespace
{

// getPosition expects the logarithm of the mass while getlogMW returns daltons, so a value read
// back has to pass through here before it is placed again.
float lnf(double v)
{
    return static_cast<float>(std::log(v));
}

// A calibration state with a fit of each axis.
void fit(RegressionBean &bean, const QString &piMethod, const std::vector<double> &pi,
         const QString &mwMethod, const std::vector<double> &mw)
{
    // Overwrites both axes, so it can also be called on a bean that a calculator already uses.
    bean.setPiMethod(piMethod);
    bean.setPiCoefficients(pi);
    bean.setMwMethod(mwMethod);
    bean.setMwCoefficients(mw);
}

struct RoundTrip {
    const char *method;
    // Their meaning depends on the model. For pI, linear {10, 50} is x = 10 + 50 * pH, logarithmic
    // {-300, 400} is x = -300 + 400 * ln(pH), and power {40, 1.2} is x = 40 * pH^1.2.
    std::vector<double> coeff;
    // Image pixels over which the model maps to sensible pI or MW values.
    std::vector<int> pixels;
};

// pI against image column: pH 3 to 10 over a few hundred pixels.
const RoundTrip kPiModels[] = {
    {"linear", {10, 50}, {160, 161, 333, 509, 510}},
    {"exponential", {50, 0.25}, {106, 250, 400, 608}},
    {"exponential2", {50, 0.25}, {106, 250, 400, 608}},
    {"logarithmic", {-300, 400}, {140, 300, 450, 620}},
    {"power", {40, 1.2}, {150, 300, 500, 630}},
};

// MW (daltons) against image row: 10 to 100 kDa over several hundred rows.
const RoundTrip kMwModels[] = {
    {"linear", {900, -0.005}, {400, 500, 700, 850}},
    {"exponential", {800, -1e-5}, {300, 400, 600, 720}},
    {"exponential2", {800, -1e-5}, {300, 400, 600, 720}},
    {"logarithmic", {2500, -200}, {200, 300, 500, 657}},
    {"power", {100000, -0.5}, {320, 500, 800, 999}},
};

} // namespace

TEST(expCalculator, ImagePixelToValueAndBackPerInvertibleModel)
{
    for (const RoundTrip &m : kPiModels) {
        RegressionBean bean;
        // The other axis keeps a plain linear fit, so a failure points to the model under test.
        fit(bean, m.method, m.coeff, "linear", {900, -0.005});
        expCalculator calc(bean);
        for (int x : m.pixels) {
            const float pH = calc.getpH(x);
            ASSERT_TRUE(std::isfinite(pH)) << m.method << " x " << x;
            EXPECT_GT(pH, 2.9f) << m.method;
            EXPECT_LT(pH, 10.1f) << m.method;
            // Row 500 stands for (500 - 900) / -0.005 = 80000 Da.
            const float mw = calc.getlogMW(500);
            // Exact equality is possible because rounding to whole pixels absorbs the float error
            // of the way there and back.
            EXPECT_EQ(calc.getPosition(pH, lnf(mw)), QPoint(x, 500)) << m.method << " x " << x;
        }
        EXPECT_EQ(calc.getPiMethodName(), m.method);
    }
    for (const RoundTrip &m : kMwModels) {
        RegressionBean bean;
        fit(bean, "linear", {10, 50}, m.method, m.coeff);
        expCalculator calc(bean);
        for (int y : m.pixels) {
            const float mw = calc.getlogMW(y);
            ASSERT_TRUE(std::isfinite(mw)) << m.method << " y " << y;
            // The bounds leave 10 percent around the intended 10 to 100 kDa. In the linear model,
            // row 850 is 10000 Da and row 400 is 100000 Da.
            EXPECT_GT(mw, 9000.0f) << m.method;
            EXPECT_LT(mw, 110000.0f) << m.method;
            EXPECT_EQ(calc.getPosition(calc.getpH(260), lnf(mw)), QPoint(260, y))
                << m.method << " y " << y;
        }
        EXPECT_EQ(calc.getMwMethodName(), m.method);
    }
}

TEST(expCalculator, LinearAndLogarithmicExamples)
{
    RegressionBean bean;
    fit(bean, "linear", {10, 50}, "logarithmic", {900, -150});
    expCalculator calc(bean);
    EXPECT_FLOAT_EQ(calc.getpH(260), 5.0f);
    EXPECT_EQ(calc.getPosition(5.0f, lnf(20000)).x(), 260);
    // Row 450 gives e^((450 - 900) / -150) = e^3, about 20 Da, and row 1200 gives e^-2, about 0.14
    // Da. The leeway is relative because the values span several powers of ten.
    for (int y : {0, 100, 450, 899, 1200}) {
        const float mw = calc.getlogMW(y);
        // Daltons, not their logarithm.
        EXPECT_NEAR(mw, std::exp((y - 900) / -150.0), 1e-6 * mw) << y;
        EXPECT_EQ(calc.getPosition(5.0f, lnf(mw)).y(), y) << y;
    }
}

TEST(expCalculator, PolynomialHasNoInverseButPlacesProteins)
{
    RegressionBean bean;
    // Coefficients run from the constant term upwards and their number sets the degree, so this is
    // a quadratic.
    fit(bean, "polynomial", {10, 40, 1}, "linear", {900, -0.005});
    expCalculator calc(bean);
    for (int x : {0, 1, 100, 500})
        EXPECT_TRUE(std::isnan(calc.getpH(x))) << x;
    // 10 + 40 * 5 + 25 = 235; 900 - 0.005 * 20000 = 800
    EXPECT_EQ(calc.getPosition(5.0f, lnf(20000)), QPoint(235, 800));

    // A constant polynomial (degree 0) has a single coefficient and still places.
    fit(bean, "polynomial", {42}, "linear", {900, -0.005});
    // The column is 42 whatever the pH. A polynomial needs only one coefficient, while the linear
    // model below counts as missing with fewer than two.
    EXPECT_EQ(calc.getPosition(5.0f, lnf(20000)), QPoint(42, 800));
}

TEST(expCalculator, ModelNamesAreComparedExactly)
{
    RegressionBean bean;
    // "Linear" is not "linear": the power model x = 10 * pH^2.
    fit(bean, "Linear", {10, 2}, "linear", {900, -0.005});
    expCalculator calc(bean);
    EXPECT_EQ(calc.getPosition(3.0f, lnf(20000)).x(), 90);
    // The inverse is (90 / 10)^(1 / 2) = 3, so an unknown name selects the power model in both
    // directions.
    EXPECT_FLOAT_EQ(calc.getpH(90), 3.0f);
    EXPECT_EQ(calc.getPiMethodName(), "Linear");
}

TEST(expCalculator, WithoutUsableFitNothingIsPlaced)
{
    // A case is an unusable fit on at least one axis. Some leave the mass fit intact, to show that
    // one good axis is not enough to place a protein.
    struct Case {
        const char *what;
        QString piMethod;
        std::vector<double> pi;
        std::vector<double> mw;
    };
    const Case cases[] = {
        {"no regression yet", "linear", {}, {}},
        {"pI fit missing", "linear", {}, {900, -0.005}},
        {"MW fit short", "linear", {10, 50}, {900}},
        {"pI fit short", "linear", {10}, {900, -0.005}},
        {"empty polynomial", "polynomial", {}, {900, -0.005}},
    };
    for (const Case &c : cases) {
        RegressionBean bean;
        fit(bean, c.piMethod, c.pi, "linear", c.mw);
        expCalculator calc(bean);
        // Both coordinates become 0, even where the mass fit alone would give row 800.
        EXPECT_EQ(calc.getPosition(5.0f, lnf(20000)), QPoint(0, 0)) << c.what;
        // Reading back judges the axes separately, so NaN is expected just for the axis whose fit
        // is short.
        if (c.pi.size() < 2) {
            EXPECT_TRUE(std::isnan(calc.getpH(100))) << c.what;
        }
        if (c.mw.size() < 2) {
            EXPECT_TRUE(std::isnan(calc.getlogMW(100))) << c.what;
        }
    }
    // A brand-new calibration state has no coefficients at all.
    RegressionBean fresh;
    expCalculator calc(fresh);
    EXPECT_TRUE(std::isnan(calc.getpH(1)));
    EXPECT_TRUE(std::isnan(calc.getlogMW(1)));
    EXPECT_EQ(calc.getPosition(7.0f, lnf(50000)), QPoint(0, 0));
}

// Unlike a missing fit, which zeroes the whole point, a usable fit with an undefined result zeroes
// only its own coordinate.
TEST(expCalculator, CoordinateThatIsNotANumberBecomesZero)
{
    RegressionBean bean;
    // ln of a negative pH is not a number; the MW row is still placed.
    fit(bean, "logarithmic", {-300, 400}, "linear", {900, -0.005});
    expCalculator calc(bean);
    EXPECT_EQ(calc.getPosition(-1.0f, lnf(20000)), QPoint(0, 800));
}

TEST(expCalculator, NewFitTakesEffectAtNextCall)
{
    RegressionBean bean;
    fit(bean, "linear", {10, 50}, "linear", {900, -0.005});
    expCalculator calc(bean);
    EXPECT_EQ(calc.getPosition(5.0f, lnf(20000)).x(), 260);
    // The calculator is not told of the change. It must read the bean again at the next call,
    // which gives 0 + 100 * 5 = 500.
    bean.setPiCoefficients({0, 100});
    EXPECT_EQ(calc.getPosition(5.0f, lnf(20000)).x(), 500);
    EXPECT_FLOAT_EQ(calc.getpH(500), 5.0f);
}

TEST(ImageTransform, MapsBothWaysWithPixelRounding)
{
    ImageTransform t;
    EXPECT_EQ(t.map(10, 20), QPoint(10, 20));
    // Magnification 2, no scrolling.
    t.setMatrix(QTransform::fromScale(2, 2));
    EXPECT_EQ(t.map(10, 20), QPoint(20, 40));
    // Shows that setMatrix renews the inverse as well. Otherwise (20, 40) would come back
    // unchanged.
    EXPECT_EQ(t.inverseMap(20, 40), QPoint(10, 20));
    // 21 / 2 = 10.5 rounds up, -21 / 2 = -10.5 rounds to -10.
    EXPECT_EQ(t.inverseMap(21, -21), QPoint(11, -10));
    // A singular transform keeps the identity as its inverse.
    t.setMatrix(QTransform::fromScale(0, 0));
    // The inverse left from scale 2 would give (4, 4), so the identity replaces it.
    EXPECT_EQ(t.inverseMap(7, 8), QPoint(7, 8));
}
