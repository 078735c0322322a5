#include "render/GelRange.h"
#include "render/PositionCalculator.h"
#include "render/gelSettings.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace pelnora;

namespace
{

// Widens to double so that the logarithm is rounded to float just once, at the end.
float lnf(float v)
{
    return static_cast<float>(std::log(static_cast<double>(v)));
}

// A range that counts the repaints it is asked for.
class CountingRange : public GelRange
{
  public:
    using GelRange::GelRange;
    void repaintGel() override { ++repaints; }
    int repaints = 0;
};

// The standard 600 x 400 gel over pH 3 to 10 and 2000 to 300000 Da.
void standardGel(GelRange &g)
{
    // The four-number setGel takes the mass for the bottom row first, then the mass for the top
    // row, then the pH of the left and right edges.
    g.setGelSize(QSize(600, 400));
    g.setGel(2000.0f, 300000.0f, 3.0f, 10.0f);
}

// Returns the pixel itself as pH or as logarithmic mass, so a test can tell what the gel does to
// the answer. The counter shows when the gel asks for a recalculation.
class RecordingCalculator : public PositionCalculator
{
  public:
    float getpH(int x) override { return static_cast<float>(x); }
    float getlogMW(int y) override { return static_cast<float>(y); }
    QPoint getPosition(float, float) override { return QPoint(1, 2); }
    void calculate() override { ++calculations; }
    int calculations = 0;
};

} // namespace

TEST(PositionCalculatorTest, DefaultMappingEdges)
{
    GelRange g;
    standardGel(g);
    auto &calc = *g.getPositionCalculator();
    // pH 6.5 is halfway between 3 and 10, so the column is 3.5 / 7 * 600 = 300. The largest mass
    // lies on row 0, since rows grow downwards as mass falls.
    EXPECT_EQ(calc.getPosition(6.5f, lnf(300000.0f)), QPoint(300, 0));
    EXPECT_EQ(calc.getPosition(3.0f, lnf(2000.0f)), QPoint(0, 400));
    EXPECT_EQ(calc.getPosition(10.0f, lnf(300000.0f)).x(), 600);
    EXPECT_EQ(calc.getGelWidth(), 600);
    EXPECT_EQ(calc.getGelHeight(), 400);
    EXPECT_EQ(calc.getMW1(), 2000.0f);
    EXPECT_EQ(calc.getMW2(), 300000.0f);
    EXPECT_EQ(calc.getPh1(), 3.0f);
    EXPECT_EQ(calc.getPh2(), 10.0f);
}

TEST(PositionCalculatorTest, InverseMappingReadsBackWithinAPixel)
{
    GelRange g;
    standardGel(g);
    auto &calc = *g.getPositionCalculator();
    const auto *def = dynamic_cast<defaultPositionCalculator *>(&calc);
    // Ends the test here if the gel uses another calculator, because the slopes are read through
    // this pointer next.
    ASSERT_NE(def, nullptr);
    // Slopes are pixels per unit, so their inverse is the size of one pixel: 7 / 600, about 0.0117
    // pH, and ln(150) / 400, about 0.0125 in ln mass. The absolute value is needed because rows
    // fall as mass rises.
    const float pixelInLn = std::fabs(1.0f / def->getSlopeY());
    const float pixelInPh = std::fabs(1.0f / def->getSlopeX());
    for (float mw : {2000.0f, 5432.0f, 20000.0f, 94000.0f, 299999.0f}) {
        for (float ph : {3.0f, 4.37f, 7.0f, 9.99f}) {
            SCOPED_TRACE(testing::Message() << ph << " " << mw);
            const QPoint p = calc.getPosition(ph, lnf(mw));
            // Rounding to a whole pixel loses at most half a pixel, and the extra 1e-5 leaves room
            // for float error.
            EXPECT_NEAR(calc.getlogMW(p.y()), lnf(mw), pixelInLn * 0.5f + 1e-5f);
            EXPECT_NEAR(calc.getpH(p.x()), ph, pixelInPh * 0.5f + 1e-5f);
        }
    }
}

