#include "gel/scale.h"

#include "common/CommaLocale.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace pelnora;

namespace
{

// A fixed font: 6 pixels per character, 12 pixels high.
AxisMetrics fixedMetrics(int charWidth = 6)
{
    AxisMetrics m;
    // The lambda keeps its own copy of charWidth, so the metrics stay usable after this function
    // returns. A label such as "3.20" measures 4 * 6 = 24 pixels.
    m.textWidth = [charWidth](const QString &s) { return charWidth * static_cast<int>(s.size()); };
    m.height = 12;
    m.ascent = 10;
    m.descent = 2;
    return m;
}

using test::LocaleGuard;

// The pH axis of the gel panel: pH 3 at the left, 10 at the right, 600 pixels.
AxisScale phAxis()
{
    AxisScale a;
    a.setOrientation(AxisScale::HORIZONTAL);
    a.setLogarithmic(false);
    // Called with bounds, autoTick() only stores them, so 3 is passed first as the left end. The
    // tick spacing stays unset until the axis is painted or a test calls autoTick() without
    // arguments.
    a.autoTick(3.0f, 10.0f);
    a.setLength(600);
    a.setMinimumDistance(30);
    return a;
}

// The MW axis: 139 kDa at the top, 13.8 kDa at the bottom, 400 pixels.
kDaAxisScale mwAxis()
{
    kDaAxisScale a;
    // Bounds are in daltons and only the labels are in kDa. The scale is left at its logarithmic,
    // vertical defaults.
    a.autoTick(139000.0f, 13800.0f);
    a.setLength(400);
    a.setMinimumDistance(24);
    return a;
}

// Splits the 0 to 255 lightness range in the middle, so a tick softened by antialiasing can still
// count as drawn.
bool dark(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y).lightness() < 128;
}

} // namespace

TEST(AxisScaleTest, Defaults)
{
    const AxisScale a;
    EXPECT_EQ(a.getOrientation(), AxisScale::VERTICAL);
    EXPECT_TRUE(a.isLogarithmic());
    EXPECT_EQ(a.getNumberFormat(), QStringLiteral("0.00"));
    EXPECT_EQ(a.getTickLength(), 10);
    EXPECT_EQ(a.getMinimumDistance(), 20);
    EXPECT_EQ(a.getTickFontSize(), 12);
    EXPECT_EQ(a.getMaxValue(), 0.0f);
    EXPECT_EQ(a.getMinValue(), 0.0f);
    EXPECT_TRUE(a.getAxisTitle().isEmpty());
    // Both bounds are still 0 here, and a range without extent yields an empty tick list.
    EXPECT_TRUE(a.computeTicks(fixedMetrics()).empty());

    const AxisScale b(10.0f, 1.0f, false);
    EXPECT_EQ(b.getMaxValue(), 10.0f);
    EXPECT_EQ(b.getMinValue(), 1.0f);
    EXPECT_FALSE(b.isLogarithmic());
}

TEST(AxisScaleTest, AutoTickWithRangeOnlyStoresIt)
{
    AxisScale a = phAxis();
    a.autoTick();
    const float tick = a.getMainTick();
    a.autoTick(5.0f, 6.0f);
    EXPECT_EQ(a.getMaxValue(), 5.0f);
    EXPECT_EQ(a.getMinValue(), 6.0f);
    // The spacing still belongs to the range 3 to 10. Changing the bounds has no effect on it
    // before the next autoTick() without arguments.
    EXPECT_EQ(a.getMainTick(), tick);
}

TEST(AxisScaleTest, PhAxisSpacing)
{
    AxisScale a = phAxis();
    // Positions are rounded, not truncated: (4 - 3) / 7 * 600 = 85.7 gives 86, and 3.1 gives 8.57,
    // hence 9. No spacing is needed for this.
    EXPECT_EQ(a.getPosition(4.0f), 86);
    EXPECT_EQ(a.getPosition(3.1f), 9);
    a.autoTick();
    // A step of 0.4 covers 34.3 pixels, enough for the minimum distance of 30. The left label
    // value 2.8 lies one step before the first tick, outside the axis.
    EXPECT_FLOAT_EQ(a.getMainTick(), 0.4f);
    EXPECT_FLOAT_EQ(a.getLeftLabelValue(), 2.8f);
    EXPECT_FLOAT_EQ(a.getRightLabelValue(), 9.6f);

    const LocaleGuard locale(QLocale::c());
    const auto ticks = a.computeTicks(fixedMetrics());
    // From 3.2 to 9.6 in steps of 0.4 makes 17 ticks. A tick at 10.0 would sit at pixel 600, and
    // its 30 pixel wide label would reach 615.
    ASSERT_EQ(ticks.size(), 17u);
    EXPECT_FLOAT_EQ(ticks.front().value, 3.2f);
    EXPECT_EQ(ticks.front().position, 17);
    EXPECT_EQ(ticks.front().label, QStringLiteral("3.20"));
    EXPECT_EQ(ticks[1].position, 51);
    EXPECT_EQ(ticks[2].position, 86);
    EXPECT_FLOAT_EQ(ticks.back().value, 9.6f);
    EXPECT_EQ(ticks.back().position, 566);
}

