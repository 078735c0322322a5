#include "ExpGelTestSupport.h"

#include "base/NumberText.h"
#include "base/Prompter.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::testing;

namespace
{

// Compares names exactly, case included, and returns the first match. A null result means there is
// no such group, so it has to be checked before it is dereferenced.
ProteinGroup::GroupPtr groupNamed(ExpMaster &m, const QString &name)
{
    for (const ProteinGroup::GroupPtr &g : m.groups)
        if (g->getGroupName() == name)
            return g;
    return nullptr;
}

// Goes through the whole group instead of stopping at the first hit, because a group may hold the
// same protein more than once: two clicks with alpha selected must give 2.
int count(const ProteinGroupElement &g, const ProteinPtr &p)
{
    int n = 0;
    for (int i = 0; i < g.size(); ++i)
        n += g.get(i) == p ? 1 : 0;
    return n;
}

// A fixture whose protein list holds three proteins, sorted by short name
// in another order than the list's own.
struct ListFixture : ViewFixture {
    ListFixture()
    {
        zeta = protein("zeta", 5.0f, 20000.0f);
        alpha = protein("alpha", 6.0f, 30000.0f);
        mid = protein("mid", 7.0f, 40000.0f);
        // Sorted by short name the rows read alpha, mid, zeta. Code that took a sorted row for an
        // index into this list would pick zeta for row 0, and the test that selects row 0 would
        // notice.
        master.setProteins({zeta, alpha, mid});
    }
    ProteinPtr zeta, alpha, mid;
};

} // namespace

TEST(expGelPanelEvents, AddModePlacesTheSelectedProteinAndRecalibrates)
{
    ListFixture f;
    // No mode has been set so far, so this also pins down the mode a new view starts in. Other
    // tests here click without calling setMode and depend on it.
    ASSERT_EQ(f.events.getMode(), expGelPanelEvents::ADDSPOTS);
    // Row 0 of the sorted list is alpha, although zeta is first in the list.
    f.master.list.selectionModel()->select(f.master.sorter.index(0, 0),
                                           QItemSelectionModel::Select);
    f.view.Zoom(QRect(0, 0, 250, 200)); // magnification 2
    f.click(QPoint(241, 121));
    ASSERT_EQ(f.bean.getLandmarks().size(), 1);
    const Spot s = f.bean.getLandmarks().front();
    EXPECT_EQ(s.getProtein(), f.alpha);
    // Image pixels, 120.5 and 60.5 rounded up.
    EXPECT_EQ(QPoint(s), QPoint(121, 61));
    // Placing one landmark has to raise exactly one request, with the view itself as its source.
    EXPECT_EQ(f.requests, 1);
    EXPECT_EQ(f.lastSource, &f.view);

    const ProteinGroup::GroupPtr group = groupNamed(f.master, "landmarks");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getColor(), QColor(Qt::black));
    EXPECT_FLOAT_EQ(group->getTransparency(), 1.0f);
    EXPECT_TRUE(group->isVisible());
    EXPECT_EQ(count(*group, f.alpha), 1);

    // The same protein again: a second landmark, listed twice in the group.
    f.click(QPoint(300, 200));
    EXPECT_EQ(f.bean.getLandmarks().size(), 2);
    EXPECT_EQ(count(*group, f.alpha), 2);
    // The second click finds the group made by the first one and does not create another.
    EXPECT_EQ(f.master.groups.size(), 1);
}

TEST(expGelPanelEvents, AddModeUsesALandmarkGroupOfAnyCase)
{
    ListFixture f;
    auto upper = std::make_shared<ProteinGroupElement>("LANDMARKS");
    f.master.groups.add(upper);
    f.master.select(f.mid);
    f.click(QPoint(100, 100));
    EXPECT_EQ(f.master.groups.size(), 1);
    EXPECT_EQ(count(*upper, f.mid), 1);

    // Deleting compares the name exactly: the group keeps its member.
    f.events.setMode(expGelPanelEvents::DELSPOTS);
    // At magnification 1 the second click lands exactly on the landmark placed by the first, so
    // the hit itself is certain and the group's name is the one thing left to decide what happens
    // to its member.
    f.click(QPoint(100, 100));
    EXPECT_TRUE(f.bean.getLandmarks().isEmpty());
    EXPECT_EQ(count(*upper, f.mid), 1);
}

