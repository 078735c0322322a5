/*
 * Checks how a view maps a gel image to the screen and what it paints on top, and how the status
 * bar shows correlations. A screen position is the image position times the magnification minus
 * the scroll value; most tests use a 1000 x 800 image in a 500 x 400 view, where zooming to 250 x
 * 200 gives magnification 2. The calibration supplies the other mapping, from pH to a column and
 * from the logarithm of the mass to a row. Painting is checked by grabbing the view and looking at
 * single pixels.
 */
#include "ExpGelTestSupport.h"

#include "calibration/RegressionChartData.h"
#include "expgel/extendedGel.h"
#include "render/expCalculator.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <cmath>
#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::testing;

namespace
{

// Accepts a range of blues rather than one exact colour. The white background fails on its red and
// green parts.
bool isBlue(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}

struct BarState {
    int maximum, pageStep;
    bool enabled;
};

// Copies the values, so the result keeps describing the moment of the call even if the bar changes
// afterwards.
BarState stateOf(const QScrollBar *b)
{
    return BarState{b->maximum(), b->pageStep(), b->isEnabled()};
}

} // namespace

TEST(expGelPanel, ScrollBarsFollowImageZoomAndViewSize)
{
    ViewFixture f;
    ASSERT_EQ(f.view.size(), QSize(500, 400));
    EXPECT_EQ(f.view.getPreferredSize(), QSize(1000, 800));
    const BarState h = stateOf(f.view.getHorizontalScrollBar());
    const BarState v = stateOf(f.view.getVerticalScrollBar());
    // Values 0 to 500 and 0 to 400, block increments 250 and 200.
    EXPECT_EQ(h.maximum, 500);
    EXPECT_EQ(h.pageStep, 250);
    EXPECT_TRUE(h.enabled);
    EXPECT_EQ(v.maximum, 400);
    EXPECT_EQ(v.pageStep, 200);
    EXPECT_EQ(f.view.getHorizontalScrollBar()->singleStep(), 5);

    // A larger view: the resize reaches the scroll bars through the handler.
    f.view.resize(1200, 900);
    QApplication::processEvents();
    // At 1200 x 900 the view is larger than the image in both directions, so there is nothing to
    // scroll: the range shrinks to 0 and the bars are disabled.
    EXPECT_FALSE(f.view.getHorizontalScrollBar()->isEnabled());
    EXPECT_EQ(f.view.getHorizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(f.view.getVerticalScrollBar()->isEnabled());
}

TEST(expGelPanel, ImageGivenBeforeTheFirstLayout)
{
    ExpMaster master;
    RegressionBean bean;
    Statusbar bar;
    // The view is given the master, the bean and the status bar, so it is declared after them and
    // thus destroyed before them.
    expGelPanel view(nullptr, &master, bean, &bar);
    view.resize(0, 0);
    view.setGelImage(whiteGel(1000, 800));
    // No size yet: the ratio counts as 1.
    EXPECT_EQ(view.getHorizontalScrollBar()->maximum(), 1000);
    EXPECT_EQ(view.getHorizontalScrollBar()->pageStep(), 1000);
    EXPECT_EQ(view.getVerticalScrollBar()->maximum(), 800);
}

TEST(expGelPanel, ZoomPutsTheRectangleAtTheTopLeftCorner)
{
    ViewFixture f;
    // Magnification 2 from the image's corner.
    f.view.Zoom(QRect(0, 0, 250, 200));
    EXPECT_DOUBLE_EQ(f.view.getZoomImage()->getZoomX(), 2.0);
    extendedGel *vgel = f.view.getVirtualGel();
    EXPECT_EQ(vgel->transformSpot(10, 20), QPoint(20, 40));
    EXPECT_EQ(vgel->inverseTransformSpot(20, 40), QPoint(10, 20));

    // A 1 x 1 rectangle asks for 400: one step is at most 100.
    const QPoint corner = f.view.getZoomImage()->getImageCoordinates(QPoint(100, 60));
    f.view.Zoom(QRect(100, 60, 1, 1));
    EXPECT_DOUBLE_EQ(f.view.getZoomImage()->getZoomX(), 200.0);
    EXPECT_EQ(f.view.getZoomImage()->getImageCoordinates(QPoint(0, 0)), corner);
    EXPECT_EQ(f.view.getHorizontalScrollBar()->value(), corner.x() * 200);
    EXPECT_EQ(f.view.getVerticalScrollBar()->value(), corner.y() * 200);
    EXPECT_EQ(f.view.getZoomImage()->getPreferredSize(), QSize(200000, 160000));
}

TEST(expGelPanel, ScrollingMovesTheTransformAtOnce)
{
    ViewFixture f;
    f.view.Zoom(QRect(0, 0, 250, 200));
    f.view.getHorizontalScrollBar()->setValue(300);
    f.view.getVerticalScrollBar()->setValue(100);
    // Scroll values are zoomed pixels: image point (150, 50) is at the corner.
    EXPECT_EQ(f.view.getZoomImage()->getImageCoordinates(QPoint(0, 0)), QPoint(150, 50));
    EXPECT_EQ(f.view.getVirtualGel()->transformSpot(160, 70), QPoint(20, 40));
    EXPECT_EQ(f.view.screenPoint(Spot(160, 70, nullptr)), QPoint(20, 40));
}

// Zooming one view must leave the other at magnification 1. Within a view, however, the image and
// the overlay have to use the same matrix, or the spots would drift away from the gel.
TEST(expGelPanel, EachViewHasItsOwnTransform)
{
    ViewFixture a;
    ViewFixture b;
    a.view.Zoom(QRect(0, 0, 250, 200));
    EXPECT_EQ(a.view.getVirtualGel()->transformSpot(10, 20), QPoint(20, 40));
    EXPECT_EQ(b.view.getVirtualGel()->transformSpot(10, 20), QPoint(10, 20));
    EXPECT_EQ(b.view.screenPoint(Spot(10, 20, nullptr)), QPoint(10, 20));
    EXPECT_NE(a.view.getZoomImage()->getMatrix(), b.view.getZoomImage()->getMatrix());
    EXPECT_EQ(a.view.getVirtualGel()->getMatrix(), a.view.getZoomImage()->getMatrix());
}

TEST(expGelPanel, LandmarksDrawnAsBlueCrossesThroughTheZoom)
{
    ViewFixture f;
    f.bean.addLandmark(Spot(100, 50, protein("AB", 5.0f, 20000.0f)));
    f.view.Zoom(QRect(0, 0, 250, 200));
    const QImage shot = f.view.grab().toImage();
    // Image point (100, 50) is drawn at (200, 100). The samples show arms that reach 5 screen
    // pixels from the centre to the left and downwards, and an arm to the right that ends before
    // 7.
    EXPECT_TRUE(isBlue(shot.pixel(200, 100)));
    EXPECT_TRUE(isBlue(shot.pixel(195, 100)));
    EXPECT_TRUE(isBlue(shot.pixel(200, 105)));
    EXPECT_FALSE(isBlue(shot.pixel(207, 100)));

    f.view.paintSpots(false);
    EXPECT_FALSE(isBlue(f.view.grab().toImage().pixel(200, 100)));
}

// Drawing needs just the forward direction, from pH to column, so a polynomial works here although
// the pH read-out, which needs the inverse, gives NaN for it. With these coefficients pH 6.0 falls
// on column 10 + 50 * 6 = 310 and a mass of 40000 on about row 2500 - 200 * ln(40000) = 381. The
// second sample, 20 pixels away, is clear of a spot of size 9.
TEST(expGelPanel, OverlayDrawnUnderEveryModelIncludingPolynomial)
{
    struct Case {
        const char *method;
        std::vector<double> pi;
    };
    // x = 10 + 50 pI, once as a line and once as a polynomial of degree 1.
    const Case cases[] = {{"linear", {10, 50}}, {"polynomial", {10, 50}}};
    for (const Case &c : cases) {
        ViewFixture f;
        const ProteinPtr p = protein("spot", 6.0f, 40000.0f);
        f.master.setProteins({p});
        f.bean.setPiMethod(c.method);
        f.bean.setPiCoefficients(c.pi);
        f.bean.setMwMethod("logarithmic");
        f.bean.setMwCoefficients({2500, -200});
        f.view.getVirtualGel()->setSpotSize(9);
        f.view.paintVirtualGel(true);
        const QPoint at(columnOf(6.0), rowOf(40000.0));
        ASSERT_LT(at.y(), 400);
        const QImage shot = f.view.grab().toImage();
        EXPECT_EQ(shot.pixel(at), qRgb(0, 0, 0)) << c.method;
        EXPECT_EQ(shot.pixel(at + QPoint(20, 0)), qRgb(255, 255, 255)) << c.method;

        f.view.paintVirtualGel(false);
        EXPECT_EQ(f.view.grab().toImage().pixel(at), qRgb(255, 255, 255)) << c.method;
    }
}

// No method is chosen here, so the expected numbers depend on the bean starting with a linear pH
// model and a logarithmic mass model. Position 0 reads the same as position 1. Column 260 gives
// (260 - 10) / 50 = 5, and row 500 gives exp(10), about 22026 Da or 22.03 kDa.
TEST(expGelPanel, OverlayReadOutsAtTheImageEdges)
{
    ViewFixture f;
    f.bean.setPiCoefficients({10, 50});
    f.bean.setMwCoefficients({2500, -200});
    extendedGel *vgel = f.view.getVirtualGel();
    EXPECT_EQ(vgel->getMass(0), vgel->getMass(1));
    EXPECT_EQ(vgel->getPh(0), vgel->getPh(1));
    EXPECT_FLOAT_EQ(vgel->getPh(260), 5.0f);
    // Daltons as they come from the calibration; kDa through getValue.
    const float mw = vgel->getMass(500);
    EXPECT_NEAR(mw, std::exp((500 - 2500) / -200.0), 1e-3 * mw);
    EXPECT_FLOAT_EQ(vgel->getValue(500), mw / 1000.0f);
    EXPECT_EQ(vgel->getGelSize(), QSize(1000, 800));
}

TEST(expGelPanel, ToolTipOfTheOverlayAtAScreenPosition)
{
    ViewFixture f;
    const ProteinPtr p = protein("tipped", 6.0f, 40000.0f);
    f.master.setProteins({p});
    f.bean.setPiCoefficients({10, 50});
    f.bean.setMwCoefficients({2500, -200});
    f.view.Zoom(QRect(0, 0, 250, 200));
    // At magnification 2 this is near (620, 762), outside the 500 x 400 view. The tool tip is
    // looked up from the coordinates alone and does not need a visible spot. Sixty pixels further
    // on there is no spot, and the general hint appears.
    const QPoint screen = f.view.getVirtualGel()->transformSpot(columnOf(6.0), rowOf(40000.0));
    EXPECT_TRUE(f.view.getVirtualGel()->getToolTipText(screen).contains("tipped"));
    EXPECT_EQ(f.view.getVirtualGel()->getToolTipText(screen + QPoint(60, 0)),
              "Right click on spots to open context menu");
}

TEST(expGelPanel, SetSpotsFitsAndWritesTheCorrelations)
{
    ViewFixture f;
    f.bar.setCorrelations("before");
    const QList<Spot> spots = fiveLandmarks();
    f.view.setSpots(spots);
    EXPECT_EQ(f.view.getSpots().size(), 5);
    EXPECT_TRUE(f.bean.piRegression());
    EXPECT_TRUE(f.bean.mwRegression());
    // The pattern has no room for a minus sign, for NaN or for a perfect 1.0000, so the landmarks
    // are expected to scatter a little. That is also why the read-outs below are compared with a
    // tolerance.
    EXPECT_TRUE(QRegularExpression("^0\\.99\\d\\d / 0\\.99\\d\\d$")
                    .match(f.bar.getCorrelations())
                    .hasMatch())
        << f.bar.getCorrelations().toStdString();
    EXPECT_EQ(f.bar.getCorrelations(),
              correlationText(f.bean.getPiCorrelation(), f.bean.getMwCorrelation()));
    EXPECT_NEAR(f.view.getpH(columnOf(6.0)), 6.0, 0.1);
    EXPECT_NEAR(f.view.getMW(rowOf(40000.0)), 40000.0, 2000.0);
}

TEST(expGelPanel, SetSpotsWithTooFewLandmarks)
{
    ViewFixture f;
    f.bar.setCorrelations("before");
    QList<Spot> one = fiveLandmarks().mid(0, 1);
    ::testing::internal::CaptureStdout();
    f.view.setSpots(one);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("not enough values in gelpanel\n"), std::string::npos);
    EXPECT_EQ(f.bar.getCorrelations(), "before");
    // The single landmark is kept although no fit is possible. Just the fit and the status text
    // stay as they were.
    EXPECT_EQ(f.view.getSpots().size(), 1);
    EXPECT_FALSE(f.bean.piRegression());
}

