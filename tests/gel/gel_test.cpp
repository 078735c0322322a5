/*
 * Checks the gel component by painting it into images and reading pixels, and by asking it which
 * proteins lie at a point or in a rectangle. The GelTest fixture gives each test a new gel of 600
 * by 400 pixels with a fixed range; a test puts proteins on the master's plot list, changes
 * settings, calls paint() and probes pixels near the position at() returns. Painted spots are kept
 * in a cached layer, so some tests call repaint() after a change to have the layer drawn again.
 * Further tests call GelPainter directly, without the component, to check colours, sizes and
 * blending alone.
 */
#include "GelTestSupport.h"

#include "render/GelPainter.h"
#include "render/SpotPaint.h"
#include "gel/gel.h"
#include "gel/scale.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::testing;

namespace
{

// Must equal the gel colour set in SetUp(), because runWidth() and many checks treat a pixel of
// exactly this value as empty.
const QRgb kBackground = qRgb(236, 233, 178);

class GelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Proteins share class-wide state, such as the CAI range, which would otherwise carry over
        // from the test before.
        Protein::resetClassState(1000);
        g = std::make_unique<gel>(&master);
        g->resize(600, 400);
        // A pI range of 3 to 10 over 600 pixels puts pI 6.5 in column 300. MW runs on a
        // logarithmic scale, so the middle row belongs to the square root of 2000 * 300000, about
        // 24495. Many tests use this pair to hit the centre.
        g->setGel(2000.0f, 300000.0f, 3.0f, 10.0f);
        g->setGelColor(QColor(236, 233, 178));
    }

    // The component as painted on screen.
    QImage paint()
    {
        QImage img(g->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        g->paintComponent(p);
        return img;
    }

    // The calculator works with the logarithm of the MW, so callers here pass the plain value and
    // the conversion is done in one place.
    QPoint at(float pI, float MW) const
    {
        return g->getPositionCalculator()->getPosition(pI, lnf(MW));
    }

    // Width of the run of non-background pixels through the centre row of a spot.
    static int runWidth(const QImage &img, const QPoint &c)
    {
        // The window is 41 pixels wide, so that is the largest width it can report. Another spot
        // or mark in this row within 20 pixels would be counted too.
        int n = 0;
        for (int x = c.x() - 20; x <= c.x() + 20; ++x)
            if (x >= 0 && x < img.width() && img.pixel(x, c.y()) != kBackground)
                ++n;
        return n;
    }

    // Declared before the gel, so it is destroyed after the gel that points to it.
    FakeMaster master;
    std::unique_ptr<gel> g;
};

TEST_F(GelTest, EmptyGelShowsTheBackgroundColour)
{
    const QImage img = paint();
    EXPECT_EQ(img.pixel(0, 0), kBackground);
    EXPECT_EQ(img.pixel(599, 399), kBackground);
    EXPECT_EQ(img.pixel(300, 200), kBackground);
}

TEST_F(GelTest, SpotIsDrawnAtItsPIAndMW)
{
    auto p = protein("A", 6.5f, 24495.0f);
    master.setVisible({p});
    const QPoint c = at(6.5f, 24495.0f);
    EXPECT_EQ(c.x(), 300);
    EXPECT_NEAR(c.y(), 200, 1);
    const QImage img = paint();
    EXPECT_EQ(img.pixel(c), qRgb(0, 0, 0));
    // Ten pixels from the centre is well outside a five-pixel spot.
    EXPECT_EQ(img.pixel(c.x() + 10, c.y()), kBackground);
    // Five pixels across, anti-aliased edges included.
    EXPECT_GE(runWidth(img, c), 4);
    EXPECT_LE(runWidth(img, c), 6);
}

TEST_F(GelTest, CleavedProteinsArePlottedAtTheirMatureValues)
{
    auto p = protein("A", 5.0f, 50000.0f);
    p->setCleavedIEP(8.0f);
    p->setCleavedMW(20000.0f);
    p->setUseCleavedIEPWW(true);
    master.setVisible({p});
    const QImage img = paint();
    EXPECT_EQ(img.pixel(at(8.0f, 20000.0f)), qRgb(0, 0, 0));
    // The uncleaved position must stay empty, which shows that the spot moved and was not drawn
    // twice.
    EXPECT_EQ(img.pixel(at(5.0f, 50000.0f)), kBackground);
}

