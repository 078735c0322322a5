/*
 * Fits curves to value pairs by least squares and computes confidence and prediction bands around
 * them, together with a few statistics helpers. The exponential, logarithmic and power models
 * become straight lines once logarithms are taken, so their bands all pass through linearBand,
 * while polynomials are solved with Eigen matrix decompositions. A band function does not evaluate
 * the model itself: the caller first fits the coefficients, then passes in the fitted values and
 * the curve points. The functions share only constant tables and keep no state between calls.
 */
#include "calibration/RegressionMethods.h"

#include "calibration/MathVector.h"

#include <Eigen/Dense>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace pelnora {

namespace {

// Upper quantiles of Student's t for p = 0.90, 0.95 and 0.975; entry df - 1
// for df = 1 .. 100, the last entry the normal limit.
constexpr std::array<double, 101> kT90 = {
    3.078, 1.886, 1.638, 1.533, 1.476, 1.440, 1.415, 1.397, 1.383, 1.372,
    1.363, 1.356, 1.350, 1.345, 1.341, 1.337, 1.333, 1.330, 1.328, 1.325,
    1.323, 1.321, 1.319, 1.318, 1.316, 1.315, 1.314, 1.313, 1.311, 1.310,
    1.309, 1.309, 1.308, 1.307, 1.306, 1.306, 1.305, 1.304, 1.304, 1.303,
    1.303, 1.302, 1.302, 1.301, 1.301, 1.300, 1.300, 1.299, 1.299, 1.299,
    1.298, 1.298, 1.298, 1.297, 1.297, 1.297, 1.297, 1.296, 1.296, 1.296,
    1.296, 1.295, 1.295, 1.295, 1.295, 1.295, 1.294, 1.294, 1.294, 1.294,
    1.294, 1.293, 1.293, 1.293, 1.293, 1.293, 1.293, 1.292, 1.292, 1.292,
    1.292, 1.292, 1.292, 1.292, 1.292, 1.291, 1.291, 1.291, 1.291, 1.291,
    1.291, 1.291, 1.291, 1.291, 1.291, 1.290, 1.290, 1.290, 1.290, 1.290,
    1.282,
};
// getTvalue picks this column for an interval size of 0.9, which leaves 0.05 in each tail.
constexpr std::array<double, 101> kT95 = {
    6.314, 2.920, 2.353, 2.132, 2.015, 1.943, 1.895, 1.860, 1.833, 1.812,
    1.796, 1.782, 1.771, 1.761, 1.753, 1.746, 1.740, 1.734, 1.729, 1.725,
    1.721, 1.717, 1.714, 1.711, 1.708, 1.706, 1.703, 1.701, 1.699, 1.697,
    1.696, 1.694, 1.692, 1.691, 1.690, 1.688, 1.687, 1.686, 1.685, 1.684,
    1.683, 1.682, 1.681, 1.680, 1.679, 1.679, 1.678, 1.677, 1.677, 1.676,
    1.675, 1.675, 1.674, 1.674, 1.673, 1.673, 1.672, 1.672, 1.671, 1.671,
    1.670, 1.670, 1.669, 1.669, 1.669, 1.668, 1.668, 1.668, 1.667, 1.667,
    1.667, 1.666, 1.666, 1.666, 1.665, 1.665, 1.665, 1.665, 1.664, 1.664,
    1.664, 1.664, 1.663, 1.663, 1.663, 1.663, 1.663, 1.662, 1.662, 1.662,
    1.662, 1.662, 1.661, 1.661, 1.661, 1.661, 1.661, 1.661, 1.660, 1.660,
    1.645,
};
// getTvalue picks this column for a size of 0.95, with 0.025 in each tail, and for larger sizes as
// well.
constexpr std::array<double, 101> kT975 = {
    12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
    2.201, 2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
    2.080, 2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042,
    2.040, 2.037, 2.035, 2.032, 2.030, 2.028, 2.026, 2.024, 2.023, 2.021,
    2.020, 2.018, 2.017, 2.015, 2.014, 2.013, 2.012, 2.011, 2.010, 2.009,
    2.008, 2.007, 2.006, 2.005, 2.004, 2.003, 2.002, 2.002, 2.001, 2.000,
    2.000, 1.999, 1.998, 1.998, 1.997, 1.997, 1.996, 1.995, 1.995, 1.994,
    1.994, 1.993, 1.993, 1.993, 1.992, 1.992, 1.991, 1.991, 1.990, 1.990,
    1.990, 1.989, 1.989, 1.989, 1.988, 1.988, 1.988, 1.987, 1.987, 1.987,
    1.986, 1.986, 1.986, 1.986, 1.985, 1.985, 1.985, 1.984, 1.984, 1.984,
    1.960,
};

// Result of polynomial and polynomialBand where no number can be computed but the call should
// still return vectors of the expected length.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shared precondition of the two-coefficient fits. The count is tested before the lengths are
// compared, so 1 x value with 3 y values reports NotEnoughValues and not a length mismatch.
void checkPairs(const std::vector<double> &x, const std::vector<double> &y) {
    if (y.size() < 2 || x.size() < 2)
        throw NotEnoughValues();
    if (x.size() != y.size())
        throw std::out_of_range("x and y differ in length");
}

// Natural logarithm of each element. No exception is raised for values outside the domain: zero
// gives minus infinity and a negative value gives NaN, and both carry on into the band.
std::vector<double> logOf(const std::vector<double> &v) {
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        r[i] = std::log(v[i]);
    return r;
}

// Takes both edges back from logarithms to data units. The exponential is increasing, so the edges
// keep their order, but they no longer lie at equal distances from the curve: 1 plus and minus 1
// becomes 7.39 and 1 around 2.72.
void expInPlace(RegressionMethods::Band &band) {
    for (std::vector<double> &side : band)
        for (double &v : side)
            v = std::exp(v);
}

// Sum of squared residuals over the elements of y.
double sumSquaredResiduals(const std::vector<double> &y, const std::vector<double> &yhat) {
    // MathVector is built on local copies, so nothing it does to its arguments can reach the
    // caller's vectors.
    std::vector<double> ys = y, fs = yhat;
    MathVector Y(ys), F(fs);
    return Y.substract(F).pow(2.0).sum();
}

// Band around a straight line, evaluated at each lineX. The inputs must already be in the units in
// which the model is linear, which transformedBand arranges for the other models. Element 0 of the
// result is the upper edge and element 1 the lower.
RegressionMethods::Band linearBand(const std::vector<double> &x, const std::vector<double> &y,
                                   const std::vector<double> &yhat,
                                   const std::vector<double> &lineX,
                                   const std::vector<double> &lineY, double size,
                                   bool prediction) {
    // Two coefficients are estimated, so n - 2 degrees of freedom remain; with two points that
    // would be zero and s2 below would divide by it.
    if (y.size() < 3 || x.size() < 3)
        throw NotEnoughValues();
    if (lineY.size() < lineX.size())
        throw std::out_of_range("line arrays differ in length");
    const double n = static_cast<double>(x.size());
    std::vector<double> xs = x;
    MathVector X(xs);
    const double sx = X.sum();
    const double xbar = sx / n;
    // Sum of squared deviations from the mean, written with plain sums. For x = 1, 2, 3 this is 14
    // - 36 / 3 = 2.
    const double sxx = X.multiply(X).sum() - sx * sx / n;
    const double s2 = sumSquaredResiduals(y, yhat) / (n - 2.0);
    // The part outside the interval is split evenly between both tails. With size 0.9 and 5
    // points, alpha is 0.05 and df is 3, which gives t = 2.353.
    const double t =
        RegressionMethods::getTvalue((1.0 - size) / 2.0, static_cast<int>(x.size()) - 2);

    RegressionMethods::Band band(2, std::vector<double>(lineX.size()));
    for (std::size_t k = 0; k < lineX.size(); ++k) {
        const double d = lineX[k] - xbar;
        // The extra 1 in the prediction case is the scatter of a single new observation around the
        // curve. The confidence case covers only the uncertainty of the curve itself, so its band
        // is narrower.
        const double base = prediction ? 1.0 + 1.0 / n : 1.0 / n;
        // The band is narrowest at the mean of x and widens with the distance from it. For x = 1,
        // 2, 3 the bracket of the confidence case is 1/3 at 2 and 1/3 + 1/2 at 3.
        const double se = std::sqrt(s2 * (base + d * d / sxx));
        band[0][k] = lineY[k] + t * se;
        band[1][k] = lineY[k] - t * se;
    }
    return band;
}

// Names the model and thereby which variables are put on a log scale: x for Logarithmic, y for
// Exponential, both for Power.
enum class Transform { Logarithmic, Exponential, Power };

// Computes the band on the scale where the model is a straight line, then returns it in data
// units. Data, fitted values and curve points have to be transformed alike, because linearBand
// takes residuals from y and yhat and distances from x and lineX.
RegressionMethods::Band transformedBand(Transform kind, const std::vector<double> &x,
                                        const std::vector<double> &y,
                                        const std::vector<double> &yhat,
                                        const std::vector<double> &lineX,
                                        const std::vector<double> &lineY, double size,
                                        bool prediction) {
    const bool logX = kind != Transform::Exponential;
    const bool logY = kind != Transform::Logarithmic;
    RegressionMethods::Band band =
        linearBand(logX ? logOf(x) : x, logY ? logOf(y) : y, logY ? logOf(yhat) : yhat,
                   logX ? logOf(lineX) : lineX, logY ? logOf(lineY) : lineY, size, prediction);
    // Only the y scale needs undoing. A logarithm on x affects where the band is evaluated, not
    // the values it returns.
    if (logY)
        expInPlace(band);
    return band;
}

// Band around a polynomial of the given degree, from the QR decomposition of the design matrix.
// Element 0 is the upper edge and element 1 the lower, as in linearBand.
RegressionMethods::Band polynomialBand(const std::vector<double> &x, const std::vector<double> &y,
                                       const std::vector<double> &yhat,
                                       const std::vector<double> &lineX,
                                       const std::vector<double> &lineY, int degree, double size,
                                       bool prediction) {
    if (degree < 0)
        throw std::invalid_argument("negative polynomial degree");
    // One degree of freedom is used up by each of the degree + 1 coefficients. Degree 2 with 5
    // points leaves 2; with 3 points none are left and the call throws, although polynomial
    // accepts that case. The wide type keeps the subtraction from wrapping around.
    const long long df = static_cast<long long>(y.size()) - degree - 1;
    if (df <= 0)
        throw NotEnoughValues();
    if (lineY.size() < lineX.size())
        throw std::out_of_range("line arrays differ in length");
    const double normr = std::sqrt(sumSquaredResiduals(y, yhat));
    const Eigen::Index m = static_cast<Eigen::Index>(degree) + 1;
    const Eigen::Index rows = static_cast<Eigen::Index>(x.size());
    // df was derived from y, so a shorter x has to be caught separately: topRows(m) below needs at
    // least m rows.
    if (rows < m)
        throw std::out_of_range("fewer x values than polynomial coefficients");

    // Vandermonde matrices in descending powers.
    auto vandermonde = [&](const std::vector<double> &v) {
        // One row per value; for degree 2 the value 3 gives 9, 3, 1. The coefficients of
        // polynomial run in ascending order instead, but they are not used here, so the two orders
        // need not agree. The data and the curve points must share one order, which is why both
        // use this lambda.
        Eigen::MatrixXd V(static_cast<Eigen::Index>(v.size()), m);
        for (Eigen::Index i = 0; i < V.rows(); ++i)
            for (Eigen::Index j = 0; j < m; ++j)
                V(i, j) = std::pow(v[static_cast<std::size_t>(i)], static_cast<double>(degree - j));
        return V;
    };
    const Eigen::MatrixXd V = vandermonde(x);
    const Eigen::HouseholderQR<Eigen::MatrixXd> qr(V);
    // Eigen stores the Householder vectors below the diagonal of the same matrix, so the
    // triangular view is needed to keep only R.
    const Eigen::MatrixXd R = qr.matrixQR().topRows(m).triangularView<Eigen::Upper>();

    RegressionMethods::Band band(2, std::vector<double>(lineX.size()));
    // A zero on the diagonal means R cannot be inverted, so this test has to come before the
    // solve. The caller then gets two edges of full length filled with NaN, not an exception.
    bool singular = false;
    for (Eigen::Index j = 0; j < m; ++j)
        if (R(j, j) == 0.0)
            singular = true;
    if (singular) {
        for (std::vector<double> &side : band)
            std::fill(side.begin(), side.end(), kNaN);
        return band;
    }
    const Eigen::MatrixXd Rinv =
        R.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(m, m));
    // With V = QR, the product of V transposed and V equals R transposed times R. The squared
    // length of a row of E is therefore the variance factor of the curve at that point, without
    // forming or inverting that product.
    const Eigen::MatrixXd E = vandermonde(lineX) * Rinv;

