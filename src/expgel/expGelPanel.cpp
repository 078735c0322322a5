#include "expgel/expGelPanel.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "calibration/NotEnoughValues.h"
#include "calibration/RegressionChartData.h"
#include "expgel/Statusbar.h"
#include "expgel/ZoomPanel.h"
#include "expgel/extendedGel.h"
#include "render/ExpGelPainter.h"
#include "render/expCalculator.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>
#include <exception>
#include <limits>

namespace pelnora
{

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QScrollBar *makeScrollBar(Qt::Orientation o)
{
    auto *bar = new QScrollBar(o);
    bar->setRange(0, 0);
    bar->setPageStep(0);
    bar->setSingleStep(gelview::SCROLL_UNIT);
    return bar;
}

// setRange() clamps the current value and emits valueChanged if that alters it, so a call can run
// adjustmentValueChanged() unless the bar's signals are blocked.
void setUp(QScrollBar *bar, const gelview::ScrollBarSetup &s)
{
    bar->setPageStep(s.block);
    bar->setRange(0, s.valueMax());
    bar->setEnabled(s.enabled);
}

// v is an image coordinate, not a screen one. The fitted flag is tested first, so the coefficients
// of an axis without a fit are not evaluated.
double inverseAt(bool fitted, const RegressionBean::Fit &fit, int v)
{
    if (!fitted)
        return kNaN;
    return expCalculator::inverse(fit.method, fit.coeff, static_cast<double>(v));
}

} // namespace

expGelPanel::expGelPanel(QObject *events, GUIMaster *m, RegressionBean &bean,
                         Statusbar *bar, QWidget *parent)
    : QWidget(parent), RegBean(bean), master(m), statusbar(bar),
      calculator(std::make_shared<expCalculator>(bean)), vgel(new extendedGel(m, this)),
      hsb(makeScrollBar(Qt::Horizontal)), vsb(makeScrollBar(Qt::Vertical))
{
    // The overlay is painted into the view's buffer, never shown itself.
    vgel->hide();
    vgel->addPositionCalculator(calculator);
    connect(hsb, &QScrollBar::valueChanged, this, &expGelPanel::adjustmentValueChanged);
    connect(vsb, &QScrollBar::valueChanged, this, &expGelPanel::adjustmentValueChanged);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (events) {
        installEventFilter(events);
        setMouseTracking(true);
    }
}

// Once a layout has given a bar a parent, that parent deletes it. The QPointers turn null if this
// happens before the view goes, which prevents a double delete.
expGelPanel::~expGelPanel()
{
    // The scroll bars belong to the view until the window lays them out.
    if (hsb && !hsb->parent())
        delete hsb;
    if (vsb && !vsb->parent())
        delete vsb;
}

void expGelPanel::setGelImage(const QImage &image)
{
    zoomimage = std::make_unique<ZoomPanel>(image);
    const QSize s = zoomimage->getPreferredSize();
    imageWidth = s.width();
    imageHeight = s.height();
    // The new ZoomPanel brings its own matrix, so the overlay must be handed that one or it would
    // stay tied to the replaced panel.
    vgel->setMatrix(zoomimage->getMatrix());
    vgel->setImageSize(image.size());
    updateGeometry();
    updateScrollBars();
    // Needed although the scroll bars are connected: they emit nothing when their value stays the
    // same, for example at 0.
    syncTransform();
}

QImage expGelPanel::getGelImage() const
{
    return zoomimage ? zoomimage->getImage() : QImage();
}

void expGelPanel::setSpots(const QList<Spot> &list)
{
    RegBean.setLandmarks(list);
    try {
        RegBean.makeLandmarks();
        RegBean.makePiRegression();
        RegBean.makeMwRegression();
        RegBean.makeCorrelations();
    } catch (const NotEnoughValues &) {
        console::out(QStringLiteral("not enough values in gelpanel"));
        return;
    }
    if (statusbar) {
        statusbar->setCorrelations(
            correlationText(RegBean.getPiCorrelation(), RegBean.getMwCorrelation()));
        statusbar->update();
    }
    emit landmarksFitted();
}

QList<Spot> expGelPanel::getSpots() const
{
    return RegBean.getLandmarks();
}

void expGelPanel::paintVirtualGel(bool on)
{
    paintvirt = on;
    repaint();
}

void expGelPanel::paintSpots(bool on)
{
    paintspots = on;
    repaint();
}

void expGelPanel::setMarkedProteins(const std::vector<ProteinPtr> &list)
{
    vgel->setMarkedProteins(list);
}

std::vector<ProteinPtr> expGelPanel::getSelectedProteins(const QPoint &p, int r)
{
    if (!zoomimage)
        return {};
    return vgel->getSelectedProteins(zoomimage->getImageCoordinates(p),
                                     numtext::toInt(r / zoomimage->getZoomX()));
}

double expGelPanel::getpH(int x) const
{
    return inverseAt(RegBean.piRegression(), RegBean.getPiFit(), x);
}

