// Chart data of a calibration: landmark points, fitted curve, bands and the
// correlation chart, checked against the regression maths called directly.
#include "calibration/Functions.h"
#include "calibration/RegressionBean.h"
#include "calibration/RegressionChartData.h"
#include "calibration/RegressionMethods.h"
#include "common/PlotRanges.h"
#include "model/Protein.h"
#include "model/Spot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace pelnora;

namespace
{

using Vec = std::vector<double>;

// Five landmarks of a gel 700 x 800 pixels; the pI values are exact in float.
const Vec kPi = {4.5, 5.25, 5.875, 6.375, 8.25};
// Pairs with kPi by index. The pixel values are whole numbers, so the casts to int in makeBean
// lose nothing and the tests can compare against these constants directly.
const Vec kPiX = {102, 188, 270, 335, 560};
const Vec kMw = {14400, 20100, 30000, 45000, 97400};
// Falls while kMw rises, so the mass axis is checked with a negative slope and the pI axis with a
// positive one.
const Vec kMwY = {620, 540, 430, 320, 120};
const QStringList kNames = {"ALBU", "CAH2", "TRY", "OVAL", "PHOS"};

// Builds a bean from the first n landmarks but does not fit anything; calibrate has to run before
// chart data is made from it. n may be at most 5, because the index into the constant tables is
// not checked here.
std::unique_ptr<RegressionBean> makeBean(std::size_t n, const QString &piMethod,
                                         const QString &mwMethod, int degree)
{
    auto bean = std::make_unique<RegressionBean>();
    for (std::size_t i = 0; i < n; ++i) {
        // The masses are whole numbers far below 2^24, so like the pI values they survive the cast
        // to float unchanged. A value that did not would break the comparison with the double
        // constants in expectSeries.
        auto p = std::make_shared<Protein>(kNames[static_cast<qsizetype>(i)] + "_HUMAN",
                                           static_cast<float>(kPi[i]), static_cast<float>(kMw[i]));
        // The chart labels are expected to equal kNames, so the short name is set without the
        // "_HUMAN" suffix.
        p->setShortName(kNames[static_cast<qsizetype>(i)]);
        bean->addLandmark(Spot(static_cast<int>(kPiX[i]), static_cast<int>(kMwY[i]), p));
    }
    bean->setPiMethod(piMethod);
    bean->setMwMethod(mwMethod);
    // One degree serves both axes. Models other than the polynomial are given 0.
    bean->setPiPolyDegree(degree);
    bean->setMwPolyDegree(degree);
    // Has to stay equal to the 0.95 that expectAxis passes to the band functions, otherwise the
    // expected and charted bands are for different levels.
    bean->setIntervallSize(0.95);
    // The grids written out as numbers in EveryModelMatchesTheMaths (pI 3 to 10, mass 10000 to
    // 110000, pixels 1 to 700 and 1 to 800) rely on the ranges set here.
    setTestPlotRanges(*bean);
    return bean;
}

// Runs the whole chain in order: landmark table, both fits, curves, bands, correlations. Call it
// after the last addLandmark, as LandmarkWithoutProteinKeepsItsPlace does, so that the table holds
// every landmark.
void calibrate(RegressionBean &b)
{
    b.makeLandmarks();
    b.makePiRegression();
    b.makeMwRegression();
    b.makeRegressionLines();
    b.makeConfidencePredictionIntervalls();
    b.makeCorrelations();
}

// The maths of one model, called directly.
struct Model {
    // Does double duty: it is passed to the bean as the method name for both axes and it labels
    // failures, so it must be spelled as the bean expects.
    const char *name;
    // The trailing int is the polynomial degree. It is part of the shared signature so that one
    // table can hold all models; the two-parameter entries ignore it.
    Vec (*fit)(const Vec &, const Vec &, int);
    Vec (*forward)(const Vec &, const Vec &);
    // Arguments are landmark values, landmark pixels, fitted pixels at the landmarks, grid values,
    // curve on the grid, degree and level. In the result, index 0 is the upper limit and index 1
    // the lower.
    RegressionMethods::Band (*conf)(const Vec &, const Vec &, const Vec &, const Vec &, const Vec &,
                                    int, double);
    RegressionMethods::Band (*pred)(const Vec &, const Vec &, const Vec &, const Vec &, const Vec &,
                                    int, double);
};

// FAMILY is pasted into the band function names, so Linear yields getLinearConfidenceIntervall and
// getLinearPredictionIntervall. The lambdas capture nothing, which is what lets them convert to
// the plain function pointers in Model.
#define TWO_PARAMETER(NAME, FIT, FORWARD, FAMILY)                                                  \
    Model                                                                                          \
    {                                                                                              \
        NAME, [](const Vec &x, const Vec &y, int) { return RegressionMethods::FIT(x, y); },        \
            [](const Vec &c, const Vec &v) { return Functions::FORWARD(c, v); },                   \
            [](const Vec &x, const Vec &y, const Vec &h, const Vec &lx, const Vec &ly, int,        \
               double s) {                                                                         \
                return RegressionMethods::get##FAMILY##ConfidenceIntervall(x, y, h, lx, ly, s);    \
            },                                                                                     \
            [](const Vec &x, const Vec &y, const Vec &h, const Vec &lx, const Vec &ly, int,        \
               double s) {                                                                         \
                return RegressionMethods::get##FAMILY##PredictionIntervall(x, y, h, lx, ly, s);    \
            }                                                                                      \
    }

// The two exponential entries differ only in their fit. They share the forward function and the
// band functions, since both produce coefficients of the same curve.
const Model kModels[] = {
    TWO_PARAMETER("exponential", exponential, exponential, Exponential),
    TWO_PARAMETER("exponential2", exponential2, exponential, Exponential),
    TWO_PARAMETER("linear", linear, linear, Linear),
    TWO_PARAMETER("logarithmic", logarithmic, logarithmic, Logarithmic),
    Model{"polynomial",
          [](const Vec &x, const Vec &y, int d) { return RegressionMethods::polynomial(x, y, d); },
          [](const Vec &c, const Vec &v) { return Functions::polynomial(c, v); },
          [](const Vec &x, const Vec &y, const Vec &h, const Vec &lx, const Vec &ly, int d,
             double s) {
              // The polynomial band functions need the degree, placed before the level, so this
              // entry cannot come from the macro.
              return RegressionMethods::getPolynomialConfidenceIntervall(x, y, h, lx, ly, d, s);
          },
          [](const Vec &x, const Vec &y, const Vec &h, const Vec &lx, const Vec &ly, int d,
             double s) {
              return RegressionMethods::getPolynomialPredictionIntervall(x, y, h, lx, ly, d, s);
          }},
    TWO_PARAMETER("power", power, power, Power),
};

// min, min + step, ... accumulated step by step, 200 points.
Vec line(double min, double max)
{
    // The step is a 200th of the range, so 200 points stop one step short of max: for 3 to 10 the
    // step is 0.035 and the last point is about 9.965.
    Vec v(200);
    v[0] = min;
    // Adding repeatedly carries rounding errors along. Computing min + k * step instead could
    // differ by more than the few units in the last place that expectSeries allows for x.
    for (std::size_t k = 1; k < v.size(); ++k)
        v[k] = v[k - 1] + (max - min) / 200;
    return v;
}

// x must agree almost to the bit, while y has a tolerance of 1e-9 relative to its size, with 1e-9
// as the floor: an expected 500 allows 5e-7, an expected 0.1 allows 1e-9.
void expectSeries(const ChartSeries &s, const QString &name, const Vec &x, const Vec &y,
                  const std::string &what)
{
    EXPECT_EQ(s.name, name) << what;
    // A length mismatch ends this helper before the loop indexes past the shorter list. It returns
    // only from here, so the caller goes on to its next series.
    ASSERT_EQ(static_cast<std::size_t>(s.points.size()), x.size()) << what;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const QPointF &p = s.points[static_cast<qsizetype>(i)];
        EXPECT_DOUBLE_EQ(p.x(), x[i]) << what << " x[" << i << "]";
        // NaN compares unequal to everything, so EXPECT_NEAR would fail even when both sides are
        // NaN. An expected NaN therefore gets its own check.
        if (std::isnan(y[i]))
            EXPECT_TRUE(std::isnan(p.y())) << what << " y[" << i << "]";
        else
            EXPECT_NEAR(p.y(), y[i], 1e-9 * std::max(1.0, std::fabs(y[i])))
                << what << " y[" << i << "]";
    }
}