TEST_F(GelTest, EdgesAreInclusiveAndOutsideSpotsAreLeftOut)
{
    // The edges are read back from the gel instead of using 3, 300000 and 2000, so the comparison
    // uses exactly the floats that the mapping produces.
    const float left = g->getPh(0);
    const float top = g->getMass(0);
    const float bottom = g->getMass(400);
    // nextafter() gives the neighbouring float. A spot exactly on an edge is still drawn, while
    // one a single float step beyond the left or the bottom edge is not.
    struct Case {
        const char *what;
        float pI;
        float MW;
        bool drawn;
    } cases[] = {
        {"left edge, top edge", left, top, true},
        {"right edge, bottom edge", g->getPh(600), bottom, true},
        {"a hair left", std::nextafter(left, 0.0f), 20000.0f, false},
        {"a hair above the top", std::nextafter(top, 1e9f), 20000.0f, false},
        {"a hair below the bottom", 5.0f, std::nextafter(bottom, 0.0f), false},
    };
    for (const Case &c : cases) {
        auto p = protein(c.what, c.pI, c.MW);
        master.setVisible({p});
        GelPainter painter;
        QImage img(600, 400, QImage::Format_ARGB32_Premultiplied);
        // The painter fills this list with the spots it drew, which also works for spots at the
        // border, where a pixel probe could miss them.
        std::vector<GelPainter::DrawnSpot> drawn;
        painter.paintSpots(img, QPoint(), *g, master.visible->proteins(), g->getLook(), &drawn);
        EXPECT_EQ(drawn.size(), c.drawn ? 1u : 0u) << c.what;
    }
}

TEST_F(GelTest, InvisibleProteinsAreNotDrawn)
{
    // The protein stays on the plot list, so it is its own visible flag that keeps it from being
    // drawn.
    auto p = protein("A", 6.5f, 24495.0f);
    p->setVisible(false);
    master.setVisible({p});
    EXPECT_EQ(paint().pixel(at(6.5f, 24495.0f)), kBackground);
}

TEST_F(GelTest, ReversedMassRangeStillShowsItsSpots)
{
    // After a zoom drag upwards the bottom edge holds the larger MW.
    g->setGel(300000.0f, 2000.0f, 3.0f, 10.0f);
    auto p = protein("A", 6.5f, 24495.0f);
    master.setVisible({p});
    // Row 400 now holds the larger mass. The spot still falls on the middle row, since 24495 is
    // the logarithmic middle in either direction.
    EXPECT_GT(g->getMass(400), g->getMass(0));
    const QPoint c = at(6.5f, 24495.0f);
    EXPECT_EQ(paint().pixel(c), qRgb(0, 0, 0));
    EXPECT_EQ(g->getSelectedProteins(c.x() - 2, c.y() - 2, c.x() + 2, c.y() + 2).size(), 1u);
}

TEST_F(GelTest, ColourRulesApplyInTheirOrder)
{
    auto map = std::make_shared<ColorMap>(QStringLiteral("rg"), 100);
    map->setRange(2.0f, 10.0f);
    GelLook base;
    base.map = map;
    base.spot_color = QColor(Qt::blue);

    auto p = protein("A", 5.0f, 20000.0f);
    // The three values 6, 5 and 8 fall on different places in the map's range of 2 to 10, so the
    // resulting colour shows which rule decided. The own colour and the spot colour are different
    // again.
    p->setTMhelices(6);
    p->setCleavagePosition(20, 5.0f);
    p->setSignal(8.0f);
    p->color = QColor(Qt::magenta);
    auto few = protein("B", 5.0f, 20000.0f);
    few->setTMhelices(1);
    few->color = QColor(Qt::magenta);

    // The flags are tried in the order membrane, signal, CAI, and the first one switched on
    // decides. If the protein misses that rule's minimum, it gets the spot colour directly;
    // neither the later rules nor its own colour are tried.
    struct Case {
        const char *what;
        bool membrane, signal, cai;
        ProteinPtr protein;
        QColor expected;
    } cases[] = {
        {"helices win over signal", true, true, true, p, map->getColor(6.0f)},
        {"too few helices: spot colour, not own colour", true, false, false, few, QColor(Qt::blue)},
        {"probability", false, true, true, p, map->getColor(5.0f)},
        {"probability below minimum", false, true, false, few, QColor(Qt::blue)},
        {"CAI", false, false, true, p, map->getColor(8.0f)},
        {"CAI unset is clamped", false, false, true, few, map->getColor(-1.0f)},
        {"own colour", false, false, false, p, QColor(Qt::magenta)},
        {"spot colour", false, false, false, protein("C", 5.0f, 20000.0f), QColor(Qt::blue)},
    };
    for (const Case &c : cases) {
        // Each case changes a copy, so flags from one case do not reach the next.
        GelLook look = base;
        look.colorMembrane = c.membrane;
        look.colorSignal = c.signal;
        look.colorCodonUsage = c.cai;
        EXPECT_EQ(GelPainter::spotColor(*c.protein, look), c.expected) << c.what;
    }

    // The same on the gel's pixels: membrane and signal both on, the helix rule decides.
    Protein::resetClassState(1); // no CAI range: no CAI sizing
    g->setMembraneColorMap(map);
    g->colorMembrane(true);
    g->colorSignal(true);
    // Without anti-aliasing the centre pixel has the exact map colour and can be compared for
    // equality.
    g->setAntiAlias(false);
    master.setVisible({p});
    EXPECT_EQ(QColor(paint().pixel(at(5.0f, 20000.0f))), map->getColor(6.0f));
}

