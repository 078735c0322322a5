#include "gel/gel.h"

#include "base/NumberText.h"
#include "gel/scale.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace pelnora
{

const QString gel::TOOLTIP_PLACEHOLDER = QStringLiteral("jkghkj");

namespace
{

// Gives the logarithm of a mass, which is what the calculator's getPosition() is passed. The value
// must be above zero: zero gives minus infinity, a negative one NaN.
float lnf(float v)
{
    return static_cast<float>(std::log(static_cast<double>(v)));
}

// New marks up to this many are placed without redrawing the spot layer.
constexpr std::size_t kMarksPlacedSingly = 64;

// plotList() returns a reference, so the empty case needs a vector that outlives the call.
const std::vector<ProteinPtr> &noProteins()
{
    static const std::vector<ProteinPtr> empty;
    return empty;
}

} // namespace

gel::gel(simpleMaster *m, scale *s1, scale *s2, QWidget *parent)
    : QWidget(parent), GelRange(true), master(m), scale1(s1), scale2(s2)
{
    init();
    toolTips = true;
    setToolTip(TOOLTIP_PLACEHOLDER);
}

gel::gel(simpleMaster *m, QWidget *parent) : QWidget(parent), GelRange(true), master(m)
{
    init();
}

gel::gel() : QWidget(nullptr), GelRange(false)
{
    look.font = font();
}

gel::~gel() = default;

void gel::init()
{
    look.font = font();
    actualSetting = defaultSetting;
    if (!master)
        return;
    fetchProteins();
    groups = master->getGroups();
}

void gel::fetchProteins()
{
    if (!master)
        return;
    CombiList *list = master->getVisibleProteins();
    // Called before paints and mark changes, so the usual case of an unchanged list must end here;
    // going on would connect the same signals again.
    if (list == Proteins.data())
        return;
    // The lambdas below are connected with this gel as their context, so naming it as receiver
    // removes them too. Later changes of the old list then leave the layer alone.
    if (Proteins)
        disconnect(Proteins, nullptr, this, nullptr);
    Proteins = list;
    invalidateLayer();
    if (!list)
        return;
    // Changes of the plot list make the cached layer stale.
    auto stale = [this] { invalidateLayer(); };
    connect(list, &QAbstractItemModel::modelReset, this, stale);
    connect(list, &QAbstractItemModel::dataChanged, this, stale);
    connect(list, &QAbstractItemModel::layoutChanged, this, stale);
    connect(list, &QAbstractItemModel::rowsInserted, this, stale);
    connect(list, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(list, &QAbstractItemModel::rowsMoved, this, stale);
}

const std::vector<ProteinPtr> &gel::plotList() const
{
    return Proteins ? Proteins->proteins() : noProteins();
}

void gel::repaint()
{
    invalidateLayer();
    bandVisible = false;
    update();
    // Scales are refreshed only for a positive correction and when both exist. scale1 gets the
    // masses at the top and bottom edges, scale2 the pH limits; the calculator is brought up to
    // date before either.
    if (correction > 0.0f && scale1 && scale2) {
        if (calculator)
            calculator->update();
        scale1->autoTick(getMass(0), getMass(height()));
        scale2->autoTick(ph1, ph2);
        scale1->update();
        scale2->update();
    }
}

float gel::getPh(int x)
{
    // After a resize the calculator may still hold the old size, say 400 by 300 for a widget now
    // 500 wide, so it is updated before the conversion. A calculator that targets another gel is
    // left alone.
    if (calculator && calculator->getTargetGel() == this &&
        (calculator->getGelWidth() != width() || calculator->getGelHeight() != height()))
        calculator->update();
    return GelRange::getPh(x);
}

// Collects the values whose change is noticed by comparison when the layer is next needed. The map
// is held by address, so its minimum and maximum are stored as well: they can change while the
// address stays the same.
gel::LayerKey gel::currentKey() const
{
    LayerKey k;
    k.size = size();
    k.ph1 = ph1;
    k.ph2 = ph2;
    k.mass1 = mass1;
    k.mass2 = mass2;
    k.correction = correction;
    k.calculator = calculator.get();
    k.map = look.map.get();
    if (look.map) {
        k.mapMin = look.map->getMin();
        k.mapMax = look.map->getMax();
    }
    return k;
}

void gel::updateLayer()
{
    const QSize sz = size();
    if (sz.width() <= 0 || sz.height() <= 0) {
        bimage = QImage();
        drawn.clear();
        markedDrawn.clear();
        return;
    }
    // Must precede the validity test, because a switch to another list marks the layer stale.
    fetchProteins();
    const LayerKey key = currentKey();
    if (layerValid && key == layerKey && bimage.size() == sz)
        return;
    if (bimage.size() != sz)
        bimage = QImage(sz, QImage::Format_ARGB32_Premultiplied);
    // rgb() yields an opaque colour, so the fill covers what the previous paint left in a reused
    // image.
    bimage.fill(look.gel_color.rgb());
    drawn.clear();
    painter.paintSpots(bimage, QPoint(0, 0), *this, plotList(), look, &drawn);
    // drawn follows the plot list's order: walk both to keep the marked
    // proteins with their shared owners.
    markedDrawn.clear();
    const std::vector<ProteinPtr> &list = plotList();
    std::size_t k = 0;
    for (const GelPainter::DrawnSpot &d : drawn) {
        // Both sequences share one order, so k only moves forward. For a list A, B, C, D with B
        // and D drawn, k stops at 1, steps past it and stops at 3; C, not drawn, is skipped. The
        // match gives the shared pointer that belongs to the raw one in drawn.
        while (k < list.size() && list[k].get() != d.protein)
            ++k;
        if (k == list.size())
            break;
        if (d.protein->isMarked)
            markedDrawn.push_back(MarkedSpot{list[k], d.pos});
        ++k;
    }
    // The raw pointers must not outlive this paint, as the list may release its proteins.
    // markedDrawn keeps shared pointers instead.
    drawn.clear();
    layerKey = key;
    layerValid = true;
    ++layerPaints;
}

void gel::paintComponent(QPainter &g)
{
    updateLayer();
    if (!bimage.isNull())
        g.drawImage(QPoint(0, 0), bimage);
    std::vector<GelPainter::DrawnSpot> marks;
    marks.reserve(markedDrawn.size());
    for (const MarkedSpot &m : markedDrawn)
        marks.push_back(GelPainter::DrawnSpot{m.protein.get(), m.pos});
    GelPainter::paintMarks(g, marks, look);
    if (bandVisible)
        paintBand(g);
    if (lineBorder) {
        g.save();
        g.setRenderHint(QPainter::Antialiasing, false);
        g.setPen(QPen(Qt::black, 0));
        g.setBrush(Qt::NoBrush);
        // An outline covers one pixel more than the rectangle's width and height: for a widget 100
        // wide, a rectangle of 99 reaches pixel 99, the last one.
        g.drawRect(QRect(0, 0, width() - 1, height() - 1));
        g.restore();
    }
}

void gel::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    paintComponent(g);
}

// Paints straight into g instead of copying the cached image, and leaves out the band and the line
// border. The spots go into a local list, so the marks recorded for the screen layer are not
// disturbed.
void gel::paintGel(QPainter &g)
{
    fetchProteins();
    std::vector<GelPainter::DrawnSpot> spots;
    painter.paintSpots(g, *this, plotList(), look, &spots);
    GelPainter::paintMarks(g, spots, look);
}

void gel::paintBand(QPainter &g)
{
    const int x1 = band.left();
    const int y1 = band.top();
    const int x2 = band.left() + band.width();
    const int y2 = band.top() + band.height();
    if (!(x1 < x2 && y1 < y2))
        return;
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setRenderHint(QPainter::TextAntialiasing, look.AAon);
    g.setFont(font());
    const QFontMetrics fm(font(), g.device());
    g.setPen(QPen(Qt::red, 0));
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRect(x1, y1, x2 - x1, y2 - y1));

    const QString top =
        numtext::format(getMass(numtext::roundPixel(y1)) / 1000.0f, QStringLiteral("0")) +
        QStringLiteral(" kDa");
    const QString bottom =
        numtext::format(getMass(numtext::roundPixel(y2)) / 1000.0f, QStringLiteral("0")) +
        QStringLiteral(" kDa");
    g.drawText(QPoint(x1 - 5 - fm.horizontalAdvance(top), y1 + fm.ascent()), top);
    g.drawText(QPoint(x1 - 5 - fm.horizontalAdvance(bottom), y2), bottom);

    const QString left = numtext::format(getPh(x1), QStringLiteral("0.0"));
    const QString right = numtext::format(getPh(x2), QStringLiteral("0.0"));
    g.drawText(QPoint(x1, y1 - fm.descent() - 1), left);
    g.drawText(QPoint(x2 - fm.horizontalAdvance(right), y1 - fm.descent() - 1), right);

    if (bandCount) {
        const int n = static_cast<int>(getSelectedProteins(x1, y1, x2, y2).size());
        const QString text = QString::fromStdString(std::to_string(n)) + QStringLiteral(" spots");
        const int tw = fm.horizontalAdvance(text);
        const int bw = tw + 8;
        const int bh = fm.height() + 4;
        const int bx = x1 + (x2 - x1 - bw) / 2;
        const int by = y1 + (y2 - y1 - bh) / 2;
        g.fillRect(QRect(bx, by, bw, bh), Qt::yellow);
        g.setPen(QPen(Qt::blue, 0));
        g.drawRect(QRect(bx, by, bw, bh));
        g.drawText(QPoint(bx + 4, by + 2 + fm.ascent()), text);
    }
    g.restore();
}

