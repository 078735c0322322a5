// Calibration state of an experimental gel and its landmark spots.
// Reference values were computed once with mpmath at 50 digits (least
// squares through the normal equations, textbook band formulas with the
// three-decimal Student-t values) and pasted here as constants.
#include "calibration/Functions.h"
#include "calibration/NotEnoughValues.h"
#include "calibration/RegressionBean.h"
#include "calibration/RegressionMethods.h"
#include "common/PlotRanges.h"
#include "model/Spot.h"
#include "model/Protein.h"

#include <gtest/gtest.h>

#include <QTransform>
#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace pelnora;

namespace {

using Vec = std::vector<double>;

// Landmark i sits at pixel (kPiX[i], kMwY[i]) and has pI kPi[i] and mass kMw[i]. The pI values are
// multiples of 1/8 and the masses are small integers, so they pass through the single-precision
// protein fields unchanged. The exact comparisons of getPiValues() and getMwValues() depend on
// that.
const Vec kPi = {4.5, 5.25, 5.875, 6.375, 7.125, 8.25};
const Vec kPiX = {102, 188, 270, 335, 410, 560};
const Vec kMw = {14400, 20100, 30000, 45000, 66200, 97400};
const Vec kMwY = {620, 540, 430, 320, 215, 120};

// The values are narrowed to float here, so a pI such as 5.2 does not come back as the same
// double.
ProteinPtr protein(const QString &name, double pI, double mw) {
    return std::make_shared<Protein>(name, static_cast<float>(pI), static_cast<float>(mw));
}

// A bean with the first n landmarks of the table above and the plot ranges
// an experimental-gel window of 700 x 800 pixels would set.
std::unique_ptr<RegressionBean> makeBean(std::size_t n) {
    // The names P0, P1, ... follow the insertion order, which the tests also expect in the bean's
    // vectors. The tables have six entries, so n must not exceed 6.
    auto bean = std::make_unique<RegressionBean>();
    for (std::size_t i = 0; i < n; ++i)
        bean->addLandmark(Spot(static_cast<int>(kPiX[i]), static_cast<int>(kMwY[i]),
                               protein(QString("P%1").arg(i), kPi[i], kMw[i])));
    // The regression lines are sampled over these ranges. Expected values such as a pI line from
    // 3.0 in steps of 0.035 change if the ranges do.
    setTestPlotRanges(*bean);
    return bean;
}

// Runs the steps in the order of their dependencies: the landmark vectors, the two fits over them,
// the curves from the coefficients, and then the bands and correlations, which need fitted values.
// A new landmark list, method or degree has no effect on the results until the steps are run
// again.
void calibrate(RegressionBean &b) {
    b.makeLandmarks();
    b.makePiRegression();
    b.makeMwRegression();
    b.makeRegressionLines();
    b.makeConfidencePredictionIntervalls();
    b.makeCorrelations();
}

// Expected values below 1 in magnitude are compared with an absolute tolerance, larger ones with a
// relative one. The sizes are asserted first because the loop indexes both vectors.
void expectClose(const Vec &expected, const Vec &actual, double relTol, const char *what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], relTol * std::max(1.0, std::fabs(expected[i])))
            << what << " [" << i << "]";
}

} // namespace

TEST(RegressionBean, InitialState) {
    RegressionBean b;
    EXPECT_EQ(b.getPiMethod(), "linear");
    EXPECT_EQ(b.getMwMethod(), "logarithmic");
    EXPECT_EQ(b.getPiPolyDegree(), 0);
    EXPECT_EQ(b.getMwPolyDegree(), 0);
    // NaN marks a correlation that has not been calculated, since 0 would be a legitimate result.
    EXPECT_TRUE(std::isnan(b.getPiCorrelation()));
    EXPECT_TRUE(std::isnan(b.getMwCorrelation()));
    EXPECT_FALSE(b.piRegression());
    EXPECT_FALSE(b.mwRegression());
    EXPECT_TRUE(b.getLandmarks().isEmpty());
    EXPECT_TRUE(b.getLandmarkNames().isEmpty());
    EXPECT_TRUE(b.getPiCoefficients().empty());
    EXPECT_TRUE(b.getMwRegDistances().empty());
    // Lines and bands start as 200 zeros, not empty. Their size therefore does not show whether a
    // calibration has run; the two regression flags do.
    for (const Vec &v : {b.getPiRegressionLineX(), b.getMwRegressionLineY(), b.getPiCorrLineY(),
                         b.getPiUpperConfInterval(), b.getMwLowerPredInterval()})
        EXPECT_EQ(v, Vec(200, 0.0));
    EXPECT_EQ(b.getPiUpperConfValue(), 0.0);
    EXPECT_EQ(b.getMwLowerPredValue(), 0.0);
}