TEST_F(GelTest, SizeFactorsFollowTheSizeRule)
{
    // The value 0.5 lies halfway between 0 and 1, and the largest factor is 3. Linear gives 0.5 *
    // 3, square gives 0.25 * 3, and exponential gives 3 * e^0.5, about 4.95, which is more than 3.
    // The unknown method 7 is treated as linear.
    struct Case {
        std::int16_t method;
        float expected;
    } cases[] = {{GelLook::LINEAR, 1.5f},
                 {GelLook::SQUARE, 0.75f},
                 {GelLook::EXPONENTIAL, 3.0f * static_cast<float>(std::exp(0.5))},
                 {7, 1.5f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(GelPainter::sizeFactor(0.5f, 0.0f, 1.0f, c.method, 3), c.expected)
            << c.method;
}

TEST_F(GelTest, CaiSizingDecidesTheSpotSize)
{
    // CAI range 0 .. 1, the protein at 0.5: factor 0.75 with the square rule.
    auto lo = protein("lo", 4.0f, 100000.0f);
    // These two proteins only stretch the class-wide CAI range to 0 and 1. They sit on another
    // row, so they do not disturb the width measured for p.
    lo->setSignal(0.0f);
    auto hi = protein("hi", 9.0f, 100000.0f);
    hi->setSignal(1.0f);
    auto p = protein("A", 6.5f, 24495.0f);
    p->setSignal(0.5f);
    master.setVisible({lo, hi, p});
    g->setSpotSizeVisualisationMethod(gel::SQUARE, 3);
    g->setAntiAlias(false);
    g->setEnableE1(true); // the CAI rule comes first
    EXPECT_FLOAT_EQ(g->getSignalVisualisationFactor(*p), 0.75f);
    // floor(5 * 0.75 + 0.5) = 4 pixels wide.
    EXPECT_EQ(runWidth(paint(), at(6.5f, 24495.0f)), 4);

    // With this and experiment 1 switched off, no size rule is left and the spot returns to its
    // plain five pixels.
    g->setArrayDataVisualisation(false);
    g->setEnableE1(false);
    g->repaint();
    EXPECT_EQ(runWidth(paint(), at(6.5f, 24495.0f)), 5);
}

TEST_F(GelTest, ProteinWithoutCaiKeepsTheNormalSpotBesideCaiSizedOnes)
{
    // A codon-usage import left a CAI range; proteins loaded afterwards carry
    // no CAI, or an undefined one.
    auto lo = protein("lo", 4.0f, 100000.0f);
    // The range becomes 0.2 to 0.9, so CAI sizing is active for proteins that have a usable value.
    lo->setSignal(0.2f);
    auto hi = protein("hi", 9.0f, 100000.0f);
    hi->setSignal(0.9f);
    // Three ways of having no usable CAI. Each must give the normal five-pixel spot; a fraction
    // computed from -1 or NaN would make the spot vanish or leave its size undefined.
    struct Case {
        const char *what;
        std::function<void(Protein &)> cai;
    } cases[] = {{"never set", [](Protein &) {}},
                 {"minus one", [](Protein &p) { p.setSignal(-1.0f); }},
                 {"undefined", [](Protein &p) { p.setSignal(std::nanf("")); }}};
    g->setAntiAlias(false);
    for (const Case &c : cases) {
        auto p = protein("A", 6.5f, 24495.0f);
        c.cai(*p);
        master.setVisible({lo, hi, p});
        g->repaint();
        const QPoint at_ = at(6.5f, 24495.0f);
        EXPECT_EQ(runWidth(paint(), at_), 5) << c.what;
        // The hit test has to agree with the picture: a spot that is drawn can also be selected.
        EXPECT_EQ(g->getSelectedProteins(at_.x() - 2, at_.y() - 2, at_.x() + 2, at_.y() + 2).size(),
                  1u)
            << c.what;
    }
    // The CAI range is still in use: a protein at its minimum has no size.
    EXPECT_EQ(runWidth(paint(), at(4.0f, 100000.0f)), 0);
}

TEST_F(GelTest, ExperimentOverlaysUseTheirColoursAndSizes)
{
    auto a = protein("a", 4.0f, 100000.0f);
    // The zero values give each experiment its lower limit. Experiment 1 then runs from 0 to 2,
    // which puts p at its maximum and gives the full factor 3.
    a->setSignal(QStringLiteral("Array Experiment 1"), 0.0f);
    a->setSignal(QStringLiteral("Array Experiment 2"), 0.0f);
    auto p = protein("A", 6.5f, 24495.0f);
    p->setSignal(QStringLiteral("Array Experiment 1"), 2.0f);
    p->setSignal(QStringLiteral("Array Experiment 2"), 0.5f);
    // This protein is never put on the plot list. Its value only raises the upper limit of
    // experiment 2 to 1, so p lies halfway: factor 1.5, and floor(5 * 1.5 + 0.5) = 8 pixels.
    auto top = protein("t", 4.0f, 100000.0f);
    top->setSignal(QStringLiteral("Array Experiment 2"), 1.0f);
    master.setVisible({a, p});
    g->setAntiAlias(false);
    g->setEnableE1(true);
    g->setSpotcolor_e1(QColor(Qt::red));
    g->setTransparency_e1(1.0f);
    g->setSpotSizeVisualisationMethod(gel::LINEAR, 3);
    // Experiment 1: factor 3, 15 pixels, red.
    const QPoint c = at(6.5f, 24495.0f);
    QImage img = paint();
    EXPECT_EQ(img.pixel(c), qRgb(255, 0, 0));
    EXPECT_EQ(runWidth(img, c), 15);

    // Experiment 2 on top, half transparent green, half the factor: 8 pixels.
    g->setEnableE2(true);
    g->setSpotcolor_e2(QColor(Qt::green));
    g->setTransparency_e2(0.5f);
    g->repaint();
    img = paint();
    const QColor mixed(img.pixel(c));
    // Half of the red underneath remains and half of the green is added, so both channels end near
    // 127.
    EXPECT_NEAR(mixed.red(), 127, 2);
    EXPECT_NEAR(mixed.green(), 128, 2);
    // Six pixels out is beyond the 8-pixel green spot but still inside the 15-pixel red one, so
    // the lower overlay shows unmixed.
    EXPECT_EQ(QColor(img.pixel(c.x() + 6, c.y())), QColor(Qt::red));
}

TEST_F(GelTest, RadialFillFadesFromTheCentre)
{
    const SpotPaintContext ctx = SpotPaint(10, 10, 4).createContext();
    EXPECT_EQ(SpotPaint(10, 10, 4).getTransparency(), 1);
    // The raster starts at x = 8 on the centre row, two pixels left of the centre, and covers 7
    // pixels by 1.
    const QImage raster = ctx.getRaster(8, 10, 7, 1);
    // Distances 2, 1, 0 (taken as 1), 1, 2, 3, 4 from the centre.
    const int expected[] = {127, 191, 191, 191, 127, 63, 0};
    // Alpha is 255 * (1 - distance / radius) with the fraction cut off. With radius 4, distance 1
    // gives 191, 2 gives 127, 3 gives 63 and 4 gives 0.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(qAlpha(raster.pixel(i, 0)), expected[i]) << i;
        EXPECT_EQ(qRed(raster.pixel(i, 0)), 0);
    }
    // The centre counts as distance 1, so radius 2 gives half of 255. The point (3, 4) is 5 away,
    // outside the radius, and must give 0 and not a negative alpha.
    EXPECT_EQ(GelPainter::radialAlpha(0, 0, 2), 127);
    EXPECT_EQ(GelPainter::radialAlpha(3, 4, 2), 0);
}

TEST_F(GelTest, SoftSpotsAreDarkInTheMiddleAndLightAtTheRim)
{
    GelLook look;
    look.specialSpots = true;
    look.spot_size = 9;
    look.AAon = false;
    look.spot_color = QColor(Qt::red); // the soft fill is always black
    auto p = protein("A", 6.5f, 24495.0f);
    master.setVisible({p});
    QImage img(600, 400, QImage::Format_ARGB32_Premultiplied);
    // paintSpots() draws spots only and leaves the background to the caller, so white is used to
    // make alpha easy to read: the result is 255 minus alpha.
    img.fill(Qt::white);
    GelPainter painter;
    painter.paintSpots(img, QPoint(), *g, master.visible->proteins(), look);
    const QPoint c = at(6.5f, 24495.0f);
    // Radius 4: alpha 191 at the centre, 127 two pixels out.
    EXPECT_NEAR(qRed(img.pixel(c)), 255 - 191, 1);
    EXPECT_NEAR(qRed(img.pixel(c.x() + 2, c.y())), 255 - 127, 1);
    // Equal red and green mean grey, so the red spot colour had no influence.
    EXPECT_EQ(qRed(img.pixel(c)), qGreen(img.pixel(c)));
    EXPECT_EQ(img.pixel(c.x() + 6, c.y()), qRgb(255, 255, 255));
}

TEST_F(GelTest, SpotTransparencyBlendsWithTheBackground)
{
    GelLook look;
    look.AAon = false;
    // A black spot at half strength over white leaves about 127 in each channel.
    look.spot_transparency = 0.5f;
    auto p = protein("A", 6.5f, 24495.0f);
    master.setVisible({p});
    QImage img(600, 400, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    GelPainter painter;
    painter.paintSpots(img, QPoint(), *g, master.visible->proteins(), look);
    EXPECT_NEAR(qRed(img.pixel(at(6.5f, 24495.0f))), 127, 1);

    look.spot_transparency = 1.0f; // 1 and above: opaque
    img.fill(Qt::white);
    painter.paintSpots(img, QPoint(), *g, master.visible->proteins(), look);
    EXPECT_EQ(qRed(img.pixel(at(6.5f, 24495.0f))), 0);
}

TEST_F(GelTest, NamesAndMarksAreDrawnInTheTextColour)
{
    auto p = protein("Named", 6.5f, 24495.0f);
    p->paintText(true);
    master.setVisible({p});
    g->setAntiAlias(false);
    const QPoint c = at(6.5f, 24495.0f);
    QImage img = paint();
    // The lambda holds img by reference, so after a new paint() is assigned it counts in the new
    // picture. The limits accept red that is slightly mixed at the edges, but neither the pale
    // background nor the black spot.
    auto redIn = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 60)
                    ++n;
        return n;
    };
    // The name starts 5/2 + 3 = 5 pixels right of the centre, baseline at the centre.
    EXPECT_GT(redIn(c.x() + 5, c.x() + 60, c.y() - 12, c.y()), 10);
    // The strip left of the spot stays free of red, so the text runs to the right only and no mark
    // is drawn yet.
    EXPECT_EQ(redIn(c.x() - 30, c.x() - 4, c.y() - 12, c.y() + 12), 0);

    p->paintText(false);
    // The name is part of the cached layer, so the layer has to be drawn again to lose it. The
    // marks come on top of the layer and need no repaint().
    g->repaint();
    g->setMarkedProteins({p});
    EXPECT_TRUE(p->isMarked);
    img = paint();
    // A circle of diameter 14 around the spot, 2 pixels wide.
    EXPECT_GT(redIn(c.x() - 8, c.x() - 6, c.y() - 1, c.y() + 1), 0);
    EXPECT_GT(redIn(c.x() + 6, c.x() + 8, c.y() - 1, c.y() + 1), 0);
    // The circle is not filled, so the spot inside it stays visible.
    EXPECT_EQ(redIn(c.x() - 3, c.x() + 3, c.y() - 3, c.y() + 3), 0);

    auto q = protein("Q", 4.0f, 24495.0f);
    // Setting a new list replaces the old one: p loses its flag and its circle, although p is
    // still plotted.
    g->setMarkedProteins({q});
    EXPECT_FALSE(p->isMarked);
    EXPECT_TRUE(q->isMarked);
    img = paint();
    EXPECT_EQ(redIn(c.x() - 8, c.x() + 8, c.y() - 8, c.y() + 8), 0);
    // q is not on the plot list: no spot, so no circle either.
    const QPoint cq = at(4.0f, 24495.0f);
    EXPECT_EQ(redIn(cq.x() - 8, cq.x() + 8, cq.y() - 8, cq.y() + 8), 0);
}

