/*
 * Fits a calibration curve for each of two axes, pi and mw, to landmark spots and derives plot
 * lines, bands and correlations from the fits. Both axes use the same Axis record, so the shared
 * steps take a pointer to member that selects one. makeLandmarks comes first, then the two
 * regressions, then makeRegressionLines and makeConfidencePredictionIntervalls; correlations and
 * spot values need only the regressions. From the regressions on, a step copies its input under
 * the lock, computes without it, and locks again to store the result.
 */
#include "calibration/RegressionBean.h"

#include "calibration/Functions.h"
#include "calibration/RegressionMethods.h"
#include "calibration/ZeroVarianceException.h"

#include <limits>
#include <stdexcept>

namespace pelnora {

namespace {

// Stands for "no value". It compares unequal even to itself, so readers must test with std::isnan
// and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The model's forward form; "exponential2" is evaluated as "exponential"
// and any name outside the catalogue as "power".
std::vector<double> forward(const QString &method, const std::vector<double> &c,
                            const std::vector<double> &v) {
    // The steps below call this without holding the bean's lock, so that lock is never nested with
    // the one inside Functions.
    return Functions::forwardByName(method, c, v);
}

// x holds the landmark values and y their distances. "exponential" and "exponential2" are fitted
// by different methods although both are evaluated by the same formula. degree matters only to the
// polynomial. Unknown names are fitted as power, which matches forward; the two must stay in step,
// or coefficients would be evaluated with the wrong model.
std::vector<double> fit(const QString &method, int degree, const std::vector<double> &x,
                        const std::vector<double> &y) {
    if (method == QLatin1String("exponential"))
        return RegressionMethods::exponential(x, y);
    if (method == QLatin1String("exponential2"))
        return RegressionMethods::exponential2(x, y);
    if (method == QLatin1String("linear"))
        return RegressionMethods::linear(x, y);
    if (method == QLatin1String("logarithmic"))
        return RegressionMethods::logarithmic(x, y);
    if (method == QLatin1String("polynomial"))
        return RegressionMethods::polynomial(x, y, degree);
    return RegressionMethods::power(x, y);
}

// Confidence (prediction false) or prediction band of the model's family.
RegressionMethods::Band band(const QString &method, int degree, bool prediction,
                             const std::vector<double> &x, const std::vector<double> &y,
                             const std::vector<double> &yhat, const std::vector<double> &lineX,
                             const std::vector<double> &lineY, double size) {
    using R = RegressionMethods;
    // x, y and yhat describe the landmarks (value, measured distance, fitted distance), while
    // lineX and lineY are the curve points at which the band is wanted. size is handed on
    // unchanged.
    if (method == QLatin1String("linear"))
        return prediction ? R::getLinearPredictionIntervall(x, y, yhat, lineX, lineY, size)
                          : R::getLinearConfidenceIntervall(x, y, yhat, lineX, lineY, size);
    // Both exponential fits share one band, as they share one curve formula.
    if (method == QLatin1String("exponential") || method == QLatin1String("exponential2"))
        return prediction ? R::getExponentialPredictionIntervall(x, y, yhat, lineX, lineY, size)
                          : R::getExponentialConfidenceIntervall(x, y, yhat, lineX, lineY, size);
    if (method == QLatin1String("logarithmic"))
        return prediction ? R::getLogarithmicPredictionIntervall(x, y, yhat, lineX, lineY, size)
                          : R::getLogarithmicConfidenceIntervall(x, y, yhat, lineX, lineY, size);
    if (method == QLatin1String("polynomial"))
        return prediction
                   ? R::getPolynomialPredictionIntervall(x, y, yhat, lineX, lineY, degree, size)
                   : R::getPolynomialConfidenceIntervall(x, y, yhat, lineX, lineY, degree, size);
    return prediction ? R::getPowerPredictionIntervall(x, y, yhat, lineX, lineY, size)
                      : R::getPowerConfidenceIntervall(x, y, yhat, lineX, lineY, size);
}

// min, min + step, ... 200 points accumulated step by step.
std::vector<double> linePoints(double min, double max) {
    std::vector<double> line(RegressionBean::LINE_POINTS);
    // Divides by the number of points, not by the number of gaps, so max itself is not reached:
    // from 0 to 10 with 200 points the step is 0.05 and the last point is about 9.95.
    const double step = (max - min) / RegressionBean::LINE_POINTS;
    line[0] = min;
    // Equal limits give 200 equal points, and min above max gives a falling line.
    for (std::size_t k = 1; k < line.size(); ++k)
        line[k] = line[k - 1] + step;
    return line;
}

// Turns the zero variance case into NaN, so one flat axis does not stop the other from getting its
// correlation. Other exceptions pass through.
double correlation(const std::vector<double> &measured, const std::vector<double> &fitted) {
    try {
        return RegressionMethods::corrCoeff(measured, fitted);
    } catch (const ZeroVarianceException &) {
        return kNaN;
    }
}

} // namespace

RegressionBean::RegressionBean() {
    pi.method = QStringLiteral("linear");
    mw.method = QStringLiteral("logarithmic");
    // The line and band arrays start as zeros of full length, so the getters return LINE_POINTS
    // entries before the first computation. The correlation starts as NaN because nothing has been
    // correlated yet.
    for (Axis *a : {&pi, &mw}) {
        // fit_method names the model that coeff belongs to, while method is the current choice for
        // the next fit.
        a->fit_method = a->method;
        a->line_x.assign(LINE_POINTS, 0.0);
        a->line_y.assign(LINE_POINTS, 0.0);
        a->corr_line_x.assign(LINE_POINTS, 0.0);
        a->corr_line_y.assign(LINE_POINTS, 0.0);
        a->conf_up.assign(LINE_POINTS, 0.0);
        a->conf_lo.assign(LINE_POINTS, 0.0);
        a->pred_up.assign(LINE_POINTS, 0.0);
        a->pred_lo.assign(LINE_POINTS, 0.0);
        a->correlation = kNaN;
    }
}

// ---- landmarks

void RegressionBean::addLandmark(const Spot &spot) {
    // Duplicates are kept. A change to the list reaches the axis arrays only when makeLandmarks
    // runs again.
    std::lock_guard<std::mutex> g(lock);
    landmarks.append(spot);
}

void RegressionBean::delLandmark(const Spot &spot) {
    // Removes the first spot that compares equal; without a match the list stays as it is.
    std::lock_guard<std::mutex> g(lock);
    landmarks.removeOne(spot);
}

void RegressionBean::setLandmarks(const QList<Spot> &list) { write(landmarks, list); }
QList<Spot> RegressionBean::getLandmarks() const { return read(landmarks); }
QStringList RegressionBean::getLandmarkNames() const { return read(landmark_names); }

// ---- settings

void RegressionBean::setPiMethod(const QString &m) { write(pi.method, m); }
// Choosing another method does not refit. Run the regression again before the lines, bands or spot
// values, because those pair the current method with the stored coefficients.
void RegressionBean::setMwMethod(const QString &m) { write(mw.method, m); }
// The degree has an effect only while the method is "polynomial".
void RegressionBean::setPiPolyDegree(int d) { write(pi.poly_degree, d); }
void RegressionBean::setMwPolyDegree(int d) { write(mw.poly_degree, d); }
void RegressionBean::setIntervallSize(double s) { write(intervall_size, s); }
void RegressionBean::setPiRegPlotMin(double v) { write(pi.reg_plot_min, v); }
void RegressionBean::setPiRegPlotMax(double v) { write(pi.reg_plot_max, v); }
void RegressionBean::setPiCorrPlotMin(double v) { write(pi.corr_plot_min, v); }
void RegressionBean::setPiCorrPlotMax(double v) { write(pi.corr_plot_max, v); }
void RegressionBean::setMwRegPlotMin(double v) { write(mw.reg_plot_min, v); }
void RegressionBean::setMwRegPlotMax(double v) { write(mw.reg_plot_max, v); }
void RegressionBean::setMwCorrPlotMin(double v) { write(mw.corr_plot_min, v); }
void RegressionBean::setMwCorrPlotMax(double v) { write(mw.corr_plot_max, v); }

// Installs coefficients from outside without a fit. Set the method first, because it is copied
// here as the model of these coefficients. Both fields change under one lock, so getPiFit cannot
// return a mixed pair. The regression flag and the fitted distances stay as they were.
void RegressionBean::setPiCoefficients(const std::vector<double> &c) {
    std::lock_guard<std::mutex> g(lock);
    pi.coeff = c;
    pi.fit_method = pi.method;
}

// Same rule as for pi: the method must be set before its coefficients.
void RegressionBean::setMwCoefficients(const std::vector<double> &c) {
    std::lock_guard<std::mutex> g(lock);
    mw.coeff = c;
    mw.fit_method = mw.method;
}

// ---- queries

QString RegressionBean::getPiMethod() const { return read(pi.method); }
int RegressionBean::getPiPolyDegree() const { return read(pi.poly_degree); }
std::vector<double> RegressionBean::getPiValues() const { return read(pi.values); }
std::vector<double> RegressionBean::getPiDistances() const { return read(pi.distances); }
std::vector<double> RegressionBean::getPiCoefficients() const { return read(pi.coeff); }
std::vector<double> RegressionBean::getPiRegDistances() const { return read(pi.reg_distances); }
std::vector<double> RegressionBean::getPiRegressionLineX() const { return read(pi.line_x); }
std::vector<double> RegressionBean::getPiRegressionLineY() const { return read(pi.line_y); }
std::vector<double> RegressionBean::getPiCorrLineX() const { return read(pi.corr_line_x); }
std::vector<double> RegressionBean::getPiCorrLineY() const { return read(pi.corr_line_y); }
std::vector<double> RegressionBean::getPiUpperConfInterval() const { return read(pi.conf_up); }
std::vector<double> RegressionBean::getPiLowerConfInterval() const { return read(pi.conf_lo); }
std::vector<double> RegressionBean::getPiUpperPredInterval() const { return read(pi.pred_up); }
std::vector<double> RegressionBean::getPiLowerPredInterval() const { return read(pi.pred_lo); }
double RegressionBean::getPiUpperConfValue() const { return read(pi.conf_up_value); }
double RegressionBean::getPiLowerConfValue() const { return read(pi.conf_lo_value); }
double RegressionBean::getPiUpperPredValue() const { return read(pi.pred_up_value); }
double RegressionBean::getPiLowerPredValue() const { return read(pi.pred_lo_value); }
double RegressionBean::getPiCorrelation() const { return read(pi.correlation); }
bool RegressionBean::piRegression() const { return read(pi.regression); }

// Returns model name and coefficients from one locked read. Two separate getter calls could fall
// on either side of a refit and give the name of one model with the numbers of another.
RegressionBean::Fit RegressionBean::getPiFit() const {
    std::lock_guard<std::mutex> g(lock);
    return Fit{pi.fit_method, pi.coeff};
}

QString RegressionBean::getMwMethod() const { return read(mw.method); }
int RegressionBean::getMwPolyDegree() const { return read(mw.poly_degree); }
std::vector<double> RegressionBean::getMwValues() const { return read(mw.values); }
std::vector<double> RegressionBean::getMwDistances() const { return read(mw.distances); }
std::vector<double> RegressionBean::getMwCoefficients() const { return read(mw.coeff); }
std::vector<double> RegressionBean::getMwRegDistances() const { return read(mw.reg_distances); }
std::vector<double> RegressionBean::getMwRegressionLineX() const { return read(mw.line_x); }
std::vector<double> RegressionBean::getMwRegressionLineY() const { return read(mw.line_y); }
std::vector<double> RegressionBean::getMwCorrLineX() const { return read(mw.corr_line_x); }
std::vector<double> RegressionBean::getMwCorrLineY() const { return read(mw.corr_line_y); }
std::vector<double> RegressionBean::getMwUpperConfInterval() const { return read(mw.conf_up); }
std::vector<double> RegressionBean::getMwLowerConfInterval() const { return read(mw.conf_lo); }
std::vector<double> RegressionBean::getMwUpperPredInterval() const { return read(mw.pred_up); }
std::vector<double> RegressionBean::getMwLowerPredInterval() const { return read(mw.pred_lo); }
double RegressionBean::getMwUpperConfValue() const { return read(mw.conf_up_value); }
double RegressionBean::getMwLowerConfValue() const { return read(mw.conf_lo_value); }
double RegressionBean::getMwUpperPredValue() const { return read(mw.pred_up_value); }
double RegressionBean::getMwLowerPredValue() const { return read(mw.pred_lo_value); }
double RegressionBean::getMwCorrelation() const { return read(mw.correlation); }
bool RegressionBean::mwRegression() const { return read(mw.regression); }

// Use this pair, not getMwMethod, to evaluate the stored coefficients: after a method change
// without a refit, only fit_method still describes them.
RegressionBean::Fit RegressionBean::getMwFit() const {
    std::lock_guard<std::mutex> g(lock);
    return Fit{mw.fit_method, mw.coeff};
}

// A NaN in first place is returned, while later ones are skipped, because comparisons with NaN are
// false. This matters for landmark values, where NaN marks a spot without a protein.
double RegressionBean::getMin(const std::vector<double> &array) {
    if (array.empty())
        throw std::out_of_range("getMin of an empty array");
    double m = array[0];
    for (double v : array)
        if (v < m)
            m = v;
    return m;
}

// Treats NaN as getMin does: {NaN, 5} gives NaN and {5, NaN} gives 5.
double RegressionBean::getMax(const std::vector<double> &array) {
    if (array.empty())
        throw std::out_of_range("getMax of an empty array");
    double m = array[0];
    for (double v : array)
        if (v > m)
            m = v;
    return m;
}

// ---- steps

void RegressionBean::makeLandmarks() {
    // Held for the whole step, because the loop refers to elements of the landmark list in place.
    std::lock_guard<std::mutex> g(lock);
    const qsizetype n = landmarks.size();
    // The arrays are parallel: entry k belongs to landmark k in all of them and in the names.
    // Spots without a protein therefore get placeholders and are not skipped.
    std::vector<double> piValues(static_cast<std::size_t>(n)), piDist(static_cast<std::size_t>(n));
    std::vector<double> mwValues(static_cast<std::size_t>(n)), mwDist(static_cast<std::size_t>(n));
    QStringList names;
    names.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const Spot &s = landmarks.at(i);
        const std::size_t k = static_cast<std::size_t>(i);
        const Protein *p = s.getProtein().get();
        // A cleaved protein supplies its cleaved figures for both axes, so pi and mw describe the
        // same form of the molecule.
        if (p && p->isCleaved()) {
            piValues[k] = static_cast<double>(p->getCleavedIEP());
            mwValues[k] = static_cast<double>(p->getCleavedMW());
        } else if (p) {
            piValues[k] = static_cast<double>(p->getIEP());
            mwValues[k] = static_cast<double>(p->getMass());
        } else {
            // a spot without a protein carries no value
            piValues[k] = kNaN;
            mwValues[k] = kNaN;
        }
        // The horizontal position is the pi distance and the vertical one the mw distance. Both
        // are set even when the values are NaN.
        piDist[k] = static_cast<double>(s.x());
        mwDist[k] = static_cast<double>(s.y());
        names.append(p ? p->getShortName() : QString());
    }
    // Coefficients and fitted distances from an earlier fit stay in place, so both regressions
    // must run again before the later steps match these landmarks.
    pi.values = std::move(piValues);
    pi.distances = std::move(piDist);
    mw.values = std::move(mwValues);
    mw.distances = std::move(mwDist);
    landmark_names = std::move(names);
}

