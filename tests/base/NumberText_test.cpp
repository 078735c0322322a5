#include "base/NumberText.h"

#include "common/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace pelnora;

TEST(NumberText, ToIntTruncatesTowardZeroClampsAndMapsNaNToZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int expected;
    } cases[] = {
        {nan, 0},           {inf, 2147483647}, {-inf, -2147483647 - 1}, {3e10, 2147483647},
        {-3e10, -2147483647 - 1}, {2.9, 2},    {-2.9, -2},             {0.0, 0},
        {2147483646.7, 2147483646},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numtext::toInt(c.v), c.expected) << c.v;
    EXPECT_EQ(numtext::toLong(nan), 0);
    EXPECT_EQ(numtext::toLong(1e300), std::numeric_limits<std::int64_t>::max());
}

TEST(NumberText, PixelRoundingIsFloorOfHalfUp)
{
    struct Case {
        double v;
        int expected;
    } cases[] = {{0.5, 1}, {-0.5, 0}, {-0.51, -1}, {2.49, 2}, {2.5, 3}, {-2.5, -2}};
    for (const auto &c : cases)
        EXPECT_EQ(numtext::roundPixel(c.v), c.expected) << c.v;
    EXPECT_EQ(numtext::roundPixel(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(NumberText, FloatAndDoubleTextForms)
{
    struct Case {
        float v;
        const char *expected;
    } floats[] = {
        {6.0f, "6.0"},          {-1.0f, "-1.0"},          {1.0e-4f, "1.0E-4"},
        {0.001f, "0.001"},      {1.0e7f, "1.0E7"},         {9999999.0f, "9999999.0"},
        {123456789.0f, "1.2345679E8"}, {0.1f, "0.1"},     {18.0153f, "18.0153"},
        {0.0f, "0.0"},          {-0.0f, "-0.0"},          {1.5e-45f, "1.4E-45"},
        {3.4028235e38f, "3.4028235E38"}, {100.0f, "100.0"}, {0.7f, "0.7"},
    };
    for (const auto &c : floats)
        EXPECT_EQ(numtext::floatToString(c.v).toStdString(), c.expected);
    EXPECT_EQ(numtext::floatToString(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(numtext::floatToString(-std::numeric_limits<float>::infinity()), "-Infinity");

    struct DCase {
        double v;
        const char *expected;
    } doubles[] = {{0.1, "0.1"}, {1e-4, "1.0E-4"}, {123.456, "123.456"}, {1e21, "1.0E21"},
                   {0.1f, "0.10000000149011612"}, {4.9e-324, "4.9E-324"}};
    for (const auto &c : doubles)
        EXPECT_EQ(numtext::doubleToString(c.v).toStdString(), c.expected);
}

TEST(NumberText, DecimalPatternsRoundHalfEvenOnTheBinaryValue)
{
    const QLocale c(QLocale::C);
    struct Case {
        double v;
        const char *pattern;
        const char *expected;
    } cases[] = {
        {0.125, "0.00", "0.12"},    // exact tie: to even
        {0.375, "0.00", "0.38"},    // exact tie: to even
        {2.675, "0.00", "2.67"},    // binary value is below the tie
        {1.005, "0.00", "1.00"},    // binary value is below the tie
        {7.0, "0.00", "7.00"},      {12345.678, "0.00", "12345.68"}, // no grouping
        {-0.001, "0.00", "-0.00"},  {0.5, "0", "0"},   {1.5, "0", "2"}, {2.5, "0", "2"},
        {0.12345, "0.0000", "0.1235"}, {0.5, "#.##", ".5"}, {0.0, "#.##", "0"},
        {3.0, "#.##", "3"},         {0.0, "0.00", "0.00"},
    };
    for (const auto &cs : cases)
        EXPECT_EQ(numtext::format(cs.v, cs.pattern, c).toStdString(), cs.expected)
            << cs.v << " " << cs.pattern;
}

TEST(NumberText, DecimalPatternsUseTheLocalesDecimalSign)
{
    EXPECT_EQ(numtext::format(5.25, "0.00", QLocale(QLocale::German)), "5,25");
    EXPECT_EQ(numtext::format(1234.5, "0.00", QLocale(QLocale::German)), "1234,50");
    EXPECT_EQ(numtext::format(5.25, "0.00", QLocale(QLocale::English)), "5.25");
}

// The C library's number locale is the user's once Qt has started (a decimal
// comma under de_DE); the texts follow only the QLocale they are given.
TEST(NumberText, TextsIgnoreTheCLibrarysNumberLocale)
{
    const test::CommaNumericCLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(numtext::format(94.0, "0.00", QLocale(QLocale::English)), "94.00");
    EXPECT_EQ(numtext::format(0.125, "0.00", QLocale(QLocale::English)), "0.12");
    EXPECT_EQ(numtext::format(-2.5, "0.0", QLocale(QLocale::German)), "-2,5");
    EXPECT_EQ(numtext::doubleToString(4.9e-324), "4.9E-324");
    EXPECT_EQ(numtext::floatToString(2.5f), "2.5");
}

TEST(NumberText, ParsingAcceptsFloatLiteralForms)
{
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},   {" 2 ", true, 2.0},   {"-3e2", true, -300.0}, {".5", true, 0.5},
        {"5.", true, 5.0},    {"1.5f", true, 1.5},  {"+4", true, 4.0},      {"", false, 0},
        {"abc", false, 0},    {"1,5", false, 0},    {"1.5.2", false, 0},    {"e5", false, 0},
        {"1e999", true, std::numeric_limits<double>::infinity()}, {"1e-999", true, 0.0},
    };
    for (const auto &c : cases) {
        double v = -42;
        EXPECT_EQ(numtext::parseDouble(c.text, &v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -42) << c.text;
    }
    double nan = 0;
    ASSERT_TRUE(numtext::parseDouble("NaN", &nan));
    EXPECT_TRUE(std::isnan(nan));
    float f = 0;
    ASSERT_TRUE(numtext::parseFloat("0.1", &f));
    EXPECT_EQ(f, 0.1f);
    int i = 0;
    EXPECT_TRUE(numtext::parseInt("-12", &i));
    EXPECT_EQ(i, -12);
    EXPECT_FALSE(numtext::parseInt("1.0", &i));
    EXPECT_FALSE(numtext::parseInt("99999999999", &i));
}

TEST(NumberText, TrimDropsControlCharactersAndBlanksAtBothEndsOnly)
{
    const struct {
        QString text, expected;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral(" \t\r\n"), QString()},
        {QStringLiteral("\x01 a b\x1f "), QStringLiteral("a b")},
        {QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        // A no-break space and a line separator are above U+0020 and stay.
        {QStringLiteral("\u00a0x\u2028"), QStringLiteral("\u00a0x\u2028")},
        {QStringLiteral("! "), QStringLiteral("!")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numtext::trimControl(c.text), c.expected) << c.text.toStdString();
}