TEST_F(GelTest, ManyMarksAtOnceCircleExactlyThePlottedOnes)
{
    // 80 plotted proteins in a row across the gel, and one marked protein that is not plotted.
    std::vector<ProteinPtr> plotted;
    // The pI values run from 3.2 to 9.52 and stay inside the gel. Neighbours are about 7 pixels
    // apart, so their circles overlap, and the checks below look for red near a few of them
    // without counting circles.
    for (int i = 0; i < 80; ++i)
        plotted.push_back(protein(QString::number(i), 3.2f + 0.08f * static_cast<float>(i),
                                  50000.0f));
    master.setVisible(plotted);
    g->setAntiAlias(false);
    // Paints once without marks, so the marked picture is drawn over an existing layer.
    paint();
    std::vector<ProteinPtr> marked = plotted;
    // Its mass puts it more than 100 rows below the plotted row, so red from the other circles
    // cannot reach the place checked for it.
    auto stray = protein("stray", 6.0f, 10000.0f);
    marked.push_back(stray);
    g->setMarkedProteins(marked);
    const QImage img = paint();
    auto redNear = [&](const QPoint &c) {
        int n = 0;
        for (int y = c.y() - 8; y <= c.y() + 8; ++y)
            for (int x = c.x() - 8; x <= c.x() + 8; ++x)
                if (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 60)
                    ++n;
        return n;
    };
    for (int i : {0, 40, 79})
        EXPECT_GT(redNear(at(3.2f + 0.08f * static_cast<float>(i), 50000.0f)), 0) << i;
    EXPECT_EQ(redNear(at(6.0f, 10000.0f)), 0);
}