TEST(expGelPanelEvents, AddModeWithoutSelectionShowsAnError)
{
    // In the first case the list has an entry but no selected row, in the second there is nothing
    // to select. Both must end in the same message and leave landmarks, groups and requests
    // untouched.
    struct Case {
        const char *what;
        bool proteins;
    };
    for (const Case &c : {Case{"nothing selected", true}, Case{"no proteins at all", false}}) {
        ViewFixture f;
        if (c.proteins)
            f.master.setProteins({protein("only", 6.0f, 30000.0f)});
        // Has to be in place before the click, because the click itself raises the message that is
        // then looked up in shown.
        ScopedScriptedPrompter prompter;
        f.click(QPoint(50, 50));
        ASSERT_EQ(prompter->shown.size(), 1) << c.what;
        EXPECT_EQ(prompter->shown[0].kind, "message");
        EXPECT_EQ(prompter->shown[0].text, "No protein selected !");
        EXPECT_EQ(prompter->shown[0].title, "Error");
        EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Error);
        EXPECT_TRUE(f.bean.getLandmarks().isEmpty()) << c.what;
        EXPECT_EQ(f.requests, 0);
        EXPECT_EQ(f.master.groups.size(), 0);
    }
}

// The tolerance holds for each axis separately and in screen pixels. The offset (-4, 4) is about
// 5.7 pixels away and still hits, so the target is a square and not a circle. At magnification 2
// the offset (5, 0) is just 2.5 image pixels and still misses, so the distance is not taken in the
// image.
TEST(expGelPanelEvents, DeleteModeHitsWithinFourPixelsOfTheDrawnCentre)
{
    struct Case {
        QPoint offset;
        bool deleted;
    };
    const Case cases[] = {{{5, 0}, false}, {{4, 0}, true},   {{0, 5}, false},
                          {{0, -4}, true}, {{-5, 0}, false}, {{-4, 4}, true}};
    for (const Case &c : cases) {
        ViewFixture f;
        const ProteinPtr p = protein("lm", 6.0f, 30000.0f);
        auto group = std::make_shared<ProteinGroupElement>("landmarks");
        group->add(p);
        f.master.groups.add(group);
        f.bean.addLandmark(Spot(100, 50, p));
        f.view.Zoom(QRect(0, 0, 250, 200)); // drawn at (200, 100)
        f.events.setMode(expGelPanelEvents::DELSPOTS);
        f.click(QPoint(200, 100) + c.offset);
        EXPECT_EQ(f.bean.getLandmarks().isEmpty(), c.deleted)
            << c.offset.x() << "," << c.offset.y();
        // Landmark, group member and request belong together: a hit changes all three, a miss
        // none. The group was filled by hand above, so its size depends on the deletion alone.
        EXPECT_EQ(group->size(), c.deleted ? 0 : 1);
        EXPECT_EQ(f.requests, c.deleted ? 1 : 0);
    }
}

// Both landmarks are within reach of the click at (100, 50): the first lies 2 pixels to the right,
// the second 2 to the left and 1 below. One click removes one landmark, and the one added later
// stays. There is no "landmarks" group here, so deleting must also work without one.
TEST(expGelPanelEvents, DeleteModeRemovesOnlyTheEarlierOfTwoCloseLandmarks)
{
    ViewFixture f;
    const ProteinPtr first = protein("first", 6.0f, 30000.0f);
    const ProteinPtr second = protein("second", 7.0f, 30000.0f);
    f.bean.addLandmark(Spot(102, 50, first));
    f.bean.addLandmark(Spot(98, 51, second));
    f.events.setMode(expGelPanelEvents::DELSPOTS);
    f.click(QPoint(100, 50));
    ASSERT_EQ(f.bean.getLandmarks().size(), 1);
    EXPECT_EQ(f.bean.getLandmarks().front().getProtein(), second);
}

