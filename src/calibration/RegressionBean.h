#pragma once
// The calibration state of one experimental gel: the landmark spots, the
// model and polynomial degree per axis (pI along image x, MW along image y),
// the landmark data, fitted coefficients, fitted pixels, the plotted
// regression and correlation lines, the confidence and prediction bands,
// the correlations and the interval size.
//
// The make... steps fill it in this order: makeLandmarks, makePiRegression,
// makeMwRegression, makeRegressionLines, makeConfidencePredictionIntervalls,
// makeCorrelations. A worker thread may run them while the GUI thread reads:
// every field is guarded by one internal lock, each step reads its inputs
// and publishes its completely built results under that lock, and getters
// return copies. Whoever runs a sequence of steps holds calculationMutex()
// for its duration, so two calculations never interleave on one state.

#include "calibration/NotEnoughValues.h"
#include "model/Spot.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <limits>
#include <mutex>
#include <vector>

namespace pelnora {

class RegressionBean {
  public:
    // Method name and coefficients of one axis's fit, taken together, for
    // converting positions while a new calculation may be running.
    struct Fit {
        QString method;
        std::vector<double> coeff;
    };

    RegressionBean();

    RegressionBean(const RegressionBean &) = delete;
    RegressionBean &operator=(const RegressionBean &) = delete;

    // Landmarks. delLandmark removes the first spot equal to the given one
    // (same point, same protein).
    void addLandmark(const Spot &spot);
    void delLandmark(const Spot &spot);
    void setLandmarks(const QList<Spot> &list);
    QList<Spot> getLandmarks() const;
    QStringList getLandmarkNames() const;

    // Settings.
    void setPiMethod(const QString &method);
    void setMwMethod(const QString &method);
    void setPiPolyDegree(int degree);
    void setMwPolyDegree(int degree);
    void setIntervallSize(double size);
    void setPiRegPlotMin(double v);
    void setPiRegPlotMax(double v);
    void setPiCorrPlotMin(double v);
    void setPiCorrPlotMax(double v);
    void setMwRegPlotMin(double v);
    void setMwRegPlotMax(double v);
    void setMwCorrPlotMin(double v);
    void setMwCorrPlotMax(double v);
    void setPiCoefficients(const std::vector<double> &coeff);
    void setMwCoefficients(const std::vector<double> &coeff);

    // pI axis.
    QString getPiMethod() const;
    int getPiPolyDegree() const;
    std::vector<double> getPiValues() const;
    std::vector<double> getPiDistances() const;
    std::vector<double> getPiCoefficients() const;
    std::vector<double> getPiRegDistances() const;
    std::vector<double> getPiRegressionLineX() const;
    std::vector<double> getPiRegressionLineY() const;
    std::vector<double> getPiCorrLineX() const;
    std::vector<double> getPiCorrLineY() const;
    std::vector<double> getPiUpperConfInterval() const;
    std::vector<double> getPiLowerConfInterval() const;
    std::vector<double> getPiUpperPredInterval() const;
    std::vector<double> getPiLowerPredInterval() const;
    double getPiUpperConfValue() const;
    double getPiLowerConfValue() const;
    double getPiUpperPredValue() const;
    double getPiLowerPredValue() const;
    double getPiCorrelation() const;
    bool piRegression() const;
    // The method and coefficients of the last pI fit (makePiRegression or
    // setPiCoefficients); a method set afterwards applies from the next fit.
    Fit getPiFit() const;

    // MW axis.
    QString getMwMethod() const;
    int getMwPolyDegree() const;
    std::vector<double> getMwValues() const;
    std::vector<double> getMwDistances() const;
    std::vector<double> getMwCoefficients() const;
    std::vector<double> getMwRegDistances() const;
    std::vector<double> getMwRegressionLineX() const;
    std::vector<double> getMwRegressionLineY() const;
    std::vector<double> getMwCorrLineX() const;
    std::vector<double> getMwCorrLineY() const;
    std::vector<double> getMwUpperConfInterval() const;
    std::vector<double> getMwLowerConfInterval() const;
    std::vector<double> getMwUpperPredInterval() const;
    std::vector<double> getMwLowerPredInterval() const;
    double getMwUpperConfValue() const;
    double getMwLowerConfValue() const;
    double getMwUpperPredValue() const;
    double getMwLowerPredValue() const;
    double getMwCorrelation() const;
    bool mwRegression() const;
    Fit getMwFit() const;

    // Smallest / largest element; an empty array throws std::out_of_range.
    static double getMin(const std::vector<double> &array);
    static double getMax(const std::vector<double> &array);

    // Steps.
    void makeLandmarks();
    void makePiRegression();  // throws NotEnoughValues
    void makeMwRegression();  // throws NotEnoughValues
    void makeRegressionLines();
    void makeConfidencePredictionIntervalls();
    void makeCorrelations();
    void makeConfPredSpotValues(double pI, double mw); // throws NotEnoughValues
    // Empties coefficients, landmark values, distances and fitted pixels;
    // landmarks, lines, bands, flags, correlations and settings stay.
    void clear();

    std::mutex &calculationMutex() { return calculation; }

    static constexpr int LINE_POINTS = 200;

  private:
    struct Axis {
        QString method;
        int poly_degree = 0;
        std::vector<double> values;
        std::vector<double> distances;
        std::vector<double> coeff;
        std::vector<double> reg_distances;
        bool regression = false;
        QString fit_method; // the method coeff belongs to
        std::vector<double> line_x, line_y;
        std::vector<double> corr_line_x, corr_line_y;
        std::vector<double> conf_up, conf_lo, pred_up, pred_lo;
        double conf_up_value = 0, conf_lo_value = 0, pred_up_value = 0, pred_lo_value = 0;
        double correlation = std::numeric_limits<double>::quiet_NaN();
        double reg_plot_min = 0, reg_plot_max = 0;
        double corr_plot_min = 0, corr_plot_max = 0;
    };

    void makeRegression(Axis RegressionBean::*axis);
    void makeBands(Axis RegressionBean::*axis);
    void makeSpotValues(Axis RegressionBean::*axis, double value);

    template <typename T> T read(const T &field) const {
        std::lock_guard<std::mutex> g(lock);
        return field;
    }
    template <typename T> void write(T &field, const T &value) {
        std::lock_guard<std::mutex> g(lock);
        field = value;
    }

    mutable std::mutex lock;
    std::mutex calculation;
    Axis pi;
    Axis mw;
    double intervall_size = 0.9;
    QList<Spot> landmarks;
    QStringList landmark_names;
};

} // namespace pelnora