TEST(RegressionBean, FullCalibrationMatchesReference) {
    auto bean = makeBean(6);
    RegressionBean &b = *bean;
    calibrate(b);

    EXPECT_EQ(b.getLandmarkNames(), (QStringList{"P0", "P1", "P2", "P3", "P4", "P5"}));
    EXPECT_EQ(b.getPiValues(), kPi);
    EXPECT_EQ(b.getPiDistances(), kPiX);
    EXPECT_EQ(b.getMwValues(), kMw);
    EXPECT_EQ(b.getMwDistances(), kMwY);
    EXPECT_TRUE(b.piRegression());
    EXPECT_TRUE(b.mwRegression());

    // Coefficients are stored with the constant first. The fitted pixel for pI 4.5 is -446.318 +
    // 121.549 * 4.5 = 100.654, the first fitted value below.
    expectClose({-446.31835314583937, 121.54943461873007}, b.getPiCoefficients(), 1e-9, "pi coeff");
    // The second coefficient multiplies the natural logarithm of the mass, and it is negative
    // because heavier proteins lie at smaller y.
    expectClose({3159.5562415854877, -264.88062537497324}, b.getMwCoefficients(), 1e-9, "mw coeff");
    expectClose({100.65410263844593, 191.81617860249348, 267.78457523919977, 328.5592925485648,
                 419.72136851261235, 556.46448245868368},
                b.getPiRegDistances(), 1e-9, "pi fitted");
    expectClose({623.32862797422997, 534.9931621619273, 428.91441387303325, 321.51456246961153,
                 219.26588032966227, 116.98335319153567},
                b.getMwRegDistances(), 1e-9, "mw fitted");
    EXPECT_NEAR(b.getPiCorrelation(), 0.99936093127045503, 1e-12);
    EXPECT_NEAR(b.getMwCorrelation(), 0.9998180614836821, 1e-12);

    // regression lines: 200 points from the minimum, one step short of the maximum
    const Vec lx = b.getPiRegressionLineX();
    ASSERT_EQ(lx.size(), 200u);
    EXPECT_EQ(lx[0], 3.0);
    // The step is (10 - 3) / 200 = 0.035, dividing by the number of points and not by the number
    // of gaps. The last point is therefore 3 + 199 * 0.035 = 9.965, and 10 itself is not reached.
    EXPECT_NEAR(lx[1], 3.035, 1e-12);
    EXPECT_NEAR(lx[199], 9.965, 1e-9);
    const Vec ly = b.getPiRegressionLineY();
    EXPECT_NEAR(ly[0], -446.31835314583937 + 3 * 121.54943461873007, 1e-9);
    const Vec mx = b.getMwRegressionLineX();
    // The same rule on the mass axis gives steps of 500 from 10000, so point 199 lies at 109500.
    EXPECT_NEAR(mx[199], 109500, 1e-6);
    EXPECT_NEAR(b.getMwRegressionLineY()[0], 3159.5562415854877 - 264.88062537497324 * std::log(10000.0),
                1e-8);
    // correlation diagonal
    EXPECT_EQ(b.getPiCorrLineX(), b.getPiCorrLineY());
    EXPECT_EQ(b.getPiCorrLineX()[0], 1.0);
    // The diagonal runs over pixels 1 to 700 for pI and 1 to 800 for the mass, again one step
    // short of the end: 696.505 and 796.005.
    EXPECT_NEAR(b.getPiCorrLineX()[199], 1 + 199 * 699.0 / 200, 1e-9);
    EXPECT_NEAR(b.getMwCorrLineY()[199], 1 + 199 * 799.0 / 200, 1e-9);

    // bands along the curve, at the default interval size 0.9
    for (const Vec &band : {b.getPiUpperConfInterval(), b.getPiLowerConfInterval(),
                            b.getPiUpperPredInterval(), b.getPiLowerPredInterval(),
                            b.getMwUpperConfInterval(), b.getMwLowerPredInterval()})
        EXPECT_EQ(band.size(), 200u);
    // The start, an inner point and the end of the line are sampled. At each one the order must be
    // strict: prediction limits outside confidence limits, and those outside the curve.
    for (std::size_t k : {0u, 57u, 199u}) {
        EXPECT_GT(b.getPiUpperPredInterval()[k], b.getPiUpperConfInterval()[k]);
        EXPECT_GT(b.getPiUpperConfInterval()[k], ly[k]);
        EXPECT_LT(b.getPiLowerConfInterval()[k], ly[k]);
        EXPECT_LT(b.getPiLowerPredInterval()[k], b.getPiLowerConfInterval()[k]);
    }

    // band values at one queried position
    b.makeConfPredSpotValues(4.0, 10000);
    EXPECT_NEAR(b.getPiUpperConfValue(), 51.664394168145446, 1e-9);
    EXPECT_NEAR(b.getPiLowerConfValue(), 28.09437649001634, 1e-9);
    EXPECT_NEAR(b.getPiUpperPredValue(), 58.094928414283533, 1e-9);
    EXPECT_NEAR(b.getPiLowerPredValue(), 21.663842243878253, 1e-9);
    EXPECT_NEAR(b.getMwUpperConfValue(), 727.79698044370388, 1e-9);
    EXPECT_NEAR(b.getMwLowerConfValue(), 712.03406743644167, 1e-9);
    EXPECT_NEAR(b.getMwUpperPredValue(), 731.6696964645635, 1e-9);
    EXPECT_NEAR(b.getMwLowerPredValue(), 708.16135141558205, 1e-9);

    // another interval size takes effect at the next band step
    b.setIntervallSize(0.8);
    b.makeConfPredSpotValues(9.0, 40000);
    EXPECT_NEAR(b.getPiUpperConfValue(), 657.72031504417474, 1e-9);
    EXPECT_NEAR(b.getPiLowerPredValue(), 633.4269883076028, 1e-9);
}