// Takes two corners, not a corner and a size. Unless x1 < x2 and y1 < y2 the band is hidden, so
// equal corners serve to remove it. The spot layer is not touched.
void gel::drawRect(int x1, int y1, int x2, int y2, bool withCount)
{
    band = QRect(x1, y1, x2 - x1, y2 - y1);
    bandCount = withCount;
    bandVisible = x1 < x2 && y1 < y2;
    update();
}

void gel::drawRect(int x1, int y1, int x2, int y2)
{
    drawRect(x1, y1, x2, y2, true);
}

void gel::drawRect(const QRect &r, bool)
{
    drawRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height(), true);
}

bool gel::event(QEvent *e)
{
    // Answered here because the text depends on the position; returning true keeps QWidget from
    // showing the fixed tip set in the constructor.
    if (e->type() == QEvent::ToolTip && toolTips) {
        auto *help = static_cast<QHelpEvent *>(e);
        QToolTip::showText(help->globalPos(), getToolTipText(help->pos()), this);
        return true;
    }
    return QWidget::event(e);
}

// QWidget ignores mouse events by default and they would travel on to the parent. This handler and
// the three below accept them, so they end at the gel.
void gel::mousePressEvent(QMouseEvent *e)
{
    e->accept();
}

void gel::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
}

void gel::mouseDoubleClickEvent(QMouseEvent *e)
{
    e->accept();
}