    const double t = RegressionMethods::getTvalue((1.0 - size) / 2.0, static_cast<int>(df));
    // The quotient is the residual standard error: the root of the squared residual sum divided by
    // df. It is the same for all points, so only q varies along the curve.
    const double scale = t * (normr / std::sqrt(static_cast<double>(df)));
    for (std::size_t k = 0; k < lineX.size(); ++k) {
        const double q = E.row(static_cast<Eigen::Index>(k)).squaredNorm();
        // As in linearBand, the added 1 stands for the scatter of a single new observation.
        const double e = prediction ? std::sqrt(1.0 + q) : std::sqrt(q);
        const double w = scale * e;
        band[0][k] = lineY[k] + w;
        band[1][k] = lineY[k] - w;
    }
    return band;
}

} // namespace

// Has the same order as getMethodsNames, so entry k of one list belongs to entry k of the other; a
// new method has to be inserted at the same place in both.
QStringList RegressionMethods::getMethodIds() {
    return {QStringLiteral("exp"), QStringLiteral("exp2"), QStringLiteral("lin"),
            QStringLiteral("log"), QStringLiteral("pol"),  QStringLiteral("pwr")};
}

QStringList RegressionMethods::getMethodsNames() {
    return {QStringLiteral("exponential"), QStringLiteral("exponential2"),
            QStringLiteral("linear"),      QStringLiteral("logarithmic"),
            QStringLiteral("polynomial"),  QStringLiteral("power")};
}