TEST(expGelPanel, ReadOutsNeedAFitAndAnInverse)
{
    ViewFixture f;
    // Coefficients alone are no finished regression.
    f.bean.setPiCoefficients({10, 50});
    EXPECT_TRUE(std::isnan(f.view.getpH(260)));
    EXPECT_TRUE(std::isnan(f.view.getMW(100)));
    f.view.setSpots(fiveLandmarks());
    EXPECT_FALSE(std::isnan(f.view.getpH(260)));
    f.bean.setPiMethod("polynomial");
    f.bean.setPiPolyDegree(1);
    f.calibrate();
    // Confirms that the polynomial fit itself succeeded, so the NaN below comes from the missing
    // inverse and not from a missing fit. The mass axis has its own model and goes on working.
    ASSERT_TRUE(f.bean.piRegression());
    EXPECT_TRUE(std::isnan(f.view.getpH(260)));
    EXPECT_FALSE(std::isnan(f.view.getMW(100)));
}

TEST(expGelPanel, SelectionRadiusIsScaledToImagePixels)
{
    ViewFixture f;
    f.bean.setPiCoefficients({10, 50});
    f.bean.setMwCoefficients({2500, -200});
    const ProteinPtr p = protein("near", 6.0f, 40000.0f);
    f.master.setProteins({p});
    f.view.Zoom(QRect(0, 0, 250, 200));
    const QPoint screen = f.view.getVirtualGel()->transformSpot(columnOf(6.0), rowOf(40000.0));
    // 30 screen pixels away are 15 image pixels at magnification 2.
    EXPECT_EQ(f.view.getSelectedProteins(screen + QPoint(30, 0), 30).size(), 1u);
    // 34 screen pixels are 17 image pixels, more than the scaled radius of 15. If the radius were
    // not scaled, 17 would still be below 30 and the protein would be found, so this is the check
    // that tells the two apart.
    EXPECT_EQ(f.view.getSelectedProteins(screen + QPoint(34, 0), 30).size(), 0u);
}