TEST(AxisScaleTest, HorizontalLabelsThatStickOutAreLeftOut)
{
    AxisScale a = phAxis();
    a.autoTick();
    // Labels of 4 characters are 120 pixels wide: centred ticks need 60 pixels each side.
    const auto ticks = a.computeTicks(fixedMetrics(30));
    ASSERT_FALSE(ticks.empty());
    // The tick at 3.6 sits at 51, closer than 60 to the left end, while 4.0 at 86 fits. On the
    // right, 9.2 at 531 ends at 591, but 9.6 at 566 would end at 626.
    EXPECT_FLOAT_EQ(ticks.front().value, 4.0f);
    EXPECT_FLOAT_EQ(ticks.back().value, 9.2f);
    for (const auto &t : ticks) {
        EXPECT_GE(t.position - 60, 0);
        EXPECT_LE(t.position + 60, 600);
    }
}

TEST(AxisScaleTest, MwAxisSpacingAndKdaLabels)
{
    const LocaleGuard locale(QLocale::c());
    kDaAxisScale a = mwAxis();
    a.autoTick();
    // Ticks crowd together at the top of a logarithmic axis, so that end decides the step. 20000
    // leaves 57 - 25 = 32 pixels there, above the minimum of 24; a step of 10000 would leave about
    // 15.
    EXPECT_EQ(a.getMainTick(), 20000.0f);
    EXPECT_EQ(a.getLeftLabelValue(), 120000.0f);
    // Zero has no position on a logarithmic axis and lies below the lower bound, so the tick list
    // ends at 20000.
    EXPECT_EQ(a.getRightLabelValue(), 0.0f);

    const auto ticks = a.computeTicks(fixedMetrics());
    const float values[] = {120000, 100000, 80000, 60000, 40000, 20000};
    // Offsets follow the logarithm of the ratio to the top value: 400 * ln(139 / 100) / ln(139 /
    // 13.8) = 57.0 for 100 kDa.
    const int positions[] = {25, 57, 96, 145, 216, 336};
    ASSERT_EQ(ticks.size(), 6u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].value, values[i]);
        EXPECT_EQ(ticks[i].position, positions[i]);
    }
    EXPECT_EQ(ticks.front().label, QStringLiteral("120.00"));
    EXPECT_EQ(ticks.back().label, QStringLiteral("20.00"));
}

TEST(AxisScaleTest, TicksStayInsideTheAxis)
{
    // Covers both orientations, linear and logarithmic scales, rising and falling horizontal
    // ranges, and one that crosses zero.
    const struct {
        int orientation;
        bool log;
        float max, min;
        int length, distance;
    } cases[] = {
        {AxisScale::VERTICAL, true, 100000, 20000, 300, 24},
        {AxisScale::VERTICAL, true, 300000, 2000, 400, 22},
        {AxisScale::VERTICAL, true, 139, 13.8f, 480, 22},
        {AxisScale::VERTICAL, false, 10, 0, 200, 22},
        {AxisScale::VERTICAL, false, 1, 0.5f, 100, 22},
        {AxisScale::HORIZONTAL, false, 3, 14, 640, 30},
        {AxisScale::HORIZONTAL, false, 10, 3, 600, 30},
        {AxisScale::HORIZONTAL, false, -5, 5, 250, 35},
        {AxisScale::HORIZONTAL, true, 1000, 1, 500, 30},
        {AxisScale::HORIZONTAL, true, 1, 1000, 500, 30},
    };
    const AxisMetrics m = fixedMetrics();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.max << ".." << c.min << " log " << c.log);
        AxisScale a;
        a.setOrientation(c.orientation);
        a.setLogarithmic(c.log);
        a.autoTick(c.max, c.min);
        a.setLength(c.length);
        a.setMinimumDistance(c.distance);
        a.autoTick();
        EXPECT_GT(a.getMainTick(), 0.0f);
        const auto ticks = a.computeTicks(m);
        EXPECT_FALSE(ticks.empty());
        for (const auto &t : ticks) {
            // The lower bound itself gets no tick on a vertical axis. With the range 10 to 0 over
            // 200 pixels, 0 would sit at 200 and half its label, 6 pixels, would hang out.
            if (c.orientation == AxisScale::VERTICAL) {
                EXPECT_GT(t.value, c.min);
                EXPECT_GE(t.position - m.height / 2, 0);
                EXPECT_LE(t.position + m.height / 2, c.length);
            } else {
                // The width is taken per label because lengths differ within one axis, as with
                // "-4.00" and "4.00".
                const int w = m.textWidth(t.label);
                EXPECT_GE(t.position - w / 2, 0);
                EXPECT_LE(t.position + w / 2, c.length);
            }
        }
    }
}