// Least squares line from the normal equations, returned as intercept, then slope. For x = 1, 2, 3
// and y = 3, 5, 7 the sums are 6, 15, 14 and 34, d is 6, and the result is 1 and 2. d vanishes
// when all x are equal, and the division then has no usable result.
std::vector<double> RegressionMethods::linear(const std::vector<double> &x,
                                              const std::vector<double> &y) {
    checkPairs(x, y);
    const double n = static_cast<double>(x.size());
    std::vector<double> xs = x, ys = y;
    MathVector X(xs), Y(ys);
    const double sx = X.sum(), sy = Y.sum();
    const double sxx = X.multiply(X).sum(), sxy = X.multiply(Y).sum();
    const double d = n * sxx - sx * sx;
    return {(sxx * sy - sx * sxy) / d, (n * sxy - sx * sy) / d};
}

// Fits y = a * exp(b * x) as a straight line through x and ln y and returns a, then b. The squared
// errors are minimised on the log scale, so relative deviations count and small y weigh as much as
// large ones. y has to be positive.
std::vector<double> RegressionMethods::exponential(const std::vector<double> &x,
                                                   const std::vector<double> &y) {
    checkPairs(x, y);
    const double n = static_cast<double>(x.size());
    std::vector<double> xs = x, ys = y;
    MathVector X(xs), Y(ys);
    const MathVector lnY = Y.log();
    const double sx = X.sum(), sxx = X.multiply(X).sum();
    const double slny = lnY.sum(), sxlny = X.multiply(lnY).sum();
    const double d = n * sxx - sx * sx;
    // This is the intercept on the log scale, ln of the returned factor, hence the exponential in
    // the return.
    const double a = (sxx * slny - sx * sxlny) / d;
    return {std::exp(a), (n * sxlny - sx * slny) / d};
}

