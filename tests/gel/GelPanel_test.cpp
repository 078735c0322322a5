#include "GelTestSupport.h"
#include "common/TextPage.h"

#include "base/NumberText.h"
#include "gel/GelPanel.h"
#include "gel/GelPanelEvents.h"
#include "gel/PrintableGelPanel.h"
#include "gel/gel.h"
#include "gel/scale.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace pelnora;
using namespace pelnora::testing;

namespace
{

// g points at the gel inside the panel and is not owned here; after disposeAll() the panel has
// given up its gel, so g must not be used any more.
class PanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Protein state is shared by the whole class, so it is put back before a test builds its
        // panel; otherwise one test could see what another left behind.
        Protein::resetClassState(5000);
        panel = std::make_unique<PrintableGelPanel>(&master, &events);
        panel->resize(800, 600);
        // The layout is run by hand, since a widget that is not shown gets no layout pass by
        // itself.
        panel->doLayout();
        g = panel->getGel();
    }

    // A 600 x 400 gel over pH 3 to 10 and 2000 to 300000 Da.
    void standardRange()
    {
        // The size comes first and the range second; tests read positions after both. One pH unit
        // is then 600 / 7 = 85.7 pixels, and a factor of 150 in mass covers the 400 pixels.
        panel->setGelSize(600, 400);
        panel->setPhMW(3.0f, 10.0f, 300000.0f, 2000.0f);
    }

    QPoint at(float pI, float MW) const
    {
        // The calculator takes the natural logarithm of the mass, not the mass. The result is
        // relative to the gel, not to the panel.
        return g->getPositionCalculator()->getPosition(pI, lnf(MW));
    }

    GelMouseEvent event(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers mods = Qt::NoModifier, int clicks = 1) const
    {
        return GelMouseEvent{g, pos, button, mods, clicks};
    }

    // A drag in the current mode from a to b, then the release at b.
    void drag(const QPoint &a, const QPoint &b)
    {
        // No press is sent, so the first drag event sets the start point and the second the far
        // corner.
        events.mouseDragged(event(a));
        events.mouseDragged(event(b));
        events.mouseReleased(event(b));
    }

    // Members are destroyed in reverse order: the panel goes first, while the master and the
    // handler it points to still exist. Keep this order.
    FakeMaster master;
    GelPanelEvents events{&master};
    std::unique_ptr<PrintableGelPanel> panel;
    gel *g = nullptr;
};

TEST_F(PanelTest, ConstructionAppliesTheDefaultCalibrationAndAxes)
{
    EXPECT_NEAR(g->getMass2(), 139000.0f, 1000.0f) << "top";
    EXPECT_NEAR(g->getMass1(), 13800.0f, 200.0f) << "bottom";
    EXPECT_EQ(g->getPh1(), 3.0f);
    EXPECT_EQ(g->getPh2(), 10.0f);
    ASSERT_NE(g->getDefaultSetting(), nullptr);
    EXPECT_EQ(g->getDefaultSetting()->getCMass1(), 94000.0f);
    EXPECT_EQ(g->getDefaultSetting()->getRealLength(), 177.0f);
    ASSERT_NE(g->getActualSetting(), nullptr);
    EXPECT_FALSE(g->getActualSetting()->isPlainRange());

    EXPECT_EQ(panel->getColor(), QColor(236, 233, 178));
    EXPECT_EQ(g->getGelColor(), QColor(236, 233, 178));
    EXPECT_TRUE(g->hasLineBorder());
    EXPECT_EQ(panel->getPhScale()->getAxisTitle(), QStringLiteral("pH"));
    EXPECT_EQ(panel->getMWScale()->getAxisTitle(), QStringLiteral("kDa"));
    EXPECT_EQ(panel->getPhScale()->getOrientation(), AxisScale::HORIZONTAL);
    EXPECT_FALSE(panel->getPhScale()->isLogarithmic());
    EXPECT_EQ(panel->getMWScale()->getOrientation(), AxisScale::VERTICAL);
    EXPECT_TRUE(panel->getMWScale()->isLogarithmic());
    EXPECT_EQ(panel->getMWScale()->getLabel(94000.0f), QStringLiteral("94.00"));
    EXPECT_EQ(g->getScale1(), panel->getMWScale());
    EXPECT_EQ(g->getScale2(), panel->getPhScale());
}

TEST_F(PanelTest, LayoutPutsTheAxesBesideTheGel)
{
    const QRect gr = g->geometry();
    const QRect xr = panel->getPhScale()->geometry();
    const QRect yr = panel->getMWScale()->geometry();
    EXPECT_EQ(xr.left(), gr.left());
    EXPECT_EQ(xr.width(), gr.width());
    // QRect::right() and bottom() are the last pixel inside, hence the + 1 to get the edge where
    // the neighbour starts. The pH axis touches the gel from above, the mass axis from the left.
    EXPECT_EQ(xr.bottom() + 1, gr.top());
    EXPECT_EQ(xr.top(), GelPanel::INSET);
    EXPECT_EQ(yr.top(), gr.top());
    EXPECT_EQ(yr.height(), gr.height());
    EXPECT_EQ(yr.right() + 1, gr.left());
    EXPECT_EQ(yr.left(), GelPanel::INSET);
    EXPECT_EQ(gr.right() + 1 + GelPanel::INSET, panel->width());
    EXPECT_EQ(gr.bottom() + 1 + GelPanel::INSET, panel->height());
    EXPECT_GT(gr.width(), 600);
    EXPECT_GE(yr.width(), panel->getMWScale()->sizeHint().width());
}

