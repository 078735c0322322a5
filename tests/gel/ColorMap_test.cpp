/*
 * Checks how a colour map turns a string of key colours and a count into a table, how values and
 * indices are looked up in it, and how a colour bar paints it. The map cases work on the table
 * directly and compare entries with colours computed by hand. The drawing cases paint into a
 * QImage prefilled with white and read single pixels back, so white marks what was left untouched.
 * Painters live in a block of their own, which ends the painting before pixels are read.
 */
#include "gel/ColorBar.h"
#include "model/ColorMap.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace pelnora;

namespace
{

struct TableCase {
    const char *letters;
    int count;
    int index;
    int r, g, b;
};

} // namespace

TEST(ColorMapTest, TableInterpolatesBetweenKeyColours)
{
    // Inside an interval each channel works out as start + (end - start) * offset / length with
    // the fraction cut off: "rg" with 100 entries gives 255 * 50 / 100 = 127.5, stored as 127, at
    // index 50. The end colour itself is not reached, so index 99 is (2, 252, 0).
    const TableCase cases[] = {
        {"rg", 100, 0, 255, 0, 0},       {"rg", 100, 50, 127, 127, 0},
        {"rg", 100, 99, 2, 252, 0},      {"0bgr", 100, 0, 0, 0, 0},
        {"0bgr", 100, 32, 0, 0, 247},    {"0bgr", 100, 33, 0, 0, 255},
        {"0bgr", 100, 66, 0, 255, 0},    {"0bgr", 100, 99, 247, 7, 0},
        {"byr", 1000, 500, 255, 255, 0}, {"byr", 1000, 999, 255, 0, 0},
        {"RG", 100, 50, 127, 127, 0},    {"c1m", 10, 5, 255, 255, 255},
        {"c1m", 10, 4, 204, 255, 255},   {"c1m", 10, 9, 255, 51, 255},
        {"yy", 3, 2, 255, 255, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.letters << " " << c.count << " [" << c.index << "]");
        const ColorMap map(QString::fromLatin1(c.letters), c.count);
        EXPECT_EQ(map.size(), c.count);
        EXPECT_EQ(map.getColorElement(c.index), QColor(c.r, c.g, c.b));
    }
}

TEST(ColorMapTest, LastIntervalTakesTheRemainder)
{
    // 100 colours over three intervals: 33, 33 and 34 entries.
    const ColorMap map(QStringLiteral("0bgr"), 100);
    // Indices 33 and 66 open the second and third interval and hold pure key colours. The third
    // runs over 34 entries, so index 99 is at 33/34 and still carries some green.
    EXPECT_EQ(map.getColorElement(33), QColor(0, 0, 255));
    EXPECT_EQ(map.getColorElement(66), QColor(0, 255, 0));
    EXPECT_NE(map.getColorElement(65), QColor(0, 255, 0));
    EXPECT_NE(map.getColorElement(99), QColor(255, 0, 0));
}

TEST(ColorMapTest, FewerColoursThanIntervals)
{
    // Two colours over three intervals: only the last interval has entries.
    const ColorMap map(QStringLiteral("0bgr"), 2);
    EXPECT_EQ(map.size(), 2);
    // 2 / 3 gives intervals of length 0, so both entries fall into the last one, from green to
    // red: offset 0 is pure green and offset 1 of 2 is halfway.
    EXPECT_EQ(map.getColorElement(0), QColor(0, 255, 0));
    EXPECT_EQ(map.getColorElement(1), QColor(127, 127, 0));
}

TEST(ColorMapTest, RejectsUnusableDefinitions)
{
    const struct {
        const char *letters;
        int count;
    } bad[] = {{"", 100},
               {"r", 100},
               {"rx", 100},
               {"r g", 100},
               {"rg", 0},
               {"rg", -1},
               {"rg", ColorMap::MAX_TABLE_SIZE + 1}};
    // The rows cover too few key colours, characters that name no colour, and counts outside 1 to
    // MAX_TABLE_SIZE.
    for (const auto &c : bad) {
        SCOPED_TRACE(testing::Message() << "'" << c.letters << "' " << c.count);
        EXPECT_THROW(ColorMap(QString::fromLatin1(c.letters), c.count), std::invalid_argument);
    }
}