// Fits the same model as exponential and returns the same coefficient order, but weights each
// squared log error with its y. Large values therefore pull the curve more strongly than they do
// in exponential.
std::vector<double> RegressionMethods::exponential2(const std::vector<double> &x,
                                                    const std::vector<double> &y) {
    checkPairs(x, y);
    std::vector<double> xs = x, ys = y;
    MathVector X(xs), Y(ys);
    const MathVector lnY = Y.log();
    const MathVector xy = X.multiply(Y);
    const double sy = Y.sum();
    const double sxxy = X.multiply(xy).sum();
    const double sxy = xy.sum();
    const double sylny = Y.multiply(lnY).sum();
    const double sxylny = xy.multiply(lnY).sum();
    // These are the normal equations of the straight line with weight y: the sum of y stands where
    // linear has n, and every other sum carries y as an additional factor.
    const double d = sy * sxxy - sxy * sxy;
    const double a = (sxxy * sylny - sxy * sxylny) / d;
    return {std::exp(a), (sy * sxylny - sxy * sylny) / d};
}

// Fits y = a + b * ln x and returns a, then b. Only x is transformed, so the errors are minimised
// in units of y, and x has to be positive.
std::vector<double> RegressionMethods::logarithmic(const std::vector<double> &x,
                                                   const std::vector<double> &y) {
    checkPairs(x, y);
    const double n = static_cast<double>(x.size());
    std::vector<double> xs = x, ys = y;
    MathVector X(xs), Y(ys);
    const MathVector lnX = X.log();
    const double sy = Y.sum(), slnx = lnX.sum();
    const double sylnx = Y.multiply(lnX).sum(), slnx2 = lnX.multiply(lnX).sum();
    const double b = (n * sylnx - sy * slnx) / (n * slnx2 - slnx * slnx);
    // The slope is solved first and the intercept follows from it, because the fitted line passes
    // through the means of ln x and y.
    return {(sy - b * slnx) / n, b};
}