TEST(RegressionBean, ModelDispatchInEveryStep) {
    struct Case {
        const char *method;
        int degree;
        const char *evaluatedAs; // forward form of the curve
    };
    // Method names are matched exactly, so "Linear" with a capital and the empty string fall
    // through to the power model without an error. exponential2 has its own fit but shares the
    // forward formula of exponential, which is why the table keeps the two names apart.
    const Case cases[] = {
        {"exponential", 0, "exponential"}, {"exponential2", 0, "exponential"},
        {"linear", 0, "linear"},           {"logarithmic", 0, "logarithmic"},
        {"polynomial", 2, "polynomial"},   {"power", 0, "power"},
        {"Linear", 0, "power"},            {"", 0, "power"},
    };
    for (const Case &c : cases) {
        auto bean = makeBean(6);
        // Method and degree must be set before calibrate(), as the fit reads them. The degree
        // matters for the polynomial case and is 0 elsewhere.
        bean->setMwMethod(c.method);
        bean->setMwPolyDegree(c.degree);
        calibrate(*bean);
        const QString m = c.method;
        Vec expected;
        if (m == "exponential")
            expected = RegressionMethods::exponential(kMw, kMwY);
        else if (m == "exponential2")
            expected = RegressionMethods::exponential2(kMw, kMwY);
        else if (m == "linear")
            expected = RegressionMethods::linear(kMw, kMwY);
        else if (m == "logarithmic")
            expected = RegressionMethods::logarithmic(kMw, kMwY);
        else if (m == "polynomial")
            expected = RegressionMethods::polynomial(kMw, kMwY, 2);
        else
            expected = RegressionMethods::power(kMw, kMwY);
        // Exact equality is intended: the bean must pass the same data to the same function, so
        // even the last bit has to agree. A tolerance could hide a wrong but similar model.
        EXPECT_EQ(bean->getMwCoefficients(), expected) << c.method;

        const QString f = c.evaluatedAs;
        // The curve is chosen by evaluatedAs, not by the method name, so that exponential2 and the
        // fallback names are evaluated with the right formula.
        auto forward = [&](const Vec &v) {
            if (f == "exponential")
                return Functions::exponential(expected, v);
            if (f == "linear")
                return Functions::linear(expected, v);
            if (f == "logarithmic")
                return Functions::logarithmic(expected, v);
            if (f == "polynomial")
                return Functions::polynomial(expected, v);
            return Functions::power(expected, v);
        };
        EXPECT_EQ(bean->getMwRegDistances(), forward(kMw)) << c.method;
        const Vec lx = bean->getMwRegressionLineX();
        // The line must use the same model as the fitted distances; a step that dispatched
        // differently would show up here.
        EXPECT_EQ(bean->getMwRegressionLineY(), forward(lx)) << c.method;

        // bands of the model's family; the power family is asymmetric in pixels
        const Vec up = bean->getMwUpperConfInterval(), ly = bean->getMwRegressionLineY();
        const Vec lo = bean->getMwLowerConfInterval();
        ASSERT_EQ(up.size(), 200u) << c.method;
        // This is the upper width minus the lower width at line point 100, mass 60000. It is zero
        // up to rounding for bands formed directly in pixels and clearly nonzero for those formed
        // on ln y.
        const double asym = (up[100] - ly[100]) - (ly[100] - lo[100]);
        const bool logScale = f == "exponential" || f == "power";
        // Comparing two booleans checks both directions: logarithmic-scale bands must be
        // asymmetric and the others must not be.
        EXPECT_EQ(std::fabs(asym) > 1e-6, logScale) << c.method;
        EXPECT_TRUE(std::isfinite(bean->getMwCorrelation())) << c.method;
    }
}