TEST(expGelPanelEvents, IdentifyModeMakesAGroupOfTheCircle)
{
    ViewFixture f;
    std::vector<ProteinPtr> landmarkProteins;
    f.view.setSpots(fiveLandmarks(&landmarkProteins));
    // Proteins are found in the circle by the place their pH and mass give them on the gel, so
    // landmarks and fit have to be there before the first drag.
    f.calibrate();
    const ProteinPtr inside = protein("inside", 6.0f, 40000.0f);
    const ProteinPtr outside = protein("outside", 9.5f, 12000.0f);
    f.master.setProteins({inside, outside});
    f.events.setMode(expGelPanelEvents::IDENTIFY);
    const QPoint centre(columnOf(6.0), rowOf(40000.0));
    // The view is 400 pixels high. A centre below its edge would make the later counts hard to
    // interpret, so the test stops here instead.
    ASSERT_LT(centre.y(), 400);

    ScopedScriptedPrompter prompter;
    // One name is queued. The first release uses it up, and the second dialog, finding no answer
    // left, counts as cancelled.
    prompter->inputs.append("my group");
    f.press(centre);
    f.drag(centre); // the first drag only stores the origin
    EXPECT_EQ(f.events.getOrigin(), centre);
    // Either no selection or one of radius 0 is accepted here. The && also keeps the radius from
    // being read from an empty optional.
    EXPECT_FALSE(f.view.getSelection().has_value() && f.view.getSelection()->radius > 0);
    f.drag(centre + QPoint(30, 0));
    ASSERT_TRUE(f.view.getSelection().has_value());
    EXPECT_EQ(f.view.getSelection()->radius, 30);
    // The pointer is 30 pixels from the centre, which gives the radius, and the count covers
    // "inside" but not "outside", whose higher pH and lower mass put it far away on the gel.
    EXPECT_EQ(f.view.getSelection()->count, 1);
    f.release(centre + QPoint(30, 0));

    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].kind, "input");
    EXPECT_EQ(prompter->shown[0].text, "Please enter a group name:");
    EXPECT_EQ(prompter->shown[0].title, "Group name");
    ASSERT_EQ(f.master.imports.size(), 1u);
    EXPECT_EQ(f.master.imports[0].name, "my group");
    ASSERT_EQ(f.master.imports[0].proteins.size(), 1u);
    EXPECT_EQ(f.master.imports[0].proteins[0], inside);
    // The proteins found remain readable after the release, whereas the origin and the drawn
    // circle are gone.
    EXPECT_EQ(f.events.getList().size(), 1u);
    EXPECT_FALSE(f.events.getOrigin().has_value());
    EXPECT_FALSE(f.view.getSelection().has_value());

    // Cancelled: no group.
    f.press(centre);
    f.drag(centre);
    f.drag(centre + QPoint(0, 25));
    f.release(centre + QPoint(0, 25));
    EXPECT_EQ(prompter->shown.size(), 2);
    EXPECT_EQ(f.master.imports.size(), 1u);

    // A circle without proteins asks nothing.
    const QPoint empty(20, 20);
    f.press(empty);
    f.drag(empty);
    f.drag(empty + QPoint(10, 0));
    f.release(empty + QPoint(10, 0));
    EXPECT_EQ(prompter->shown.size(), 2);
    // Although no dialog appears, the list is replaced by an empty one, so the proteins of the
    // previous circle do not linger.
    EXPECT_TRUE(f.events.getList().empty());

    // Press and release without moving draws nothing lasting.
    f.click(centre);
    EXPECT_EQ(prompter->shown.size(), 2);
    EXPECT_FALSE(f.view.getSelection().has_value());
    EXPECT_EQ(f.bean.getLandmarks().size(), 5);
}