// Fits y = a * x^b as a straight line through ln x and ln y and returns a, then b. Both x and y
// have to be positive.
std::vector<double> RegressionMethods::power(const std::vector<double> &x,
                                             const std::vector<double> &y) {
    checkPairs(x, y);
    const double n = static_cast<double>(x.size());
    std::vector<double> xs = x, ys = y;
    MathVector X(xs), Y(ys);
    const MathVector lnX = X.log(), lnY = Y.log();
    const double slnx = lnX.sum(), slny = lnY.sum();
    const double slnxlny = lnX.multiply(lnY).sum(), slnx2 = lnX.multiply(lnX).sum();
    const double b = (n * slnxlny - slnx * slny) / (n * slnx2 - slnx * slnx);
    return {std::exp((slny - b * slnx) / n), b};
}

// Least squares polynomial, returned as degree + 1 coefficients in ascending order with the
// constant term first. It is solved through a singular value decomposition, so repeated x values
// that leave the system underdetermined still yield a solution.
std::vector<double> RegressionMethods::polynomial(const std::vector<double> &x,
                                                  const std::vector<double> &y, int degree) {
    if (degree < 0)
        throw std::invalid_argument("negative polynomial degree");
    // Needs at least degree + 1 points. With exactly that many distinct x values the curve passes
    // through the data, which leaves no residuals for a band.
    if (degree > static_cast<long long>(y.size()) - 1 ||
        degree > static_cast<long long>(x.size()) - 1)
        throw NotEnoughValues();
    if (x.size() != y.size())
        throw std::invalid_argument("Matrix inner dimensions must agree.");
    const Eigen::Index m = static_cast<Eigen::Index>(degree) + 1;
    const Eigen::Index n = static_cast<Eigen::Index>(x.size());
    Eigen::MatrixXd V(n, m);
    Eigen::VectorXd Y(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double xi = x[static_cast<std::size_t>(i)];
        V(i, 0) = 1.0;
        for (Eigen::Index j = 1; j < m; ++j)
            V(i, j) = std::pow(xi, static_cast<double>(j));
        Y(i) = y[static_cast<std::size_t>(i)];
    }
    // An infinite or NaN input, or a power that overflowed, makes every coefficient NaN before the
    // decomposition is attempted.
    if (!V.allFinite() || !Y.allFinite())
        return std::vector<double>(static_cast<std::size_t>(m), kNaN);

    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(V, Eigen::ComputeThinU | Eigen::ComputeThinV);
    Eigen::VectorXd inv = svd.singularValues();
    // Inverts the singular values for the pseudoinverse. Directions at or below the threshold are
    // dropped, not divided by, which would blow up the coefficients; among equally good fits this
    // selects the one with the smallest coefficients.
    for (Eigen::Index k = 0; k < inv.size(); ++k)
        inv(k) = inv(k) > 1e-9 ? 1.0 / inv(k) : 0.0; // NaN fails the test and becomes 0
    const Eigen::VectorXd c =
        svd.matrixV() * inv.asDiagonal() * (svd.matrixU().transpose() * Y);
    return std::vector<double>(c.data(), c.data() + c.size());
}

