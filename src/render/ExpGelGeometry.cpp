#include "render/ExpGelGeometry.h"

#include "base/NumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pelnora::gelview
{

namespace
{

int clampToInt(std::int64_t v)
{
    // The argument is 64 bits wide so that a sum or difference of two ints arrives without
    // overflow and is only then cut to the int range.
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

ScrollBarSetup barFor(int hidden, int ratio)
{
    ScrollBarSetup s;
    // With 600 hidden pixels and a ratio of 2 the block is 300 and the maximum 900, so the value
    // can go up to 900 - 300 = 600, exactly the hidden part.
    const std::int64_t block = hidden / ratio;
    s.maximum = clampToInt(static_cast<std::int64_t>(hidden) + block);
    s.block = static_cast<int>(block);
    s.visible = s.block;
    s.enabled = hidden > 0;
    s.hidden = hidden;
    return s;
}

// The larger of two values; not a number when either is not.
double maxOf(double a, double b)
{
    // Without this test a NaN in a would make the comparison false and return b, hiding the
    // undefined extent.
    if (std::isnan(a) || std::isnan(b))
        return std::nan("");
    return a > b ? a : b;
}

} // namespace

QTransform imagePosTransform(int x, int y, double magX, double magY)
{
    return QTransform(magX, 0.0, 0.0, magY, -magX * x, -magY * y);
}

ScrollBars scrollBarsFor(const QSize &preferred, const QSize &view)
{
    const int pw = preferred.width();
    const int ph = preferred.height();
    // An image smaller than the view hides nothing, hence the floor of 0, which also leaves that
    // bar disabled.
    const int dw = std::max(0, clampToInt(static_cast<std::int64_t>(pw) - view.width()));
    const int dh = std::max(0, clampToInt(static_cast<std::int64_t>(ph) - view.height()));
    ScrollBars bars;
    // Before the first layout the view has no width: the ratio stays 1.
    bars.ratio = view.width() > 0 ? std::max(1, pw / view.width()) : 1;
    bars.horizontal = barFor(dw, bars.ratio);
    bars.vertical = barFor(dh, bars.ratio);
    return bars;
}

double zoomStep(const QSize &view, const QRect &r)
{
    const double zx = static_cast<double>(view.width()) / static_cast<double>(r.width());
    const double zy = static_cast<double>(view.height()) / static_cast<double>(r.height());
    double z = zx < zy ? zx : zy;
    // 0 / 0 gives NaN when view and rectangle are both empty on an axis; the other axis then
    // decides alone.
    if (std::isnan(zx))
        z = zy;
    else if (std::isnan(zy))
        z = zx;
    // Written as a negated test so that a NaN left from both axes ends at the minimum too.
    if (!(z >= ZOOM_MIN))
        return ZOOM_MIN;
    if (z > ZOOM_MAX)
        return ZOOM_MAX;
    return z;
}

QRect zoomInRect(const QPoint &p, const QSize &view)
{
    const float px = static_cast<float>(p.x());
    const float py = static_cast<float>(p.y());
    return QRect(std::max(0, numtext::toInt(px - px / ZOOM_STEP)),
                 std::max(0, numtext::toInt(py - py / ZOOM_STEP)),
                 numtext::toInt(static_cast<float>(view.width()) / ZOOM_STEP),
                 numtext::toInt(static_cast<float>(view.height()) / ZOOM_STEP));
}

QRect zoomOutRect(const QPoint &p, const QSize &view)
{
    const float px = static_cast<float>(p.x());
    const float py = static_cast<float>(p.y());
    return QRect(std::max(0, numtext::toInt(px - ZOOM_STEP * px)),
                 std::max(0, numtext::toInt(py - ZOOM_STEP * py)),
                 numtext::toInt(ZOOM_STEP * static_cast<float>(view.width())),
                 numtext::toInt(ZOOM_STEP * static_cast<float>(view.height())));
}

QRect dragRectangle(const QPoint &origin, const QPoint &pointer)
{
    return QRect(std::min(origin.x(), pointer.x()), std::min(origin.y(), pointer.y()),
                 std::abs(pointer.x() - origin.x()), std::abs(pointer.y() - origin.y()));
}

int landmarkHit(const QList<Spot> &spots, const QTransform &matrix, const QPoint &p)
{
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const QPoint t = spots[i].getTransformedPoint(matrix);
        if (std::abs(t.x() - p.x()) < HIT_DISTANCE && std::abs(t.y() - p.y()) < HIT_DISTANCE)
            return static_cast<int>(i);
    }
    return -1;
}

QRectF SelectionCircle::confidenceBox() const
{
    // The extents may differ, so the box need not be centred on the point: centre 100 with cl 10
    // and cu 20 spans 90 to 120.
    return QRectF(centre.x() - cl, centre.y() - ml, cu + cl, mu + ml);
}

QRectF SelectionCircle::predictionBox() const
{
    return QRectF(centre.x() - pl, centre.y() - ql, pu + pl, qu + ql);
}

QColor SelectionCircle::colour() const
{
    const double r = radius;
    if (maxOf(cu, cl) > r || maxOf(mu, ml) > r)
        return QColor(Qt::red);
    if (maxOf(pu, pl) > r || maxOf(qu, ql) > r)
        return QColor(255, 200, 0); // orange
    return QColor(Qt::green);
}

QPoint SelectionCircle::labelPosition() const
{
    const double d = radius * 0.707107;
    return QPoint(numtext::roundPixel(centre.x() + d + 5.0),
                  numtext::roundPixel(centre.y() - d - 5.0));
}

SelectionCircle selectionCircle(const QPoint &p, int r, const QPointF &image, double mag,
                                const BandValues &pi, const BandValues &mw, int count)
{
    SelectionCircle s;
    s.centre = p;
    s.radius = r;
    s.count = count;
    const double x = image.x();
    const double y = image.y();
    // At magnification 2, an upper bound 10 columns right of the point becomes 20 screen pixels. A
    // bound on the other side of the point gives a negative extent.
    s.cu = (pi.confUp - x) * mag;
    s.cl = (x - pi.confLo) * mag;
    s.mu = (mw.confUp - y) * mag;
    s.ml = (y - mw.confLo) * mag;
    s.pu = (pi.predUp - x) * mag;
    s.pl = (x - pi.predLo) * mag;
    s.qu = (mw.predUp - y) * mag;
    s.ql = (y - mw.predLo) * mag;
    return s;
}

} // namespace pelnora::gelview
