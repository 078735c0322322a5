/*
 * Paints whole gel panels, with a gel, a pH axis above it, an MW axis to its left and optionally a
 * colour bar at the right, and checks where the parts end up. layoutGelPanel is first tested alone
 * as arithmetic on rectangles. The painting tests then look for its cells in the picture by
 * comparing exact colours, starting from the settings that picture() supplies.
 */
#include "render/GelPanelPainter.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pelnora;

namespace
{

// A picture over pH 3 to 10 and 2000 to 300000 Da with red spots and both axes.
GelPanelPicture picture()
{
    GelPanelPicture p;
    p.look.spot_color = QColor(Qt::red);
    p.look.AAon = false;
    p.look.gel_color = QColor(236, 233, 178);
    p.background = QColor(Qt::white);
    p.phAxis.setOrientation(AxisScale::HORIZONTAL);
    p.phAxis.setLogarithmic(false);
    p.phAxis.setAxisTitle(QStringLiteral("pH"));
    p.mwAxis.setAxisTitle(QStringLiteral("kDa"));
    return p;
}

ProteinPtr protein(float pI, float MW)
{
    return std::make_shared<Protein>(QStringLiteral("p"), pI, MW);
}

// Pixels of this colour inside r.
int count(const QImage &image, const QRect &r, QRgb colour)
{
    // The colour must match exactly, so blended pixels are not counted. QRect's right and bottom
    // are the last pixels inside, hence the inclusive loops.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST(GelPanelPainter, CellsFillThePanelInsideTheInsets)
{
    for (const QSize size : {QSize(640, 480), QSize(2000, 300), QSize(120, 90)}) {
        // The arguments 50 and 30 are the least width of the MW axis and the least height of the
        // pH axis. The sizes cover an ordinary, a very flat and a small panel.
        const GelPanelCells c = layoutGelPanel(size, 50, 30);
        EXPECT_EQ(c.gel.right(), size.width() - GEL_PANEL_INSET - 1);
        EXPECT_EQ(c.gel.bottom(), size.height() - GEL_PANEL_INSET - 1);
        EXPECT_EQ(c.phAxis.top(), GEL_PANEL_INSET);
        EXPECT_EQ(c.phAxis.left(), c.gel.left());
        EXPECT_EQ(c.phAxis.width(), c.gel.width());
        // QRect's bottom is its last row, so adding 1 gives the row where the gel must start: no
        // gap and no overlap between the cells.
        EXPECT_EQ(c.phAxis.bottom() + 1, c.gel.top());
        EXPECT_EQ(c.mwAxis.left(), GEL_PANEL_INSET);
        EXPECT_EQ(c.mwAxis.top(), c.gel.top());
        EXPECT_EQ(c.mwAxis.height(), c.gel.height());
        EXPECT_EQ(c.mwAxis.right() + 1, c.gel.left());
        // The axes may receive more than they asked for but never less.
        EXPECT_GE(c.mwAxis.width(), 50);
        EXPECT_GE(c.phAxis.height(), 30);
    }
    // A panel of its preferred size leaves the gel its least room.
    const QSize least = preferredGelPanelSize(50, 30);
    const GelPanelCells c = layoutGelPanel(least, 50, 30);
    EXPECT_EQ(c.mwAxis.width(), 50);
    EXPECT_EQ(c.phAxis.height(), 30);
    EXPECT_EQ(c.gel.size(), QSize(12, 12));
}

TEST(GelPanelPainter, SpotsAtTheEdgeStayInsideTheGel)
{
    GelPanelPicture p = picture();
    // Spots this large, centred on the pH limits 3 and 10, would reach past the gel's sides if the
    // painter did not clip them.
    p.look.spot_size = 30;
    p.proteins = {protein(3.0f, 20000.0f), protein(10.0f, 300000.0f), protein(6.5f, 20000.0f)};
    QImage image(640, 480, QImage::Format_RGB32);
    paintGelPanelPicture(image, p);

    // The cells are worked out again from the axes' preferred sizes, with font metrics taken for
    // the same image. Metrics of another device could give other sizes and shift the expected
    // cells.
    const int mw =
        p.mwAxis.preferredSize(AxisMetrics::of(p.mwAxis.axisFont(), &image), QSize()).width();
    const int ph =
        p.phAxis.preferredSize(AxisMetrics::of(p.phAxis.axisFont(), &image), QSize()).height();
    const GelPanelCells cells = layoutGelPanel(image.size(), mw, ph);
    const QRgb red = qRgb(255, 0, 0);
    const int inside = count(image, cells.gel, red);
    EXPECT_GT(inside, 0);
    // Equal counts mean that no red lies outside the gel cell. The check that inside is positive
    // keeps this from passing on a picture without spots.
    EXPECT_EQ(count(image, image.rect(), red), inside);
    // The gel keeps its colour and its border.
    EXPECT_EQ(image.pixel(cells.gel.center().x(), cells.gel.top() + 2), p.look.gel_color.rgb());
    EXPECT_EQ(image.pixel(cells.gel.left(), cells.gel.top() + 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));

    // Alone, the gel fills the picture.
    QImage plain(300, 200, QImage::Format_RGB32);
    paintGelPicture(plain, p);
    EXPECT_EQ(plain.pixel(0, 100), qRgb(0, 0, 0));
    EXPECT_EQ(plain.pixel(299, 100), qRgb(0, 0, 0));
    // pH 6.5 is halfway between 3 and 10, so the third protein is centred at x = 150 of 300, and
    // its spot is large enough to cover this row.
    EXPECT_EQ(plain.pixel(150, 100), red);
}

TEST(GelPanelPainter, TheColourBarTakesItsWidthAtTheRight)
{
    GelPanelPicture p = picture();
    QImage without(640, 480, QImage::Format_RGB32);
    paintGelPanelPicture(without, p);

    // The first picture was painted with no map set and serves as the reference; the same settings
    // are now painted again with a bar.
    p.barMap = std::make_shared<ColorMap>(QStringLiteral("rg"), 100);
    p.barWidth = 80;
    QImage with(640, 480, QImage::Format_RGB32);
    paintGelPanelPicture(with, p);

    // Right of the gel, inside the panel's inset.
    const QRect strip(640 - GEL_PANEL_INSET, 100, GEL_PANEL_INSET, 300);
    EXPECT_EQ(count(without, strip, qRgb(255, 255, 255)), strip.width() * strip.height());
    // The bar extends over the inset at the right edge, so less than a tenth of the strip may stay
    // white.
    EXPECT_LT(count(with, strip, qRgb(255, 255, 255)), strip.width() * strip.height() / 10);
    // The gel gives up the room: its right border moves left by the bar's width.
    const int y = 240;
    int borderWithout = 0;
    int borderWith = 0;
    // The last black pixel in the row is taken as the gel's right border. With the bar the search
    // stops at x = 560, so that black pixels within the bar are not mistaken for it.
    for (int x = 0; x < 640; ++x) {
        if (without.pixel(x, y) == qRgb(0, 0, 0))
            borderWithout = x;
        if (x < 640 - 80 && with.pixel(x, y) == qRgb(0, 0, 0))
            borderWith = x;
    }
    EXPECT_EQ(borderWithout - borderWith, 80);
}
