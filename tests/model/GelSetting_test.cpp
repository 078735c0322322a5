/*
 * Pins down the gel settings record: its two presets, its empty form, the colour map it builds on
 * request and its binary block. One helper writes a setting to bytes, and another reads bytes into
 * an empty setting and checks that nothing is left over. A third builds a setting far from the
 * standard one, so that a field lost or swapped on the way shows up in the comparison.
 */
#include "base/BinaryIO.h"
#include "model/GelSetting.h"

#include <gtest/gtest.h>

using namespace pelnora;

namespace
{

QByteArray written(const GelSetting &s)
{
    DataWriter w;
    s.writeSettings(w);
    return w.take();
}

GelSetting readBack(const QByteArray &bytes)
{
    DataReader r(bytes);
    GelSetting s;
    s.readSettings(r);
    // EXPECT is used because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(r.atEnd());
    return s;
}

// A setting with every field away from its standard value.
GelSetting unusual()
{
    GelSetting s;
    s.setpH1(4.25f);
    s.setpH2(-1.5f);
    s.setMW1(12345.5f);
    s.setMW2(987654.0f);
    s.setMax(7.5f);
    s.setMin(-2.0f);
    s.setCorrection(0.75f);
    // The top bit is set, so the signed value is negative; it must come back with the same bits.
    s.setGelColor(static_cast<std::int32_t>(0x80123456u));
    s.setSpotColor(0x00abcdef);
    s.setSpotSize(17);
    s.setMaxColors(250);
    s.setColorString(QStringLiteral("ByR1"));
    s.setSize(QSize(1234, 9876));
    s.setColorMembraneStatus(true);
    s.setColorSignalStatus(true);
    s.setAAStatus(false);
    return s;
}

} // namespace