TEST(ColorMapTest, DefaultRangeAndAccessors)
{
    ColorMap map(QStringLiteral("byr"), 1000);
    EXPECT_EQ(map.getMin(), 0.0f);
    EXPECT_EQ(map.getMax(), 100.0f);
    EXPECT_EQ(map.getMaxColors(), 1000);
    EXPECT_EQ(map.getColorString(), QStringLiteral("byr"));
    map.setRange(0.5f, 1.0f);
    EXPECT_EQ(map.getMin(), 0.5f);
    EXPECT_EQ(map.getMax(), 1.0f);
}

TEST(ColorMapTest, GetColorClampsToTheEnds)
{
    const ColorMap map(QStringLiteral("rg"), 100);
    const QColor first = map.getColorElement(0);
    const QColor last = map.getColorElement(99);
    EXPECT_EQ(map.getColor(100.0f), last);
    EXPECT_EQ(map.getColor(150.0f), last);
    EXPECT_EQ(map.getColor(-5.0f), first);
    EXPECT_EQ(map.getColor(0.0f), first);
    EXPECT_EQ(map.getColor(50.0f), map.getColorElement(50));
    EXPECT_EQ(map.getColor(99.99f), last);
    // NaN compares false with both ends of the range, so it needs a defined result of its own: the
    // first colour.
    EXPECT_EQ(map.getColor(std::nanf("")), first);

    ColorMap cai(QStringLiteral("byr"), 1000);
    cai.setRange(0.0f, 1.0f);
    EXPECT_EQ(cai.getColor(0.5f), cai.getColorElement(500));
    EXPECT_EQ(cai.getColor(0.5f), QColor(255, 255, 0));
}

TEST(ColorMapTest, GetColorJustBelowMaximumStaysInTheTable)
{
    // (v - min) * N / |max - min| rounds up to N for this value.
    ColorMap map(QStringLiteral("rg"), 100);
    map.setRange(-1.0f, 1.0f);
    // justBelow is 1 - 2^-24. Taking away the minimum of -1 gives 2 - 2^-24, which a float rounds
    // to 2, so 2 * 100 / 2 = 100, one past the last entry 99.
    const float justBelow = std::nextafter(1.0f, 0.0f);
    EXPECT_EQ(map.getColor(justBelow), map.getColorElement(99));
}

TEST(ColorMapTest, GetColorElementOutsideTheTable)
{
    const ColorMap map(QStringLiteral("rg"), 10);
    EXPECT_EQ(map.getColorElement(-3), map.getColorElement(0));
    EXPECT_EQ(map.getColorElement(10), map.getColorElement(9));
    EXPECT_EQ(map.getColorElement(1000), map.getColorElement(9));
}

TEST(ColorMapTest, DisplaySpectrumDrawsAGrid)
{
    // Four colours in a 2 x 2 grid of 10-pixel cells drawn 8 pixels wide.
    const ColorMap map(QStringLiteral("rg"), 4);
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        map.displaySpectrum(p, 5, 5, 20, 20);
    }
    EXPECT_EQ(img.pixelColor(5, 5), map.getColorElement(0));
    EXPECT_EQ(img.pixelColor(12, 12), map.getColorElement(0));
    EXPECT_EQ(img.pixelColor(13, 5), map.getColorElement(1));
    EXPECT_EQ(img.pixelColor(5, 13), map.getColorElement(2));
    EXPECT_EQ(img.pixelColor(20, 20), map.getColorElement(3));
    EXPECT_EQ(img.pixelColor(21, 21), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(4, 4), QColor(Qt::white));

    QImage origin(20, 20, QImage::Format_RGB32);
    origin.fill(Qt::white);
    {
        QPainter p(&origin);
        // Without a start point the grid begins at (0, 0).
        map.displaySpectrum(p, 20, 20);
    }
    EXPECT_EQ(origin.pixelColor(0, 0), map.getColorElement(0));
    EXPECT_EQ(origin.pixelColor(15, 15), map.getColorElement(3));
}