TEST(AxisScaleTest, DegenerateRangesKeepThePreviousSpacing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Two kinds of rows are less obvious. Near 1e7 neighbouring floats are 1 apart, so adding a
    // fraction such as 0.4 leaves the value unchanged and a loop stepping by it would not advance.
    // 3e38 minus -3e38 is 6e38, above the largest float of about 3.4e38, so the span becomes
    // infinite.
    const struct {
        const char *what;
        int orientation;
        bool log;
        float max, min;
        int length;
    } cases[] = {
        {"zero length", AxisScale::HORIZONTAL, false, 3, 10, 0},
        {"zero length vertical", AxisScale::VERTICAL, true, 139000, 13800, 0},
        {"negative length", AxisScale::HORIZONTAL, false, 3, 10, -5},
        {"equal bounds", AxisScale::HORIZONTAL, false, 5, 5, 600},
        {"equal bounds vertical", AxisScale::VERTICAL, true, 5, 5, 400},
        {"NaN", AxisScale::HORIZONTAL, false, nan, 10, 600},
        {"NaN vertical", AxisScale::VERTICAL, true, 139000, nan, 400},
        {"infinite", AxisScale::HORIZONTAL, false, 3, inf, 600},
        {"log of zero", AxisScale::VERTICAL, true, 139000, 0, 400},
        {"log of negative", AxisScale::HORIZONTAL, true, -1, 10, 600},
        {"range collapsed by float precision", AxisScale::HORIZONTAL, false, 1e7f, 1e7f + 1, 600},
        {"range collapsed, vertical", AxisScale::VERTICAL, false, 1e7f + 1, 1e7f, 400},
        {"span overflows", AxisScale::HORIZONTAL, false, 3e38f, -3e38f, 600},
        {"span overflows, vertical", AxisScale::VERTICAL, false, 3e38f, -3e38f, 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a valid spacing (0.4, with end labels 2.8 and 9.6) makes a kept value
        // distinguishable from one that was reset to zero or recomputed.
        AxisScale a = phAxis();
        a.autoTick();
        const float tick = a.getMainTick();
        const float left = a.getLeftLabelValue();
        const float right = a.getRightLabelValue();

        a.setOrientation(c.orientation);
        a.setLogarithmic(c.log);
        a.autoTick(c.max, c.min);
        a.setLength(c.length);
        a.autoTick(); // must return
        // Exact comparison is intended: the three values must be left untouched, not computed
        // again to something close.
        EXPECT_EQ(a.getMainTick(), tick);
        EXPECT_EQ(a.getLeftLabelValue(), left);
        EXPECT_EQ(a.getRightLabelValue(), right);
        a.computeTicks(fixedMetrics()); // must return
    }
}

TEST(AxisScaleTest, PaintingDegenerateAxesReturns)
{
    // An axis whose range is a single value, or that has no room, has no
    // position for any tick: painting returns and leaves the picture as it
    // was. A proper range paints its ticks, inside the target.
    const QRect target(50, 50, 100, 100);
    const struct {
        const char *what;
        float max, min;
        bool degenerateAfter;
        QRect where;
        bool inked;
    } cases[] = {
        {"single value", 5.0f, 5.0f, false, target, false},
        {"a proper range, then a single value", 10.0f, 3.0f, true, target, false},
        {"no room", 10.0f, 3.0f, false, QRect(50, 50, 0, 0), false},
        {"a proper range", 10.0f, 3.0f, false, target, true},
    };
    for (int orientation : {AxisScale::HORIZONTAL, AxisScale::VERTICAL}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (orientation == AxisScale::HORIZONTAL ? ", across" : ", down"));
            AxisScale a;
            a.setOrientation(orientation);
            a.autoTick(c.max, c.min);
            QImage img(200, 200, QImage::Format_RGB32);
            QPainter p(&img);
            if (c.degenerateAfter) {
                a.paintComponent(p, c.where);
                a.autoTick(5.0f, 5.0f);
            }
            img.fill(Qt::white);
            a.paintComponent(p, c.where);
            p.end();
            QRect ink;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) != qRgb(255, 255, 255))
                        ink |= QRect(x, y, 1, 1);
            EXPECT_EQ(!ink.isEmpty(), c.inked);
            // Tick lines start on the line just past the target's far edge,
            // as on screen, where the widget's own clip hides that line.
            EXPECT_TRUE(target.adjusted(0, 0, 1, 1).contains(ink) || ink.isEmpty())
                << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        }
    }
}