// Checks one axis of the chart data against the maths run on the landmark table.
void expectAxis(const AxisChartData &d, const Model &m, int degree, const Vec &values,
                const Vec &pixels, const Vec &lineX, const Vec &corrLine, const char *pointsName,
                const char *corrName, const std::string &what)
{
    // The expected values are rebuilt from the raw landmarks: coefficients first, then the model
    // at the landmarks and on the grid, then the bands, which need both. Nothing is read back from
    // the bean.
    const Vec coeff = m.fit(values, pixels, degree);
    const Vec fitted = m.forward(coeff, values);
    const Vec lineY = m.forward(coeff, lineX);
    const auto conf = m.conf(values, pixels, fitted, lineX, lineY, degree, 0.95);
    const auto pred = m.pred(values, pixels, fitted, lineX, lineY, degree, 0.95);

    expectSeries(d.points, pointsName, values, pixels, what + " points");
    // Five curves exist only when both bands are shown, so callers must request both. The
    // assertion also guards the indexing below.
    ASSERT_EQ(d.curves.size(), 5) << what;
    expectSeries(d.curves[0], "regression curve", lineX, lineY, what + " curve");
    expectSeries(d.curves[1], "", lineX, conf[0], what + " upper confidence");
    expectSeries(d.curves[2], "confidence", lineX, conf[1], what + " lower confidence");
    expectSeries(d.curves[3], "", lineX, pred[0], what + " upper prediction");
    expectSeries(d.curves[4], "prediction", lineX, pred[1], what + " lower prediction");
    // The correlation chart plots the measured pixel against the pixel the model predicts, so a
    // perfect fit would put each point on the diagonal in corrLine.
    expectSeries(d.corrPoints, corrName, pixels, fitted, what + " correlation points");
    expectSeries(d.corrLine, "correlation = 1", corrLine, corrLine, what + " diagonal");
    // If only the expected value is NaN, the other branch fails as it should, so testing the
    // charted value is enough.
    if (std::isnan(d.correlation))
        EXPECT_TRUE(std::isnan(RegressionMethods::corrCoeff(pixels, fitted))) << what;
    else
        EXPECT_NEAR(d.correlation, RegressionMethods::corrCoeff(pixels, fitted), 1e-12) << what;
}

} // namespace