// Fits the chosen axis from a snapshot of its settings and landmark arrays, so other threads can
// use the bean during the calculation. A setting changed meanwhile counts only for the next fit.
void RegressionBean::makeRegression(Axis RegressionBean::*axis) {
    QString method;
    int degree;
    std::vector<double> values, distances;
    {
        std::lock_guard<std::mutex> g(lock);
        const Axis &a = this->*axis;
        method = a.method;
        degree = a.poly_degree;
        values = a.values;
        distances = a.distances;
    }
    std::vector<double> coeff, reg;
    try {
        coeff = fit(method, degree, values, distances);
        // Evaluates the new curve at the landmark values themselves. The bands and correlations
        // compare these fitted distances with the measured ones.
        reg = forward(method, coeff, values);
    } catch (...) {
        // A failure on either axis clears both flags, while the coefficients of the last good fit
        // remain. The first guard has gone out of scope, so locking here cannot deadlock, and the
        // bare throw passes on the original exception.
        std::lock_guard<std::mutex> g(lock);
        pi.regression = false;
        mw.regression = false;
        throw;
    }
    std::lock_guard<std::mutex> g(lock);
    Axis &a = this->*axis;
    a.coeff = std::move(coeff);
    // Stores the name from the snapshot, since a.method may have been changed while the fit ran.
    a.fit_method = method;
    a.reg_distances = std::move(reg);
    // Sets only this axis's flag. After a failure both regressions must succeed before both flags
    // are true again.
    a.regression = true;
}

