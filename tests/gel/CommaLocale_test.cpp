// The gel panel's numbers for the user in a comma-decimal default locale:
// the read-out under the mouse and the printed caption use the locale's
// decimal sign; counts stay plain.

#include "GelTestSupport.h"
#include "common/CommaLocale.h"
#include "common/TextPage.h"
#include "gel/GelPanelEvents.h"
#include "gel/PrintableGelPanel.h"

#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::testing;
using pelnora::test::TextPage;

namespace
{

// A 600 x 400 gel over pH 3 to 10 and 2000 to 300000 Da.
struct GermanPanel {
    GermanPanel()
    {
        Protein::resetClassState(5000);
        panel.resize(800, 600);
        panel.doLayout();
        panel.setGelSize(600, 400);
        panel.setPhMW(3.0f, 10.0f, 300000.0f, 2000.0f);
    }
    test::GermanDefaultLocale german;
    FakeMaster master;
    GelPanelEvents events{&master};
    PrintableGelPanel panel{&master, &events};
};

} // namespace

TEST(GelCommaLocale, ReadOutAndPrintedCaptionUseTheDecimalComma)
{
    GermanPanel f;
    QLineEdit ph, mw;
    f.events.setpHMWOutput(&ph, &mw);
    const struct {
        QPoint at;
        const char *ph, *kDa;
    } readOuts[] = {{{300, 0}, "6,50", "300,00"}, {{0, 400}, "3,00", "2,00"}};
    for (const auto &r : readOuts) {
        f.events.mouseMoved(GelMouseEvent{f.panel.getGel(), r.at, Qt::LeftButton, {}, 1});
        EXPECT_EQ(ph.text(), r.ph);
        EXPECT_EQ(mw.text(), r.kDa);
    }

    f.master.setVisible({protein("a", 5.0f, 20000.0f), protein("b", 6.0f, 30000.0f)});
    TextPage page;
    QPainter p(&page);
    EXPECT_EQ(f.panel.print(p, PageFormat::letter(), 0), PrintableGelPanel::PAGE_EXISTS);
    p.end();
    const QStringList &texts = page.engine.texts;
    EXPECT_TRUE(texts.contains("2")) << "the protein count has no decimal sign";
    EXPECT_TRUE(texts.contains("3,00 - 10,00")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("300,00 - 2,00")) << texts.join('|').toStdString();
}

TEST(GelCommaLocale, RubberBandLabelsUseTheDecimalComma)
{
    GermanPanel f;
    f.master.setVisible({protein("a", 5.0f, 20000.0f), protein("b", 6.0f, 30000.0f)});
    gel *g = f.panel.getGel();
    // Columns 60 to 360 of 600 over pH 3 to 10: pH 3.7 to 6.5.
    g->drawRect(60, 0, 300, 400);
    TextPage page;
    {
        QPainter p(&page);
        g->paintComponent(p);
    }
    EXPECT_EQ(page.engine.texts,
              (QStringList{"300 kDa", "2 kDa", "3,7", "6,5", "2 spots"}));
}