TEST(ColorBarTest, RowLookupStaysInTheTable)
{
    // Fewer rows than colours (and many more) must neither divide by zero
    // nor index past the table.
    for (int entries : {1, 2, 3, 7, 100, 1000}) {
        for (int height = 1; height <= 300; ++height) {
            int previous = 0;
            for (int r = 0; r < height; ++r) {
                const int i = ColorBar::rowColorIndex(r, height, entries);
                // The index is r * entries / height, for example 49 * 100 / 50 = 98; it may skip
                // or repeat entries but must not fall as r grows.
                ASSERT_GE(i, previous) << entries << " " << height << " " << r;
                ASSERT_LT(i, entries) << entries << " " << height << " " << r;
                previous = i;
            }
        }
    }
    EXPECT_EQ(ColorBar::rowColorIndex(0, 50, 100), 0);
    EXPECT_EQ(ColorBar::rowColorIndex(49, 50, 100), 98);
    EXPECT_EQ(ColorBar::rowColorIndex(199, 200, 100), 99);
    EXPECT_EQ(ColorBar::rowColorIndex(10, 0, 100), 0);
}

TEST(ColorBarTest, PaintsBottomFirstColourTopLastColour)
{
    auto map = std::make_shared<ColorMap>(QStringLiteral("rg"), 100);
    map->setRange(0.0f, 1.0f);
    QImage img(60, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // With height 100, row 0 falls at y = 100 outside the image, so the lowest pixel shows
        // entry 1 and y = 1 shows entry 99.
        ColorBar::paintBar(p, img.rect(), map.get());
    }
    // Row r is drawn at y = H - r.
    EXPECT_EQ(img.pixelColor(59, 99), map->getColorElement(1));
    EXPECT_EQ(img.pixelColor(59, 1), map->getColorElement(99));
    EXPECT_EQ(img.pixelColor(59, 50), map->getColorElement(50));

    bool labelInk = false;
    // In these top rows the bar's own colours have a lightness of about 103 or more, for example
    // (48, 206, 0) at y = 19, so a value under 100 comes from the label.
    for (int y = 0; y < 20 && !labelInk; ++y)
        for (int x = 0; x < 10 && !labelInk; ++x)
            labelInk = img.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(labelInk);
}

TEST(ColorBarTest, PaintsIntoAnOffsetTarget)
{
    auto map = std::make_shared<ColorMap>(QStringLiteral("rg"), 10);
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        ColorBar::paintBar(p, QRect(40, 10, 50, 80), map.get());
    }
    // The target spans x 40 to 89 and y 10 to 89. At y = 89 the row is 1, and 1 * 10 / 80 gives
    // entry 0; at y = 11 it is 79, giving entry 9.
    EXPECT_EQ(img.pixelColor(89, 89), map->getColorElement(0));
    EXPECT_EQ(img.pixelColor(89, 11), map->getColorElement(9));
    EXPECT_EQ(img.pixelColor(95, 50), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(89, 95), QColor(Qt::white));
}

TEST(ColorBarTest, NoMapDrawsNothing)
{
    QImage img(60, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QImage before = img.copy();
    {
        QPainter p(&img);
        ColorBar::paintBar(p, img.rect(), nullptr);
    }
    EXPECT_EQ(img, before);
}

TEST(ColorBarTest, WidgetKeepsMapAndSize)
{
    auto map = std::make_shared<ColorMap>(QStringLiteral("0bgr"), 100);
    map->setRange(2.0f, 10.0f);
    ColorBar bar(map);
    EXPECT_EQ(bar.getPreferredSize().width(), 60);
    EXPECT_EQ(bar.sizeHint().width(), 60);
    // The bar shares the map with its creator, so a new maximum shows up in map itself; the
    // minimum stays.
    bar.setColorMapMaximum(7.0f);
    EXPECT_EQ(map->getMin(), 2.0f);
    EXPECT_EQ(map->getMax(), 7.0f);

    bar.setPreferredSize(QSize(40, 300));
    EXPECT_EQ(bar.getPreferredSize(), QSize(40, 300));

    bar.setColorMap(nullptr);
    EXPECT_EQ(bar.getColorMap(), nullptr);
    bar.setColorMapMaximum(3.0f); // no map: nothing to change
    bar.resize(60, 100);
    QImage img(60, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    bar.render(&img);
}