TEST_F(PanelTest, RangeAndLookForwarders)
{
    panel->setPhMW(4.0f, 9.0f, 200000.0f, 5000.0f);
    // setPhMW takes the top mass before the bottom mass, while the getters number them the other
    // way round: mass 2 is the top. Masses are compared with a tolerance, the pH ends exactly.
    EXPECT_NEAR(g->getMass2(), 200000.0f, 1.0f);
    EXPECT_NEAR(g->getMass1(), 5000.0f, 0.5f);
    EXPECT_EQ(g->getPh1(), 4.0f);
    EXPECT_EQ(g->getPh2(), 9.0f);
    ASSERT_NE(g->getActualSetting(), nullptr);
    const gelSettings s = panel->getSettings();
    EXPECT_EQ(s.getMW1(), g->getMass1()) << "mass1 is the bottom MW";
    EXPECT_EQ(s.getMW2(), g->getMass2());
    EXPECT_EQ(s.getPh1(), 4.0f);

    panel->setColor(QColor(Qt::white));
    EXPECT_EQ(panel->getColor(), QColor(Qt::white));
    EXPECT_EQ(g->getGelColor(), QColor(Qt::white));
    EXPECT_EQ(g->getActualSetting()->getGelColor(), QColor(Qt::white));
    panel->setSpotColor(QColor(Qt::blue));
    EXPECT_EQ(panel->getSpotColor(), QColor(Qt::blue));
    EXPECT_EQ(g->getActualSetting()->getSpotColor(), QColor(Qt::blue));
    panel->setSpotSize(9);
    EXPECT_EQ(g->getSpotSize(), 9);
    panel->setTickFontSize(17);
    EXPECT_EQ(panel->getTickFontSize(), 17);
    EXPECT_EQ(panel->getMWScale()->getTickFontSize(), 17);
    panel->enableAntiAlias(false);
    EXPECT_FALSE(panel->getAntiAliasStatus());
    panel->setCorrection(0.5f);
    EXPECT_EQ(g->getCorrection(), 0.5f);
    EXPECT_EQ(panel->getGelSettings(), g->getSettings());

    // The default calibration again: 94000 Da at 30 and 43000 Da at 90 on a length of 177. The log
    // mass falls by ln(94000 / 43000) / 60 = 0.01303 per unit, so the top is 94000 * e^0.391,
    // about 139000, and the bottom 43000 * e^-1.134, about 13800.
    panel->setGel(94000.0f, 43000.0f, 30.0f, 90.0f, 177.0f);
    EXPECT_NEAR(g->getMass2(), 139000.0f, 1000.0f);
    GelSetting persisted = GelSetting::getInstance();
    panel->setGel(persisted);
    // Applying a whole setting also brings its pH range: the right end is 12 now, not the 9 set
    // above.
    EXPECT_EQ(g->getPh2(), 12.0f);
}

TEST_F(PanelTest, CoordinatesAreGelPixelsShiftedByTheGelPosition)
{
    standardRange();
    // (6.5 - 3) / 7 * 600 = 300 across, and the top mass is at y = 0. The gel's position is added
    // because panel coordinates are wanted.
    EXPECT_EQ(panel->getCoordinates(6.5f, 300000.0f), g->pos() + QPoint(300, 0));
    EXPECT_EQ(panel->getCoordinates(3.0f, 2000.0f), g->pos() + QPoint(0, 400));
}