TEST(PositionCalculatorTest, CorrectionStretchesRowsOnTheWayBack)
{
    GelRange g;
    standardGel(g);
    std::vector<float> plain;
    // These masses have to be read before the correction changes, as they are the reference for
    // the second loop.
    for (int y : {0, 50, 123, 200})
        plain.push_back(g.getMass(y));
    g.setCorrection(2.0f);
    int i = 0;
    for (int y : {0, 50, 123, 200}) {
        // With a correction of 2, row 100 reads what row 50 read before.
        EXPECT_FLOAT_EQ(g.getMass(2 * y), plain[static_cast<std::size_t>(i)]) << y;
        ++i;
    }
    // The forward mapping does not apply the correction.
    EXPECT_EQ(g.getPositionCalculator()->getPosition(3.0f, lnf(2000.0f)).y(), 400);
}

TEST(PositionCalculatorTest, GetMassUpdatesTheCalculatorFirst)
{
    GelRange g;
    standardGel(g);
    EXPECT_NEAR(g.getMass(400), 2000.0f, 1.0f);
    // No update is asked for here. With the old height of 400, row 200 would still be the middle
    // of the gel and read sqrt(2000 * 300000), about 24500 Da, instead of 2000.
    g.setGelSize(QSize(600, 200));
    EXPECT_NEAR(g.getMass(200), 2000.0f, 1.0f);
    EXPECT_NEAR(g.getMass(0), 300000.0f, 30.0f);
}

TEST(PositionCalculatorTest, GetValueIsKdaAtTheNearestRow)
{
    GelRange g;
    standardGel(g);
    // The row is rounded before the lookup: 0.4 goes to row 0, 0.6 to row 1, and the half in 399.5
    // goes up to row 400.
    EXPECT_FLOAT_EQ(g.getValue(0.4), g.getMass(0) / 1000.0f);
    EXPECT_FLOAT_EQ(g.getValue(0.6), g.getMass(1) / 1000.0f);
    EXPECT_FLOAT_EQ(g.getValue(399.5), g.getMass(400) / 1000.0f);
    EXPECT_NEAR(g.getValue(400), 2.0f, 0.001f);
}

TEST(PositionCalculatorTest, PlainRangeResetsCorrection)
{
    GelRange g;
    g.setGelSize(QSize(600, 400));
    // Set before setGel on purpose, so that the reset to 1 can be seen.
    g.setCorrection(0.5f);
    g.setGel(2000.0f, 300000.0f, 4.0f, 9.0f);
    EXPECT_EQ(g.getCorrection(), 1.0f);
    EXPECT_EQ(g.getPh1(), 4.0f);
    EXPECT_EQ(g.getPh2(), 9.0f);
    EXPECT_FLOAT_EQ(g.getPh(0), 4.0f);
    EXPECT_FLOAT_EQ(g.getPh(600), 9.0f);
}