void gel::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
}

// look holds its own copy of the font, which has to follow the widget's.
void gel::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange) {
        look.font = font();
        lookChanged();
    }
    QWidget::changeEvent(e);
}

QString gel::getToolTipText(const QPoint &pos)
{
    const QPoint p = inverseTransformSpot(pos.x(), pos.y());
    const std::vector<ProteinPtr> hits =
        getSelectedProteins(p.x() - 2, p.y() - 2, p.x() + 2, p.y() + 2);
    if (hits.empty())
        return QStringLiteral("Right click on spots to open context menu");
    const Protein &hit = *hits.front();
    QString s = QStringLiteral("<html><font face=\"sansserif\">");
    const QString shortName = hit.getShortName();
    s += shortName.toHtmlEscaped();
    if (hit.getName() != shortName)
        s += QStringLiteral("<br>") + hit.getName().toHtmlEscaped();
    if (hit.getCleavageProbability() > 0.5f) {
        s += QStringLiteral("<br><font color=\"red\">Predicted secretory protein:<br>Cleavage "
                            "probability: ") +
             numtext::floatToString(hit.getCleavageProbability()) +
             QStringLiteral("<br>Cleavage position: ") +
             QString::fromStdString(std::to_string(hit.getCleavagePosition())) +
             QStringLiteral("</font>");
    }
    if (hit.getTMhelices() >= 2) {
        s += QStringLiteral("<br><font color=\"green\">Predicted membrane protein:<br>Predicted "
                            "membrane helices: ") +
             QString::fromStdString(std::to_string(hit.getTMhelices())) + QStringLiteral("</font>");
    }
    if (Protein::getMaxSignal() != -1.0f && Protein::getMinSignal() != -1.0f) {
        s += QStringLiteral("<br><font color=\"blue\">CAI: ") +
             numtext::floatToString(hit.getSignal()) + QStringLiteral("</font>");
    }
    s += QStringLiteral("</font></html>");
    return s;
}

