// Painting of the scatter-chart kit's two axes.
#include "expgel/xAxis.h"
#include "expgel/yAxis.h"

#include <QPainter>
#include <algorithm>

namespace pelnora
{

namespace
{

// Opens the axis alone in a small window titled "test".
template <typename A> std::unique_ptr<QWidget> showAlone(float start, float end, QSize size)
{
    // The caller owns the window through the returned pointer, and dropping that pointer closes
    // it.
    auto axis = std::make_unique<A>();
    axis->autoTick(start, end);
    axis->setWindowTitle(QStringLiteral("test"));
    axis->resize(size);
    axis->show();
    return axis;
}

} // namespace

xAxis::xAxis(QWidget *parent) : scale(parent)
{
    setOrientation(HORIZONTAL);
    setLogarithmic(false);
    setMinimumDistance(MINIMUM_LABEL_DISTANCE);
}

void xAxis::paintAxis(QPainter &g, const QRect &target)
{
    const int width = target.width();
    const int height = target.height();
    length = width;
    // A smaller distance is raised to the minimum at each paint; a larger one is kept.
    minimum_distance = std::max(minimum_distance, MINIMUM_LABEL_DISTANCE);

    g.save();
    // From here on (0, 0) is the corner of target, so the axis can be painted anywhere on a
    // device; restore() undoes the shift and the font.
    g.translate(target.topLeft());
    g.setFont(axisFont());
    const AxisMetrics metrics = AxisMetrics::of(g.font(), g.device());
    autoTick();
    const std::vector<AxisTick> ticks = computeTicks(metrics);
    // At the top the axis line runs along the lower edge and the ticks point up. Text is placed by
    // its baseline, so the descent is subtracted to keep a gap of 3 below the label: height 50,
    // tick_length 5 and descent 3 give baseline 38.
    if (position == TOP) {
        g.drawLine(0, height - 1, width, height - 1);
        for (const AxisTick &t : ticks) {
            const int w = metrics.textWidth(t.label);
            g.drawLine(t.position, height - 1, t.position, height - 1 - tick_length);
            g.drawText(t.position - w / 2, height - 1 - tick_length - 3 - metrics.descent, t.label);
        }
    } else {
        g.drawLine(0, 0, width, 0);
        for (const AxisTick &t : ticks) {
            const int w = metrics.textWidth(t.label);
            g.drawLine(t.position, 0, t.position, tick_length);
            // Below the axis the ascent is added instead, because the label hangs down from the
            // gap under the tick.
            g.drawText(t.position - w / 2, tick_length + 3 + metrics.ascent, t.label);
        }
    }
    g.restore();
}

std::unique_ptr<QWidget> xAxis::main()
{
    return showAlone<xAxis>(0, 10, QSize(400, 50));
}

yAxis::yAxis(QWidget *parent) : scale(parent)
{
    setOrientation(VERTICAL);
    setLogarithmic(false);
}

void yAxis::paintAxis(QPainter &g, const QRect &target)
{
    const int width = target.width();
    const int height = target.height();
    length = height;

    g.save();
    g.translate(target.topLeft());
    g.setFont(axisFont());
    const AxisMetrics metrics = AxisMetrics::of(g.font(), g.device());
    autoTick();
    const std::vector<AxisTick> ticks = computeTicks(metrics);
    g.drawLine(width - 1, 0, width - 1, height);
    for (const AxisTick &t : ticks) {
        const int w = metrics.textWidth(t.label);
        g.drawLine(width - 1 - tick_length, t.position, width - 1, t.position);
        // Labels end 3 pixels left of their tick. The baseline shift centres the text on the tick:
        // ascent 12 and descent 4 move it down by 4, so the text reaches 8 pixels above and 8
        // below.
        g.drawText(width - 1 - tick_length - 3 - w,
                   t.position + (metrics.ascent - metrics.descent) / 2, t.label);
    }
    g.restore();
}

std::unique_ptr<QWidget> yAxis::main()
{
    // The start value belongs to the top end, so 10 before 0 makes the values grow upwards.
    return showAlone<yAxis>(10, 0, QSize(60, 300));
}

} // namespace pelnora