TEST(RegressionBean, CleavedProteinsContributeMatureValues) {
    RegressionBean b;
    ProteinPtr plain = protein("plain", 5.5, 25000);
    ProteinPtr cleaved = protein("cleaved", 6.0, 30000);
    cleaved->setCleavedIEP(6.5f);
    cleaved->setCleavedMW(27500.0f);
    cleaved->setUseCleavedIEPWW(true);
    // Mature values alone are not enough. Without the flag the bean must keep 7.0 and 40000,
    // whereas the flagged protein above contributes 6.5 and 27500 in place of 6.0 and 30000.
    ProteinPtr notUsed = protein("notUsed", 7.0, 40000); // mature values without the flag
    notUsed->setCleavedIEP(7.5f);
    notUsed->setCleavedMW(38000.0f);
    b.addLandmark(Spot(10, 20, plain));
    b.addLandmark(Spot(30, 40, cleaved));
    b.addLandmark(Spot(50, 60, notUsed));
    b.makeLandmarks();
    EXPECT_EQ(b.getPiValues(), (Vec{5.5, 6.5, 7.0}));
    EXPECT_EQ(b.getMwValues(), (Vec{25000, 27500, 40000}));
    // The distances are the spot's pixel coordinates, x for pI and y for mass, and do not depend
    // on the cleavage flag.
    EXPECT_EQ(b.getPiDistances(), (Vec{10, 30, 50}));
    EXPECT_EQ(b.getMwDistances(), (Vec{20, 40, 60}));
    EXPECT_EQ(b.getLandmarkNames(), (QStringList{"plain", "cleaved", "notUsed"}));
    // single-precision protein values widened to double
    RegressionBean c;
    c.addLandmark(Spot(1, 2, protein("p", 5.2, 12345.6)));
    c.makeLandmarks();
    // The nearest float to 5.2 is about 5.1999998, so comparing with the double 5.2 would fail.
    EXPECT_EQ(c.getPiValues()[0], static_cast<double>(5.2f));
    EXPECT_EQ(c.getMwValues()[0], static_cast<double>(12345.6f));
}