std::vector<ProteinPtr> gel::getSelectedProteins(int x1, int y1, int x2, int y2)
{
    const float pA = getPh(x1);
    const float pB = getPh(x2);
    const float mA = getMass(y1);
    const float mB = getMass(y2);
    // Either corner may give the larger value, so each pair is put in order first: masses 80000 at
    // y1 and 20000 at y2 become the range 20000 to 80000. The limits themselves count as inside.
    const float pLo = pA < pB ? pA : pB;
    const float pHi = pA < pB ? pB : pA;
    const float mLo = mA < mB ? mA : mB;
    const float mHi = mA < mB ? mB : mA;
    std::vector<ProteinPtr> result;
    for (const ProteinPtr &p : plotList()) {
        if (!p)
            continue;
        const float iep = GelPainter::plotIEP(*p);
        const float mw = GelPainter::plotMass(*p);
        if (iep >= pLo && iep <= pHi && mw >= mLo && mw <= mHi)
            result.push_back(p);
    }
    return result;
}

// Measures in pixels from the computed spot centres, unlike the overload above, which compares pH
// and mass. Without a calculator there are no centres and the result is empty.
std::vector<ProteinPtr> gel::getSelectedProteins(const QPoint &point, int radius)
{
    std::vector<ProteinPtr> result;
    if (!calculator)
        return result;
    const double r2 = static_cast<double>(radius) * radius;
    for (const ProteinPtr &p : plotList()) {
        if (!p)
            continue;
        const QPoint c =
            calculator->getPosition(GelPainter::plotIEP(*p), lnf(GelPainter::plotMass(*p)));
        const double dx = static_cast<double>(c.x()) - point.x();
        const double dy = static_cast<double>(c.y()) - point.y();
        // Squares are compared, so no root is needed: with radius 5, an offset of (3, 4) gives 25
        // and is in, (4, 4) gives 32 and is out. A negative radius has a positive square, hence
        // the separate test.
        if (radius >= 0 && dx * dx + dy * dy <= r2)
            result.push_back(p);
    }
    return result;
}

void gel::setMarkedProteins(const std::vector<ProteinPtr> &list)
{
    // The old flags are cleared before the new ones are set; the other way round, a protein in
    // both lists would end unmarked. The flag sits in the shared record, so other holders of the
    // protein see it too.
    for (const ProteinPtr &p : markedProts)
        if (p)
            p->isMarked = false;
    for (const ProteinPtr &p : list)
        if (p)
            p->isMarked = true;
    markedProts = list;
    // Marks are painted over the cached layer: the layer stays valid; the
    // still marked ones of the last paint stay, the new ones are placed.
    std::vector<MarkedSpot> next;
    // Holds the proteins that already have an entry in next, so one that occurs twice gets a
    // single circle.
    std::unordered_set<const Protein *> seen;
    for (const MarkedSpot &m : markedDrawn)
        if (m.protein->isMarked && seen.insert(m.protein.get()).second)
            next.push_back(m);
    // Only proteins of the plot list get a circle, as at a full paint.
    std::unordered_set<const Protein *> wanted;
    for (const ProteinPtr &p : list)
        if (p && !seen.count(p.get()))
            wanted.insert(p.get());
    // Up to 64 new marks are looked up one by one; from 65 on a full paint of the layer rebuilds
    // markedDrawn. Until then next holds just the marks that stay.
    if (wanted.size() > kMarksPlacedSingly) {
        // Many new marks: the next layer paint places them all at once.
        invalidateLayer();
    } else if (!wanted.empty()) {
        fetchProteins();
        // Walks the plot list instead of the argument, so a protein outside the list gets no
        // entry. One for which spotPosition() has no position is left out as well.
        for (const ProteinPtr &p : plotList())
            if (p && wanted.count(p.get()) && seen.insert(p.get()).second)
                if (const std::optional<QPoint> pos = GelPainter::spotPosition(*this, *p))
                    next.push_back(MarkedSpot{p, *pos});
    }
    markedDrawn = std::move(next);
    bandVisible = false;
    update();
}

