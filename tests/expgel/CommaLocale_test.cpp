// The experimental gel's numbers for the user in a comma-decimal default
// locale: the correlations in the status bar and the pointer read-out use
// the locale's decimal sign.

#include "ExpGelTestSupport.h"
#include "common/CommaLocale.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::testing;

TEST(ExpGelCommaLocale, CorrelationsAndReadOutUseTheDecimalComma)
{
    const test::GermanDefaultLocale german;
    ViewFixture f;
    f.view.setSpots(fiveLandmarks());
    EXPECT_TRUE(QRegularExpression("^0,99\\d\\d / 0,99\\d\\d$")
                    .match(f.bar.getCorrelations())
                    .hasMatch())
        << f.bar.getCorrelations().toStdString();

    QLineEdit pH, mw;
    f.events.setpHMWOutput(&pH, &mw);
    // Landmarks at column 10 + 50 pI and row 2500 - 200 ln(MW), give or take
    // two pixels: pI 6.0 and 50 kDa.
    f.move(QPoint(columnOf(6.0), rowOf(50000)));
    const QRegularExpression commaDecimals("^\\d+,\\d\\d$");
    ASSERT_TRUE(commaDecimals.match(pH.text()).hasMatch()) << pH.text().toStdString();
    ASSERT_TRUE(commaDecimals.match(mw.text()).hasMatch()) << mw.text().toStdString();
    EXPECT_NEAR(QString(pH.text()).replace(',', '.').toDouble(), 6.0, 0.05);
    EXPECT_NEAR(QString(mw.text()).replace(',', '.').toDouble(), 50.0, 1.0);
}