TEST(RegressionBean, TwoLandmarks) {
    auto bean = makeBean(2);
    calibrate(*bean);
    EXPECT_TRUE(bean->piRegression());
    EXPECT_TRUE(bean->mwRegression());
    // Two points determine the line exactly and leave no degree of freedom. The band step then
    // leaves the bands empty instead of throwing, so the correlations that follow in calibrate()
    // are still calculated. Code that draws bands must handle an empty vector.
    EXPECT_TRUE(bean->getPiUpperConfInterval().empty());
    EXPECT_TRUE(bean->getPiLowerPredInterval().empty());
    EXPECT_TRUE(bean->getMwUpperPredInterval().empty());
    EXPECT_NEAR(bean->getPiCorrelation(), 1.0, 1e-12);
    EXPECT_NEAR(bean->getMwCorrelation(), 1.0, 1e-12);
    // The query for a single position has no empty result to return and lets the exception out,
    // unlike the band step for the whole line.
    EXPECT_THROW(bean->makeConfPredSpotValues(5.0, 20000), NotEnoughValues);

    // both landmarks in one image column: the pI correlation is undefined
    RegressionBean same;
    // Both spots have x = 100, so the measured pI distances have zero variance. The bean reports
    // this as NaN and not as an exception, and the mass axis keeps its own result.
    same.addLandmark(Spot(100, 600, protein("a", 5.0, 20000)));
    same.addLandmark(Spot(100, 500, protein("b", 6.0, 30000)));
    calibrate(same);
    EXPECT_TRUE(std::isnan(same.getPiCorrelation()));
    EXPECT_NEAR(same.getMwCorrelation(), 1.0, 1e-12);
}

TEST(RegressionBean, PolynomialDegreeZeroAndInterpolation) {
    auto bean = makeBean(6);
    bean->setPiMethod("polynomial");
    bean->setPiPolyDegree(0);
    calibrate(*bean);
    const Vec fitted = bean->getPiRegDistances();
    // A polynomial of degree 0 is the mean of the distances, 1865 / 6, about 310.83, at every
    // landmark.
    for (double v : fitted)
        EXPECT_NEAR(v, (102 + 188 + 270 + 335 + 410 + 560) / 6.0, 1e-9);
    // The fitted values are constant, so their variance is zero and the correlation is undefined.
    EXPECT_TRUE(std::isnan(bean->getPiCorrelation()));
    // One coefficient on six points leaves 5 degrees of freedom, so the bands exist although the
    // correlation does not.
    EXPECT_EQ(bean->getPiUpperConfInterval().size(), 200u);

    // degree 2 on three landmarks: exact fit, no band for the pI axis, but
    // the MW axis still gets its bands
    auto three = makeBean(3);
    three->setPiMethod("polynomial");
    three->setPiPolyDegree(2);
    calibrate(*three);
    // Three coefficients pass through three points, so the fitted distances must reproduce the
    // measured ones.
    expectClose(Vec(kPiX.begin(), kPiX.begin() + 3), three->getPiRegDistances(),
                1e-9, "interpolation");
    EXPECT_TRUE(three->getPiUpperConfInterval().empty());
    EXPECT_TRUE(three->getPiLowerPredInterval().empty());
    // The logarithmic mass fit has two coefficients, leaving one degree of freedom. A missing pI
    // band must not stop the mass bands from being built.
    EXPECT_EQ(three->getMwUpperConfInterval().size(), 200u);
}

