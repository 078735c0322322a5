// The small scatter-chart kit: plot area mapping and painting, the axes, the
// vertical text icon, the chart panel and the PNG export of the test window.
#include "base/AtomicFile.h"
#include "base/NumberText.h"
#include "expgel/VTextIcon.h"
#include "expgel/chartArea.h"
#include "expgel/chartPanel.h"
#include "expgel/xAxis.h"
#include "expgel/yAxis.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace pelnora;

namespace
{

// Calls paint() directly, so the area needs no window, only a size: resize() has to come first
// because the image takes its dimensions from the widget. The white background lets callers count
// drawn colours.
QImage paintArea(const chartArea &area)
{
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    area.paint(p);
    return image;
}

int countColour(const QImage &image, QRgb colour)
{
    // Only exact matches count. qRgb() gives alpha 255, as pixel() does for an RGB32 image, while
    // the blended edge pixels of an antialiased line are left out. Callers therefore compare
    // against a lower bound, not an exact number.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                ++n;
    return n;
}

} // namespace

TEST(ChartKit, AreaRangeAndMapping)
{
    // x from 1 to 3 widened by 20% of the span (0.4) to 0.6 .. 3.4; y from 10 to 30 to 6 .. 34
    chartArea area({1, 2, 3}, {10, 30, 20}, {});
    const chartArea::Range r = area.getRange();
    EXPECT_DOUBLE_EQ(r.xmin, 0.6);
    EXPECT_DOUBLE_EQ(r.xmax, 3.4);
    EXPECT_DOUBLE_EQ(r.ymin, 6);
    EXPECT_DOUBLE_EQ(r.ymax, 34);
    area.resize(280, 280);
    struct Case {
        double x, y;
        QPoint screen;
    };
    // At 280 x 280 one x unit is 280 / 2.8 = 100 pixels and one y unit 280 / 28 = 10 pixels, with
    // y growing upwards. So (1.05, 33.5) lands at (0.45 * 100, 0.5 * 10) = (45, 5). The far corner
    // maps to 280, one past the last pixel column and row.
    const Case cases[] = {
        {0.6, 34, {0, 0}},   {3.4, 6, {280, 280}}, {1, 30, {40, 40}},
        {2, 20, {140, 140}}, {3, 10, {240, 240}},  {1.05, 33.5, {45, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(area.getPoint(c.x, c.y), c.screen) << c.x << " " << c.y;
}

TEST(ChartKit, AreaRejectsArraysOfDifferentLength)
{
    // Both constructors must refuse x and y arrays of unequal length, whichever of the two is
    // shorter, because point i is made of x[i] and y[i].
    EXPECT_THROW(chartArea({1, 2}, {1}, {}), std::invalid_argument);
    EXPECT_THROW(chartPanel({1}, {1, 2}, {}), std::invalid_argument);
}

TEST(ChartKit, AreaPaintsPointsLinesAndRegression)
{
    chartArea area({1, 2, 3, 4}, {1, 2.5, 2, 4}, {"a", "b"});
    area.resize(300, 200);
    const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0);

    // Painted before the regression line is switched on, so this image also proves that the line
    // is off by default: it may not contain a single red pixel.
    QImage plain = paintArea(area);
    for (auto [x, y] : {std::pair{1.0, 1.0}, {2.0, 2.5}, {3.0, 2.0}, {4.0, 4.0}}) {
        const QPoint p = area.getPoint(x, y);
        EXPECT_EQ(plain.pixel(p), blue) << x;
    }
    EXPECT_EQ(countColour(plain, red), 0);

    area.drawRegressionLine(true);
    area.addLine(QPointF(1, 4), QPointF(4, 1), Qt::green, 3);
    // The list holds only lines added through addLine(). The regression line is drawn from its own
    // switch and does not appear here, so the count is 1 although two lines are painted.
    ASSERT_EQ(area.getLines().size(), 1);
    EXPECT_EQ(area.getLines()[0].str, 3);
    const QImage full = paintArea(area);
    EXPECT_GT(countColour(full, red), 100);
    // Means are 2.5 and 2.375, the sum of products is 4.25 and the sum of squares in x is 5, which
    // gives slope 0.85 and intercept 0.25.
    EXPECT_GT(countColour(full, green), 100);
    // the red line passes through the least-squares fit: y = 0.85 x + 0.25 at x = 2.5
    const QPoint mid = area.getPoint(2.5, 0.85 * 2.5 + 0.25);
    bool found = false;
    // One row of tolerance either way, since the line's end points and this midpoint are rounded
    // to pixels separately.
    for (int dy = -1; dy <= 1; ++dy)
        found = found || full.pixel(mid.x(), mid.y() + dy) == red;
    EXPECT_TRUE(found);

    // connecting points is stored only
    area.setConnectPoints(true);
    EXPECT_TRUE(area.getConnectPoints());
    // Compares whole images, so the flag may not change even one pixel.
    EXPECT_EQ(paintArea(area), full);
}

TEST(ChartKit, PanelHandsTheRangeToItsAxes)
{
    chartPanel panel({1, 2, 3}, {1, 3, 2}, {"Point", "Point2", "Point3"});
    panel.resize(500, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.repaint();
    const chartArea::Range r = panel.getChartArea()->getRange();
    EXPECT_EQ(panel.getXAxis()->getMaxValue(), static_cast<float>(r.xmin));
    EXPECT_EQ(panel.getXAxis()->getMinValue(), static_cast<float>(r.xmax));
    EXPECT_EQ(panel.getYAxis()->getMaxValue(), static_cast<float>(r.ymax));
    EXPECT_EQ(panel.getYAxis()->getMinValue(), static_cast<float>(r.ymin));

    // the axes run along the plot area, so their ticks sit at the mapped values
    chartArea *area = panel.getChartArea();
    ASSERT_EQ(panel.getXAxis()->width(), area->width());
    ASSERT_EQ(panel.getYAxis()->height(), area->height());
    QImage image(panel.size(), QImage::Format_RGB32);
    panel.render(&image);
    const AxisMetrics m = AxisMetrics::of(panel.getXAxis()->axisFont());
    const std::vector<AxisTick> xticks = panel.getXAxis()->computeTicks(m);
    const std::vector<AxisTick> yticks = panel.getYAxis()->computeTicks(m);
    ASSERT_GE(xticks.size(), 2u);
    ASSERT_GE(yticks.size(), 2u);
    EXPECT_GE(panel.getXAxis()->getMainTick() * (area->width() / (r.xmax - r.xmin)),
              xAxis::MINIMUM_LABEL_DISTANCE - 1);
    for (const AxisTick &t : xticks)
        EXPECT_NEAR(t.position, area->getPoint(t.value, r.ymin).x(), 1) << t.value;
    for (const AxisTick &t : yticks)
        EXPECT_NEAR(t.position, area->getPoint(r.xmin, t.value).y(), 1) << t.value;
    for (const AxisTick &t : xticks)
        EXPECT_EQ(t.label, numtext::format(t.value, "0.00"));
    panel.setNumberFormatX("0.0");
    for (const AxisTick &t : panel.getXAxis()->computeTicks(m))
        EXPECT_EQ(t.label, numtext::format(t.value, "0.0"));
}

TEST(ChartKit, AxisTicksLieOnTheDrawnSide)
{
    struct Case {
        int position;
        int tickRow; // a row the tick marks cross
    };
    // The tick marks face the plot: an axis below it has them at its upper edge, one above it at
    // its lower edge. Row 47 of 50 is row 2 counted from the bottom.
    for (const Case &c : {Case{xAxis::BOTTOM, 2}, Case{xAxis::TOP, 47}}) {
        xAxis axis;
        axis.setPosition(c.position);
        axis.autoTick(0, 10);
        axis.resize(400, 50);
        QImage image(axis.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        axis.paintComponent(p, axis.rect());
        p.end();
        const std::vector<AxisTick> ticks = axis.computeTicks(AxisMetrics::of(axis.axisFont()));
        // Without this an axis that made no ticks would pass, as the loop would have nothing to
        // check.
        ASSERT_FALSE(ticks.empty());
        for (const AxisTick &t : ticks)
            EXPECT_NE(image.pixel(t.position, c.tickRow), qRgb(255, 255, 255)) << t.value;
    }
}

TEST(ChartKit, VerticalTextRotation)
{
    struct Case {
        QString text;
        int hint;
        int rotation;
    };
    // The default hint is resolved by script, and the hint 3 gives the same result as the default
    // for Latin text. An explicit hint is kept, except that Hebrew text does not accept
    // ROTATE_NONE and becomes DEFAULT_MUST_ROTATE.
    const Case cases[] = {
        {"Y-Axis", VTextIcon::ROTATE_DEFAULT, VTextIcon::DEFAULT_ROMAN},
        {"Y-Axis", VTextIcon::ROTATE_LEFT, VTextIcon::ROTATE_LEFT},
        {"Y-Axis", VTextIcon::ROTATE_NONE, VTextIcon::ROTATE_NONE},
        {"Y-Axis", 3, VTextIcon::DEFAULT_ROMAN},
        {QString::fromUtf8("\u5206\u5b50\u91cf"), VTextIcon::ROTATE_DEFAULT,
         VTextIcon::DEFAULT_CJK},
        {QString::fromUtf8("\u5206\u5b50\u91cf"), VTextIcon::ROTATE_RIGHT, VTextIcon::ROTATE_RIGHT},
        {QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd"), VTextIcon::ROTATE_NONE,
         VTextIcon::DEFAULT_MUST_ROTATE},
        {QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd"), VTextIcon::ROTATE_RIGHT,
         VTextIcon::ROTATE_RIGHT},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VTextIcon::verifyRotation(c.text, c.hint), c.rotation) << c.text.toStdString();
    EXPECT_EQ(VTextIcon::getPosition(QChar(0x3063)), VTextIcon::POSITION_TOP_RIGHT);
    EXPECT_EQ(VTextIcon::getPosition(QChar(0x3002)), VTextIcon::POSITION_FAR_TOP_RIGHT);
    EXPECT_EQ(VTextIcon::getPosition(QChar('a')), VTextIcon::POSITION_NORMAL);
}

TEST(ChartKit, VerticalTextSizeFollowsTheFont)
{
    QLabel label;
    VTextIcon rotated(&label, "Y-Axis", VTextIcon::ROTATE_LEFT);
    VTextIcon upright(&label, "MW", VTextIcon::ROTATE_NONE);
    int changes = 0;
    // Only the rotated icon is connected although both share the label, so one font change must
    // count exactly once.
    QObject::connect(&rotated, &VTextIcon::changed, [&] { ++changes; });
    // Reads the label's font on every call, so the second call measures with the enlarged font and
    // fails if an icon kept its old sizes. Rotated text is one line high across and its advance
    // long downwards; upright text is as wide as its widest letter and stacks one line height per
    // letter, two for "MW". The buffer is added at both ends of the height only.
    auto expectSizes = [&] {
        const QFontMetrics fm(label.font());
        EXPECT_EQ(rotated.getIconWidth(), fm.ascent() + fm.descent());
        EXPECT_EQ(rotated.getIconHeight(),
                  fm.horizontalAdvance("Y-Axis") + 2 * VTextIcon::kBufferSpace);
        EXPECT_EQ(upright.getIconWidth(),
                  std::max(fm.horizontalAdvance("M"), fm.horizontalAdvance("W")));
        EXPECT_EQ(upright.getIconHeight(),
                  2 * (fm.ascent() + fm.descent()) + 2 * VTextIcon::kBufferSpace);
    };
    expectSizes();
    QFont big = label.font();
    big.setPointSize(big.pointSize() * 3);
    label.setFont(big);
    EXPECT_EQ(changes, 1);
    expectSizes();

    // a rotated text is drawn across the icon's height, not its width
    const QPixmap pm = rotated.toPixmap();
    EXPECT_EQ(pm.size(), QSize(rotated.getIconWidth(), rotated.getIconHeight()));
    EXPECT_GT(pm.height(), pm.width());
    const QImage image = pm.toImage();
    // The start values lie outside the image, so an icon without any visible pixel gives a
    // negative span and fails below. Rows grow downwards, hence the lowest pixel has the largest
    // y.
    int lowest = -1, highest = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                lowest = std::max(lowest, y);
                highest = std::min(highest, y);
            }
    EXPECT_GT(lowest - highest, image.height() / 2);
}

TEST(ChartKit, PanelLabelsAndTestWindow)
{
    std::unique_ptr<QWidget> window = chartPanel::main();
    EXPECT_EQ(window->windowTitle(), "test");
    auto *panel = window->findChild<chartPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title->text(), "Title");
    EXPECT_EQ(panel->title->font().pointSize(), 24);
    EXPECT_EQ(panel->x_label->text(), "X-Axis");
    EXPECT_EQ(panel->x_label->font().pointSize(), 16);
    EXPECT_EQ(panel->y_text->getLabel(), "Y-Axis");
    EXPECT_EQ(panel->y_text->getRotation(), VTextIcon::ROTATE_LEFT);
    // the y label shows the icon measured in its own 16-point font
    EXPECT_EQ(panel->y_label->pixmap().size(),
              QSize(panel->y_text->getIconWidth(), panel->y_text->getIconHeight()));
    const QFontMetrics fm(panel->y_label->font());
    EXPECT_EQ(panel->y_text->getIconWidth(), fm.ascent() + fm.descent());

    // The three functions share one signature, which lets them sit in a single braced list. Each
    // window must already be visible when it is returned.
    for (auto make : {&chartArea::main, &xAxis::main, &yAxis::main}) {
        std::unique_ptr<QWidget> w = make();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), "test");
    }
}

TEST(ChartKit, TestWindowWritesItsChartAsPng)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("chart.png");
    QString error;
    std::unique_ptr<diagrammtest> window = diagrammtest::main(file, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(window->windowTitle(), "test");
    QImage image;
    ASSERT_TRUE(image.load(file, "PNG"));
    EXPECT_EQ(image.size(), window->getChartPanel()->size());
    // Converting to RGB32 sets alpha to 255, whatever format the PNG was loaded in, so that the
    // exact comparison with qRgb() can match the blue points.
    EXPECT_GT(countColour(image.convertToFormat(QImage::Format_RGB32), qRgb(0, 0, 255)), 0);

    // a full disk leaves the previous image as it was
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        // The limit ends with this block. Its 16 units are far too few for the chart, so
        // writePng() has to return false.
        ScopedWriteLimit full(16);
        EXPECT_FALSE(window->writePng(file, &error));
    }
    EXPECT_TRUE(error.contains("chart.png")) << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}
