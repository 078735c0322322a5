#include "render/AxisScale.h"

#include "base/NumberText.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pelnora
{

namespace
{

const QString kWidestLabel = QStringLiteral("300.00");

long long absPosition(int p)
{
    return std::llabs(static_cast<long long>(p));
}

} // namespace

// textWidth holds its own copy of the font metrics, so the result outlives this call. Passing the
// painter's device makes the measured widths match the drawn text.
AxisMetrics AxisMetrics::of(const QFont &font, QPaintDevice *device)
{
    const QFontMetrics fm = device ? QFontMetrics(font, device) : QFontMetrics(font);
    AxisMetrics m;
    m.textWidth = [fm](const QString &text) { return fm.horizontalAdvance(text); };
    m.height = fm.height();
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    return m;
}

AxisScale::AxisScale() = default;

AxisScale::AxisScale(float max, float min, bool log)
    : max_value(max), min_value(min), logarithmic(log)
{
}

AxisScale::~AxisScale() = default;

int AxisScale::getTickFontSize() const
{
    return fontsize > 0 ? fontsize : baseFont.pointSize();
}

QFont AxisScale::axisFont() const
{
    QFont f = baseFont;
    if (fontsize > 0)
        f.setPointSize(fontsize);
    return f;
}

void AxisScale::setAxisTitle(const QString &text)
{
    setAxisTitle(text, AxisMetrics::of(axisFont()));
}

// The title is measured once, here. Changing the font size or base font later leaves labelwidth
// and labelheight as they are, so the fonts have to be set first.
void AxisScale::setAxisTitle(const QString &text, const AxisMetrics &metrics)
{
    axislabel = text;
    labelwidth = metrics.textWidth(text) + 5;
    labelheight = metrics.height + 5;
}

int AxisScale::getPosition(float value) const
{
    if (logarithmic) {
        const double lnMax = std::log(static_cast<double>(max_value));
        const double lnMin = std::log(static_cast<double>(min_value));
        const double lnValue = std::log(static_cast<double>(value));
        return numtext::roundPixel((lnMax - lnValue) * length / (lnMax - lnMin));
    }
    const float r = (max_value - value) / (max_value - min_value);
    if (r >= 0.0f)
        return numtext::roundPixel(static_cast<double>(r * static_cast<float>(length)));
    return numtext::roundPixel(static_cast<double>((1.0f + r) * static_cast<float>(length)));
}

float AxisScale::getValue(int position) const
{
    if (logarithmic) {
        const double lnMax = std::log(static_cast<double>(max_value));
        const double lnMin = std::log(static_cast<double>(min_value));
        return static_cast<float>(std::exp(lnMax - position * (lnMax - lnMin) / length));
    }
    return max_value -
           (max_value - min_value) * static_cast<float>(position) / static_cast<float>(length);
}

QString AxisScale::getLabel(float value) const
{
    return numtext::format(value, numberformat);
}

int AxisScale::calculateMinDistance(float min, float max, const AxisMetrics &metrics) const
{
    if (orientation == VERTICAL)
        return metrics.height + 5;
    return std::max(metrics.textWidth(numtext::format(min, numberformat)),
                    metrics.textWidth(numtext::format(max, numberformat)));
}

int AxisScale::calculateMinDistance(float min, float max) const
{
    return calculateMinDistance(min, max, AxisMetrics::of(axisFont()));
}

void AxisScale::autoTick(float max, float min)
{
    max_value = max;
    min_value = min;
}

void AxisScale::autoTick()
{
    const float max = max_value;
    const float min = min_value;
    if (!std::isfinite(max) || !std::isfinite(min) || max == min || length <= 0)
        return;
    if (logarithmic && (max <= 0.0f || min <= 0.0f))
        return;
    const int d = minimum_distance;

    float v;
    if (logarithmic) {
        const double lnMax = std::log(static_cast<double>(max));
        const double lnMin = std::log(static_cast<double>(min));
        v = static_cast<float>(std::exp(lnMax - d * (lnMax - lnMin) / length));
    } else {
        v = max - (max - min) * static_cast<float>(d) / static_cast<float>(length);
    }
    // A negative span (axis starting at its smaller value) has no logarithm;
    // its exponent converts to 0 and the spacing starts at 1.
    const double exponent = std::floor(std::log10(static_cast<double>(max - v)) + 0.5);
    float tick = static_cast<float>(std::pow(10.0, static_cast<double>(numtext::toLong(exponent))));

    if (orientation == HORIZONTAL) {
        auto probe = [&](float t) { return max > min ? max - t : max + t; };
        float t = probe(tick);
        for (int pass = 0; pass < MAX_TICK_PASSES && absPosition(getPosition(t)) > d; ++pass) {
            tick = logarithmic ? tick / 2.0f : tick / 10.0f;
            t = probe(tick);
        }
        for (int pass = 0; pass < MAX_TICK_PASSES && absPosition(getPosition(t)) < d; ++pass) {
            tick *= 2.0f;
            t = probe(tick);
        }
    } else {
        float t = max - tick;
        for (int pass = 0; pass < MAX_TICK_PASSES && t > 0.0f && getPosition(t) > d; ++pass) {
            tick /= 2.0f;
            t = max - tick;
        }
        for (int pass = 0; pass < MAX_TICK_PASSES && t > 0.0f && getPosition(t) < d; ++pass) {
            tick *= 2.0f;
            t = max - tick;
        }
    }
    if (!(tick > 0.0f) || !std::isfinite(tick))
        return;

    MainTick = tick;
    left_label_value = static_cast<float>(numtext::toInt(static_cast<double>(max) / tick)) * tick;
    right_label_value = static_cast<float>(numtext::toInt(static_cast<double>(min) / tick)) * tick;
}

std::vector<AxisTick> AxisScale::computeTicks(const AxisMetrics &metrics) const
{
    std::vector<AxisTick> result;
    if (!(MainTick > 0.0f) || !std::isfinite(MainTick) || !std::isfinite(left_label_value) ||
        !std::isfinite(right_label_value) || length <= 0)
        return result;

    if (orientation == HORIZONTAL) {
        const float lo = std::min(left_label_value, right_label_value);
        const float hi = std::max(left_label_value, right_label_value);
        for (int i = 1; i <= MAX_TICKS; ++i) {
            // Multiplying by i instead of adding up keeps rounding errors from growing, and the
            // 0.001 saves a last tick that rounding pushed just past hi. lo itself gets no tick.
            const float v = lo + static_cast<float>(i) * MainTick;
            if (!(v <= static_cast<double>(hi) + 0.001))
                break;
            const int p = getPosition(v);
            const QString label = getLabel(v);
            const int w = metrics.textWidth(label);
            // 64 bits: a position saturated at the int range must not overflow.
            const std::int64_t pos = p;
            if (pos - w / 2 >= 0 && pos + w / 2 <= length)
                result.push_back({v, p, label});
        }
    } else {
        const int h = metrics.height;
        for (int i = 0; i <= MAX_TICKS; ++i) {
            const float v = left_label_value - static_cast<float>(i) * MainTick;
            if (!(v > min_value))
                break;
            const int p = getPosition(v);
            const std::int64_t pos = p;
            if (pos - h / 2 >= 0 && static_cast<double>(pos + h / 2) <= length + 0.001)
                result.push_back({v, p, getLabel(v)});
        }
    }
    return result;
}

QSize AxisScale::preferredSize(const AxisMetrics &metrics, const QSize &normal) const
{
    if (orientation == HORIZONTAL)
        return QSize(normal.width(), metrics.height + tick_length + labelheight + 3);
    return QSize(metrics.textWidth(kWidestLabel) + tick_length + labelwidth + 3, normal.height());
}

QSize AxisScale::preferredSize(const QSize &normal) const
{
    return preferredSize(AxisMetrics::of(axisFont()), normal);
}

void AxisScale::paintComponent(QPainter &g, const QRect &target)
{
    // Must precede paintAxis, whose autoTick() reads minimum_distance. A distance given by
    // setMinimumDistance is replaced here.
    minimum_distance =
        calculateMinDistance(min_value, max_value, AxisMetrics::of(axisFont(), g.device())) + 5;
    paintAxis(g, target);
}

void AxisScale::paintAxis(QPainter &g, const QRect &target)
{
    const int width = target.width();
    const int height = target.height();
    length = orientation == HORIZONTAL ? width : height;

    g.save();
    g.translate(target.topLeft());
    g.setFont(axisFont());
    const AxisMetrics metrics = AxisMetrics::of(g.font(), g.device());
    autoTick();
    const std::vector<AxisTick> tickList = computeTicks(metrics);

    if (orientation == HORIZONTAL) {
        for (const AxisTick &t : tickList) {
            const int w = metrics.textWidth(t.label);
            g.drawLine(t.position, height, t.position, height - tick_length);
            g.drawText(t.position - w / 2, height - tick_length - 3, t.label);
        }
        if (!axislabel.isEmpty())
            g.drawText((width - labelwidth) / 2, labelheight, axislabel);
    } else {
        const int labelX = width - tick_length - metrics.textWidth(kWidestLabel) - 3;
        for (const AxisTick &t : tickList) {
            g.drawLine(width - tick_length, t.position, width, t.position);
            // drawText expects the baseline. With ascent 10 and descent 2 it lies 4 pixels below
            // the tick, so the text spans 6 pixels to either side.
            g.drawText(labelX, t.position + (metrics.ascent - metrics.descent) / 2, t.label);
        }
        if (!axislabel.isEmpty())
            g.drawText(0, (height - labelheight) / 2, axislabel);
    }
    g.restore();
}

QString kDaAxisScale::kDaLabel(float value)
{
    return numtext::format(value / 1000.0f, QStringLiteral("0.00"));
}

} // namespace pelnora
