#pragma once
// The data of the four regression charts of one calibration, as plain values:
// for each axis (pI along image x, MW along image y) the landmark points, the
// fitted curve with the bands chosen for display, the measured-against-fitted
// points of the correlation chart and its diagonal. Built from a calibration
// state right after a calculation; nothing here refers to a widget.

#include "calibration/RegressionBean.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <limits>

namespace pelnora
{

// One plotted series: its legend text and its points in data units, in the
// order they are drawn (no sorting, repeated x values kept). Points whose
// coordinates are not finite are kept here; a chart leaves them out.
struct ChartSeries {
    QString name;
    QList<QPointF> points;
};

// The regression chart and the correlation chart of one axis.
struct AxisChartData {
    // (landmark value, measured pixel) per landmark.
    ChartSeries points;
    // The regression curve, then the upper and lower confidence band when
    // they are shown, then the upper and lower prediction band when they are
    // shown. Position k in this list decides the line's colour.
    QList<ChartSeries> curves;
    // (measured pixel, fitted pixel) per landmark.
    ChartSeries corrPoints;
    // The diagonal of the correlation chart.
    ChartSeries corrLine;
    double correlation = std::numeric_limits<double>::quiet_NaN();
};

struct RegressionChartData {
    AxisChartData pi;
    AxisChartData mw;
    // Landmark short names in list order: label k belongs to point k of the
    // points and correlation points of both axes.
    QStringList names;
    // "<pI correlation> / <MW correlation>", each as "0.0000".
    QString correlationText;
};

// Reads the state after a complete calculation (makeLandmarks through
// makeCorrelations). The band series run over the length of the upper
// confidence band; with fewer than three landmarks they are empty.
RegressionChartData makeRegressionChartData(const RegressionBean &bean, bool confidence,
                                            bool prediction);

// The two correlations written with "0.0000" (NaN as "NaN") joined by " / ".
QString correlationText(double piCorrelation, double mwCorrelation);

// An axis range that shows every finite coordinate of the series along one
// axis (the x coordinates for the horizontal axis, y for the vertical) with a margin of 5%
// of the span on both sides; with includeZero the range also reaches 0.
// A single value gets a margin of 5% of its size (1 for zero); no finite
// value at all gives 0 to 1. With includeZero, data on one side of zero
// gives a range that ends at zero on the other side.
enum class ChartAxis { Horizontal, Vertical };
struct ChartRange {
    double lower = 0;
    double upper = 1;
};
ChartRange chartRange(const QList<ChartSeries> &series, ChartAxis axis, bool includeZero);

} // namespace pelnora