TEST(RegressionBean, TooFewLandmarksClearFlagsAndClearKeepsLines) {
    auto bean = makeBean(6);
    calibrate(*bean);
    ASSERT_TRUE(bean->piRegression());
    // The line and band are copied before the reset so that they can be compared with what the
    // bean still holds afterwards.
    const Vec lineX = bean->getPiRegressionLineX();
    const Vec band = bean->getPiUpperConfInterval();

    // down to one landmark
    QList<Spot> spots = bean->getLandmarks();
    // Replacing the list does not refresh the value and distance vectors. makeLandmarks() has to
    // follow before the next fit sees a single landmark.
    bean->setLandmarks({spots.first()});
    bean->makeLandmarks();
    EXPECT_THROW(bean->makePiRegression(), NotEnoughValues);
    EXPECT_FALSE(bean->piRegression());
    // A failed fit on one axis clears both flags, since a calibration is usable only with both
    // axes fitted.
    EXPECT_FALSE(bean->mwRegression());

    // clear() drops the coefficients, values, measured distances and fitted distances. The
    // landmark list, lines, bands and correlations stay, so those getters may describe a
    // calibration whose coefficients are gone.
    bean->clear();
    EXPECT_TRUE(bean->getPiCoefficients().empty());
    EXPECT_TRUE(bean->getPiValues().empty());
    EXPECT_TRUE(bean->getPiDistances().empty());
    EXPECT_TRUE(bean->getPiRegDistances().empty());
    EXPECT_TRUE(bean->getMwCoefficients().empty());
    EXPECT_TRUE(bean->getMwValues().empty());
    EXPECT_TRUE(bean->getMwDistances().empty());
    EXPECT_TRUE(bean->getMwRegDistances().empty());
    EXPECT_TRUE(bean->getPiFit().coeff.empty());
    EXPECT_EQ(bean->getLandmarks().size(), 1);
    EXPECT_EQ(bean->getPiRegressionLineX(), lineX);
    EXPECT_EQ(bean->getPiUpperConfInterval(), band);
    EXPECT_NEAR(bean->getPiCorrelation(), 0.99936093127045503, 1e-12);

    // the MW fit failing also clears the pI flag
    auto two = makeBean(3);
    // Degree 3 has four coefficients and needs at least four landmarks, so the mass fit on three
    // must throw.
    two->setMwMethod("polynomial");
    two->setMwPolyDegree(3);
    two->makeLandmarks();
    two->makePiRegression();
    // The flag has to be true at this point, otherwise its later false value would not show that
    // the failed mass fit cleared it.
    ASSERT_TRUE(two->piRegression());
    EXPECT_THROW(two->makeMwRegression(), NotEnoughValues);
    EXPECT_FALSE(two->piRegression());
    EXPECT_FALSE(two->mwRegression());
}

TEST(RegressionBean, LandmarkList) {
    RegressionBean b;
    ProteinPtr p = protein("p", 5, 10000), q = protein("q", 6, 20000);
    const Spot a(10, 20, p), same(10, 20, q), other(30, 40, p);
    b.addLandmark(a);
    b.addLandmark(same);
    b.addLandmark(other);
    // Duplicates are accepted, so the list is now a, same, other, a.
    b.addLandmark(a);
    // removes the first spot with that point and that protein only
    b.delLandmark(a);
    // Removing a takes the first element and leaves same, other, a. The spot named same has the
    // same point as a but another protein, so point and protein must both match for a removal.
    QList<Spot> l = b.getLandmarks();
    ASSERT_EQ(l.size(), 3);
    // The proteins are compared because the point alone could not tell the remaining spot from the
    // removed one.
    EXPECT_EQ(l[0].getProtein(), q);
    EXPECT_EQ(l[1], other);
    EXPECT_EQ(l[2], a);
    b.delLandmark(Spot(99, 99, p)); // not in the list: nothing happens
    EXPECT_EQ(b.getLandmarks().size(), 3);
    b.setLandmarks({other});
    EXPECT_EQ(b.getLandmarks(), QList<Spot>{other});
}

TEST(RegressionBean, MinMax) {
    EXPECT_EQ(RegressionBean::getMin({3, -1, 2}), -1);
    EXPECT_EQ(RegressionBean::getMax({3, -1, 2}), 3);
    EXPECT_EQ(RegressionBean::getMax({7}), 7);
    // An empty vector has no minimum or maximum, and the functions throw instead of returning a
    // default.
    EXPECT_THROW(RegressionBean::getMin({}), std::out_of_range);
    EXPECT_THROW(RegressionBean::getMax({}), std::out_of_range);
}

TEST(RegressionBean, FitPairsMethodWithItsCoefficients) {
    auto bean = makeBean(6);
    calibrate(*bean);
    RegressionBean::Fit fit = bean->getPiFit();
    EXPECT_EQ(fit.method, "linear");
    EXPECT_EQ(fit.coeff, bean->getPiCoefficients());
    // a new method applies from the next fit only
    bean->setPiMethod("polynomial");
    bean->setPiPolyDegree(2);
    // The setter changes the method for the next fit, while the stored fit keeps the name its
    // coefficients were made with. Reading the new name with the old two coefficients would
    // evaluate the wrong curve.
    EXPECT_EQ(bean->getPiFit().method, "linear");
    bean->makePiRegression();
    fit = bean->getPiFit();
    EXPECT_EQ(fit.method, "polynomial");
    // Degree 2 gives three coefficients, the constant included.
    EXPECT_EQ(fit.coeff.size(), 3u);
    // coefficients set directly pair with the current method
    bean->setMwMethod("power");
    // No fit runs here. The coefficients take the method name current at the time of the call, so
    // the method must be set first.
    bean->setMwCoefficients({2, 3});
    EXPECT_EQ(bean->getMwFit().method, "power");
    EXPECT_EQ(bean->getMwFit().coeff, (Vec{2, 3}));
    EXPECT_EQ(bean->getMwCoefficients(), (Vec{2, 3}));
}

