#include "calibration/RegressionChartData.h"

#include "base/NumberText.h"

#include <algorithm>
#include <cmath>

namespace pelnora
{

namespace
{

ChartSeries pairs(const QString &name, const std::vector<double> &x, const std::vector<double> &y)
{
    ChartSeries s{name, {}};
    // Vectors of unequal length are cut to the shorter one, so no index runs past either end; 5 x
    // values with 3 y values give 3 points.
    const std::size_t n = std::min(x.size(), y.size());
    s.points.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i)
        s.points.append(QPointF(x[i], y[i]));
    return s;
}

// A band along the curve: x from the curve, y from the band, for the first
// n entries (n = length of the upper confidence band).
ChartSeries band(const QString &name, const std::vector<double> &lineX,
                 const std::vector<double> &values, std::size_t n)
{
    ChartSeries s{name, {}};
    // n caps the series, but the two vectors still limit it, so an empty band vector gives an
    // empty series even when n is larger.
    const std::size_t m = std::min({n, lineX.size(), values.size()});
    s.points.reserve(static_cast<qsizetype>(m));
    for (std::size_t k = 0; k < m; ++k)
        s.points.append(QPointF(lineX[k], values[k]));
    return s;
}

// Filled by position in makeRegressionChartData, so the member order must match the getter order
// there. Nearly all members have the same type, and a swapped pair would still compile.
struct AxisInput {
    std::vector<double> values, distances, regDistances;
    std::vector<double> lineX, lineY, corrX, corrY;
    std::vector<double> confUp, confLo, predUp, predLo;
    double correlation;
};

AxisChartData axisData(const AxisInput &in, const QString &pointsName, const QString &corrName,
                       bool confidence, bool prediction)
{
    AxisChartData d;
    d.points = pairs(pointsName, in.values, in.distances);
    d.curves.append(pairs(QStringLiteral("regression curve"), in.lineX, in.lineY));
    // The upper confidence band sets the length for the prediction band too, even when confidence
    // itself is not shown.
    const std::size_t n = in.confUp.size();
    if (confidence) {
        // The upper edge has an empty name and the lower edge carries the legend text, so each
        // band is named once.
        d.curves.append(band(QString(), in.lineX, in.confUp, n));
        d.curves.append(band(QStringLiteral("confidence"), in.lineX, in.confLo, n));
    }
    if (prediction) {
        // The position depends on the flags: these two edges are curves 3 and 4 when confidence is
        // shown, and 1 and 2 when it is not.
        d.curves.append(band(QString(), in.lineX, in.predUp, n));
        d.curves.append(band(QStringLiteral("prediction"), in.lineX, in.predLo, n));
    }
    d.corrPoints = pairs(corrName, in.distances, in.regDistances);
    d.corrLine = pairs(QStringLiteral("correlation = 1"), in.corrX, in.corrY);
    d.correlation = in.correlation;
    return d;
}

} // namespace

RegressionChartData makeRegressionChartData(const RegressionBean &bean, bool confidence,
                                            bool prediction)
{
    // Each getter locks the bean separately and returns a copy. The copies belong to one
    // calculation only if no other calculation publishes between these calls.
    const AxisInput pi{bean.getPiValues(),
                       bean.getPiDistances(),
                       bean.getPiRegDistances(),
                       bean.getPiRegressionLineX(),
                       bean.getPiRegressionLineY(),
                       bean.getPiCorrLineX(),
                       bean.getPiCorrLineY(),
                       bean.getPiUpperConfInterval(),
                       bean.getPiLowerConfInterval(),
                       bean.getPiUpperPredInterval(),
                       bean.getPiLowerPredInterval(),
                       bean.getPiCorrelation()};
    const AxisInput mw{bean.getMwValues(),
                       bean.getMwDistances(),
                       bean.getMwRegDistances(),
                       bean.getMwRegressionLineX(),
                       bean.getMwRegressionLineY(),
                       bean.getMwCorrLineX(),
                       bean.getMwCorrLineY(),
                       bean.getMwUpperConfInterval(),
                       bean.getMwLowerConfInterval(),
                       bean.getMwUpperPredInterval(),
                       bean.getMwLowerPredInterval(),
                       bean.getMwCorrelation()};
    RegressionChartData d;
    d.pi = axisData(pi, QStringLiteral("pi vs. x"), QStringLiteral("x vs. x regression"),
                    confidence, prediction);
    d.mw = axisData(mw, QStringLiteral("mw vs. y"), QStringLiteral("y vs. y regression"),
                    confidence, prediction);
    d.names = bean.getLandmarkNames();
    d.correlationText = correlationText(pi.correlation, mw.correlation);
    return d;
}

QString correlationText(double piCorrelation, double mwCorrelation)
{
    const QString pattern = QStringLiteral("0.0000");
    return numtext::format(piCorrelation, pattern) + QStringLiteral(" / ") +
           numtext::format(mwCorrelation, pattern);
}

ChartRange chartRange(const QList<ChartSeries> &series, ChartAxis axis, bool includeZero)
{
    bool any = false;
    double lo = 0, hi = 0;
    for (const ChartSeries &s : series) {
        for (const QPointF &p : s.points) {
            const double v = axis == ChartAxis::Horizontal ? p.x() : p.y();
            if (!std::isfinite(v))
                continue;
            if (!any) {
                lo = hi = v;
                any = true;
            } else {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
    // Returns before the zero handling, which is unnecessary here because 0 to 1 already contains
    // zero.
    if (!any)
        return ChartRange{0, 1};
    const double span = hi - lo;
    double margin = span * 0.05;
    // Catches a zero span and one that overflowed to infinity. A single value of 40 gets a margin
    // of 2 and the range 38 to 42.
    if (!(margin > 0) || !std::isfinite(margin))
        margin = lo == 0 ? 1.0 : std::fabs(lo) * 0.05;
    ChartRange r{lo - margin, hi + margin};
    // Adding the margin can overflow near the limits of double; the bare data limits are used
    // then.
    if (!std::isfinite(r.lower) || !std::isfinite(r.upper))
        r = ChartRange{lo, hi == lo ? lo + 1 : hi};
    // Values from 10 to 30 have a margin of 1 and the range 9 to 31, which becomes 0 to 31 here.
    if (includeZero) {
        // the margin never carries the range past zero on the side of the data
        r.lower = lo >= 0 ? 0.0 : std::min(r.lower, 0.0);
        r.upper = hi <= 0 ? 0.0 : std::max(r.upper, 0.0);
    }
    return r;
}

} // namespace pelnora