void RegressionBean::makePiRegression() { makeRegression(&RegressionBean::pi); }
void RegressionBean::makeMwRegression() { makeRegression(&RegressionBean::mw); }

// Samples both fitted curves over their plot ranges. The new arrays are computed before the lock
// is taken to store them, so readers get either the old lines or the new ones, and an exception
// leaves the old ones in place.
void RegressionBean::makeRegressionLines() {
    Axis p, m; // copies of the inputs
    {
        std::lock_guard<std::mutex> g(lock);
        p = pi;
        m = mw;
    }
    std::vector<double> piX = linePoints(p.reg_plot_min, p.reg_plot_max);
    std::vector<double> piCorr = linePoints(p.corr_plot_min, p.corr_plot_max);
    std::vector<double> mwX = linePoints(m.reg_plot_min, m.reg_plot_max);
    std::vector<double> mwCorr = linePoints(m.corr_plot_min, m.corr_plot_max);
    // Needs coefficients. With none, a two-parameter model throws std::out_of_range, while a
    // polynomial gives a line of zeros.
    std::vector<double> piY = forward(p.method, p.coeff, piX);
    std::vector<double> mwY = forward(m.method, m.coeff, mwX);

    std::lock_guard<std::mutex> g(lock);
    pi.line_x = std::move(piX);
    pi.line_y = std::move(piY);
    // The correlation line is the diagonal y = x, so the same points serve for both coordinates.
    // The copy must come before the move, which empties piCorr.
    pi.corr_line_x = piCorr;
    pi.corr_line_y = std::move(piCorr);
    mw.line_x = std::move(mwX);
    mw.line_y = std::move(mwY);
    mw.corr_line_x = mwCorr;
    mw.corr_line_y = std::move(mwCorr);
}