TEST(AxisScaleTest, PositionAndValue)
{
    AxisScale lin = phAxis();
    EXPECT_EQ(lin.getPosition(3.0f), 0);
    EXPECT_EQ(lin.getPosition(10.0f), 600);
    // Halfway along the axis lies 3 + 7 / 2 = 6.5, and getValue() takes the same pixel back.
    EXPECT_EQ(lin.getPosition(6.5f), 300);
    EXPECT_FLOAT_EQ(lin.getValue(300), 6.5f);
    EXPECT_FLOAT_EQ(lin.getValue(0), 3.0f);
    EXPECT_FLOAT_EQ(lin.getValue(600), 10.0f);

    kDaAxisScale log = mwAxis();
    EXPECT_EQ(log.getPosition(139000.0f), 0);
    EXPECT_EQ(log.getPosition(13800.0f), 400);
    for (float mw : {100000.0f, 50000.0f, 20000.0f}) {
        // The trip through a whole pixel loses the fraction, so the value comes back only
        // approximately.
        const float back = log.getValue(log.getPosition(mw));
        // One pixel is about 0.6 % of the value on this axis.
        EXPECT_NEAR(back / mw, 1.0f, 0.006f) << mw;
    }
    EXPECT_FLOAT_EQ(log.getValue(0), 139000.0f);
}

TEST(AxisScaleTest, LabelsUseThePatternAndTheDefaultLocale)
{
    AxisScale a;
    kDaAxisScale k;
    {
        const LocaleGuard locale(QLocale::c());
        // 6.125 is exact in binary, so this is a true tie and goes to the even digit, 6.12 and not
        // 6.13. The same happens below with 6.25 and one decimal.
        EXPECT_EQ(a.getLabel(6.125f), QStringLiteral("6.12"));
        EXPECT_EQ(k.getLabel(139000.0f), QStringLiteral("139.00"));
        EXPECT_EQ(k.getLabel(13800.0f), QStringLiteral("13.80"));
        a.setNumberFormat(QStringLiteral("0.0"));
        EXPECT_EQ(a.getLabel(6.25f), QStringLiteral("6.2"));
    }
    {
        const LocaleGuard locale(QLocale(QLocale::German, QLocale::Germany));
        // Only the separator changes with the locale. The division by 1000 and the two decimals
        // stay, for the widget as well.
        EXPECT_EQ(k.getLabel(139000.0f), QStringLiteral("139,00"));
        kDaScale widget;
        EXPECT_EQ(widget.getLabel(2500.0f), QStringLiteral("2,50"));
    }
}

TEST(AxisScaleTest, MeasurementsInTheAxisFont)
{
    const LocaleGuard locale(QLocale::c());
    const AxisMetrics m = fixedMetrics();
    AxisScale h;
    h.setOrientation(AxisScale::HORIZONTAL);
    // A horizontal axis needs room for the wider of its two end labels, here five characters
    // against four for "3.00".
    EXPECT_EQ(h.calculateMinDistance(3.0f, 10.0f, m), 6 * 5);   // "10.00"
    EXPECT_EQ(h.calculateMinDistance(-100.0f, 1.0f, m), 6 * 7); // "-100.00"
    h.setAxisTitle(QStringLiteral("pH"), m);
    EXPECT_EQ(h.getLabelWidth(), 12 + 5);
    EXPECT_EQ(h.getLabelHeight(), 12 + 5);
    // The width is passed through from the given size. The height adds up tick label 12, tick
    // length 10, title 17 and a margin of 3, giving 42.
    EXPECT_EQ(h.preferredSize(m, QSize(77, 88)), QSize(77, 12 + 10 + 17 + 3));

    AxisScale v;
    // Stacked labels are limited by their height, so the bounds do not matter: 12 + 5 = 17.
    EXPECT_EQ(v.calculateMinDistance(13800.0f, 139000.0f, m), 12 + 5);
    v.setAxisTitle(QStringLiteral("kDa"), m);
    // Now the height is passed through and the width is computed: six characters (36), tick length
    // 10, title 3 * 6 + 5 = 23 and margin 3, giving 72.
    EXPECT_EQ(v.preferredSize(m, QSize(77, 88)), QSize(36 + 10 + 23 + 3, 88));
}