TEST(RegressionChartData, EveryModelMatchesTheMaths)
{
    for (const Model &m : kModels) {
        // With five landmarks, degree 2 leaves two residual degrees of freedom, so the polynomial
        // bands have something to be computed from.
        const int degree = QString(m.name) == "polynomial" ? 2 : 0;
        auto bean = makeBean(5, m.name, m.name, degree);
        calibrate(*bean);
        const RegressionChartData d = makeRegressionChartData(*bean, true, true);
        // The curve grid runs over pI, but the diagonal runs over pixel columns, because the
        // correlation chart has pixels on both axes.
        expectAxis(d.pi, m, degree, kPi, kPiX, line(3, 10), line(1, 700), "pi vs. x",
                   "x vs. x regression", std::string(m.name) + " pI");
        expectAxis(d.mw, m, degree, kMw, kMwY, line(10000, 110000), line(1, 800), "mw vs. y",
                   "y vs. y regression", std::string(m.name) + " MW");
        EXPECT_EQ(d.names, kNames) << m.name;
        EXPECT_EQ(d.correlationText, correlationText(d.pi.correlation, d.mw.correlation));
    }
}

TEST(RegressionChartData, ShownBandsDecideTheCurveList)
{
    struct Case {
        bool conf, pred;
        QStringList names;
        // With confidence hidden, the prediction band moves up to indices 1 and 2. Names alone
        // would not show that the right values moved with it.
        bool firstBandIsPrediction;
    };
    const Case cases[] = {
        {true, true, {"regression curve", "", "confidence", "", "prediction"}, false},
        {true, false, {"regression curve", "", "confidence"}, false},
        {false, true, {"regression curve", "", "prediction"}, true},
        {false, false, {"regression curve"}, false},
    };
    // One calibration serves all four cases, since the choice of bands is made only when the chart
    // data is built.
    auto bean = makeBean(5, "linear", "logarithmic", 0);
    calibrate(*bean);
    for (const Case &c : cases) {
        const RegressionChartData d = makeRegressionChartData(*bean, c.conf, c.pred);
        for (const AxisChartData *axis : {&d.pi, &d.mw}) {
            QStringList names;
            for (const ChartSeries &s : axis->curves)
                names.append(s.name);
            EXPECT_EQ(names, c.names) << c.conf << c.pred;
        }
        if (c.firstBandIsPrediction) {
            // series 1 and 2 are the prediction bands
            const Vec up = bean->getPiUpperPredInterval();
            // A single grid point is enough to tell the bands apart; 17 is an arbitrary index
            // below 200.
            EXPECT_DOUBLE_EQ(d.pi.curves[1].points[17].y(), up[17]);
            EXPECT_DOUBLE_EQ(d.pi.curves[2].points[17].y(), bean->getPiLowerPredInterval()[17]);
        }
    }
}