TEST(PositionCalculatorTest, CalibrationFromTwoMarkerBands)
{
    // The slope s is the 60 units between the bands divided by ln(43000 / 94000) = -0.782, and b =
    // 30 + 76.717 * ln(94000). The pair comes back as top mass, then bottom mass.
    const auto [top, bottom] = GelRange::calibrate(94000.0f, 43000.0f, 30.0f, 90.0f, 177.0f);
    // s = -76.717, b = 908.49: top e^(b / 76.717), bottom e^((908.49 - 177) / 76.717).
    EXPECT_NEAR(top, std::exp(908.49 / 76.717), 60.0);
    EXPECT_NEAR(bottom, std::exp((908.49 - 177.0) / 76.717), 10.0);
    EXPECT_NEAR(top / 1000.0f, 139.0f, 0.5f);
    EXPECT_NEAR(bottom / 1000.0f, 13.8f, 0.05f);

    CountingRange g;
    g.setGelSize(QSize(500, 354));
    // The pH range and the correction get unusual values first, to show that the five-number
    // setGel keeps the one and resets the other.
    g.setPhRange(4.0f, 8.0f);
    g.setCorrection(1.5f);
    g.setGel(94000.0f, 43000.0f, 30.0f, 90.0f, 177.0f);
    EXPECT_FLOAT_EQ(g.getMass2(), top);
    EXPECT_FLOAT_EQ(g.getMass1(), bottom);
    EXPECT_EQ(g.getCorrection(), 1.0f);
    EXPECT_EQ(g.getPh1(), 4.0f); // the current pH range is kept
    EXPECT_EQ(g.getPh2(), 8.0f);
    // This overload leaves repainting to the caller, whereas setGel with a gelSettings record asks
    // for one repaint.
    EXPECT_EQ(g.repaints, 0);

    // Marker bands read back at their distances (354 pixels for 177 units).
    EXPECT_NEAR(g.getMass(60), 94000.0f, 94000.0f * 0.01f);
    // Distance 90 at two pixels per unit is row 180. One row is about 0.65 percent of the mass
    // here, so one percent allows roughly a row and a half.
    EXPECT_NEAR(g.getMass(180), 43000.0f, 43000.0f * 0.01f);

    const gelSettings *actual = g.getActualSetting();
    ASSERT_NE(actual, nullptr);
    EXPECT_FALSE(actual->isPlainRange());
    EXPECT_EQ(actual->getCMass1(), 94000.0f);
    EXPECT_EQ(actual->getCMass2(), 43000.0f);
    EXPECT_EQ(actual->getDist1(), 30.0f);
    EXPECT_EQ(actual->getDist2(), 90.0f);
    EXPECT_EQ(actual->getRealLength(), 177.0f);
    // The stored record holds the default pH 3 to 10 while the gel itself stays at 4 to 8, so the
    // two cannot be swapped as a source of the pH range.
    EXPECT_EQ(actual->getPh1(), 3.0f);
    EXPECT_EQ(actual->getPh2(), 10.0f);
}

TEST(PositionCalculatorTest, PlainRangeRecordPutsMass1AtTheTop)
{
    CountingRange g;
    g.setGelSize(QSize(600, 400));
    // A record names the top mass first, the opposite of the four-number setGel, where the first
    // mass belongs to the bottom row.
    g.setGel(gelSettings(50000.0f, 10000.0f, 4.0f, 9.0f));
    EXPECT_NEAR(g.getMass(0), 50000.0f, 5.0f);
    EXPECT_NEAR(g.getMass(400), 10000.0f, 1.0f);
    EXPECT_EQ(g.getPh1(), 4.0f);
    EXPECT_EQ(g.getPh2(), 9.0f);
    EXPECT_FLOAT_EQ(g.getPh(0), 4.0f);
    EXPECT_FLOAT_EQ(g.getPh(600), 9.0f);
    EXPECT_EQ(g.repaints, 1);
    ASSERT_NE(g.getActualSetting(), nullptr);
}

TEST(PositionCalculatorTest, PlainRangeBottomOfZeroBecomesATenth)
{
    GelRange g;
    g.setGelSize(QSize(600, 400));
    g.setGel(gelSettings(50000.0f, 0.0f));
    EXPECT_NEAR(g.getMass1(), 0.1f, 1e-5f);
    EXPECT_NEAR(g.getMass2(), 50000.0f, 5.0f);
    EXPECT_TRUE(std::isfinite(g.getMass(400)));
}

TEST(PositionCalculatorTest, CalibrationRecordAppliesItsBands)
{
    CountingRange g;
    // With 177 rows for 177 units, a distance is also a row number. One row is about 1.3 percent
    // of the mass, so the leeway of 0.5 percent is less than half a row.
    g.setGelSize(QSize(600, 177));
    const gelSettings s(94000.0f, 43000.0f, 30.0f, 90.0f, 177.0f, 3.0f, 10.0f);
    g.setGel(s);
    EXPECT_NEAR(g.getMass(30), 94000.0f, 94000.0f * 0.005f);
    EXPECT_NEAR(g.getMass(90), 43000.0f, 43000.0f * 0.005f);
    EXPECT_EQ(g.repaints, 1);
}