TEST(AxisScaleTest, TickFontSize)
{
    AxisScale a;
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(9);
    a.setBaseFont(f);
    a.setTickFontSize(14);
    EXPECT_EQ(a.getTickFontSize(), 14);
    EXPECT_EQ(a.axisFont().pointSize(), 14);
    EXPECT_EQ(a.axisFont().family(), f.family());
    // Zero means no size of its own: the axis falls back to the 9 points of the base font.
    a.setTickFontSize(0);
    EXPECT_EQ(a.getTickFontSize(), 9);
    EXPECT_EQ(a.axisFont().pointSize(), 9);
}

TEST(AxisScaleTest, PaintsHorizontalTicksAlongTheBottom)
{
    AxisScale a = phAxis();
    QFont f(QStringLiteral("DejaVu Sans"));
    a.setBaseFont(f);
    a.setTickFontSize(8);
    QImage img(600, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before any pixel is read.
        QPainter p(&img);
        a.paintAxis(p, img.rect());
    }
    EXPECT_EQ(a.getLength(), 600);
    // phAxis() leaves the spacing unset, so this value shows that paintAxis() chooses it itself.
    EXPECT_FLOAT_EQ(a.getMainTick(), 0.4f);
    // Ticks are 10 pixels long and end at the bottom row 39, so row 35 crosses them. Column 86 is
    // pH 4.0; column 70, tested below, lies between the ticks at 51 and 86.
    EXPECT_TRUE(dark(img, 86, 35));
    EXPECT_TRUE(dark(img, 291, 39)); // pH 6.4
    EXPECT_FALSE(dark(img, 70, 35));
    EXPECT_FALSE(dark(img, 9, 35)); // no tick at the axis start
}

TEST(AxisScaleTest, PaintsVerticalTicksAlongTheRightEdgeOfTheTarget)
{
    kDaAxisScale a = mwAxis();
    QFont f(QStringLiteral("DejaVu Sans"));
    a.setBaseFont(f);
    a.setTickFontSize(8);
    QImage img(120, 420, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // The target is inset in the image, so an ignored offset would show. It covers columns 20
        // to 99, which puts the ticks in columns 90 to 99.
        a.paintAxis(p, QRect(20, 10, 80, 400));
    }
    EXPECT_EQ(a.getLength(), 400);
    // Tick of 100 kDa at offset 57 from the top of the target, 10 pixels long.
    EXPECT_TRUE(dark(img, 95, 10 + 57));
    EXPECT_FALSE(dark(img, 95, 10 + 70));
    EXPECT_FALSE(dark(img, 105, 10 + 57)); // nothing beyond the target
}

TEST(ScaleWidgetTest, DefaultsFromTheWidgetFont)
{
    scale s;
    // QFont reports a point size of -1 when the font was set in pixels; 12 is used then.
    EXPECT_EQ(s.getTickFontSize(), s.font().pointSize() > 0 ? s.font().pointSize() : 12);
    EXPECT_EQ(s.getOrientation(), AxisScale::VERTICAL);
    EXPECT_TRUE(s.isLogarithmic());

    QFont big = s.font();
    big.setPointSize(20);
    s.setFont(big);
    EXPECT_EQ(s.getBaseFont().pointSize(), 20);

    scale ranged(10.0f, 1.0f, false);
    EXPECT_EQ(ranged.getMaxValue(), 10.0f);
    EXPECT_FALSE(ranged.isLogarithmic());
}

TEST(ScaleWidgetTest, PreferredSizeAndPaint)
{
    scale s;
    s.setOrientation(AxisScale::HORIZONTAL);
    s.setLogarithmic(false);
    s.setTickFontSize(10);
    s.setAxisTitle(QStringLiteral("pH"));
    // Real font metrics differ between machines, so the expected height is built from them and not
    // written as a number.
    const AxisMetrics m = AxisMetrics::of(s.axisFont());
    EXPECT_EQ(s.getPreferredSize().height(), m.height + 10 + s.getLabelHeight() + 3);
    EXPECT_EQ(s.sizeHint(), s.getPreferredSize());

    s.autoTick(3.0f, 10.0f);
    s.resize(600, 50);
    QImage img(600, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Rendering paints the widget, and painting is what sets the length and the spacing checked
    // below.
    s.render(&img);
    EXPECT_EQ(s.getLength(), 600);
    EXPECT_GT(s.getMinimumDistance(), 5);
    EXPECT_GT(s.getMainTick(), 0.0f);

    s.resize(0, 50); // a collapsed axis paints nothing and returns
    s.render(&img);
}