TEST_F(GelTest, ResizedGelMapsWithItsNewSizeBeforeAnyRepaint)
{
    auto p = protein("A", 6.5f, 24495.0f);
    master.setVisible({p});
    // No paint follows the resize, so the range, the positions and the hit test must already work
    // with 300 by 200. The centre spot moves from column 300 to 150.
    g->resize(300, 200);
    EXPECT_FLOAT_EQ(g->getPh(300), 10.0f);
    EXPECT_FLOAT_EQ(g->getPh(150), 6.5f);
    const QPoint c = at(6.5f, 24495.0f);
    EXPECT_EQ(c.x(), 150);
    const auto hits = g->getSelectedProteins(c.x() - 2, c.y() - 2, c.x() + 2, c.y() + 2);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], p);
    EXPECT_EQ(paint().pixel(c), qRgb(0, 0, 0));
}

TEST_F(GelTest, SpotLayerIsCachedUntilSomethingChanges)
{
    master.setVisible({protein("A", 6.5f, 24495.0f)});
    paint();
    paint();
    // The second paint() reuses the layer of the first, so the spots were drawn once.
    EXPECT_EQ(g->getLayerPaintCount(), 1);
    g->setMarkedProteins(master.visible->proteins());
    g->drawRect(10, 10, 100, 100);
    paint();
    EXPECT_EQ(g->getLayerPaintCount(), 1) << "marks and band are drawn over the layer";

    // The changes are applied one after another to the same gel and add up. Each must cost exactly
    // one more layer, so both a missing and a repeated redraw would show.
    struct Change {
        const char *what;
        std::function<void()> apply;
    } changes[] = {
        {"repaint", [&] { g->repaint(); }},
        {"range", [&] { g->setGel(2000.0f, 200000.0f, 3.0f, 10.0f); }},
        {"size", [&] { g->resize(500, 400); }},
        {"spot size", [&] { g->setSpotSize(7); }},
        {"plot list", [&] { master.visible->add(protein("B", 5.0f, 30000.0f)); }},
        {"correction", [&] { g->setCorrection(0.5f); }},
    };
    int expected = 1;
    for (const Change &c : changes) {
        c.apply();
        paint();
        EXPECT_EQ(g->getLayerPaintCount(), ++expected) << c.what;
    }
}

