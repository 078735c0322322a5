#pragma once
// The axis beside a gel or chart: a linear or logarithmic value range along
// its length, ticks at a "nice" spacing, numeric labels and a title.
//
// AxisScale holds the whole axis logic and painting and needs no widget;
// the widgets scale and kDaScale (gel/scale.h) show one.

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace pelnora
{

// Text measurements the axis needs; taken from a font, or fixed in tests.
struct AxisMetrics {
    std::function<int(const QString &)> textWidth;
    int height = 0;
    int ascent = 0;
    int descent = 0;

    static AxisMetrics of(const QFont &font, QPaintDevice *device = nullptr);
};

// One drawn tick: its value, its pixel offset from the start of the axis and its label.
struct AxisTick {
    float value = 0.0f;
    int position = 0;
    QString label;
};

class AxisScale
{
  public:
    static constexpr int HORIZONTAL = 1;
    static constexpr int VERTICAL = 2;
    // Passes of a halving or doubling loop in autoTick; the spacing reaches
    // any float magnitude well within this.
    static constexpr int MAX_TICK_PASSES = 400;
    // Ticks a single paint draws at most.
    static constexpr int MAX_TICKS = 10000;

    AxisScale();
    AxisScale(float max, float min, bool logarithmic);
    virtual ~AxisScale();

    AxisScale(const AxisScale &) = default;
    AxisScale &operator=(const AxisScale &) = default;

    void setTickFontSize(int size) { fontsize = size; }
    // The tick font size; the base font's size when fontsize is 0 or less.
    int getTickFontSize() const;
    void setOrientation(int o) { orientation = o; }
    int getOrientation() const { return orientation; }
    void setNumberFormat(const QString &pattern) { numberformat = pattern; }
    QString getNumberFormat() const { return numberformat; }
    void setLogarithmic(bool on) { logarithmic = on; }
    bool isLogarithmic() const { return logarithmic; }
    // Sets the title and measures it in the axis font.
    void setAxisTitle(const QString &text);
    void setAxisTitle(const QString &text, const AxisMetrics &metrics);
    QString getAxisTitle() const { return axislabel; }
    int getLabelWidth() const { return labelwidth; }
    int getLabelHeight() const { return labelheight; }

    int getTickLength() const { return tick_length; }
    void setTickLength(int n) { tick_length = n; }
    int getMinimumDistance() const { return minimum_distance; }
    void setMinimumDistance(int d) { minimum_distance = d; }
    int getLength() const { return length; }
    void setLength(int n) { length = n; }
    float getMaxValue() const { return max_value; }
    float getMinValue() const { return min_value; }
    float getMainTick() const { return MainTick; }
    float getLeftLabelValue() const { return left_label_value; }
    float getRightLabelValue() const { return right_label_value; }

    // The font the axis derives its label font from (a widget's own font).
    void setBaseFont(const QFont &font) { baseFont = font; }
    QFont getBaseFont() const { return baseFont; }
    // The base font at fontsize when that is above 0.
    QFont axisFont() const;

    // Pixel offset of a value from the start of the axis.
    int getPosition(float value) const;
    // The value at a pixel offset from the start of the axis.
    float getValue(int position) const;
    virtual QString getLabel(float value) const;

    int calculateMinDistance(float min, float max, const AxisMetrics &metrics) const;
    int calculateMinDistance(float min, float max) const;

    // Stores the value at the start (max) and at the end (min) of the axis.
    virtual void autoTick(float max, float min);
    // Computes MainTick and the label values from the range, length and
    // minimum distance. Leaves them unchanged when the axis has no length,
    // the bounds are equal, not finite, or (logarithmic) not positive.
    virtual void autoTick();

    // The ticks a paint draws for the current spacing (after autoTick()):
    // only those whose label fits along the axis.
    std::vector<AxisTick> computeTicks(const AxisMetrics &metrics) const;

    // Preferred size in the axis font; normal is the size a plain component prefers.
    QSize preferredSize(const AxisMetrics &metrics, const QSize &normal) const;
    QSize preferredSize(const QSize &normal) const;

    // Paints the axis into target: first the minimum distance from the
    // labels, then paintAxis. The painter's pen draws ticks and labels.
    void paintComponent(QPainter &g, const QRect &target);
    // Takes the length from target, sets the axis font, runs autoTick() and draws.
    virtual void paintAxis(QPainter &g, const QRect &target);

  protected:
    int tick_length = 10;
    int orientation = VERTICAL;
    QColor color = Qt::black;
    int ticks = 10;
    int maxtick = 10;
    int mintick = 0;
    float max_value = 0.0f;
    float min_value = 0.0f;
    int length = 0;
    float base = 1.5f;
    int minimum_distance = 20;
    float MainTick = 0.0f;
    float left_label_value = 0.0f;
    float right_label_value = 0.0f;
    int Tick_Distance = 10;
    QString numberformat = QStringLiteral("0.00");
    int fontsize = 12;
    QString axislabel;
    int labelwidth = 0;
    int labelheight = 0;
    bool logarithmic = true;
    QFont baseFont;
};

// An axis over daltons whose labels show kDa ("0.00"), for off-screen use.
class kDaAxisScale : public AxisScale
{
  public:
    QString getLabel(float value) const override { return kDaLabel(value); }
    // value / 1000 written with "0.00" in the default locale.
    static QString kDaLabel(float value);
};

} // namespace pelnora