// Looks up Student's t for one tail of size alpha. The limits 0.09 and 0.04 lie between the
// tabulated tails 0.1, 0.05 and 0.025, so the rounding error in (1 - 0.9) / 2 cannot select the
// wrong column.
double RegressionMethods::getTvalue(double alpha, int df) {
    if (df < 1)
        throw std::out_of_range("degrees of freedom below 1");
    const std::array<double, 101> &column = alpha > 0.09 ? kT90 : (alpha > 0.04 ? kT95 : kT975);
    // Entry df - 1 holds the quantile for df; from df = 101 on, the normal limit in entry 100 is
    // used.
    return column[df <= 100 ? static_cast<std::size_t>(df - 1) : 100];
}

// Takes the data as they are, since the model is already linear. It needs three points and at
// least as many lineY as lineX entries.
RegressionMethods::Band RegressionMethods::getLinearConfidenceIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, double size) {
    return linearBand(x, y, yhat, lineX, lineY, size, false);
}

RegressionMethods::Band RegressionMethods::getLinearPredictionIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, double size) {
    return linearBand(x, y, yhat, lineX, lineY, size, true);
}

// x and lineX are put on a log scale, so the curve must be sampled at positive x only.
RegressionMethods::Band RegressionMethods::getLogarithmicConfidenceIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, double size) {
    return transformedBand(Transform::Logarithmic, x, y, yhat, lineX, lineY, size, false);
}

RegressionMethods::Band RegressionMethods::getLogarithmicPredictionIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, double size) {
    return transformedBand(Transform::Logarithmic, x, y, yhat, lineX, lineY, size, true);
}

// y, yhat and lineY are put on a log scale and must be positive; the exponential at the end keeps
// the edges from going below zero.
RegressionMethods::Band RegressionMethods::getExponentialConfidenceIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, double size) {
    return transformedBand(Transform::Exponential, x, y, yhat, lineX, lineY, size, false);
}

RegressionMethods::Band RegressionMethods::getExponentialPredictionIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, double size) {
    return transformedBand(Transform::Exponential, x, y, yhat, lineX, lineY, size, true);
}

// All five vectors are put on a log scale, so the conditions of the logarithmic and the
// exponential band apply together.
RegressionMethods::Band RegressionMethods::getPowerConfidenceIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, double size) {
    return transformedBand(Transform::Power, x, y, yhat, lineX, lineY, size, false);
}

RegressionMethods::Band RegressionMethods::getPowerPredictionIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, double size) {
    return transformedBand(Transform::Power, x, y, yhat, lineX, lineY, size, true);
}

// Needs at least degree + 2 points, one more than the fit itself.
RegressionMethods::Band RegressionMethods::getPolynomialConfidenceIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, int degree, double size) {
    return polynomialBand(x, y, yhat, lineX, lineY, degree, size, false);
}

