/*
 * Checks the coordinate arithmetic of a zoomable image view against tables of literal inputs and
 * results, without painting anything. The functions build on one another: imagePosTransform places
 * image points on the screen, landmarkHit measures distances after that mapping, and the
 * rectangles made by zoomInRect and zoomOutRect are what zoomStep turns into a magnification
 * factor. selectionCircle converts error bands from image units to screen pixels and derives a
 * colour, two boxes and a label position from them. The tests share no state and can run in any
 * order.
 */
#include "model/Protein.h"
#include "model/Spot.h"
#include "render/ExpGelGeometry.h"

#include <QColor>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace pelnora;
using namespace pelnora::gelview;

namespace
{

ProteinPtr protein(const QString &shortName)
{
    auto p = std::make_shared<Protein>();
    p->setShortName(shortName);
    return p;
}

} // namespace

TEST(ExpGelGeometry, ImagePositionLandsAtTopLeftCorner)
{
    struct Case {
        int x, y;
        double mag;
        QPoint image, screen;
    };
    const Case cases[] = {
        {0, 0, 1.0, {10, 20}, {10, 20}},   {0, 0, 2.0, {10, 20}, {20, 40}},
        {100, 50, 2.0, {100, 50}, {0, 0}}, {100, 50, 2.0, {110, 70}, {20, 40}},
        {40, 30, 0.5, {140, 30}, {50, 0}},
    };
    for (const Case &c : cases) {
        // The expected mapping is (image - (x, y)) * magnification. With (100, 50) at the corner
        // and magnification 2, the image point (110, 70) gives (10 * 2, 20 * 2) = (20, 40).
        const QTransform t = imagePosTransform(c.x, c.y, c.mag, c.mag);
        const QPointF s = t.map(QPointF(c.image));
        EXPECT_DOUBLE_EQ(s.x(), c.screen.x()) << c.x << "," << c.y << " at " << c.mag;
        EXPECT_DOUBLE_EQ(s.y(), c.screen.y()) << c.x << "," << c.y << " at " << c.mag;
        EXPECT_TRUE(t.isInvertible());
    }
}

TEST(ExpGelGeometry, ScrollBarsSplitTheHiddenPart)
{
    struct Case {
        const char *what;
        QSize preferred, view;
        int ratio;
        ScrollBarSetup h, v;
    };
    // The hidden part is preferred size minus view size, block and visible are that part divided
    // by the ratio, and maximum is hidden plus visible. For 1200 against 500 the ratio is 1200 /
    // 500 cut to 2, so hidden is 700, block and visible are 350 and maximum is 1050. A direction
    // that fits gets zeros and a disabled bar.
    const Case cases[] = {
        {"image twice the view",
         {1000, 800},
         {500, 400},
         2,
         {750, 250, 250, true, 500},
         {600, 200, 200, true, 400}},
        {"image smaller than the view",
         {300, 200},
         {500, 400},
         1,
         {0, 0, 0, false, 0},
         {0, 0, 0, false, 0}},
        {"only wider",
         {1200, 300},
         {500, 400},
         2,
         {1050, 350, 350, true, 700},
         {0, 0, 0, false, 0}},
        // Before the first layout the view has no size: the ratio is 1, not a
        // division by zero.
        {"view not laid out yet",
         {1000, 800},
         {0, 0},
         1,
         {2000, 1000, 1000, true, 1000},
         {1600, 800, 800, true, 800}},
        {"view of zero width",
         {1000, 800},
         {0, 400},
         1,
         {2000, 1000, 1000, true, 1000},
         {800, 400, 400, true, 400}},
    };
    for (const Case &c : cases) {
        // One ratio serves both bars. A view of zero width therefore brings the vertical bar to
        // ratio 1 as well, although 800 / 400 alone would give 2.
        const ScrollBars b = scrollBarsFor(c.preferred, c.view);
        EXPECT_EQ(b.ratio, c.ratio) << c.what;
        for (const auto &[got, want] : {std::pair{b.horizontal, c.h}, std::pair{b.vertical, c.v}}) {
            EXPECT_EQ(got.maximum, want.maximum) << c.what;
            EXPECT_EQ(got.block, want.block) << c.what;
            EXPECT_EQ(got.visible, want.visible) << c.what;
            EXPECT_EQ(got.enabled, want.enabled) << c.what;
            // The slider must be able to travel over exactly the hidden pixels, so the last part
            // of the image can be reached and nothing beyond it.
            EXPECT_EQ(got.valueMax(), want.hidden) << c.what;
        }
    }
}