// The block is big-endian without padding: 28 bytes of floats, 16 of integers, 2 for the string
// length, 4 for the letters, 8 for the size and 3 flags, 61 in all. A change of order or width
// makes stored blocks unreadable.
TEST(GelSettingTest, StandardSettingBlockIsByteExact)
{
    const QByteArray expected = QByteArray::fromHex("40400000" // ph1 3.0
                                                    "41400000" // ph2 12.0
                                                    "44fa0000" // mass1 2000
                                                    "48927c00" // mass2 300000
                                                    "42c80000" // max 100
                                                    "00000000" // min 0
                                                    "3f800000" // correction 1.0
                                                    "ffece9b2" // gel colour
                                                    "ff000000" // spot colour
                                                    "00000005" // spot size
                                                    "00000064" // 100 colours
                                                    "0004"     // colour string length
                                                    "30626772" // "0bgr"
                                                    "00000190" // width 400
                                                    "0000012c" // height 300
                                                    "000001"); // membrane, signal, anti-aliasing
    const QByteArray bytes = written(GelSetting::getInstance());
    EXPECT_EQ(bytes.size(), GelSetting::STANDARD_BLOCK_SIZE);
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(GelSettingTest, StandardSettings)
{
    const GelSetting s = GelSetting::getInstance();
    EXPECT_EQ(s.getMW1(), 2000.0f);
    EXPECT_EQ(s.getMW2(), 300000.0f);
    EXPECT_EQ(s.getpH1(), 3.0f);
    EXPECT_EQ(s.getpH2(), 12.0f);
    EXPECT_EQ(s.getCorrection(), 1.0f);
    // -1250894 is the signed reading of 0xffece9b2.
    EXPECT_EQ(s.getGelColor(), -1250894);
    EXPECT_EQ(s.getSpotColor(), static_cast<std::int32_t>(0xff000000u));
    EXPECT_EQ(s.getMaxColors(), 100);
    EXPECT_EQ(s.getColorString(), QStringLiteral("0bgr"));
    EXPECT_EQ(s.getMin(), 0.0f);
    EXPECT_EQ(s.getMax(), 100.0f);
    EXPECT_FALSE(s.getColorMembraneStatus());
    EXPECT_FALSE(s.getColorSignalStatus());
    EXPECT_TRUE(s.getAAStatus());
    EXPECT_EQ(s.getSize(), QSize(400, 300));
    EXPECT_EQ(s.getSpotSize(), 5);

    // The default differs from the standard setting in the second pH, the colour letters and the
    // size.
    const GelSetting d = GelSetting::getDefaultGelSetting();
    GelSetting expected = s;
    expected.setpH2(14.0f);
    expected.setColorString(QStringLiteral("rg"));
    expected.setSize(QSize(600, 400));
    EXPECT_EQ(d, expected);
}

// Having no size is not the same as a size of 0: hasSize is false, while getWidth still answers 0.
TEST(GelSettingTest, EmptySetting)
{
    const GelSetting s;
    EXPECT_EQ(s.getMW1(), 0.0f);
    EXPECT_EQ(s.getCorrection(), 0.0f);
    EXPECT_EQ(s.getGelColor(), 0);
    EXPECT_EQ(s.getMaxColors(), 0);
    EXPECT_EQ(s.getColorString(), QString());
    EXPECT_FALSE(s.getAAStatus());
    EXPECT_FALSE(s.hasSize());
    EXPECT_EQ(s.getWidth(), 0.0);
    EXPECT_EQ(s.getMap(), nullptr);
}

// Letters, colour count and range are taken out of the map into the setting. Colours become ARGB
// integers: QColor(40, 50, 60, 70) has alpha 70, or 0x46, and reads 0x4628323c, while a colour
// given without alpha gets ff.
TEST(GelSettingTest, FullConstructorCopiesTheMap)
{
    ColorMap map(QStringLiteral("byr"), 1000);
    map.setRange(0.25f, 0.75f);
    const GelSetting s(13800.0f, 139000.0f, 4.0f, 9.0f, 0.9f, QColor(10, 20, 30),
                       QColor(40, 50, 60, 70), &map, true, false, false, QSize(640, 480), 7);
    EXPECT_EQ(s.getMW1(), 13800.0f);
    EXPECT_EQ(s.getMW2(), 139000.0f);
    EXPECT_EQ(s.getpH1(), 4.0f);
    EXPECT_EQ(s.getpH2(), 9.0f);
    EXPECT_EQ(s.getCorrection(), 0.9f);
    EXPECT_EQ(s.getGelColor(), static_cast<std::int32_t>(0xff0a141eu));
    EXPECT_EQ(s.getSpotColor(), static_cast<std::int32_t>(0x4628323cu));
    EXPECT_EQ(s.getMax(), 0.75f);
    EXPECT_EQ(s.getMin(), 0.25f);
    EXPECT_EQ(s.getColorString(), QStringLiteral("byr"));
    EXPECT_EQ(s.getMaxColors(), 1000);
    EXPECT_TRUE(s.getColorMembraneStatus());
    EXPECT_FALSE(s.getColorSignalStatus());
    EXPECT_FALSE(s.getAAStatus());
    EXPECT_EQ(s.getSize(), QSize(640, 480));
    EXPECT_EQ(s.getSpotSize(), 7);

    const GelSetting noMap(1.0f, 2.0f, 3.0f, 4.0f, 1.0f, Qt::white, Qt::black, nullptr, false,
                           false, true, QSize(10, 10), 5);
    EXPECT_EQ(noMap.getColorString(), QString());
    EXPECT_EQ(noMap.getMaxColors(), 0);
    EXPECT_EQ(noMap.getMax(), 0.0f);
    EXPECT_EQ(noMap.getMap(), nullptr);
}

TEST(GelSettingTest, WidthAndHeightCreateTheSize)
{
    GelSetting s;
    s.setHeight(300.0);
    EXPECT_TRUE(s.hasSize());
    EXPECT_EQ(s.getSize(), QSize(0, 300));
    s.setWidth(600.0);
    EXPECT_EQ(s.getWidth(), 600.0);
    EXPECT_EQ(s.getHeight(), 300.0);
    // The fraction is rounded up: 599.2 reads as 600, where rounding to the nearest would give
    // 599.
    s.setWidth(599.2);
    EXPECT_EQ(s.getWidth(), 600.0);
}

TEST(GelSettingTest, GetMap)
{
    GelSetting s = GelSetting::getInstance();
    s.setMin(5.0f);
    s.setMax(50.0f);
    const ColorMapPtr map = s.getMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getColorString(), QStringLiteral("0bgr"));
    EXPECT_EQ(map->size(), 100);
    EXPECT_EQ(map->getMin(), 5.0f);
    EXPECT_EQ(map->getMax(), 50.0f);
    // Four letters divide the indices 0 to 99 into three equal spans, so the second letter, b,
    // falls on 33.
    EXPECT_EQ(map->getColorElement(33), QColor(0, 0, 255));
    EXPECT_NE(s.getMap(), map); // a new map each time

    // Each entry must give a null map: no letters, a count of zero or below, an unknown letter, a
    // single letter, or a count too large to build.
    const struct {
        const char *letters;
        int count;
    } none[] = {{"", 100},  {"0bgr", 0}, {"0bgr", -1},      {"x", 100},
                {"r", 100}, {"rq", 100}, {"rg", 2147483647}};
    for (const auto &c : none) {
        SCOPED_TRACE(testing::Message() << "'" << c.letters << "' " << c.count);
        GelSetting t = GelSetting::getInstance();
        t.setColorString(QString::fromLatin1(c.letters));
        t.setMaxColors(c.count);
        EXPECT_EQ(t.getMap(), nullptr);
    }
}