RegressionMethods::Band RegressionMethods::getPolynomialPredictionIntervall(
    const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &yhat,
    const std::vector<double> &lineX, const std::vector<double> &lineY, int degree, double size) {
    return polynomialBand(x, y, yhat, lineX, lineY, degree, size, true);
}

// Pearson correlation: the covariance divided by the root of the product of both variances. A
// constant input has no correlation and raises ZeroVarianceException naming the vector, with x
// tested first. A single pair gives 0 / 0, which is NaN, passes both tests and makes the result
// NaN.
double RegressionMethods::corrCoeff(const std::vector<double> &x, const std::vector<double> &y) {
    const double nx = static_cast<double>(x.size());
    const double ny = static_cast<double>(y.size());
    double sx = 0.0, sy = 0.0;
    for (double v : x)
        sx += v;
    for (double v : y)
        sy += v;
    const double xbar = sx / nx, ybar = sy / ny;
    double qx = 0.0, qy = 0.0, cov = 0.0;
    for (double v : x)
        qx += (v - xbar) * (v - xbar);
    for (double v : y)
        qy += (v - ybar) * (v - ybar);
    // The checked access makes a y shorter than x fail with std::out_of_range.
    for (std::size_t i = 0; i < x.size(); ++i)
        cov += (x[i] - xbar) * (y.at(i) - ybar);
    const double varx = qx / (nx - 1.0), vary = qy / (ny - 1.0);
    cov /= nx - 1.0;
    if (varx == 0.0)
        throw ZeroVarianceException(QStringLiteral("x"));
    if (vary == 0.0)
        throw ZeroVarianceException(QStringLiteral("y"));
    return cov / std::sqrt(vary * varx);
}

// Sample covariance with divisor n - 1, so one pair yields NaN. b must be at least as long as a,
// otherwise b.at throws.
double RegressionMethods::covariance(const std::vector<double> &a, const std::vector<double> &b) {
    double sa = 0.0, sb = 0.0;
    for (double v : a)
        sa += v;
    for (double v : b)
        sb += v;
    const double abar = sa / static_cast<double>(a.size());
    const double bbar = sb / static_cast<double>(b.size());
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += (a[i] - abar) * (b.at(i) - bbar);
    return s / (static_cast<double>(a.size()) - 1.0);
}

// Sample variance with divisor n - 1: the values 1, 2, 3 give 2 / 2 = 1, and a single value gives
// 0 / 0, which is NaN.
double RegressionMethods::variance(const std::vector<double> &v) {
    double s = 0.0;
    for (double e : v)
        s += e;
    const double mean = s / static_cast<double>(v.size());
    double q = 0.0;
    for (double e : v)
        q += (e - mean) * (e - mean);
    return q / (static_cast<double>(v.size()) - 1.0);
}

// Values of n below 2 skip the loop and give 1. The product is kept in 64 bits so that the limit
// can be tested after each multiplication: 12! = 479001600 still fits, 13! throws.
std::int32_t RegressionMethods::factorial(int n) {
    std::int64_t r = 1;
    for (int i = 2; i <= n; ++i) {
        r *= i;
        if (r > std::numeric_limits<std::int32_t>::max())
            throw std::overflow_error("factorial beyond 32 bits");
    }
    return static_cast<std::int32_t>(r);
}

std::int32_t RegressionMethods::atop(int n, int k) {
    if (k < 0 || k > n)
        return 0;
    // Choosing k or n - k elements gives the same count, and the smaller one shortens the loop.
    const int kk = std::min(k, n - k);
    std::int64_t r = 1;
    // After step i, r is itself a binomial coefficient, n - kk + i over i. For n = 5 and k = 2 it
    // runs 4, then 4 * 5 / 2 = 10. These values never decrease, so the overflow test cannot reject
    // a final result that would fit.
    for (int i = 1; i <= kk; ++i) {
        r = r * (n - kk + i) / i; // exact: r * (n-kk+i) is a multiple of i
        if (r > std::numeric_limits<std::int32_t>::max())
            throw std::overflow_error("binomial coefficient beyond 32 bits");
    }
    return static_cast<std::int32_t>(r);
}

} // namespace pelnora
