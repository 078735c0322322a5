/*
 * Paints into small in-memory images and reads single pixels back, to check how gel spots,
 * landmarks, the rubber band, the zoomed image and the selection circle are drawn. Positions come
 * from the geometry functions, imagePosTransform and selectionCircle, so the expected pixels
 * follow from their arithmetic. Painters live in inner blocks that end before the pixels are read,
 * so that painting is finished by then. The first test differs: it asks which proteins are drawn
 * when the bounds of a gel are not numbers.
 */
#include "model/Protein.h"
#include "model/Spot.h"
#include "render/ExpGelGeometry.h"
#include "render/ExpGelPainter.h"
#include "render/GelPainter.h"
#include "render/GelRange.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace pelnora;
using namespace pelnora::gelview;

namespace
{

ProteinPtr protein(const QString &shortName, float pI, float mw)
{
    auto p = std::make_shared<Protein>(QStringLiteral("name of ") + shortName, pI, mw);
    p->setShortName(shortName);
    return p;
}

QImage whiteImage(int w, int h)
{
    // A new QImage holds undefined pixels, so it must be filled before unpainted areas can be
    // compared with white. In this format pixels read back as opaque, which lets them equal qRgb
    // values directly.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

bool isBlue(QRgb c)
{
    // The margins accept a blue slightly blended with white, as antialiasing may leave it.
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}

// A gel whose pH read-out is not a number everywhere, as under a
// calibration without an inverse.
class NoInverseRange : public GelRange
{
  public:
    // Comparisons with NaN are false, so a range check written as "inside the bounds" would drop
    // every protein, while one written as "outside the bounds" drops none.
    float getPh(int) override { return std::numeric_limits<float>::quiet_NaN(); }
};

void standardRange(GelRange &r)
{
    // Both ranges in the bounds test get these same settings, so the pH read-out is their only
    // difference.
    r.setGelSize(QSize(600, 400));
    r.setGel(2000.0f, 300000.0f, 3.0f, 10.0f);
}

} // namespace

TEST(GelPainterBounds, BoundsThatAreNotNumbersSkipNothing)
{
    NoInverseRange noInverse;
    GelRange plain;
    standardRange(noInverse);
    standardRange(plain);
    // pH 15 lies outside the range 3 to 10 and 1.0e7 outside 2000 to 300000, so each of the two
    // outsiders breaks one axis alone.
    const ProteinPtr beyondPh = protein("beyond pH", 15.0f, 50000.0f);
    const ProteinPtr inside = protein("inside", 6.5f, 50000.0f);
    const ProteinPtr beyondMw = protein("beyond MW", 6.5f, 1.0e7f);

    // With finite bounds a protein beyond the pH range is left out ...
    EXPECT_FALSE(GelPainter::spotPosition(plain, *beyondPh).has_value());
    EXPECT_TRUE(GelPainter::spotPosition(plain, *inside).has_value());
    // ... with bounds that are not numbers the pH test limits nothing,
    EXPECT_TRUE(GelPainter::spotPosition(noInverse, *beyondPh).has_value());
    EXPECT_TRUE(GelPainter::spotPosition(noInverse, *inside).has_value());
    // while the MW axis, whose bounds are numbers, still does.
    EXPECT_FALSE(GelPainter::spotPosition(noInverse, *beyondMw).has_value());

    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    GelPainter painter;
    GelLook look;
    std::vector<GelPainter::DrawnSpot> drawn;
    painter.paintSpots(image, QPoint(0, 0), noInverse, {beyondPh, inside, beyondMw}, look, &drawn);
    // The painting has to agree with spotPosition: the protein beyond the MW range is missing and
    // the other two are recorded in the order they were passed.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].protein, beyondPh.get());
    EXPECT_EQ(drawn[1].protein, inside.get());
}

TEST(ExpGelPainter, LandmarkCrossAndNameThroughTheTransform)
{
    QImage img = whiteImage(300, 150);
    const QList<Spot> spots{Spot(100, 50, protein("AB", 5, 10000))};
    {
        QPainter g(&img);
        g.setRenderHint(QPainter::Antialiasing, true);
        paintLandmarks(g, spots, imagePosTransform(0, 0, 2.0, 2.0), QFont());
    }
    // A blue cross centred at (200, 100), 5 pixels to each side.
    for (int d = -5; d <= 5; ++d) {
        // The arms must stay 11 pixels long at magnification 2: the transform moves the centre but
        // does not scale the cross.
        EXPECT_TRUE(isBlue(img.pixel(200 + d, 100))) << "x " << 200 + d;
        EXPECT_TRUE(isBlue(img.pixel(200, 100 + d))) << "y " << 100 + d;
    }
    EXPECT_EQ(img.pixel(194, 100), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(207, 100), qRgb(255, 255, 255));
    // Just off the centre, so white here means that the arms are one pixel wide and sharp despite
    // antialiasing.
    EXPECT_EQ(img.pixel(201, 101), qRgb(255, 255, 255));
    // The name starts at x = 208, above its baseline at y = 100.
    bool nameLeftOf208 = false;
    bool name = false;
    // The scan starts at x = 202 to keep clear of the vertical arm at x = 200, which also occupies
    // some of these rows.
    for (int y = 80; y < 100; ++y) {
        for (int x = 202; x < 208; ++x)
            nameLeftOf208 |= img.pixel(x, y) != qRgb(255, 255, 255);
        for (int x = 208; x < 240; ++x)
            name |= img.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_FALSE(nameLeftOf208);
    EXPECT_TRUE(name);
}

TEST(ExpGelPainter, RubberBandInvertsOnceAndPaintingItAgainErasesIt)
{
    struct Case {
        const char *what;
        QRect r;
    };
    // The flat and thin rows have opposite sides that coincide. Drawing all four sides there would
    // invert the same pixels twice and leave them white.
    const Case cases[] = {
        {"rectangle", {10, 20, 30, 15}},
        {"flat", {10, 20, 30, 0}},
        {"thin", {10, 20, 0, 15}},
        {"one pixel high inside", {10, 20, 30, 1}},
    };
    for (const Case &c : cases) {
        QImage img = whiteImage(60, 50);
        {
            QPainter g(&img);
            paintRubberBand(g, c.r);
        }
        // Every outline pixel, corners included, is inverted; the inside is not.
        const int x2 = c.r.x() + c.r.width();
        const int y2 = c.r.y() + c.r.height();
        EXPECT_EQ(img.pixel(c.r.x(), c.r.y()), qRgb(0, 0, 0)) << c.what;
        EXPECT_EQ(img.pixel(x2, y2), qRgb(0, 0, 0)) << c.what;
        EXPECT_EQ(img.pixel(x2, c.r.y()), qRgb(0, 0, 0)) << c.what;
        EXPECT_EQ(img.pixel(c.r.x(), y2), qRgb(0, 0, 0)) << c.what;
        // With a width or height of 0 or 1 the two outlines touch or coincide, and there is no
        // inside pixel to look at.
        if (c.r.width() > 1 && c.r.height() > 1) {
            EXPECT_EQ(img.pixel(c.r.x() + 1, c.r.y() + 1), qRgb(255, 255, 255)) << c.what;
        }
        EXPECT_EQ(img.pixel(x2 + 1, y2), qRgb(255, 255, 255)) << c.what;
        {
            QPainter g(&img);
            paintRubberBand(g, c.r);
        }
        // Inverting twice restores each pixel, so the band can be removed without repainting what
        // lies under it. Comparing the whole image also catches stray pixels.
        EXPECT_EQ(img, whiteImage(60, 50)) << c.what;
    }
}

TEST(ExpGelPainter, ImageThroughTheTransformOnBlack)
{
    QImage image(2000, 1500, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(100, 100, qRgb(255, 0, 0));
    image.setPixel(1999, 1499, qRgb(0, 0, 255));
    // Left unfilled on purpose of the check: paintImage has to cover the whole view itself.
    QImage view(80, 60, QImage::Format_RGB32);
    {
        QPainter g(&view);
        // Magnification 4, image point (100, 100) at the top-left corner.
        paintImage(g, image, imagePosTransform(100, 100, 4.0, 4.0), view.size());
    }
    // One image pixel becomes a 4 x 4 block of exactly its own colour, so the enlargement must not
    // smooth between neighbours.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(view.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
    EXPECT_EQ(view.pixel(4, 0), qRgb(255, 255, 255));

    {
        // The image's last pixel at (0, 0), the rest of the view black.
        QPainter g(&view);
        // The view still holds the white of the first painting, so the black checked below has to
        // be painted over it.
        paintImage(g, image, imagePosTransform(1999, 1499, 4.0, 4.0), view.size());
    }
    EXPECT_EQ(view.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(view.pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(view.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(view.pixel(79, 59), qRgb(0, 0, 0));
}

TEST(ExpGelPainter, SelectionDiscColourAndErrorRanges)
{
    // Confidence reaches 20 pixels, inside the radius of 40, and prediction reaches 75, outside
    // it. That makes the circle orange.
    const SelectionCircle s = selectionCircle(QPoint(100, 100), 40, QPointF(100, 100), 1.0,
                                              {120, 80, 175, 25}, {120, 80, 175, 25}, 2);
    ASSERT_EQ(s.colour(), QColor(255, 200, 0));
    for (bool errorRange : {true, false}) {
        QImage img = whiteImage(250, 250);
        {
            QPainter g(&img);
            g.setRenderHint(QPainter::Antialiasing, true);
            paintSelection(g, s, errorRange, QFont());
        }
        // The disc at 30 % over white.
        const QRgb c = img.pixel(100, 115);
        EXPECT_NEAR(qRed(c), 255, 2);
        // Green is 0.3 * 200 + 0.7 * 255 = 238.5 and blue, absent from orange, is 178.5. The
        // tolerance absorbs the rounding of the blend.
        EXPECT_NEAR(qGreen(c), 0.3 * 200 + 0.7 * 255, 3);
        EXPECT_NEAR(qBlue(c), 0.7 * 255, 3);
        // The prediction ellipse reaches 75 pixels to the left: green outline there.
        const QRgb edge = img.pixel(25, 100);
        // Without error ranges this pixel stays white, whose red of 255 fails the test, so the
        // same expression covers both passes.
        EXPECT_EQ(qGreen(edge) > 200 && qRed(edge) < 150, errorRange) << errorRange;
        // The label box right and up of the circle is white with blue text.
        const QPoint at = s.labelPosition();
        bool blueText = false;
        for (int x = at.x(); x < at.x() + 30; ++x)
            for (int y = at.y() - 10; y < at.y(); ++y)
                blueText |= isBlue(img.pixel(x, y)) ||
                            (qBlue(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) < 200);
        EXPECT_TRUE(blueText);
    }
}
