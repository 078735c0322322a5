// The program's number texts in a comma-decimal environment: decimal
// patterns follow the default QLocale on purpose; the C library's number
// category (which the application object takes from the environment) never
// reaches them, and the round-trip float texts and the parsers of typed
// numbers are the same everywhere.

#include "base/NumberText.h"
#include "common/CommaLocale.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pelnora;

TEST(CommaLocale, DecimalPatternsFollowTheQtLocaleNotTheCLibrary)
{
    test::CommaNumericCLocale cLocale;
    if (!cLocale.ok())
        GTEST_SKIP() << "no comma-decimal C locale installed (scripts/setup.sh adds de_DE.UTF-8)";
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        double v;
        const char *pattern, *english, *german;
    } cases[] = {
        {5.25, "0.00", "5.25", "5,25"},
        {0.125, "0.00", "0.12", "0,12"}, // a tie of the binary value: half-even
        {-0.004, "0.00", "-0.00", "-0,00"},
        {1234567.0, "0.00", "1234567.00", "1234567,00"}, // no grouping
        {0.99936093127045503, "0.0000", "0.9994", "0,9994"},
        {2.5, "0", "2", "2"},
        {3.0, "#.##", "3", "3"},
        {1e300, "0.0", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        if (!c.english) { // far beyond any buffer of a few hundred characters
            const QString t = numtext::format(c.v, c.pattern, english);
            EXPECT_EQ(t.size(), 303);
            EXPECT_TRUE(t.startsWith("1000000000000000052504760255204420248704468581108159154915854"));
            EXPECT_TRUE(t.endsWith(".0"));
            continue;
        }
        EXPECT_EQ(numtext::format(c.v, c.pattern, english), c.english);
        EXPECT_EQ(numtext::format(c.v, c.pattern, german), c.german);
    }
    // Round-trip texts and typed numbers never take a comma.
    EXPECT_EQ(numtext::floatToString(1.5f), "1.5");
    EXPECT_EQ(numtext::doubleToString(4.9e-324), "4.9E-324");
    EXPECT_EQ(numtext::floatToString(1.5e-45f), "1.4E-45");
    EXPECT_EQ(numtext::floatToString(123456789.0f), "1.2345679E8");
    double read = 0;
    EXPECT_TRUE(numtext::parseDouble(" 2.5 ", &read));
    EXPECT_EQ(read, 2.5);
    EXPECT_FALSE(numtext::parseDouble("2,5", &read));
}

TEST(CommaLocale, FailedComparisonsPrintTextsAndRecordsReadably)
{
    // A test that fails shows what differs: texts as quoted text, lists of
    // texts element by element, records by their fields.
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("5,25 kDa\n")), "\"5,25 kDa\\n\"");
    EXPECT_EQ(::testing::PrintToString(QString()), "(null) \"\"");
    EXPECT_EQ(::testing::PrintToString(QByteArray("AA;1")), "\"AA;1\"");
    EXPECT_EQ(::testing::PrintToString(QStringList{"pH", "MW"}), "{\"pH\", \"MW\"}");
    EXPECT_EQ(::testing::PrintToString(Prompter::Rgba{1, 2, 3, 4}), "rgba(1, 2, 3, 4)");
}