TEST(expGelPanel, SelectionCircleNeedsBandsAndStaysViewSized)
{
    ViewFixture f;
    f.view.drawSelection(QPoint(200, 150), 30);
    EXPECT_FALSE(f.view.getSelection().has_value()) << "no calibration yet";

    f.view.setSpots(fiveLandmarks());
    f.calibrate();
    // Magnification 200 on a 1000 x 800 image: the zoomed image would be
    // 200000 x 160000 pixels; the selection is drawn at the view's size.
    f.view.Zoom(QRect(200, 150, 2, 2));
    f.view.Zoom(QRect(200, 150, 250, 200));
    ASSERT_DOUBLE_EQ(f.view.getZoomImage()->getZoomX(), 200.0);
    f.view.drawSelection(QPoint(250, 200), 40);
    ASSERT_TRUE(f.view.getSelection().has_value());
    EXPECT_EQ(f.view.getSelection()->radius, 40);
    const QImage shot = f.view.grab().toImage();
    EXPECT_EQ(f.view.getBuffer().size(), f.view.size());
    EXPECT_EQ(shot.size(), f.view.size());

    f.view.repaint();
    // The circle does not outlive a repaint, so whoever wants it to stay has to draw it again.
    EXPECT_FALSE(f.view.getSelection().has_value());
}