TEST(ExpGelGeometry, ScrollBarsOfAHugeZoomDoNotOverflow)
{
    // With no view the hidden part is already INT_MAX, and adding the visible part would pass the
    // range of int. The maximum has to stop at INT_MAX while the slider still reaches the whole
    // hidden part.
    const ScrollBars b = scrollBarsFor(QSize(INT_MAX, INT_MAX), QSize(0, 0));
    EXPECT_EQ(b.horizontal.maximum, INT_MAX);
    EXPECT_EQ(b.horizontal.valueMax(), INT_MAX);
    EXPECT_TRUE(b.horizontal.enabled);
}

TEST(ExpGelGeometry, ZoomStepIsClampedPerStep)
{
    struct Case {
        const char *what;
        QSize view;
        QRect r;
        double z;
    };
    // The step is the smaller of view width / rectangle width and view height / rectangle height,
    // held between 0.01 and 100. The 1 x 1 rectangle gives min(500, 400) = 400, cut to 100; 500000
    // x 400000 gives 0.001, raised to 0.01. A zero width takes no part, and the negative ratios of
    // a negative size end at the lower limit.
    const Case cases[] = {
        {"1 x 1 asks for 400", {500, 400}, {10, 10, 1, 1}, 100.0},
        {"half the view", {500, 400}, {0, 0, 250, 200}, 2.0},
        {"the smaller ratio wins", {500, 400}, {0, 0, 100, 400}, 1.0},
        {"twice the view", {500, 400}, {0, 0, 1000, 800}, 0.5},
        {"far larger than the view", {500, 400}, {0, 0, 500000, 400000}, 0.01},
        {"zoom-in click rectangle", {600, 480}, {100, 80, 400, 320}, 1.5},
        {"zero width: the height decides", {500, 400}, {0, 0, 0, 100}, 4.0},
        {"negative size", {500, 400}, {0, 0, -100, -100}, 0.01},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(zoomStep(c.view, c.r), c.z) << c.what;
    // Zooming out uses a rectangle 1.5 times the view, 900 x 720 here, so the step is 600 / 900,
    // the reciprocal of the zoom-in step. A click in and a click out cancel up to rounding.
    EXPECT_NEAR(zoomStep(QSize(600, 480), zoomOutRect(QPoint(300, 240), QSize(600, 480))),
                1.0 / 1.5, 1e-12);
}

TEST(ExpGelGeometry, ClickZoomRectangles)
{
    struct Case {
        QPoint p;
        QSize view;
        QRect in, out;
    };
    // The zoom-in rectangle is the view divided by 1.5 and placed so that the clicked point keeps
    // its relative position, not centred on it. Its corner is a third of the point: (50, 20) gives
    // (16, 6) and 500 x 400 gives 333 x 266, fractions dropped. This keeps it inside the view even
    // for a click at the edge. The zoom-out rectangle ignores the point.
    const Case cases[] = {
        {{300, 240}, {600, 480}, {100, 80, 400, 320}, {0, 0, 900, 720}},
        {{0, 0}, {600, 480}, {0, 0, 400, 320}, {0, 0, 900, 720}},
        {{599, 479}, {600, 480}, {199, 159, 400, 320}, {0, 0, 900, 720}},
        {{50, 20}, {500, 400}, {16, 6, 333, 266}, {0, 0, 750, 600}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(zoomInRect(c.p, c.view), c.in) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(zoomOutRect(c.p, c.view), c.out) << c.p.x() << "," << c.p.y();
    }
}

TEST(ExpGelGeometry, DragRectangleIsNormalised)
{
    struct Case {
        QPoint origin, pointer;
        QRect r;
    };
    // Width and height are plain differences of the coordinates. QRect built from two corner
    // points would count both ends and give 101 x 51 for the first row. A drag straight down keeps
    // a width of 0.
    const Case cases[] = {
        {{10, 20}, {110, 70}, {10, 20, 100, 50}}, {{110, 70}, {10, 20}, {10, 20, 100, 50}},
        {{110, 20}, {10, 70}, {10, 20, 100, 50}}, {{10, 70}, {110, 20}, {10, 20, 100, 50}},
        {{5, 5}, {5, 9}, {5, 5, 0, 4}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dragRectangle(c.origin, c.pointer), c.r)
            << c.origin.x() << "," << c.origin.y() << " to " << c.pointer.x() << ","
            << c.pointer.y();
}

TEST(ExpGelGeometry, LandmarkHitIsCloserThanFivePixelsOnBothAxes)
{
    const QList<Spot> spots{Spot(100, 50, protein("a"))};
    struct Case {
        QPoint offset;
        bool hit;
    };
    // The limit applies to each axis separately, so the hit area is a square: (4, 4) hits although
    // it is about 5.7 pixels away.
    const Case cases[] = {
        {{0, 0}, true},   {{4, 0}, true},  {{5, 0}, false}, {{-4, 0}, true},
        {{-5, 0}, false}, {{0, 4}, true},  {{0, 5}, false}, {{0, -5}, false},
        {{4, 4}, true},   {{4, -4}, true}, {{4, 5}, false}, {{6, 0}, false},
    };
    // The landmark is drawn at (200, 100) at magnification 2.
    const QTransform zoom2 = imagePosTransform(0, 0, 2.0, 2.0);
    for (const Case &c : cases) {
        EXPECT_EQ(landmarkHit(spots, QTransform(), QPoint(100, 50) + c.offset), c.hit ? 0 : -1)
            << c.offset.x() << "," << c.offset.y();
        // The same offsets must give the same answers at magnification 2, because the distance is
        // taken in screen pixels after the transform. Measured in image pixels, an offset of 6
        // would shrink to 3 and hit.
        EXPECT_EQ(landmarkHit(spots, zoom2, QPoint(200, 100) + c.offset), c.hit ? 0 : -1)
            << "zoomed " << c.offset.x() << "," << c.offset.y();
    }
    EXPECT_EQ(landmarkHit({}, QTransform(), QPoint(0, 0)), -1);
}

TEST(ExpGelGeometry, FirstOfTwoCloseLandmarksIsHit)
{
    const QList<Spot> spots{Spot(10, 10, protein("far")), Spot(103, 50, protein("first")),
                            Spot(98, 52, protein("second"))};
    // Both close landmarks are in reach here, and the later one is nearer: 2 pixels away in x
    // against 3. List order decides, not distance.
    EXPECT_EQ(landmarkHit(spots, QTransform(), QPoint(100, 51)), 1);
    // Index 1 is now 7 pixels away in x and drops out, so the search has to go on to index 2.
    EXPECT_EQ(landmarkHit(spots, QTransform(), QPoint(96, 52)), 2);
}

TEST(ExpGelGeometry, SelectionCircleExtentsAndColour)
{
    const QColor orange(255, 200, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        // Each band lists confidence upper and lower, then prediction upper and lower, in image
        // pixels.
        BandValues pi, mw;
        QColor colour;
    };
    // Image point (100, 50) at magnification 2; radius 40 screen pixels
    // is 20 image pixels.
    const Case cases[] = {
        {"everything inside", {110, 90, 115, 85}, {60, 40, 65, 35}, Qt::green},
        {"prediction 50 px to the left", {110, 90, 115, 75}, {60, 40, 65, 35}, orange},
        {"prediction 50 px down", {110, 90, 115, 85}, {60, 40, 75, 35}, orange},
        {"confidence 42 px to the right", {121, 90, 125, 85}, {60, 40, 65, 35}, Qt::red},
        {"confidence 42 px up", {110, 90, 115, 85}, {60, 29, 65, 25}, Qt::red},
        {"exactly the radius", {120, 80, 120, 80}, {70, 30, 70, 30}, Qt::green},
        {"no numbers (polynomial)", {nan, nan, nan, nan}, {nan, nan, nan, nan}, Qt::green},
    };
    // A confidence extent beyond the radius gives red and takes precedence over a prediction
    // extent beyond it, which gives orange. In the red rows the prediction reaches 50 pixels too.
    // An extent equal to the radius still counts as inside, and comparisons with NaN are false, so
    // a fit without numbers stays green.
    for (const Case &c : cases) {
        const SelectionCircle s =
            selectionCircle(QPoint(200, 100), 40, QPointF(100, 50), 2.0, c.pi, c.mw, 3);
        EXPECT_EQ(s.colour(), c.colour) << c.what;
    }

    const SelectionCircle s = selectionCircle(QPoint(200, 100), 40, QPointF(100, 50), 2.0,
                                              {110, 90, 115, 75}, {60, 40, 65, 35}, 3);
    // Extents are distances from the image point times the magnification: the upper confidence
    // value 110 gives (110 - 100) * 2 = 20, the lower prediction value 75 gives (100 - 75) * 2 =
    // 50.
    EXPECT_DOUBLE_EQ(s.cu, 20);
    EXPECT_DOUBLE_EQ(s.cl, 20);
    EXPECT_DOUBLE_EQ(s.mu, 20);
    EXPECT_DOUBLE_EQ(s.ml, 20);
    EXPECT_DOUBLE_EQ(s.pu, 30);
    EXPECT_DOUBLE_EQ(s.pl, 50);
    EXPECT_DOUBLE_EQ(s.qu, 30);
    EXPECT_DOUBLE_EQ(s.ql, 30);
    EXPECT_EQ(s.confidenceBox(), QRectF(180, 80, 40, 40));
    // The box need not be centred on the circle: left is 200 - 50 = 150 and the width is 50 + 30 =
    // 80.
    EXPECT_EQ(s.predictionBox(), QRectF(150, 70, 80, 60));
    // d = 40 * 0.707107 = 28.28; (200 + 33.28, 100 - 33.28) rounded.
    EXPECT_EQ(s.labelPosition(), QPoint(233, 67));
    EXPECT_EQ(s.count, 3);
}
