// The correlations of a calibration as the user reads them, in a
// comma-decimal default locale: the locale's decimal sign, four decimals,
// "NaN" for a correlation that cannot be computed.

#include "calibration/RegressionChartData.h"
#include "common/CommaLocale.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pelnora;

TEST(CalibrationCommaLocale, CorrelationTextUsesTheDecimalComma)
{
    const test::GermanDefaultLocale german;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double pi, mw;
        const char *text;
    } cases[] = {
        {0.99936093127045503, 0.9998180614836821, "0,9994 / 0,9998"},
        {1.0, -0.25, "1,0000 / -0,2500"},
        {nan, 0.5, "NaN / 0,5000"},
        {0.123456789, 12345.6, "0,1235 / 12345,6000"}, // no grouping
    };
    for (const auto &c : cases)
        EXPECT_EQ(correlationText(c.pi, c.mw), c.text);
}