TEST_F(PanelTest, PaintGelDrawsGelAndAxes)
{
    master.setVisible({protein("A", 6.5f, 50000.0f)});
    QImage img(panel->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        panel->paintGel(p);
    }
    const QRect gr = g->geometry();
    // The spot has the same x as the centre, since 6.5 is the middle of pH 3 to 10, but lies
    // higher: ln(139000 / 50000) / ln(139000 / 13800) = 0.44 of the height. The centre pixel
    // therefore shows bare gel.
    EXPECT_EQ(img.pixel(gr.center()), qRgb(236, 233, 178));
    EXPECT_EQ(img.pixel(gr.topLeft()), qRgb(0, 0, 0)) << "line border";
    const QPoint spot = at(6.5f, 50000.0f) + gr.topLeft();
    EXPECT_EQ(img.pixel(spot), qRgb(0, 0, 0));
    // Axis labels left of the gel.
    int dark = 0;
    for (int y = gr.top(); y < gr.bottom(); ++y)
        for (int x = 0; x < gr.left(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                ++dark;
    EXPECT_GT(dark, 20);
}

TEST_F(PanelTest, DisposeAllDropsEverything)
{
    panel->disposeAll();
    EXPECT_EQ(panel->getGel(), nullptr);
    EXPECT_EQ(panel->getMaster(), nullptr);
    // With the gel given up, painting, setting a range and selecting must still return quietly
    // instead of reaching for it.
    panel->repaint();
    panel->setPhMW(3.0f, 10.0f, 1e5f, 1e3f);
    EXPECT_TRUE(panel->getSelectedProteins(0, 0, 10, 10).empty());
}

TEST_F(PanelTest, ReadOutShowsPHAndMWUnderTheMouse)
{
    standardRange();
    QLineEdit ph;
    QLineEdit mw;
    events.mouseMoved(event(QPoint(300, 0)));
    EXPECT_TRUE(ph.text().isEmpty()) << "no fields yet";
    events.setpHMWOutput(&ph, &mw);
    events.mouseMoved(event(QPoint(300, 0)));
    EXPECT_EQ(ph.text(), numtext::format(6.5, QStringLiteral("0.00")));
    EXPECT_EQ(mw.text(), numtext::format(300.0, QStringLiteral("0.00")));
    events.mouseMoved(event(QPoint(0, 400)));
    EXPECT_EQ(ph.text(), numtext::format(3.0, QStringLiteral("0.00")));
    EXPECT_EQ(mw.text(), numtext::format(2.0, QStringLiteral("0.00")));
    // Events of other components are ignored.
    events.mouseMoved(GelMouseEvent{panel.get(), QPoint(600, 0)});
    EXPECT_EQ(ph.text(), numtext::format(3.0, QStringLiteral("0.00")));
}

TEST_F(PanelTest, EachModeShowsItsCursor)
{
    events.setZoomCursor(QCursor(Qt::CrossCursor));
    events.setZoominCursor(QCursor(Qt::PointingHandCursor));
    events.setZoomoutCursor(QCursor(Qt::ForbiddenCursor));
    struct Case {
        int mode;
        Qt::CursorShape shape;
    } cases[] = {{GelPanelEvents::NOTHING, Qt::ArrowCursor},
                 {GelPanelEvents::ZOOM, Qt::CrossCursor},
                 {GelPanelEvents::SELECT, Qt::CrossCursor},
                 {GelPanelEvents::ZOOMIN, Qt::PointingHandCursor},
                 {GelPanelEvents::ZOOMOUT, Qt::ForbiddenCursor},
                 {GelPanelEvents::MOVE, Qt::SizeAllCursor},
                 {17, Qt::ArrowCursor}};
    // Mode 17 is unknown to the handler and gets the arrow, like NOTHING. The cursor is read after
    // mouseEntered, which applies it to the gel.
    for (const Case &c : cases) {
        events.setMDMode(c.mode);
        EXPECT_EQ(events.getMDMode(), c.mode);
        events.mouseEntered(event(QPoint()));
        EXPECT_EQ(g->cursor().shape(), c.shape) << c.mode;
    }
    events.setSelectCursor(QCursor(Qt::WaitCursor));
    events.setMDMode(GelPanelEvents::SELECT);
    events.mouseEntered(event(QPoint()));
    EXPECT_EQ(g->cursor().shape(), Qt::CrossCursor) << "the select mode shows the zoom cursor";

    // Without a zoom cursor the gel falls back to its own.
    GelPanelEvents bare(&master);
    bare.setMDMode(GelPanelEvents::ZOOM);
    bare.mouseEntered(event(QPoint()));
    // Qt sets this attribute in setCursor() and clears it in unsetCursor(), so false means that
    // the cursor applied by the modes above was taken back.
    EXPECT_FALSE(g->testAttribute(Qt::WA_SetCursor));
}

TEST_F(PanelTest, TheCursorIconsShipWithTheProgram)
{
    for (const char *name : {":/icons/zoomin_cursor.gif", ":/icons/zoomout_cursor.gif"}) {
        const QImage icon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_EQ(icon.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "transparent background";
        EXPECT_EQ(icon.pixel(14, 12) & 0xffffff, 0u) << "black centre mark at the hot spot";
    }
}

// A panel with four known spots on the standard range. alpha and beta are 0.01 pH or 0.86 pixels
// apart, so one click hits both. The order a, b, c, d is the plot-list order that decides which
// hit counts as the first.
class ClickTest : public PanelTest
{
  protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        standardRange();
        // a and b overlap; c lies elsewhere.
        a = protein("alpha", 5.0f, 20000.0f);
        b = protein("beta", 5.01f, 20000.0f);
        c = protein("gamma", 8.0f, 50000.0f);
        d = protein("delta", 9.0f, 10000.0f);
        master.setVisible({a, b, c, d});
    }
    ProteinPtr a, b, c, d;
};

TEST_F(ClickTest, ClickOnNothingClearsSelectionInfoAndMarks)
{
    master.select({a, c});
    g->setMarkedProteins({a, c});
    // (590, 10) is about pH 9.9 and 265000 Da, far from the four spots. A null protein is
    // reported, so that the info shown can be cleared.
    events.mouseClicked(event(QPoint(590, 10)));
    ASSERT_EQ(master.infos.size(), 1u);
    EXPECT_EQ(master.infos[0].protein, nullptr);
    EXPECT_TRUE(master.selected().empty());
    EXPECT_TRUE(g->getMarkedProteins().empty());
    EXPECT_FALSE(a->isMarked);
}

TEST_F(ClickTest, ClickSelectsAllHitsAndMarksThem)
{
    events.mouseClicked(event(at(5.0f, 20000.0f)));
    // View rows are sorted descending by name: beta before alpha.
    EXPECT_EQ(master.selected(), (std::vector<ProteinPtr>{b, a}));
    ASSERT_EQ(master.infos.size(), 1u);
    EXPECT_EQ(master.infos[0].protein, a) << "the first hit in plot-list order";
    EXPECT_EQ(master.infos[0].second, nullptr);
    EXPECT_TRUE(a->isMarked);
    EXPECT_TRUE(b->isMarked);
    EXPECT_EQ(master.menus, 0);

    // Control adds the first hit to the selection.
    events.mouseClicked(event(at(8.0f, 50000.0f), Qt::LeftButton, Qt::ControlModifier));
    EXPECT_EQ(master.selected(), (std::vector<ProteinPtr>{c, b, a}));
    EXPECT_TRUE(c->isMarked);
    EXPECT_EQ(master.infos.back().protein, c);

    // A plain click replaces the selection.
    events.mouseClicked(event(at(9.0f, 10000.0f)));
    EXPECT_EQ(master.selected(), (std::vector<ProteinPtr>{d}));
    EXPECT_FALSE(a->isMarked);
}

TEST_F(ClickTest, RightClickKeepsAMultipleSelectionAndOpensTheMenu)
{
    master.select({a, c, d});
    const QPoint p = at(9.0f, 10000.0f);
    events.mouseClicked(event(p, Qt::RightButton));
    EXPECT_EQ(master.menus, 1);
    EXPECT_EQ(master.menuSource, g);
    EXPECT_EQ(master.menuPos, p);
    // Three rows were selected, so the right click leaves the selection alone and reports nothing,
    // even for a spot that is part of it.
    EXPECT_EQ(master.selected().size(), 3u);
    EXPECT_TRUE(master.infos.empty());

    // With one or no row selected the first hit becomes the selection.
    for (const std::vector<ProteinPtr> &before :
         {std::vector<ProteinPtr>{c}, std::vector<ProteinPtr>{}}) {
        master.select(before);
        events.mouseClicked(event(at(5.0f, 20000.0f), Qt::RightButton));
        EXPECT_EQ(master.selected(), (std::vector<ProteinPtr>{a}));
        EXPECT_EQ(master.infos.back().protein, a);
    }
    EXPECT_EQ(master.menus, 3);

    // Right button with Control is not the plain right click: no menu.
    master.select({c});
    events.mouseClicked(event(at(5.0f, 20000.0f), Qt::RightButton, Qt::ControlModifier));
    EXPECT_EQ(master.menus, 3);
    EXPECT_EQ(master.selected(), (std::vector<ProteinPtr>{c, a}));
}

TEST_F(ClickTest, DoubleClickOpensTheDetailsOfTheFirstHit)
{
    events.mouseClicked(event(at(5.0f, 20000.0f), Qt::LeftButton, Qt::NoModifier, 2));
    // A click count of 2 first reports like a plain click and then once more with second set, so
    // one event leaves two entries.
    ASSERT_EQ(master.infos.size(), 2u);
    EXPECT_EQ(master.infos[0].second, nullptr);
    EXPECT_EQ(master.infos[1].protein, a);
    EXPECT_NE(master.infos[1].second, nullptr);
}

TEST_F(ClickTest, ClicksWorkWithoutAListWidget)
{
    // Without a list there is no selection to go by, yet the hit must still be reported and
    // marked.
    master.withList = false;
    events.mouseClicked(event(at(5.0f, 20000.0f)));
    EXPECT_EQ(master.infos.back().protein, a);
    EXPECT_TRUE(a->isMarked);
}

TEST_F(ClickTest, EventsOfOtherComponentsAreIgnored)
{
    GelMouseEvent e = event(at(5.0f, 20000.0f));
    e.source = panel.get();
    events.mouseClicked(e);
    events.mouseDragged(e);
    events.mouseReleased(e);
    EXPECT_TRUE(master.infos.empty());
    EXPECT_FALSE(events.isDragging());
}

TEST_F(PanelTest, ClickZoomKeepsTheClickedPointUnderTheCursor)
{
    standardRange();
    events.setMDMode(GelPanelEvents::ZOOMIN);
    const float lnSpan = lnf(300000.0f) - lnf(2000.0f);
    const float massAtCursor = g->getMass(100);
    events.mouseClicked(event(QPoint(300, 100)));
    // The zoom factor is 1.5 around the clicked point: pH 6.5 is at mid-width, the span goes from
    // 7 to 7 / 1.5 = 4.667, and the ends are 6.5 - 2.333 and 6.5 + 2.333. The mass span shrinks by
    // the same factor on the log scale.
    EXPECT_NEAR(g->getPh1(), 4.1667f, 1e-4f);
    EXPECT_NEAR(g->getPh2(), 8.8333f, 1e-4f);
    EXPECT_NEAR(lnf(g->getMass2()) - lnf(g->getMass1()), lnSpan / 1.5f, 1e-4f);
    EXPECT_NEAR(g->getMass(100), massAtCursor, massAtCursor * 1e-3f);
    EXPECT_TRUE(master.infos.empty()) << "no spot click in zoom modes";

    events.setMDMode(GelPanelEvents::ZOOMOUT);
    events.mouseClicked(event(QPoint(300, 100)));
    EXPECT_NEAR(g->getPh1(), 3.0f, 1e-4f);
    EXPECT_NEAR(g->getPh2(), 10.0f, 1e-4f);
    EXPECT_NEAR(lnf(g->getMass2()) - lnf(g->getMass1()), lnSpan, 1e-4f);

    // A reversed pH axis becomes ascending.
    panel->setPhMW(10.0f, 3.0f, 300000.0f, 2000.0f);
    events.setMDMode(GelPanelEvents::ZOOMIN);
    events.mouseClicked(event(QPoint(0, 100)));
    EXPECT_LT(g->getPh1(), g->getPh2());
}

TEST_F(PanelTest, ZoomDragNeedsTwoPixelsAndChangesOnlyWhatDiffers)
{
    standardRange();
    QSlider slider;
    slider.setRange(0, 200);
    slider.setValue(50);
    events.setTimeSlider(&slider);
    events.setMDMode(GelPanelEvents::ZOOM);
    const float top = g->getMass2();

    drag(QPoint(100, 100), QPoint(101, 101));
    EXPECT_EQ(g->getPh1(), 3.0f);
    EXPECT_EQ(g->getMass2(), top);
    EXPECT_FALSE(events.isDragging());
    EXPECT_EQ(slider.value(), 50);

    // Two pixels to the right, no vertical motion: only pH would change,
    // and its span of 0.023 is below 0.1, so nothing changes.
    drag(QPoint(100, 100), QPoint(102, 100));
    EXPECT_EQ(g->getPh1(), 3.0f);
    EXPECT_EQ(g->getMass2(), top);
    EXPECT_EQ(slider.value(), 100);

    g->setCorrection(0.7f);
    // Both values are taken before the drag, which redefines what pixels 100 and 200 mean. The
    // drag must also put the correction back from 0.7 to 1.
    const float p1 = g->getPh(100);
    const float p2 = g->getPh(200);
    drag(QPoint(100, 100), QPoint(200, 100));
    EXPECT_EQ(g->getPh1(), p1);
    EXPECT_EQ(g->getPh2(), p2);
    EXPECT_EQ(g->getMass2(), top) << "equal masses leave the MW range";
    EXPECT_EQ(g->getCorrection(), 1.0f);
    EXPECT_EQ(events.getZoomEnd(), QPoint(200, 100));
}

TEST_F(PanelTest, ZoomDragSetsBothRangesFromTheCorners)
{
    standardRange();
    events.setMDMode(GelPanelEvents::ZOOM);
    const float top = g->getMass(100);
    const float bottom = g->getMass(300);
    drag(QPoint(150, 100), QPoint(450, 300));
    // The corner masses move to the edges of the 400-pixel height; the pH ends are 3 + 150 * 7 /
    // 600 = 4.75 and 3 + 450 * 7 / 600 = 8.25.
    EXPECT_NEAR(g->getMass(0), top, top * 1e-4f);
    EXPECT_NEAR(g->getMass(400), bottom, bottom * 1e-4f);
    EXPECT_NEAR(g->getPh1(), 4.75f, 1e-4f);
    EXPECT_NEAR(g->getPh2(), 8.25f, 1e-4f);
}

TEST_F(PanelTest, RectangleDragsInEveryDirectionMeanTheSameRectangle)
{
    // Corners (150, 100) and (450, 300), dragged from each of the four.
    const QPoint tl(150, 100), br(450, 300), tr(450, 100), bl(150, 300);
    const struct {
        const char *what;
        QPoint from, to;
    } cases[] = {{"down and right", tl, br},
                 {"up and left", br, tl},
                 {"down and left", tr, bl},
                 {"up and right", bl, tr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        standardRange();
        const float top = g->getMass(100);
        const float bottom = g->getMass(300);
        events.setMDMode(GelPanelEvents::ZOOM);
        events.mouseDragged(event(c.from));
        events.mouseDragged(event(c.to));
        EXPECT_TRUE(g->hasRubberBand()) << "the band shows while dragging";
        events.mouseReleased(event(c.to));
        EXPECT_NEAR(g->getMass(0), top, top * 1e-4f);
        EXPECT_NEAR(g->getMass(400), bottom, bottom * 1e-4f);
        EXPECT_NEAR(g->getPh1(), 4.75f, 1e-4f);
        EXPECT_NEAR(g->getPh2(), 8.25f, 1e-4f);

        standardRange();
        auto inside = protein("inside", g->getPh(300), g->getMass(200));
        auto outside = protein("outside", g->getPh(500), g->getMass(200));
        master.setVisible({inside, outside});
        master.groupImports = 0;
        events.setMDMode(GelPanelEvents::SELECT);
        events.mouseDragged(event(c.from));
        events.mouseDragged(event(c.to));
        EXPECT_TRUE(g->hasRubberBand());
        events.mouseReleased(event(c.to));
        EXPECT_EQ(master.groupImports, 1);
        EXPECT_EQ(events.getList(), (std::vector<ProteinPtr>{inside}));
        EXPECT_EQ(g->getPh1(), 3.0f) << "selection does not zoom";
    }

    // A reversed pH axis stays reversed: the left edge keeps the left pH.
    standardRange();
    panel->setPhMW(10.0f, 3.0f, 300000.0f, 2000.0f);
    const float left = g->getPh(150), right = g->getPh(450);
    events.setMDMode(GelPanelEvents::ZOOM);
    drag(br, tl);
    EXPECT_NEAR(g->getPh1(), left, 1e-4f);
    EXPECT_NEAR(g->getPh2(), right, 1e-4f);
    // Small drags in any direction do nothing.
    standardRange();
    drag(QPoint(100, 100), QPoint(99, 99));
    EXPECT_EQ(g->getPh1(), 3.0f);
    EXPECT_FALSE(events.isDragging());
}

TEST_F(PanelTest, RectangleSelectionBecomesAnImport)
{
    standardRange();
    auto a = protein("a", 5.0f, 20000.0f);
    auto b = protein("b", 6.0f, 30000.0f);
    auto c = protein("c", 9.0f, 200000.0f);
    master.setVisible({a, b, c});
    events.setMDMode(GelPanelEvents::SELECT);
    const QPoint pa = at(5.0f, 20000.0f);
    const QPoint pb = at(6.0f, 30000.0f);
    // The rectangle leaves 5 pixels around the spots: it starts left of and below a, at about
    // (166, 221), and ends right of and above b, at about (262, 179). c at pH 9 is near x = 514,
    // outside.
    events.mouseDragged(event(pa - QPoint(5, -5)));
    events.mouseDragged(event(pb + QPoint(5, -5)));
    EXPECT_TRUE(g->hasRubberBand() || pb.y() - 5 <= pa.y() + 5);
    events.mouseReleased(event(pb + QPoint(5, -5)));
    EXPECT_EQ(master.groupImports, 1);
    EXPECT_EQ(master.importSource, &events);
    EXPECT_TRUE(master.importNameIsNull) << "the master asks for the name";
    EXPECT_EQ(master.imported, (std::vector<ProteinPtr>{a, b}));
    EXPECT_EQ(events.getList(), master.imported);
    EXPECT_EQ(g->getPh1(), 3.0f) << "selection does not zoom";
}

TEST_F(PanelTest, MoveDragPansBothRanges)
{
    standardRange();
    events.setMDMode(GelPanelEvents::MOVE);
    // 60 pixels are 60 * 7 / 600 = 0.7 pH, so the range becomes 2.3 to 9.3. Without vertical
    // motion the masses stay, up to rounding.
    const float dPh = g->getPh(160) - g->getPh(100);
    events.mouseDragged(event(QPoint(100, 100)));
    events.mouseDragged(event(QPoint(160, 100)));
    EXPECT_NEAR(g->getPh1(), 3.0f - dPh, 1e-4f) << "moving right shows lower pH";
    EXPECT_NEAR(g->getPh2(), 10.0f - dPh, 1e-4f);
    EXPECT_NEAR(g->getMass2(), 300000.0f, 30.0f);

    // The same drag goes on from (160, 100), so this step is purely vertical. 40 of 400 pixels
    // shift the log masses by a tenth of the span, about 0.5.
    const float lnTop = lnf(g->getMass(0));
    const float dLn = lnf(g->getMass(100)) - lnf(g->getMass(140));
    events.mouseDragged(event(QPoint(160, 140)));
    EXPECT_NEAR(lnf(g->getMass(0)), lnTop + dLn, 1e-3f) << "moving down shows higher MW";
    events.mouseReleased(event(QPoint(160, 140)));
    EXPECT_FALSE(events.isDragging());

    // Moving up never takes the bottom below 1 Da; the span stays.
    panel->setPhMW(3.0f, 10.0f, 100.0f, 2.0f);
    const float span = lnf(g->getMass(0)) - lnf(g->getMass(400));
    events.mouseDragged(event(QPoint(100, 300)));
    // 300 of 400 pixels would shift the log masses by 0.75 * ln(50) = 2.93 and put the bottom at 2
    // * e^-2.93, about 0.1 Da. The shift stops at 1 Da instead, and the top follows to 50 Da, so
    // that the span is kept.
    events.mouseDragged(event(QPoint(100, 0)));
    EXPECT_NEAR(g->getMass(400), 1.0f, 1e-3f);
    EXPECT_NEAR(lnf(g->getMass(0)) - lnf(g->getMass(400)), span, 1e-3f);
}

TEST_F(PanelTest, MoveFollowsAReversedPHAxis)
{
    standardRange();
    panel->setPhMW(10.0f, 3.0f, 300000.0f, 2000.0f);
    events.setMDMode(GelPanelEvents::MOVE);
    // fabs is needed since pH falls to the right here. The same 0.7 is now added: the left end
    // goes to 10.7.
    const float dPh = std::fabs(g->getPh(160) - g->getPh(100));
    events.mouseDragged(event(QPoint(100, 100)));
    events.mouseDragged(event(QPoint(160, 100)));
    EXPECT_NEAR(g->getPh1(), 10.0f + dPh, 1e-4f);
}

// Real Qt events through the event filter.
class EventSmokeTest : public ClickTest
{
  protected:
    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
              Qt::MouseButtons buttons)
    {
        // button is the one that caused the event, buttons those held down afterwards; a move has
        // no causing button. sendEvent() runs the event filter before it returns, so results can
        // be checked at once.
        QMouseEvent e(type, QPointF(pos), QPointF(g->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(g, &e);
    }
};

TEST_F(EventSmokeTest, ReleaseWithoutMotionIsAClick)
{
    const QPoint p = at(5.0f, 20000.0f);
    send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(master.infos.size(), 1u);
    EXPECT_EQ(master.infos[0].protein, a);

    // Qt's double-click event makes the second click count 2.
    send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(master.infos.size(), 3u);
    EXPECT_NE(master.infos[2].second, nullptr);
}

TEST_F(EventSmokeTest, DragIsNoClickAndZooms)
{
    events.setMDMode(GelPanelEvents::ZOOM);
    send(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(110, 110), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(300, 300), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(g->hasRubberBand());
    send(QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(master.infos.empty());
    EXPECT_NEAR(g->getPh1(), g->getPh(0), 1e-6f);
    EXPECT_GT(g->getPh1(), 3.5f);
}

TEST_F(EventSmokeTest, QTestClickOnAShownPanel)
{
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // Range and size are set after the window is up, since showing it can lay the panel out again
    // and change the gel's size; at() has to match the size that receives the click.
    standardRange();
    g->resize(600, 400);
    QTest::mouseClick(g, Qt::LeftButton, Qt::NoModifier, at(8.0f, 50000.0f));
    ASSERT_FALSE(master.infos.empty());
    EXPECT_EQ(master.infos.back().protein, c);
    EXPECT_EQ(master.infos.back().second, nullptr);
    // QTest sends the double-click event alone; the window system follows it with a release.
    QTest::mouseDClick(g, Qt::LeftButton, Qt::NoModifier, at(8.0f, 50000.0f));
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, at(8.0f, 50000.0f));
    EXPECT_EQ(master.infos.back().protein, c);
    EXPECT_NE(master.infos.back().second, nullptr) << "the double click opens the details";
    panel->hide();
}

// A paint device that records the text runs drawn on it.
using RecordingEngine = test::TextEngine;
using RecordingDevice = test::TextPage;

TEST_F(PanelTest, RubberBandLabelsAndCount)
{
    standardRange();
    master.setVisible(
        {protein("a", 5.0f, 20000.0f), protein("b", 6.0f, 30000.0f), protein("c", 9.0f, 30000.0f)});
    g->drawRect(60, 0, 300, 400);
    RecordingDevice device;
    {
        QPainter p(&device);
        g->paintComponent(p);
    }
    QStringList texts;
    for (const auto &r : device.engine.runs)
        texts << r.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("300 kDa"), QStringLiteral("2 kDa"),
                                  numtext::format(3.7, QStringLiteral("0.0")),
                                  numtext::format(6.5, QStringLiteral("0.0")),
                                  QStringLiteral("2 spots")}));
    // The MW labels end left of the band, the pH labels sit above its top edge.
    ASSERT_EQ(device.engine.runs.size(), 5u);
    EXPECT_LT(device.engine.runs[0].pos.x(), 60.0);
    EXPECT_LT(device.engine.runs[2].pos.y(), 1.0);
    EXPECT_GT(device.engine.runs[4].pos.x(), 60.0);
}

class PrintTest : public PanelTest
{
  protected:
    // Prints page 0 on a recording device and returns a copy of the runs, since the device is gone
    // after the call. The painter is ended before the device is read.
    std::vector<RecordingEngine::Run> printRuns(int *result = nullptr)
    {
        RecordingDevice device;
        QPainter p(&device);
        const int r = panel->print(p, PageFormat::letter(), 0);
        p.end();
        if (result)
            *result = r;
        images = device.engine.images;
        return device.engine.runs;
    }
    static QString texts(const std::vector<RecordingEngine::Run> &runs)
    {
        QStringList l;
        for (const auto &r : runs)
            l << r.text;
        return l.join(QStringLiteral("|"));
    }
    int images = 0;
};

TEST_F(PrintTest, OnePageWithItsCaption)
{
    standardRange();
    auto a = protein("a", 5.0f, 20000.0f);
    a->setOrganism(QStringLiteral("Escherichia coli"));
    // The third protein lies at pH 13, beyond the right end of 10, so the caption counts 2 of the
    // 3.
    master.setVisible({a, protein("b", 6.0f, 30000.0f), protein("far", 13.0f, 30000.0f)});
    const QSize before = panel->size();
    int result = -1;
    const auto runs = printRuns(&result);
    EXPECT_EQ(result, PrintableGelPanel::PAGE_EXISTS);
    EXPECT_EQ(texts(runs),
              QStringLiteral("Calculated 2D map of |Escherichia coli|2| proteins on gel|pH-range: "
                             "|3.00 - 10.00| (pH units)|MW-range: |300.00 - 2.00| (kDa)|created by "
                             "Pelnora"));
    ASSERT_EQ(runs.size(), 11u);
    EXPECT_EQ(runs[0].font.pixelSize(), 24);
    EXPECT_FALSE(runs[0].font.italic());
    EXPECT_TRUE(runs[1].font.italic());
    EXPECT_EQ(runs[1].font.pixelSize(), 24);
    EXPECT_GT(runs[1].pos.x(), runs[0].pos.x());
    EXPECT_TRUE(runs[2].font.bold()) << "the protein count";
    EXPECT_FALSE(runs[3].font.bold());
    EXPECT_TRUE(runs[5].font.bold());
    EXPECT_TRUE(runs[8].font.bold());
    EXPECT_EQ(runs[3].font.pixelSize(), 12);
    EXPECT_TRUE(runs[10].font.italic());
    EXPECT_EQ(runs[10].font.pixelSize(), 18);
    EXPECT_GE(runs[0].pos.x(), 72.0) << "inside the printable area";
    EXPECT_GE(runs[0].pos.y(), 72.0);
    EXPECT_EQ(images, 1) << "the panel";
    EXPECT_EQ(panel->size(), before) << "the screen layout is restored";
}

TEST_F(PrintTest, LongOrganismNamesShrinkTheTitle)
{
    auto a = protein("a", 5.0f, 20000.0f);
    a->setOrganism(
        QStringLiteral("Very long organism name subspecies with a strain designation XYZ"));
    master.setVisible({a});
    const auto runs = printRuns();
    ASSERT_GE(runs.size(), 2u);
    const int size = runs[0].font.pixelSize();
    EXPECT_LT(size, 24);
    EXPECT_EQ(runs[1].font.pixelSize(), size);
    const double width = QFontMetricsF(runs[0].font).horizontalAdvance(runs[0].text) +
                         QFontMetricsF(runs[1].font).horizontalAdvance(runs[1].text);
    // 468 is the printable width, 612 - 2 * 72. Both parts of the title shrink together, so that
    // they fit on one line in the same size.
    EXPECT_LE(width, 468.0);
}

TEST_F(PrintTest, NoOrganismOrNoProteinsPrintsThePlainTitle)
{
    for (bool withProtein : {true, false}) {
        master.setVisible(withProtein ? std::vector<ProteinPtr>{protein("a", 5.0f, 20000.0f)}
                                      : std::vector<ProteinPtr>{});
        int result = -1;
        const auto runs = printRuns(&result);
        EXPECT_EQ(result, PrintableGelPanel::PAGE_EXISTS);
        ASSERT_GE(runs.size(), 2u);
        EXPECT_EQ(runs[0].text, QStringLiteral("Calculated 2D map of "));
        EXPECT_EQ(runs[0].font.pixelSize(), 24);
        // With no organism name to print, the title's second run is left out and the protein count
        // follows directly.
        EXPECT_EQ(runs[1].text, withProtein ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

TEST_F(PrintTest, OnlyPageZeroExists)
{
    EXPECT_EQ(panel->getNumberOfPages(), 1);
    EXPECT_EQ(panel->getPrintable(0), panel.get());
    const PageFormat pf = panel->getPageFormat(0);
    EXPECT_EQ(pf.width, 612.0);
    EXPECT_EQ(pf.height, 792.0);
    EXPECT_EQ(pf.imageableX, 72.0);
    EXPECT_EQ(pf.imageableY, 72.0);
    EXPECT_EQ(pf.imageableWidth, 468.0);
    EXPECT_EQ(pf.imageableHeight, 648.0);
    EXPECT_EQ(panel->getPageFormat(), PageFormat::letter());
    for (int bad : {1, -1}) {
        try {
            panel->getPageFormat(bad);
            ADD_FAILURE() << bad;
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), "page index not valid");
        }
        EXPECT_THROW(panel->getPrintable(bad), std::out_of_range);
    }
    RecordingDevice device;
    QPainter p(&device);
    EXPECT_EQ(panel->print(p, PageFormat::letter(), 1), PrintableGelPanel::NO_SUCH_PAGE);
    p.end();
    EXPECT_TRUE(device.engine.runs.empty());
}

// Records where on the paper the page's printable area starts.
class PageOriginPanel : public PrintableGelPanel
{
  public:
    using PrintableGelPanel::print;
    using PrintableGelPanel::PrintableGelPanel;
    // Printing to a QPrinter ends up in this override, which notes the origin and then draws the
    // page as usual. The using declaration above keeps the other print overloads visible, as this
    // one would hide them. printer must be set before printing.
    int print(QPainter &g, const PageFormat &pf, int pageIndex) override
    {
        // Device pixels of the painter start at the paper's corner in full-page
        // mode and at the printable area otherwise.
        const double res = printer->resolution();
        const QPointF device = g.combinedTransform().map(QPointF(pf.imageableX, pf.imageableY));
        const QPointF start =
            printer->fullPage()
                ? QPointF()
                : QPointF(printer->pageLayout().paintRectPixels(static_cast<int>(res)).topLeft());
        // Pixels become points of 1/72 inch: at 1200 dots per inch, 900 pixels are 900 * 72 / 1200
        // = 54.
        origin = (device + start) * 72.0 / res;
        return PrintableGelPanel::print(g, pf, pageIndex);
    }
    QPrinter *printer = nullptr;
    QPointF origin{-1.0, -1.0};
};

TEST_F(PrintTest, ThePageStartsAtThePrintableAreaOfThePrinter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PageOriginPanel page(&master, &events);
    page.resize(800, 600);
    page.doLayout();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("margins.pdf")));
    // Left and top margins differ, so swapped axes would show in the result.
    printer.setPageMargins(QMarginsF(54.0, 36.0, 54.0, 36.0), QPageLayout::Point);
    page.printer = &printer;
    ASSERT_TRUE(page.print(printer));
    EXPECT_NEAR(page.origin.x(), 54.0, 0.5);
    EXPECT_NEAR(page.origin.y(), 36.0, 0.5);
}

TEST_F(PrintTest, PrintsToAPdfFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("gel.pdf"));
    auto a = protein("a", 5.0f, 20000.0f);
    a->setOrganism(QStringLiteral("Bacillus subtilis"));
    master.setVisible({a});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    ASSERT_TRUE(panel->print(printer));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_TRUE(data.startsWith("%PDF"));
    EXPECT_GT(data.size(), 2000);
}

} // namespace