TEST(PositionCalculatorTest, ReplacingTheCalculator)
{
    GelRange g;
    standardGel(g);
    // Holding the old calculator keeps it alive after the exchange, so its detachment can be
    // checked.
    auto old = g.getPositionCalculator();
    auto custom = std::make_shared<RecordingCalculator>();
    g.addPositionCalculator(custom);
    EXPECT_EQ(g.getPositionCalculator(), custom);
    EXPECT_EQ(custom->getTargetGel(), &g);
    EXPECT_EQ(custom->calculations, 1);
    EXPECT_EQ(custom->getGelWidth(), 600);
    EXPECT_EQ(old->getTargetGel(), nullptr);
    EXPECT_EQ(g.getPh(7), 7.0f);
    // Row 0 gives a logarithm of 0 and e^0 = 1, so getMass itself turns the logarithm into
    // daltons. The count below also shows that getPh did not recalculate.
    EXPECT_FLOAT_EQ(g.getMass(0), 1.0f);
    EXPECT_EQ(custom->calculations, 2); // getMass updates first
}

TEST(PositionCalculatorTest, CalculatorOutlivingItsGelIsDetached)
{
    // Declared outside the block so that it outlives the gel.
    std::shared_ptr<PositionCalculator> calc;
    {
        GelRange g;
        standardGel(g);
        calc = g.getPositionCalculator();
    }
    EXPECT_EQ(calc->getTargetGel(), nullptr);
    calc->update(); // no gel: nothing to copy
    // The width copied while the gel existed stays in place.
    EXPECT_EQ(calc->getGelWidth(), 600);
}

TEST(PositionCalculatorTest, RangeWithoutCalculator)
{
    GelRange g(false);
    EXPECT_EQ(g.getPositionCalculator(), nullptr);
    // Setting a range has to work without a calculator. The lookups then answer NaN.
    g.setGel(2000.0f, 300000.0f, 3.0f, 10.0f);
    EXPECT_TRUE(std::isnan(g.getPh(10)));
    EXPECT_TRUE(std::isnan(g.getMass(10)));
}

TEST(PositionCalculatorTest, SpotTransformIsTheIdentity)
{
    GelRange g;
    EXPECT_EQ(g.transformSpot(12, -3), QPoint(12, -3));
    EXPECT_EQ(g.inverseTransformSpot(7, 9), QPoint(7, 9));
}

TEST(GelSettingsRecordTest, Constructors)
{
    const gelSettings colours;
    EXPECT_EQ(colours.getGelColor(), QColor(236, 233, 178));
    EXPECT_EQ(colours.getSpotColor(), QColor(Qt::black));
    EXPECT_EQ(colours.getCorrection(), 1.0f);
    // NaN marks a value that was not given. It compares unequal even to itself, hence isnan.
    EXPECT_TRUE(std::isnan(colours.getSlope()));
    EXPECT_TRUE(std::isnan(colours.getAxis()));

    const gelSettings twoMasses(50000.0f, 10000.0f);
    EXPECT_TRUE(twoMasses.isPlainRange());
    EXPECT_EQ(twoMasses.getMW1(), 50000.0f);
    EXPECT_EQ(twoMasses.getMW2(), 10000.0f);
    EXPECT_EQ(twoMasses.getPh1(), 3.0f);
    EXPECT_EQ(twoMasses.getPh2(), 10.0f);
    EXPECT_TRUE(std::isnan(twoMasses.getSlope()));

    // A record made from marker bands leaves both range masses NaN. They follow only from
    // calibration, when the record is applied.
    const gelSettings bands(94000.0f, 43000.0f, 30.0f, 90.0f, 177.0f);
    EXPECT_FALSE(bands.isPlainRange());
    EXPECT_TRUE(std::isnan(bands.getMW1()));
    EXPECT_TRUE(std::isnan(bands.getMW2()));
    EXPECT_EQ(bands.getPh1(), 3.0f);
    EXPECT_EQ(bands.getPh2(), 10.0f);
    EXPECT_EQ(bands.getRealLength(), 177.0f);
    EXPECT_EQ(bands.getCorrection(), 1.0f);
    EXPECT_TRUE(std::isnan(bands.getAxis()));
}