double expGelPanel::getMW(int y) const
{
    return inverseAt(RegBean.mwRegression(), RegBean.getMwFit(), y);
}

QPoint expGelPanel::screenPoint(const Spot &spot) const
{
    return zoomimage ? spot.getTransformedPoint(zoomimage->getMatrix()->matrix())
                     : QPoint(spot.x(), spot.y());
}

void expGelPanel::syncTransform()
{
    if (!zoomimage)
        return;
    zoomimage->setImagePos(numtext::toInt(hsb->value() / zoomimage->getZoomX()),
                           numtext::toInt(vsb->value() / zoomimage->getZoomY()));
}

void expGelPanel::updateScrollBars()
{
    if (!zoomimage)
        return;
    const gelview::ScrollBars bars = gelview::scrollBarsFor(zoomimage->getPreferredSize(), size());
    setUp(hsb, bars.horizontal);
    setUp(vsb, bars.vertical);
}

void expGelPanel::adjustmentValueChanged()
{
    syncTransform();
    repaint();
}

void expGelPanel::Zoom(const QRect &r)
{
    if (!zoomimage)
        return;
    const double z = gelview::zoomStep(size(), r);
    const QPoint ip = zoomimage->getImageCoordinates(r.topLeft());
    zoomimage->magnify(z, z);
    {
        // One transform update for the whole step.
        const QSignalBlocker bh(hsb);
        const QSignalBlocker bv(vsb);
        updateScrollBars();
        hsb->setValue(numtext::toInt(ip.x() * zoomimage->getZoomX()));
        vsb->setValue(numtext::toInt(ip.y() * zoomimage->getZoomY()));
    }
    syncTransform();
    repaint();
}

void expGelPanel::drawSelection(const QPoint &p, int r)
{
    if (!zoomimage)
        return;
    const double m = zoomimage->getZoomX();
    const QPointF ip = zoomimage->getMatrix()->inverseMapF(QPointF(p));
    const double pH = getpH(numtext::toInt(ip.x()));
    const double mw = getMW(numtext::toInt(ip.y()));
    try {
        RegBean.makeConfPredSpotValues(pH, mw);
    } catch (const std::exception &) {
        // No fit or too few landmarks for the bands: nothing to show.
        return;
    }
    const gelview::BandValues pi{RegBean.getPiUpperConfValue(), RegBean.getPiLowerConfValue(),
                                 RegBean.getPiUpperPredValue(), RegBean.getPiLowerPredValue()};
    const gelview::BandValues mwBands{RegBean.getMwUpperConfValue(), RegBean.getMwLowerConfValue(),
                                      RegBean.getMwUpperPredValue(), RegBean.getMwLowerPredValue()};
    const int count = static_cast<int>(getSelectedProteins(p, r).size());
    selection = gelview::selectionCircle(p, r, ip, m, pi, mwBands, count);
    update();
}

void expGelPanel::drawRectangle(const QRect &r)
{
    if (oldrect && *oldrect == r)
        oldrect.reset();
    else
        oldrect = r;
    update();
}

// Hides QWidget::repaint() and only schedules a paint. Scrolling, zooming and the overlay switches
// come through here, so each of them drops the circle and the band, whose screen coordinates may
// no longer fit the picture.
void expGelPanel::repaint()
{
    selection.reset();
    oldrect.reset();
    update();
}

void expGelPanel::paintView(QPainter &g, const QSize &size)
{
    if (!zoomimage) {
        g.fillRect(QRect(QPoint(0, 0), size), Qt::black);
        return;
    }
    // Brings the matrix up to date before the image, overlay and landmarks are drawn with it, also
    // when a bar moved while its signals were blocked.
    syncTransform();
    zoomimage->paintTo(g, size);
    if (paintvirt)
        vgel->paintGel(g);
    if (paintspots)
        gelview::paintLandmarks(g, RegBean.getLandmarks(), zoomimage->getMatrix()->matrix(),
                                font());
}

void expGelPanel::paintEvent(QPaintEvent *)
{
    const QSize s = size();
    if (s.isEmpty())
        return;
    if (dbimage.size() != s)
        dbimage = QImage(s, QImage::Format_RGB32);
    {
        // The inner scope ends this painter before the buffer is drawn to the screen.
        QPainter g(&dbimage);
        g.setRenderHint(QPainter::Antialiasing, true);
        paintView(g, s);
        if (selection)
            gelview::paintSelection(g, *selection, showErrorRange, font());
        if (oldrect)
            gelview::paintRubberBand(g, *oldrect);
    }
    QPainter screen(this);
    screen.drawImage(QPoint(0, 0), dbimage);
}

bool expGelPanel::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        // An empty text makes QToolTip hide a tip that is still showing, so moving off a protein
        // needs no separate case.
        QToolTip::showText(help->globalPos(), vgel->getToolTipText(help->pos()), this);
        return true;
    }
    return QWidget::event(e);
}

} // namespace pelnora