TEST(expGelPanelEvents, ZoomModeZoomsToTheDraggedRectangleAnyDirection)
{
    ViewFixture f;
    f.events.setMode(expGelPanelEvents::ZOOM);
    // Dragged up and to the left.
    f.press(QPoint(300, 200));
    f.drag(QPoint(300, 200));
    f.drag(QPoint(200, 120));
    // The band is normalised: dragged from (300, 200) to (200, 120) it starts at the smaller
    // coordinates and has the differences, 100 and 80, as its size.
    ASSERT_EQ(f.view.getRubberBand(), QRect(200, 120, 100, 80));
    f.drag(QPoint(50, 50));
    EXPECT_EQ(f.view.getRubberBand(), QRect(50, 50, 250, 150));
    f.release(QPoint(50, 50));
    // min(500 / 250, 400 / 150) = 2; image point (50, 50) at the corner.
    EXPECT_DOUBLE_EQ(f.view.getZoomImage()->getZoomX(), 2.0);
    EXPECT_EQ(f.view.getZoomImage()->getImageCoordinates(QPoint(0, 0)), QPoint(50, 50));
    EXPECT_FALSE(f.view.getRubberBand().has_value());
    EXPECT_FALSE(f.events.getOrigin().has_value());

    // A click without a drag changes nothing.
    f.click(QPoint(100, 100));
    EXPECT_DOUBLE_EQ(f.view.getZoomImage()->getZoomX(), 2.0);
    // Nor does a drag shorter than 2 pixels.
    f.press(QPoint(100, 100));
    f.drag(QPoint(100, 100));
    f.drag(QPoint(101, 101));
    f.release(QPoint(101, 101));
    EXPECT_DOUBLE_EQ(f.view.getZoomImage()->getZoomX(), 2.0);
    EXPECT_FALSE(f.view.getRubberBand().has_value());
}

// Zooming in multiplies the magnification by 1.5 and scrolls so that the clicked image point stays
// under the pointer. From an unscrolled view, image column 300 moves to zoomed column 450, and a
// scroll value of 150 brings it back to screen column 300. The image is four times as wide and
// high as the view, which leaves room to scroll.
TEST(expGelPanelEvents, ClickZoomKeepsThePointerPoint)
{
    ViewFixture f(whiteGel(2400, 1920), QSize(600, 480));
    f.events.setMode(expGelPanelEvents::ZOOMIN);
    const QPoint p(300, 240);
    const QPoint under = f.view.getZoomImage()->getImageCoordinates(p);
    f.click(p);
    EXPECT_DOUBLE_EQ(f.view.getZoomImage()->getZoomX(), 1.5);
    EXPECT_EQ(f.view.getZoomImage()->getImageCoordinates(p), under);
    // Scroll values and image positions are whole pixels: after a second
    // step the point may be one image pixel off.
    f.click(p);
    EXPECT_DOUBLE_EQ(f.view.getZoomImage()->getZoomX(), 2.25);
    const QPoint again = f.view.getZoomImage()->getImageCoordinates(p);
    EXPECT_LE(std::abs(again.x() - under.x()), 1);
    EXPECT_LE(std::abs(again.y() - under.y()), 1);

    f.events.setMode(expGelPanelEvents::ZOOMOUT);
    const QPoint corner = f.view.getZoomImage()->getImageCoordinates(QPoint(0, 0));
    // Zooming out divides by 1.5, here 2.25 to 1.5, and keeps the image point at the top left
    // corner instead of the one under the pointer. The click is well away from that corner, so
    // anchoring at the pointer would shift it and fail the last check.
    f.click(QPoint(420, 100));
    EXPECT_DOUBLE_EQ(f.view.getZoomImage()->getZoomX(), 1.5);
    EXPECT_EQ(f.view.getZoomImage()->getImageCoordinates(QPoint(0, 0)), corner);
}