TEST(expGelPanel, RubberBandShownTwiceIsGone)
{
    ViewFixture f;
    const QImage before = f.view.grab().toImage();
    const QRect r(40, 30, 100, 60);
    f.view.drawRectangle(r);
    ASSERT_EQ(f.view.getRubberBand(), r);
    const QImage shown = f.view.grab().toImage();
    EXPECT_EQ(shown.pixel(40, 30), qRgb(0, 0, 0));
    // The outline ends at 40 + 100 and 30 + 60, one pixel beyond the last column and row that
    // QRect counts as its own. The white pixel in the middle shows that the band is not filled.
    EXPECT_EQ(shown.pixel(140, 90), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(90, 60), qRgb(255, 255, 255));
    f.view.drawRectangle(r);
    EXPECT_FALSE(f.view.getRubberBand().has_value());
    EXPECT_EQ(f.view.grab().toImage(), before);

    // Another rectangle replaces the one shown.
    f.view.drawRectangle(r);
    f.view.drawRectangle(QRect(10, 10, 20, 20));
    EXPECT_EQ(f.view.getRubberBand(), QRect(10, 10, 20, 20));
    const QImage replaced = f.view.grab().toImage();
    EXPECT_EQ(replaced.pixel(40, 30), qRgb(255, 255, 255));
    EXPECT_EQ(replaced.pixel(10, 10), qRgb(0, 0, 0));
}

