/*
 * Builds a gel widget with its two axes and passes range, colour, font and marking settings on to
 * them. The axes are created first because the gel takes them in its constructor. Layout runs from
 * the size hints of the axes through layoutGelPanel to the geometry of the three children, at each
 * resize and after a font change. Once disposeAll has run, the child pointers are null and the
 * forwarding methods do nothing or return a default.
 */
#include "gel/GelPanel.h"

#include "gel/GelPanelEvents.h"
#include "gel/scale.h"

#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <exception>
#include <iostream>

namespace pelnora
{

const QColor GelPanel::GEL_COLOR = QColor(236, 233, 178);

GelPanel::GelPanel(simpleMaster *m, QWidget *parent) : QWidget(parent), master(m)
{
    construct();
}

GelPanel::GelPanel(simpleMaster *m, GelPanelEvents *events, QWidget *parent)
    : QWidget(parent), master(m)
{
    construct();
    // Attached after construct(), because the gel does not exist before it.
    if (events) {
        events->listenTo(gel);
        events->listenTo(this);
    }
}

GelPanel::~GelPanel() = default;

void GelPanel::construct()
{
    scalex = new scale(this);
    scaley = new kDaScale(this);
    gel_Color = GEL_COLOR;

    gel = new pelnora::gel(master, scaley, scalex, this);
    gel->setGelColor(gel_Color);
    gel->setLineBorder(true);

    scalex->setMinimumDistance(30);
    scalex->setLogarithmic(false);
    scalex->setOrientation(AxisScale::HORIZONTAL);
    scalex->autoTick(gel->getPh1(), gel->getPh2());

    try {
        // Called during construction, so this runs GelPanel's own jbInit even if a derived class
        // overrides it. An exception is printed and the set-up goes on.
        jbInit();
    } catch (const std::exception &ex) {
        std::cerr << ex.what() << std::endl;
    }

    gelSettings calibration(94000.0f, 43000.0f, 30.0f, 90.0f, 177.0f, 3.0f, 10.0f);
    calibration.setGelColor(gel_Color);
    // The same record serves as default and as current setting, so the gel starts out at its
    // default.
    gel->setDefaultSetting(calibration);
    gel->setGel(calibration);

    scalex->setAxisTitle(QStringLiteral("pH"));
    scaley->setAxisTitle(QStringLiteral("kDa"));
    // Comes after setGel, so the gel has its calibration when the mass axis picks its ticks.
    scaley->autoTick();
}

void GelPanel::jbInit()
{
    doLayout();
}

scale *GelPanel::getMWScale() const
{
    return scaley;
}

QSize GelPanel::sizeHint() const
{
    // A default QSize is (-1, -1) and invalid, so the axes decide the size until setPreferredSize
    // is given a valid one.
    if (preferredSize.isValid())
        return preferredSize;
    const QSize ys = scaley ? scaley->sizeHint() : QSize(0, 0);
    const QSize xs = scalex ? scalex->sizeHint() : QSize(0, 0);
    return preferredGelPanelSize(ys.width(), xs.height());
}

QSize GelPanel::minimumSizeHint() const
{
    return sizeHint();
}

void GelPanel::setPreferredSize(const QSize &s)
{
    preferredSize = s;
    // Tells the surrounding layout that sizeHint has changed; it would otherwise keep the old
    // size.
    updateGeometry();
}

void GelPanel::doLayout()
{
    const int axisW = scaley ? scaley->sizeHint().width() : 0;
    const int axisH = scalex ? scalex->sizeHint().height() : 0;
    const GelPanelCells cells = layoutGelPanel(size(), axisW, axisH);
    if (gel)
        gel->setGeometry(cells.gel);
    if (scalex)
        scalex->setGeometry(cells.phAxis);
    if (scaley)
        scaley->setGeometry(cells.mwAxis);
}

void GelPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    doLayout();
}

// Hides QWidget::repaint, which is not virtual: a call through a QWidget pointer does not come
// here.
void GelPanel::repaint()
{
    if (gel)
        gel->repaint();
}

void GelPanel::setTickFontSize(int n)
{
    if (scalex)
        scalex->setTickFontSize(n);
    if (scaley)
        scaley->setTickFontSize(n);
    if (scalex)
        scalex->updateGeometry();
    if (scaley)
        scaley->updateGeometry();
    // Another font size changes the size hints of the axes, so the cells are laid out again after
    // both fonts are set.
    doLayout();
}