TEST(GelSettingTest, WriteThenReadReproducesEveryField)
{
    for (const GelSetting &s :
         {GelSetting::getInstance(), GelSetting::getDefaultGelSetting(), unusual()}) {
        const GelSetting back = readBack(written(s));
        EXPECT_EQ(back, s);
        // Comparing the bytes as well does not depend on which fields operator== looks at.
        EXPECT_EQ(written(back), written(s));
    }
}

// Each character is stored as one byte: U+0167 loses its high byte and becomes 0x67, the letter g,
// while U+00E9 fits and survives.
TEST(GelSettingTest, ColourStringKeepsOnlyLowBytes)
{
    GelSetting s = GelSetting::getInstance();
    s.setColorString(QString::fromUtf8("r\u0167g\u00e9"));
    const QByteArray bytes = written(s);
    EXPECT_EQ(bytes.size(), GelSetting::STANDARD_BLOCK_SIZE);
    const GelSetting back = readBack(bytes);
    EXPECT_EQ(back.getColorString(), QString::fromUtf8("rgg\u00e9"));
    EXPECT_NE(back, s);
}

TEST(GelSettingTest, EmptyColourStringAndLongStrings)
{
    GelSetting s = GelSetting::getInstance();
    s.setColorString(QString());
    const QByteArray bytes = written(s);
    EXPECT_EQ(bytes.size(), GelSetting::STANDARD_BLOCK_SIZE - 4);
    EXPECT_EQ(readBack(bytes).getMap(), nullptr);

    // Lengths above 32767 still fit the unsigned length field.
    s.setColorString(QString(40000, QLatin1Char('r')));
    EXPECT_EQ(readBack(written(s)).getColorString().size(), 40000);

    // 70000 exceeds 65535, the most a two-byte length can hold; writing must throw rather than
    // store a wrapped length of 4464.
    s.setColorString(QString(70000, QLatin1Char('r')));
    DataWriter w;
    EXPECT_THROW(s.writeSettings(w), FormatError);
}

// Width and height are judged separately: a value from 1 to 10000 is kept, another is replaced by
// the standard 400 or 300. So 600 x 0 becomes 600 x 300.
TEST(GelSettingTest, SizeReadFromAFileIsChecked)
{
    const struct {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {
        {600, 400, 600, 400},    {1, 10000, 1, 10000},         {0, 400, 400, 400},
        {600, 0, 600, 300},      {-5, -7, 400, 300},           {10001, 300, 400, 300},
        {2147483647, 2, 400, 2}, {-2147483647 - 1, 5, 400, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        GelSetting s = GelSetting::getInstance();
        s.setSize(QSize(c.width, c.height));
        EXPECT_EQ(readBack(written(s)).getSize(), QSize(c.expectedWidth, c.expectedHeight));
    }
}

TEST(GelSettingTest, TruncatedBlockThrowsAndLeavesTheRecord)
{
    const QByteArray bytes = written(unusual());
    // The cuts fall inside the first float (3), inside the last float (27), before the string
    // length (44), inside the letters (47), before the width (50), before the flags (58) and
    // before the last flag.
    for (int cut : {0, 3, 27, 44, 47, 50, 58, static_cast<int>(bytes.size()) - 1}) {
        SCOPED_TRACE(cut);
        DataReader r(bytes.left(cut));
        GelSetting s = GelSetting::getInstance();
        EXPECT_THROW(s.readSettings(r), FormatError);
        // No field may change on failure, so readSettings has to read the whole block before it
        // stores anything.
        EXPECT_EQ(s, GelSetting::getInstance());
    }
}

// The reader must stop exactly after the last flag, or the 7 that follows would be misread.
TEST(GelSettingTest, BlockIsReadFromTheMiddleOfAStream)
{
    DataWriter w;
    w.writeInt32(42);
    unusual().writeSettings(w);
    w.writeInt8(7);
    DataReader r(w.take());
    EXPECT_EQ(r.readInt32(), 42);
    GelSetting s;
    s.readSettings(r);
    EXPECT_EQ(s, unusual());
    EXPECT_EQ(r.readInt8(), 7);
}
