#pragma once
// The calibration regressions: the catalogue of the six models, their fits,
// the Student-t table, confidence and prediction bands and the correlation.
// In every fit x holds the values (pI or MW) and y the pixel coordinates; a
// fit returns the coefficient array that Functions evaluates. All work is in
// double precision and keeps no state.
//
// Degenerate data is not an error: all-equal x values or logarithms of
// values <= 0 give NaN or infinite coefficients and band entries. Too few
// values throw NotEnoughValues; arrays whose lengths do not fit together
// throw std::out_of_range (two-parameter fits, bands) or
// std::invalid_argument (matrix dimensions of the polynomial fit).

#include "calibration/NotEnoughValues.h"
#include "calibration/ZeroVarianceException.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace pelnora {

class RegressionMethods {
  public:
    RegressionMethods() = delete;

    // Element 0 the upper band, element 1 the lower band, one entry per line point.
    using Band = std::vector<std::vector<double>>;

    // "exp", "exp2", "lin", "log", "pol", "pwr"
    static QStringList getMethodIds();
    // "exponential", "exponential2", "linear", "logarithmic", "polynomial", "power"
    static QStringList getMethodsNames();

    // {a, b} of y = a + b*x (ordinary least squares).
    static std::vector<double> linear(const std::vector<double> &x, const std::vector<double> &y);
    // {A, b} of y = A*e^(b*x) (least squares of ln y on x).
    static std::vector<double> exponential(const std::vector<double> &x,
                                           const std::vector<double> &y);
    // {A, b} of y = A*e^(b*x), least squares of ln y weighted with y.
    static std::vector<double> exponential2(const std::vector<double> &x,
                                            const std::vector<double> &y);
    // {a, b} of y = a + b*ln x.
    static std::vector<double> logarithmic(const std::vector<double> &x,
                                           const std::vector<double> &y);
    // {A, b} of y = A*x^b (least squares of ln y on ln x).
    static std::vector<double> power(const std::vector<double> &x, const std::vector<double> &y);
    // {c0 .. c_degree}, least squares through the SVD pseudo-inverse of the
    // Vandermonde matrix (singular values <= 1e-9 dropped). A negative degree
    // throws std::invalid_argument; non-finite matrix entries give NaN
    // coefficients.
    static std::vector<double> polynomial(const std::vector<double> &x,
                                          const std::vector<double> &y, int degree);

    // One-sided upper quantile of Student's t, three decimals, for
    // p = 0.90 (alpha > 0.09), 0.95 (0.04 < alpha <= 0.09) and 0.975
    // (alpha <= 0.04); df >= 101 uses the normal limit. df < 1 throws
    // std::out_of_range.
    static double getTvalue(double alpha, int df);

    // Bands around lineY at the points lineX, for the interval size
    // 0.8, 0.9 or 0.95. yhat holds the fitted pixels at x.
    static Band getLinearConfidenceIntervall(const std::vector<double> &x,
                                             const std::vector<double> &y,
                                             const std::vector<double> &yhat,
                                             const std::vector<double> &lineX,
                                             const std::vector<double> &lineY, double size);
    static Band getLinearPredictionIntervall(const std::vector<double> &x,
                                             const std::vector<double> &y,
                                             const std::vector<double> &yhat,
                                             const std::vector<double> &lineX,
                                             const std::vector<double> &lineY, double size);
    static Band getLogarithmicConfidenceIntervall(const std::vector<double> &x,
                                                  const std::vector<double> &y,
                                                  const std::vector<double> &yhat,
                                                  const std::vector<double> &lineX,
                                                  const std::vector<double> &lineY, double size);
    static Band getLogarithmicPredictionIntervall(const std::vector<double> &x,
                                                  const std::vector<double> &y,
                                                  const std::vector<double> &yhat,
                                                  const std::vector<double> &lineX,
                                                  const std::vector<double> &lineY, double size);
    static Band getExponentialConfidenceIntervall(const std::vector<double> &x,
                                                  const std::vector<double> &y,
                                                  const std::vector<double> &yhat,
                                                  const std::vector<double> &lineX,
                                                  const std::vector<double> &lineY, double size);
    static Band getExponentialPredictionIntervall(const std::vector<double> &x,
                                                  const std::vector<double> &y,
                                                  const std::vector<double> &yhat,
                                                  const std::vector<double> &lineX,
                                                  const std::vector<double> &lineY, double size);
    static Band getPowerConfidenceIntervall(const std::vector<double> &x,
                                            const std::vector<double> &y,
                                            const std::vector<double> &yhat,
                                            const std::vector<double> &lineX,
                                            const std::vector<double> &lineY, double size);
    static Band getPowerPredictionIntervall(const std::vector<double> &x,
                                            const std::vector<double> &y,
                                            const std::vector<double> &yhat,
                                            const std::vector<double> &lineX,
                                            const std::vector<double> &lineY, double size);
    // A rank-deficient Vandermonde matrix (repeated x values) gives NaN bands.
    static Band getPolynomialConfidenceIntervall(const std::vector<double> &x,
                                                 const std::vector<double> &y,
                                                 const std::vector<double> &yhat,
                                                 const std::vector<double> &lineX,
                                                 const std::vector<double> &lineY, int degree,
                                                 double size);
    static Band getPolynomialPredictionIntervall(const std::vector<double> &x,
                                                 const std::vector<double> &y,
                                                 const std::vector<double> &yhat,
                                                 const std::vector<double> &lineX,
                                                 const std::vector<double> &lineY, int degree,
                                                 double size);

    // Pearson's r; a series of zero variance throws ZeroVarianceException
    // naming it ("x" is checked first). y must be at least as long as x.
    static double corrCoeff(const std::vector<double> &x, const std::vector<double> &y);
    // Sample covariance (over the elements of a) and sample variance.
    static double covariance(const std::vector<double> &a, const std::vector<double> &b);
    static double variance(const std::vector<double> &v);

    // n! (1 for n < 2) and the binomial coefficient (0 for k outside 0..n).
    // A result beyond the 32-bit range throws std::overflow_error.
    static std::int32_t factorial(int n);
    static std::int32_t atop(int n, int k);
};

} // namespace pelnora