// Needs the landmark arrays, the fitted distances and the regression line, so it comes after
// makeRegressionLines. The bands have one entry for each line point.
void RegressionBean::makeBands(Axis RegressionBean::*axis) {
    Axis a;
    double size;
    {
        std::lock_guard<std::mutex> g(lock);
        a = this->*axis;
        size = intervall_size;
    }
    std::vector<std::vector<double>> conf, pred;
    try {
        conf = band(a.method, a.poly_degree, false, a.values, a.distances, a.reg_distances,
                    a.line_x, a.line_y, size);
        pred = band(a.method, a.poly_degree, true, a.values, a.distances, a.reg_distances,
                    a.line_x, a.line_y, size);
    } catch (const NotEnoughValues &) {
        // Too few landmarks is not an error here: both bands become empty, even if only the
        // prediction call failed. Two empty entries are needed because conf[0] to pred[1] are read
        // below. Code that draws the bands must accept empty arrays as well as full ones.
        conf.assign(2, {});
        pred.assign(2, {});
    }
    std::lock_guard<std::mutex> g(lock);
    Axis &t = this->*axis;
    // Entry 0 of a band is the upper limit and entry 1 the lower.
    t.conf_up = std::move(conf[0]);
    t.conf_lo = std::move(conf[1]);
    t.pred_up = std::move(pred[0]);
    t.pred_lo = std::move(pred[1]);
}