TEST_F(GelTest, CorrectionStretchesSpotsDownwards)
{
    auto p = protein("A", 6.5f, 100000.0f);
    master.setVisible({p});
    g->setAntiAlias(false);
    // Position and mass are taken before the correction is set, as the reference for the stretched
    // picture.
    const QPoint c = at(6.5f, 100000.0f);
    const float massAtRow = g->getMass(c.y());
    g->setCorrection(2.0f);
    // Only the row is multiplied: a spot near row 88 moves to about row 175, still inside the 400
    // rows, and its column stays the same.
    EXPECT_EQ(paint().pixel(c.x(), c.y() * 2), qRgb(0, 0, 0));
    // A row y' reads back the MW of row y'/2.
    EXPECT_FLOAT_EQ(g->getMass(c.y() * 2), massAtRow);
}

TEST_F(GelTest, RectangleAndPointHitTests)
{
    auto a = protein("a", 5.0f, 20000.0f);
    auto b = protein("b", 5.1f, 20000.0f);
    auto c = protein("c", 8.0f, 20000.0f);
    master.setVisible({a, b, c});
    // At 600 pixels for 7 pI units, a and b are about 9 pixels apart, while c lies more than 200
    // pixels further right and stays out of both searches.
    const QPoint pa = at(5.0f, 20000.0f);
    const QPoint pb = at(5.1f, 20000.0f);
    // Corners in any order; plot-list order.
    auto hits = g->getSelectedProteins(pb.x() + 1, pa.y() + 2, pa.x() - 1, pa.y() - 2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], a);
    EXPECT_EQ(hits[1], b);
    EXPECT_TRUE(g->getSelectedProteins(0, 0, 10, 10).empty());

    // The distance between the two spots is used as the radius: with exactly d the second spot is
    // found, and with one pixel less it is not.
    const int d = pb.x() - pa.x();
    EXPECT_EQ(g->getSelectedProteins(pa, d).size(), 2u) << "the radius is inclusive";
    EXPECT_EQ(g->getSelectedProteins(pa, d - 1).size(), 1u);
}

TEST_F(GelTest, ToolTipTexts)
{
    // Starts without a CAI range, because the first texts must not contain a CAI line.
    Protein::resetClassState(1);
    auto plain = protein("ABC1", 5.0f, 20000.0f);
    // Name and short name are equal here, and the tool tip then shows the text only once.
    plain->setName(QStringLiteral("ABC1"));
    auto full = protein("dnaK", 5.0f, 20000.0f);
    full->setName(QStringLiteral("chaperone <DnaK> & co"));
    full->setCleavagePosition(23, 0.75f);
    full->setTMhelices(2);
    auto half = protein("x<y", 5.0f, 20000.0f);
    // A probability of 0.5 and a single helix are both too little to be mentioned, while 0.75 and
    // 2 helices in the other protein are.
    half->setCleavagePosition(23, 0.5f);
    half->setTMhelices(1);

    const QPoint pos = at(5.0f, 20000.0f);
    EXPECT_EQ(g->getToolTipText(pos), QStringLiteral("Right click on spots to open context menu"));

    master.setVisible({plain});
    EXPECT_EQ(g->getToolTipText(pos),
              QStringLiteral("<html><font face=\"sansserif\">ABC1</font></html>"));
    master.setVisible({half});
    // Names are escaped before they go into the HTML; otherwise "x<y" would be read as the start
    // of a tag.
    EXPECT_EQ(
        g->getToolTipText(pos),
        QStringLiteral("<html><font face=\"sansserif\">x&lt;y<br>name of x&lt;y</font></html>"));
    // Both proteins sit at the same point, and the tool tip describes the first one on the plot
    // list.
    master.setVisible({full, plain});
    EXPECT_EQ(g->getToolTipText(pos),
              QStringLiteral("<html><font face=\"sansserif\">dnaK<br>chaperone &lt;DnaK&gt; &amp; "
                             "co<br><font color=\"red\">Predicted secretory protein:<br>Cleavage "
                             "probability: 0.75<br>Cleavage position: 23</font><br><font "
                             "color=\"green\">Predicted membrane protein:<br>Predicted membrane "
                             "helices: 2</font></font></html>"));

    // With a CAI range every tool tip shows the CAI.
    plain->setSignal(0.25f);
    full->setSignal(0.5f);
    master.setVisible({plain});
    EXPECT_EQ(g->getToolTipText(pos),
              QStringLiteral("<html><font face=\"sansserif\">ABC1<br><font color=\"blue\">CAI: "
                             "0.25</font></font></html>"));
    // Three pixels beside the centre is already outside the five-pixel spot, so the general hint
    // is shown.
    EXPECT_EQ(g->getToolTipText(QPoint(pos.x() + 3, pos.y())),
              QStringLiteral("Right click on spots to open context menu"));
}