TEST(expGelPanelEvents, PointerReadOutsInEveryMode)
{
    ViewFixture f;
    QLineEdit pH;
    QLineEdit mw;
    f.events.setpHMWOutput(&pH, &mw);
    // Before a calibration there is nothing to show.
    pH.setText("old");
    mw.setText("old");
    f.move(QPoint(260, 300));
    EXPECT_EQ(pH.text(), "");
    EXPECT_EQ(mw.text(), "");

    // The landmarks lie within two pixels of column 10 + 50 pI and row
    // 2500 - 200 ln(MW): the read-out gives back pI and MW of a point placed
    // that way, in kDa, with two decimals, whatever the mode.
    f.view.setSpots(fiveLandmarks());
    const struct {
        const char *mode;
        int code;
        double pI, mw;
    } cases[] = {
        {"add", expGelPanelEvents::ADDSPOTS, 5.0, 40000},
        {"delete", expGelPanelEvents::DELSPOTS, 6.0, 50000},
        {"identify", expGelPanelEvents::IDENTIFY, 7.0, 60000},
        {"zoom", expGelPanelEvents::ZOOM, 8.0, 70000},
        {"zoom in", expGelPanelEvents::ZOOMIN, 4.5, 80000},
        {"zoom out", expGelPanelEvents::ZOOMOUT, 9.0, 45000},
    };
    const QRegularExpression twoDecimals(QStringLiteral("^\\d+\\.\\d\\d$"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        f.events.setMode(c.code);
        pH.clear();
        mw.clear();
        f.move(QPoint(columnOf(c.pI), rowOf(c.mw)));
        EXPECT_TRUE(twoDecimals.match(pH.text()).hasMatch()) << pH.text().toStdString();
        EXPECT_TRUE(twoDecimals.match(mw.text()).hasMatch()) << mw.text().toStdString();
        EXPECT_NEAR(pH.text().toDouble(), c.pI, 0.05);
        EXPECT_NEAR(mw.text().toDouble(), c.mw / 1000.0, c.mw / 1000.0 * 0.02);
    }

    // Magnified twice from the image's corner: the read-out is of the image
    // point under the pointer, not of the screen point.
    f.view.Zoom(QRect(0, 0, 250, 200));
    f.move(QPoint(2 * columnOf(4.5), 2 * rowOf(150000)));
    EXPECT_NEAR(pH.text().toDouble(), 4.5, 0.05);
    EXPECT_NEAR(mw.text().toDouble(), 150.0, 150.0 * 0.02);

    // A polynomial pI model has no inverse: the pH shows nothing, the MW
    // still shows.
    f.bean.setPiMethod("polynomial");
    f.bean.setPiCoefficients({10, 50});
    mw.clear();
    f.move(QPoint(2 * columnOf(6.0), 2 * rowOf(150000)));
    EXPECT_EQ(pH.text(), "");
    EXPECT_NEAR(mw.text().toDouble(), 150.0, 3.0);
}

TEST(expGelPanelEvents, CursorsByMode)
{
    ListFixture f;
    f.events.setZoomCursor(QCursor(Qt::CrossCursor));
    f.events.setZoominCursor(QCursor(Qt::PointingHandCursor));
    f.events.setZoomoutCursor(QCursor(Qt::OpenHandCursor));
    struct Case {
        int mode;
        Qt::CursorShape shape;
    };
    const Case cases[] = {{expGelPanelEvents::ADDSPOTS, Qt::BitmapCursor},
                          {expGelPanelEvents::DELSPOTS, Qt::BitmapCursor},
                          {expGelPanelEvents::IDENTIFY, Qt::CrossCursor},
                          {expGelPanelEvents::ZOOM, Qt::CrossCursor},
                          {expGelPanelEvents::ZOOMIN, Qt::PointingHandCursor},
                          {expGelPanelEvents::ZOOMOUT, Qt::OpenHandCursor},
                          {17, Qt::ArrowCursor}};
    for (const Case &c : cases) {
        // None of the modes uses this shape, so a cursor left unchanged by entering the view
        // cannot pass for the right one. The mode 17 in the table is unknown and has to fall back
        // to the arrow.
        f.view.setCursor(Qt::WaitCursor);
        f.events.setMode(c.mode);
        f.enter();
        EXPECT_EQ(f.view.cursor().shape(), c.shape) << c.mode;
    }
    // The eraser's hot spot is its tip at the bottom left.
    ASSERT_TRUE(expGelPanelEvents::eraserCursor().has_value());
    EXPECT_EQ(expGelPanelEvents::eraserCursor()->hotSpot(), QPoint(0, 31));

    // An empty protein list leaves the cursor of the add mode alone.
    f.master.setProteins({});
    f.view.setCursor(Qt::WaitCursor);
    f.events.setMode(expGelPanelEvents::ADDSPOTS);
    f.enter();
    EXPECT_EQ(f.view.cursor().shape(), Qt::WaitCursor);
}

TEST(expGelPanelEvents, LandmarkCursorShowsTheSelectedName)
{
    ListFixture f;
    f.master.select(f.zeta);
    const QImage withName = expGelPanelEvents::landmarkCursorImage("zeta");
    EXPECT_EQ(withName.size(), QSize(32, 32));
    // The black cross at the hot spot (2, 2).
    EXPECT_EQ(withName.pixelColor(2, 0), QColor(Qt::black));
    EXPECT_EQ(withName.pixelColor(0, 2), QColor(Qt::black));
    EXPECT_EQ(withName.pixelColor(4, 2), QColor(Qt::black));
    EXPECT_EQ(withName.pixelColor(5, 5).alpha(), 0);
    f.enter();
    const QCursor c = f.view.cursor();
    EXPECT_EQ(c.hotSpot(), QPoint(2, 2));
    // A cursor's pixmap may come back in another image format, and QImage equality compares
    // formats too, so the image is converted first.
    EXPECT_EQ(c.pixmap().toImage().convertToFormat(withName.format()), withName);
    // Different texts must give different images. Otherwise the comparison above would also hold
    // if no name were drawn at all.
    EXPECT_NE(withName, expGelPanelEvents::landmarkCursorImage("Select"));

    // Nothing selected: the cursor says "Select".
    f.master.select(nullptr);
    f.enter();
    EXPECT_EQ(f.view.cursor().pixmap().toImage().convertToFormat(withName.format()),
              expGelPanelEvents::landmarkCursorImage("Select"));
}

// A label that fits keeps a font of at least 10 pixels, a longer one gets a smaller font, and the
// text is cut just when even 1 pixel is too large, as with 4000 letters W.
TEST(expGelPanelEvents, LandmarkLabelShrinksToFitAndStopsAtOnePixel)
{
    const int width = expGelPanelEvents::CURSOR_SIZE - 4;
    struct Case {
        const char *what;
        QString text;
        bool shrinks;
        bool elided;
    };
    const Case cases[] = {
        {"short", "ab", false, false},
        {"long", "ProteinNameLong", true, false},
        {"far too long", QString(4000, QChar('W')), true, true},
    };
    for (const Case &c : cases) {
        const auto label = expGelPanelEvents::fitLandmarkLabel(c.text, width);
        EXPECT_TRUE(label.font.bold()) << c.what;
        EXPECT_GE(label.font.pixelSize(), 1) << c.what;
        EXPECT_EQ(label.font.pixelSize() < 10, c.shrinks) << c.what;
        EXPECT_LE(QFontMetrics(label.font).horizontalAdvance(label.text), width) << c.what;
        EXPECT_EQ(label.text != c.text, c.elided) << c.what;
        if (c.elided) {
            EXPECT_EQ(label.font.pixelSize(), 1) << c.what;
        }
    }
    // One pixel larger would not have fitted.
    const auto label = expGelPanelEvents::fitLandmarkLabel("ProteinNameLong", width);
    QFont larger = label.font;
    larger.setPixelSize(label.font.pixelSize() + 1);
    // This makes the chosen size the largest one that fits. A function that returned 1 pixel for
    // this name would satisfy the table above but fail here.
    EXPECT_GT(QFontMetrics(larger).horizontalAdvance("ProteinNameLong"), width);
}

TEST(expGelPanelEvents, EventsFromOtherWidgetsAreIgnored)
{
    ListFixture f;
    // With a protein selected in add mode, a click that got through would leave a landmark, and a
    // drag that got through would store an origin. Both checks at the end could therefore fail if
    // the source widget were ignored.
    f.master.select(f.alpha);
    QWidget other;
    f.events.mouseClicked(GelMouseEvent{&other, QPoint(10, 10)});
    f.events.mousePressed(GelMouseEvent{&other, QPoint(10, 10)});
    f.events.mouseDragged(GelMouseEvent{&other, QPoint(10, 10)});
    EXPECT_TRUE(f.bean.getLandmarks().isEmpty());
    EXPECT_FALSE(f.events.getOrigin().has_value());
}