// pi is stored before mw starts, so an exception from the mw axis leaves pi with new bands and mw
// with its old ones.
void RegressionBean::makeConfidencePredictionIntervalls() {
    makeBands(&RegressionBean::pi);
    makeBands(&RegressionBean::mw);
}

// Correlates measured with fitted landmark distances, so both regressions must have run. All four
// arrays are copied under one lock and thus come from the same moment.
void RegressionBean::makeCorrelations() {
    std::vector<double> piDist, piReg, mwDist, mwReg;
    {
        std::lock_guard<std::mutex> g(lock);
        piDist = pi.distances;
        piReg = pi.reg_distances;
        mwDist = mw.distances;
        mwReg = mw.reg_distances;
    }
    // Both results are ready before either is stored, so an exception changes neither.
    const double rPi = correlation(piDist, piReg);
    const double rMw = correlation(mwDist, mwReg);
    std::lock_guard<std::mutex> g(lock);
    pi.correlation = rPi;
    mw.correlation = rMw;
}

// Computes the limits at a single value by treating it as a line of one point, so a spot gets the
// same formulas as the plotted bands. It does not need makeRegressionLines.
void RegressionBean::makeSpotValues(Axis RegressionBean::*axis, double value) {
    Axis a;
    double size;
    {
        std::lock_guard<std::mutex> g(lock);
        a = this->*axis;
        size = intervall_size;
    }
    const std::vector<double> lineX{value};
    const std::vector<double> lineY = forward(a.method, a.coeff, lineX);
    // NotEnoughValues is not caught here, unlike in makeBands: there is no empty form for a single
    // number, so the caller must handle it. The four stored limits then keep their previous
    // values.
    const auto conf = band(a.method, a.poly_degree, false, a.values, a.distances,
                           a.reg_distances, lineX, lineY, size);
    const auto pred = band(a.method, a.poly_degree, true, a.values, a.distances,
                           a.reg_distances, lineX, lineY, size);
    std::lock_guard<std::mutex> g(lock);
    Axis &t = this->*axis;
    // The first index picks the upper or lower limit, the second the only point on the line.
    t.conf_up_value = conf[0][0];
    t.conf_lo_value = conf[1][0];
    t.pred_up_value = pred[0][0];
    t.pred_lo_value = pred[1][0];
}

// The axes are handled one after the other under separate locks. If mw throws, the new pi limits
// are already stored.
void RegressionBean::makeConfPredSpotValues(double pI, double mwValue) {
    makeSpotValues(&RegressionBean::pi, pI);
    makeSpotValues(&RegressionBean::mw, mwValue);
}

void RegressionBean::clear() {
    std::lock_guard<std::mutex> g(lock);
    // Both axes are emptied under one lock, so no locked reader sees just one of them cleared. The
    // landmark list, settings and line arrays stay. To fit again, run makeLandmarks first, since
    // the fits read the arrays emptied here and not the list.
    for (Axis *a : {&pi, &mw}) {
        a->coeff.clear();
        a->values.clear();
        a->distances.clear();
        a->reg_distances.clear();
    }
}

} // namespace pelnora