int GelPanel::getTickFontSize() const
{
    // The pH axis answers for both axes, since setTickFontSize gives them the same size.
    return scalex ? scalex->getTickFontSize() : 0;
}

void GelPanel::setSpotSize(int n)
{
    if (gel)
        gel->setSpotSize(n);
}

int GelPanel::getSpotSize() const
{
    return gel ? gel->getSpotSize() : 0;
}

void GelPanel::setSpotColor(const QColor &c)
{
    if (!gel)
        return;
    gel->setSpotColor(c);
    // The colour goes into the gel and into its current setting, so that the two agree.
    if (gelSettings *s = gel->getActualSetting())
        s->setSpotColor(c);
}

QColor GelPanel::getSpotColor() const
{
    return gel ? gel->getSpotColor() : QColor();
}

void GelPanel::setPhMW(float ph1, float ph2, float topMW, float bottomMW)
{
    if (!gel)
        return;
    gel->setGel(gelSettings(topMW, bottomMW, ph1, ph2));
    repaint();
}

void GelPanel::setMarkedProteins(const std::vector<ProteinPtr> &list)
{
    if (gel)
        gel->setMarkedProteins(list);
}

void GelPanel::setGelSize(int width, int height)
{
    if (gel)
        gel->resize(width, height);
}

void GelPanel::setGel(const GelSetting &s)
{
    if (gel)
        gel->setGel(s);
}

void GelPanel::setGel(float cmass1, float cmass2, float dist1, float dist2, float length)
{
    if (gel)
        gel->setGel(cmass1, cmass2, dist1, dist2, length);
}

void GelPanel::setCorrection(float f)
{
    if (gel)
        gel->setCorrection(f);
}

void GelPanel::setColor(const QColor &c)
{
    gel_Color = c;
    if (!gel)
        return;
    gel->setGelColor(c);
    if (gelSettings *s = gel->getActualSetting())
        s->setGelColor(c);
    gel->repaint();
}

gelSettings GelPanel::getSettings() const
{
    if (!gel)
        return gelSettings(0.0f, 0.0f);
    return gelSettings(gel->getMass1(), gel->getMass2(), gel->getPh1(), gel->getPh2());
}

std::vector<ProteinPtr> GelPanel::getSelectedProteins(int x1, int y1, int x2, int y2)
{
    return gel ? gel->getSelectedProteins(x1, y1, x2, y2) : std::vector<ProteinPtr>{};
}

GelSetting GelPanel::getGelSettings() const
{
    return gel ? gel->getSettings() : GelSetting();
}

QPoint GelPanel::getCoordinates(float pH, float MW)
{
    if (!gel || !gel->getPositionCalculator())
        return QPoint();
    const auto calc = gel->getPositionCalculator();
    calc->update();
    // The calculator takes the natural logarithm of the mass, about 10.67 for 43000, so MW must be
    // above zero.
    const QPoint p = calc->getPosition(pH, static_cast<float>(std::log(static_cast<double>(MW))));
    // The position is relative to the gel; adding the gel's corner makes it a panel pixel. A point
    // (100, 50) in a gel placed at (40, 30) becomes (140, 80).
    return p + gel->pos();
}

bool GelPanel::getAntiAliasStatus() const
{
    return gel && gel->isAntiAlias();
}

void GelPanel::enableAntiAlias(bool on)
{
    if (gel)
        gel->setAntiAlias(on);
}

void GelPanel::paintGel(QPainter &g)
{
    // A panel that was never shown may not have had its resize event, so the children are placed
    // before they are rendered.
    doLayout();
    render(&g, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

// The pointers become null at once, which makes the null checks elsewhere take effect and a second
// call harmless. The widgets themselves are deleted later by the event loop, so the axes still
// exist while the gel is disposed; hiding them removes them from view until then.
void GelPanel::disposeAll()
{
    if (scalex) {
        scalex->hide();
        scalex->deleteLater();
        scalex = nullptr;
    }
    if (scaley) {
        scaley->hide();
        scaley->deleteLater();
        scaley = nullptr;
    }
    master = nullptr;
    if (gel) {
        gel->dispose();
        gel->hide();
        gel->deleteLater();
        gel = nullptr;
    }
}

} // namespace pelnora
