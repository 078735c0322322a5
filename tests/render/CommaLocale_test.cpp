// The colour bar's legend in a comma-decimal default locale: its range is
// written with two decimals and the locale's decimal sign.

#include "common/CommaLocale.h"
#include "common/TextPage.h"
#include "model/ColorMap.h"
#include "render/ColorBarPainter.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace pelnora;

TEST(RenderCommaLocale, ColorBarLegendUsesTheDecimalComma)
{
    const test::GermanDefaultLocale german;
    ColorMap map(QStringLiteral("bgr"), 10);
    map.setRange(-1.25f, 1234.5f);
    test::TextPage page;
    {
        QPainter p(&page);
        paintColorBar(p, QRect(10, 10, 40, 300), &map);
    }
    EXPECT_TRUE(page.engine.texts.contains("1234,50")) << page.engine.texts.join('|').toStdString();
    EXPECT_TRUE(page.engine.texts.contains("-1,25")) << page.engine.texts.join('|').toStdString();
}