TEST_F(GelTest, RubberBandShowsOnlyWhenDrawnRightAndDown)
{
    master.setVisible({protein("A", 6.5f, 24495.0f)});
    const QPoint c = at(6.5f, 24495.0f);
    // Compares with pure red, so only the band's own lines are counted.
    auto redPixels = [](const QImage &img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == qRgb(255, 0, 0))
                    ++n;
        return n;
    };
    auto yellowPixels = [](const QImage &img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == qRgb(255, 255, 0))
                    ++n;
        return n;
    };
    // The corners are given from top left to bottom right, the direction in which the band shows.
    g->drawRect(c.x() - 100, c.y() - 100, c.x() + 100, c.y() + 100);
    EXPECT_TRUE(g->hasRubberBand());
    QImage img = paint();
    EXPECT_EQ(img.pixel(c.x() - 100, c.y()), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(c.x() + 100, c.y() + 50), qRgb(255, 0, 0));
    EXPECT_GT(yellowPixels(img), 50) << "the count box";

    g->drawRect(QRect(c.x() - 50, c.y() - 50, 100, 100), false);
    img = paint();
    // The right line is drawn at left plus width, so a rectangle from -50 with width 100 has it at
    // +50.
    EXPECT_EQ(img.pixel(c.x() + 50, c.y()), qRgb(255, 0, 0));
    EXPECT_GT(yellowPixels(img), 50) << "the rectangle form counts too";

    // Upwards or to the left: nothing shows.
    g->drawRect(c.x() + 100, c.y() + 100, c.x() - 100, c.y() - 100);
    EXPECT_FALSE(g->hasRubberBand());
    EXPECT_EQ(redPixels(paint()), 0);
    // Going up is enough to hide the band, even when the drag goes to the right.
    g->drawRect(c.x() - 100, c.y() + 100, c.x() + 100, c.y() - 100);
    EXPECT_EQ(redPixels(paint()), 0);

    // repaint() removes the band.
    g->drawRect(10, 10, 200, 200);
    g->repaint();
    EXPECT_EQ(redPixels(paint()), 0);
}

TEST_F(GelTest, PersistedSettingsApplyAndRoundTrip)
{
    // A copy, so the changes below do not reach the shared instance.
    GelSetting s = GelSetting::getInstance();
    s.setGelColor(static_cast<std::int32_t>(0x00102030)); // alpha forced opaque
    s.setSize(QSize(300, 200));
    s.setColorMembraneStatus(true);
    s.setCorrection(1.5f);
    g->setGel(s);
    EXPECT_EQ(g->size(), QSize(300, 200));
    EXPECT_EQ(g->getGelColor(), QColor(0x10, 0x20, 0x30));
    // The settings carry their own range and replace the one from SetUp(), which ended at pI 10.
    EXPECT_EQ(g->getPh2(), 12.0f);
    EXPECT_EQ(g->getMass1(), 2000.0f);
    EXPECT_EQ(g->getCorrection(), 1.5f);
    EXPECT_TRUE(g->isColorMembrane());
    // Membrane colouring needs a colour map, and the gel must have one after switching it on from
    // settings, although the test never sets a map.
    ASSERT_TRUE(g->getMembraneColorMap());
    EXPECT_EQ(g->getMembraneColorMap()->getColorString(), QStringLiteral("0bgr"));
    EXPECT_EQ(g->getSpotColorBackup(), QColor(Qt::black));

    GelSetting back = g->getSettings();
    // What comes back equals what went in except for the colour, whose alpha byte is now 0xff.
    GelSetting expected = s;
    expected.setGelColor(static_cast<std::int32_t>(0xff102030));
    EXPECT_EQ(back, expected);

    EXPECT_EQ(gel::getDefaultGelSetting(), GelSetting::getDefaultGelSetting());
}