TEST(RegressionChartData, TwoLandmarksGiveEmptyBands)
{
    // Two points and two parameters leave n - 2 = 0 residual degrees of freedom, so no band can be
    // estimated.
    auto bean = makeBean(2, "linear", "logarithmic", 0);
    calibrate(*bean);
    const RegressionChartData d = makeRegressionChartData(*bean, true, true);
    // The empty bands still occupy their places in the list, so the curve indices do not depend on
    // the number of landmarks.
    ASSERT_EQ(d.pi.curves.size(), 5);
    EXPECT_EQ(d.pi.curves[0].points.size(), 200);
    for (qsizetype k = 1; k < 5; ++k) {
        EXPECT_TRUE(d.pi.curves[k].points.isEmpty()) << k;
        EXPECT_TRUE(d.mw.curves[k].points.isEmpty()) << k;
    }
    EXPECT_EQ(d.pi.points.points.size(), 2);
    // the fit goes through both points
    EXPECT_EQ(d.correlationText, "1.0000 / 1.0000");
}

TEST(RegressionChartData, LandmarkWithoutProteinKeepsItsPlace)
{
    auto bean = makeBean(4, "linear", "logarithmic", 0);
    // Added before calibrate so that the fifth landmark takes part in the landmark table. It has a
    // pixel position but no pI or mass.
    bean->addLandmark(Spot(400, 300, nullptr));
    calibrate(*bean);
    const RegressionChartData d = makeRegressionChartData(*bean, false, false);
    ASSERT_EQ(d.pi.points.points.size(), 5);
    // The unknown pI becomes NaN while the pixel stays 400. Dropping the point instead would shift
    // points against names, which are matched by index.
    EXPECT_TRUE(std::isnan(d.pi.points.points[4].x()));
    EXPECT_EQ(d.pi.points.points[4].y(), 400);
    EXPECT_EQ(d.names.size(), 5);
    EXPECT_EQ(d.names[4], "");
}

TEST(RegressionChartData, CorrelationText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double pi, mw;
        const char *text;
    };
    // Four decimals in fixed notation, rounded, so 0.99936 gives 0.9994 and 12345.6 does not turn
    // into an exponent. NaN is spelled out for each side separately.
    const Case cases[] = {
        {0.99936093127045503, 0.9998180614836821, "0.9994 / 0.9998"},
        {1.0, -0.25, "1.0000 / -0.2500"},
        {nan, 0.5, "NaN / 0.5000"},
        {nan, nan, "NaN / NaN"},
        {0.123456789, 12345.6, "0.1235 / 12345.6000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(correlationText(c.pi, c.mw), c.text);
}

TEST(RegressionChartData, ChartRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QList<QPointF> points;
        bool includeZero;
        double lowerX, upperX, lowerY, upperY;
    };
    // The margin is 5 percent of the data span: 100 to 500 gives 20, hence 80 to 520. Including
    // zero comes after that, so the upper end stays 520 and not 525, and data on one side of zero
    // ends exactly at 0. With no span, the margin is 5 percent of the value (4 gives 3.8 to 4.2),
    // or 1 at zero. Non-finite coordinates are skipped one by one, so (nan, 5) still counts for y.
    // With nothing left the range is 0 to 1.
    const Case cases[] = {
        {{{100, 10}, {500, 30}}, false, 80, 520, 9, 31},
        {{{100, 10}, {500, 30}}, true, 0, 520, 0, 31},
        {{{-500, -30}, {-100, -10}}, true, -520, 0, -31, 0},
        {{{1, 0}, {799, 799}}, true, 0, 838.9, 0, 838.95},
        {{{-100, -10}, {300, 10}}, true, -120, 320, -11, 11},
        {{{4, 0}, {4, 0}}, false, 3.8, 4.2, -1, 1},
        {{{nan, 5}, {2, inf}, {4, 7}}, false, 1.9, 4.1, 4.9, 7.1},
        {{}, false, 0, 1, 0, 1},
        {{{nan, nan}}, true, 0, 1, 0, 1},
    };
    for (const Case &c : cases) {
        // Splitting the points over two series checks that the range is merged across series. For
        // short inputs mid returns an empty list, so empty series are covered as well.
        const QList<ChartSeries> series{ChartSeries{"a", c.points.mid(0, 1)},
                                        ChartSeries{"b", c.points.mid(1)}};
        const ChartRange h = chartRange(series, ChartAxis::Horizontal, c.includeZero);
        const ChartRange v = chartRange(series, ChartAxis::Vertical, c.includeZero);
        EXPECT_NEAR(h.lower, c.lowerX, 1e-12);
        EXPECT_NEAR(h.upper, c.upperX, 1e-12);
        EXPECT_NEAR(v.lower, c.lowerY, 1e-12);
        EXPECT_NEAR(v.upper, c.upperY, 1e-12);
    }
}