// Follows the centre of the bar from the correlation field to another widget and back. The
// correlation text has to survive being hidden, whereas the other widget is deleted once it is
// replaced.
TEST(Statusbar, CorrelationTextAndCentreComponents)
{
    Statusbar bar;
    EXPECT_EQ(bar.getStatusLabel()->text(), QString::fromUtf8("Correlation: \u0393 (pI/MW):"));
    EXPECT_TRUE(bar.getCorrelationField()->isReadOnly());
    EXPECT_EQ(correlationText(0.5, -0.25), "0.5000 / -0.2500");
    EXPECT_EQ(correlationText(std::nan(""), 0.999949), "NaN / 0.9999");
    bar.setCorrelations("0.9 / 0.8");
    EXPECT_EQ(bar.getCorrelations(), "0.9 / 0.8");

    // A child widget counts as visible only while its parent is shown, so without this the checks
    // for visible components would fail.
    bar.show();
    bar.clear();
    EXPECT_FALSE(bar.getStatusLabel()->isVisible());
    EXPECT_FALSE(bar.getCorrelationField()->isVisible());
    QPointer<QWidget> progress = new QWidget;
    bar.setCenterComponent(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(bar.getStatusLabel()->isVisible());
    bar.clear();
    bar.correlationMode();
    EXPECT_TRUE(bar.getStatusLabel()->isVisible());
    EXPECT_TRUE(bar.getCorrelationField()->isVisible());
    EXPECT_EQ(bar.getCenterComponent(), static_cast<QWidget *>(bar.getCorrelationField()));
    EXPECT_EQ(bar.getCorrelations(), "0.9 / 0.8");
    // Deferred deletions normally wait for an event loop, and none is running here, so they are
    // delivered by hand. The QPointer then turns null, which proves that the bar disposed of the
    // widget.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(progress.isNull());
}