TEST_F(GelTest, RepaintKeepsTheAxesInStep)
{
    // The axes are declared before the gel that points to them, so they are destroyed after it.
    scale mw;
    scale ph;
    gel withAxes(&master, &mw, &ph);
    withAxes.resize(600, 400);
    withAxes.setGel(2000.0f, 300000.0f, 4.0f, 9.0f);
    withAxes.repaint();
    // The mass axis takes its maximum from the top row and its minimum from the bottom row of 400.
    EXPECT_FLOAT_EQ(mw.getMaxValue(), withAxes.getMass(0));
    EXPECT_FLOAT_EQ(mw.getMinValue(), withAxes.getMass(400));
    // For the pI axis the maximum is the value at the left edge, so it is the smaller number here.
    EXPECT_FLOAT_EQ(ph.getMaxValue(), 4.0f);
    EXPECT_FLOAT_EQ(ph.getMinValue(), 9.0f);
    EXPECT_EQ(withAxes.toolTip(), gel::TOOLTIP_PLACEHOLDER);

    // A correction of 0 or less leaves the axes alone.
    withAxes.setGel(2000.0f, 100000.0f, 5.0f, 6.0f);
    withAxes.setCorrection(0.0f);
    withAxes.repaint();
    // The range now starts at pI 5, yet the axis still shows 4, because repaint() skipped it.
    EXPECT_FLOAT_EQ(ph.getMaxValue(), 4.0f);
}

TEST_F(GelTest, PaintGelDrawsOntoAnyPainter)
{
    auto p = protein("A", 6.5f, 24495.0f);
    // The flag is set directly on the protein, without setMarkedProteins(), and is enough to get a
    // circle.
    p->isMarked = true;
    master.setVisible({p});
    g->setAntiAlias(false);
    const QPoint c = at(6.5f, 24495.0f);
    // A scaled painter on an image of another format goes through QPainter.
    QImage img(300, 200, QImage::Format_RGB888);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        // Half scale fits the 600 by 400 gel exactly into the 300 by 200 image, so positions have
        // to be halved as well.
        painter.scale(0.5, 0.5);
        g->paintGel(painter);
    }
    EXPECT_EQ(img.pixel(c / 2), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255)) << "no background";

    // A translated painter on a premultiplied image stamps directly.
    QImage direct(700, 500, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::white);
    {
        QPainter painter(&direct);
        painter.translate(50, 40);
        g->paintGel(painter);
    }
    EXPECT_EQ(direct.pixel(c + QPoint(50, 40)), qRgb(0, 0, 0));
    // 57 is the translation of 50 plus 7, the radius of the mark circle.
    EXPECT_EQ(qRed(direct.pixel(c + QPoint(57, 40))), 255) << "mark circle";
    EXPECT_EQ(qGreen(direct.pixel(c + QPoint(57, 40))), 0);
}

TEST_F(GelTest, RenderAndPaintIntoATargetRectangle)
{
    auto p = protein("A", 6.5f, 24495.0f);
    master.setVisible({p});
    // The range has its own size of 200 by 100, so positions are computed for the target rectangle
    // and not for the fixture's gel.
    GelRange range;
    range.setGelSize(QSize(200, 100));
    range.setGel(2000.0f, 300000.0f, 3.0f, 10.0f);
    GelLook look;
    look.AAon = false;
    GelPainter painter;
    QImage page(400, 300, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        QPainter g2(&page);
        painter.paint(g2, QRect(100, 50, 200, 100), range, master.visible->proteins(), look);
    }
    EXPECT_EQ(page.pixel(100, 50), kBackground);
    // One pixel left of the rectangle must stay white: the background fills the target and nothing
    // beside it.
    EXPECT_EQ(page.pixel(99, 50), qRgb(255, 255, 255));
    const QPoint c = range.getPositionCalculator()->getPosition(6.5f, lnf(24495.0f));
    // Positions from the range start at 0, 0, so the corner of the target rectangle has to be
    // added.
    EXPECT_EQ(page.pixel(c + QPoint(100, 50)), qRgb(0, 0, 0));
    EXPECT_EQ(painter.stampCount(), 1u);
}

TEST_F(GelTest, LargeAndDegenerateSpotsDoNotBreakPainting)
{
    auto p = protein("A", 6.5f, 24495.0f);
    master.setVisible({p});
    // Sizes 0 and -3 must not upset the painter, and the last size is above the stamp limit, so it
    // has to be drawn another way.
    for (int size : {0, -3, 1, GelPainter::MAX_STAMP_SIZE + 100}) {
        g->setSpotSize(size);
        const QImage img = paint();
        // The spot sits on row 200 in this column, so only the oversized one reaches up to row 0.
        EXPECT_EQ(img.pixel(300, 0),
                  size > GelPainter::MAX_STAMP_SIZE ? qRgb(0, 0, 0) : kBackground)
            << size;
    }
    // A zero-size gel paints nothing.
    g->resize(0, 0);
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&img);
    g->paintComponent(painter);
    // With no area there is no layer to create, and painting has to return before using one.
    EXPECT_TRUE(g->getLayer().isNull());
}

TEST_F(GelTest, DisposeDropsMasterAxesAndCalculatorTarget)
{
    // Fetched before dispose(), so the test can check afterwards that the calculator has let go of
    // the gel.
    auto calc = g->getPositionCalculator();
    g->dispose();
    EXPECT_EQ(g->getMaster(), nullptr);
    EXPECT_EQ(g->getProteins(), nullptr);
    EXPECT_EQ(calc->getTargetGel(), nullptr);
    // Hit tests must still work after dispose() and find nothing, since there is no plot list to
    // search.
    EXPECT_TRUE(g->getSelectedProteins(0, 0, 600, 400).empty());
}

} // namespace