TEST(RegressionBean, ReadersNeverSeeAHalfPublishedFit) {
    auto bean = makeBean(6);
    // One calibration is finished before the thread starts, so the reader's first pass already
    // finds two coefficients and six landmark values.
    calibrate(*bean);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            // The mutex is held across the setters and all calculation steps, so that one
            // calibration runs as a unit against others that take it. The reader below does not
            // take it and relies on the getters returning consistent copies.
            std::lock_guard<std::mutex> g(bean->calculationMutex());
            // Alternating between two and three coefficients makes a mismatch of method and
            // coefficients visible by size alone.
            const bool poly = i % 2;
            bean->setPiMethod(poly ? "polynomial" : "linear");
            bean->setPiPolyDegree(2);
            calibrate(*bean);
        }
        stop = true;
    });
    int reads = 0;
    // The body runs before the condition is tested, so at least one read happens even if the
    // worker finishes first.
    do {
        const RegressionBean::Fit fit = bean->getPiFit();
        // Method and coefficients come from a single call. Fetching them with separate getters
        // could mix two calibrations.
        EXPECT_EQ(fit.coeff.size(), fit.method == "polynomial" ? 3u : 2u);
        // These two vectors come from separate calls and may belong to different runs, so their
        // sizes are checked but not their values against each other.
        const Vec lx = bean->getPiRegressionLineX(), up = bean->getPiUpperConfInterval();
        EXPECT_EQ(lx.size(), 200u);
        EXPECT_EQ(up.size(), 200u);
        EXPECT_EQ(bean->getPiValues().size(), 6u);
        ++reads;
        // Leaving the loop with break still reaches join(). An early return would destroy a
        // joinable thread, which terminates the program.
        if (HasFailure())
            break;
    } while (!stop);
    // The worker uses bean and stop by reference, so it must have ended before they go out of
    // scope.
    worker.join();
    EXPECT_GT(reads, 0);
}

TEST(Spot, PointProteinAndViewTransform) {
    const Spot empty;
    EXPECT_EQ(empty.x(), 0);
    EXPECT_EQ(empty.y(), 0);
    // A default spot lies at the origin and has no protein, so code that reads the protein must
    // check for null first.
    EXPECT_EQ(empty.getProtein(), nullptr);

    ProteinPtr p = protein("p", 5, 10000);
    Spot s(10, 20, p);
    EXPECT_EQ(s.getProtein(), p);
    EXPECT_EQ(s.getTransformedPoint(QTransform()), QPoint(10, 20));
    ProteinPtr q = protein("q", 6, 20000);
    s.setProtein(q);
    EXPECT_EQ(s.getProtein(), q);

    struct Case {
        QTransform matrix;
        QPoint point, expected;
    };
    // In a Qt matrix product the left factor is applied first. In the second case (10, 20) is
    // scaled to (20, 40) and then shifted by (-15, -7) to (5, 33); the reverse order would give
    // (-10, 26).
    const Case cases[] = {
        {QTransform::fromScale(2, 2), {10, 20}, {20, 40}},
        {QTransform::fromScale(2, 2) * QTransform::fromTranslate(-15, -7), {10, 20}, {5, 33}},
        // rounding is floor(v + 0.5): 1.5 -> 2, -1.5 -> -1, 2.25 -> 2
        {QTransform::fromScale(0.5, 0.5), {3, -3}, {2, -1}},
        {QTransform::fromScale(0.75, 0.75), {3, 3}, {2, 2}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Spot(c.point.x(), c.point.y(), p).getTransformedPoint(c.matrix), c.expected)
            << c.point.x() << "," << c.point.y();
    }
    // the stored point itself is unchanged
    EXPECT_EQ(QPoint(s), QPoint(10, 20));
}