void gel::setGel(const GelSetting &s)
{
    mass1 = s.getMW1();
    mass2 = s.getMW2();
    ph1 = s.getpH1();
    ph2 = s.getpH2();
    look.spot_size = s.getSpotSize();
    // A setting without a usable size leaves the widget as large as it is.
    if (s.hasSize() && s.getSize().width() > 0 && s.getSize().height() > 0)
        resize(s.getSize());
    correction = s.getCorrection();
    // The stored colours are made opaque: 0x336699 becomes 0xff336699.
    look.gel_color = QColor::fromRgb(static_cast<QRgb>(s.getGelColor()) | 0xff000000u);
    look.spot_color = QColor::fromRgb(static_cast<QRgb>(s.getSpotColor()) | 0xff000000u);
    spot_color_backup = look.spot_color;
    look.AAon = s.getAAStatus();
    look.map = s.getMap();
    look.colorMembrane = s.getColorMembraneStatus();
    look.colorSignal = s.getColorSignalStatus();
    lookChanged();
    // Comes after the range, size and correction are set. repaint() updates the calculator only if
    // the correction is positive and both scales exist, so the other cases depend on this call.
    if (calculator)
        calculator->update();
    repaint();
}

// Built from the live values, so changes made through the single setters since setGel() are
// included, as is the widget's present size.
GelSetting gel::getSettings() const
{
    return GelSetting(mass1, mass2, ph1, ph2, correction, look.gel_color, look.spot_color,
                      look.map.get(), look.colorMembrane, look.colorSignal, look.AAon, size(),
                      look.spot_size);
}

GelSetting gel::getDefaultGelSetting()
{
    return GelSetting::getDefaultGelSetting();
}

// Of the fields in look, LayerKey covers only the map. A change of another one cannot be found by
// comparing keys, so this and the similar setters below have to report it with lookChanged().
void gel::colorMembrane(bool on)
{
    look.colorMembrane = on;
    lookChanged();
}

void gel::colorSignal(bool on)
{
    look.colorSignal = on;
    lookChanged();
}

void gel::colorCAI(bool on)
{
    look.colorCodonUsage = on;
    lookChanged();
}

float gel::getSignalVisualisationFactor(const QString &key, const Protein &p) const
{
    return GelPainter::signalVisualisationFactor(key, p, look);
}

float gel::getSignalVisualisationFactor(const Protein &p) const
{
    return GelPainter::signalVisualisationFactor(p, look);
}

void gel::setSpotSizeVisualisationMethod(std::int16_t method, std::int16_t base)
{
    look.sizemethod = method;
    look.basesize = base;
    lookChanged();
}

void gel::setSpotSize(int n)
{
    look.spot_size = n;
    lookChanged();
}

void gel::setSpotColor(const QColor &c)
{
    look.spot_color = c;
    lookChanged();
}

void gel::setMembraneColorMap(ColorMapPtr map)
{
    look.map = std::move(map);
    lookChanged();
}

void gel::setArrayDataVisualisation(bool on)
{
    look.arrayData = on;
    lookChanged();
}

void gel::setEnableE1(bool on)
{
    look.enableE1 = on;
    lookChanged();
}

void gel::setEnableE2(bool on)
{
    look.enableE2 = on;
    lookChanged();
}

void gel::setSpotcolor_e1(const QColor &c)
{
    look.spotcolor_e1 = c;
    lookChanged();
}

void gel::setSpotcolor_e2(const QColor &c)
{
    look.spotcolor_e2 = c;
    lookChanged();
}

void gel::setTransparency_e1(float t)
{
    look.transparency_e1 = t;
    lookChanged();
}

void gel::setTransparency_e2(float t)
{
    look.transparency_e2 = t;
    lookChanged();
}

void gel::setGelColor(const QColor &c)
{
    look.gel_color = c;
    lookChanged();
}

void gel::setAntiAlias(bool on)
{
    look.AAon = on;
    lookChanged();
}

// The border is painted over the cached layer, so a plain update is enough and the spots are not
// redrawn.
void gel::setLineBorder(bool on)
{
    lineBorder = on;
    update();
}

// Without a master fetchProteins() returns at once, so the old list is not picked up again and
// plotList() stays empty. The list has to be disconnected while the pointer to it is still held;
// with the scales null, repaint() passes over them.
void gel::dispose()
{
    detachPositionCalculator();
    master = nullptr;
    actualSetting.reset();
    defaultSetting.reset();
    scale1 = nullptr;
    scale2 = nullptr;
    if (Proteins)
        disconnect(Proteins, nullptr, this, nullptr);
    Proteins = nullptr;
    groups = nullptr;
    invalidateLayer();
}

} // namespace pelnora
