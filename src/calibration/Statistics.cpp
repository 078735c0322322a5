#include "calibration/Statistics.h"

#include "base/Console.h"
#include "base/NumberText.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace pelnora
{

namespace
{

void sameLength(const std::vector<double> &x, const std::vector<double> &y)
{
    if (x.size() != y.size())
        throw std::domain_error("x[] and y[] must have same length");
}

double sum(const std::vector<double> &x)
{
    double s = 0.0;
    for (double v : x)
        s += v;
    return s;
}

// The absolute residuals of the least-squares line, in index order.
std::vector<double> residuals(const std::vector<double> &x, const std::vector<double> &y)
{
    const double slope = Statistics::calculateSlope(x, y);
    const double intercept = Statistics::calculateIntercept(x, y);
    std::vector<double> r(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        r[i] = std::fabs(y[i] - (slope * x[i] + intercept));
    return r;
}

} // namespace

double Statistics::calculateMean(const std::vector<double> &x)
{
    return sum(x) / static_cast<double>(x.size());
}

double Statistics::calculateVariance(const std::vector<double> &x)
{
    const double mean = calculateMean(x);
    double s = 0.0;
    for (double v : x)
        s += (v - mean) * (v - mean);
    // Converting the size to double before subtracting gives an empty array the divisor -1.0
    // instead of a wrapped unsigned value. One element gives 0 / 0, which is NaN.
    return s / (static_cast<double>(x.size()) - 1.0);
}

double Statistics::calculateCovariance(const std::vector<double> &x, const std::vector<double> &y)
{
    sameLength(x, y);
    const double n = static_cast<double>(x.size());
    double s = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        s += x[i] * y[i];
    // For the sample in main the products sum to 110.2, so this is (110.2 - 5 * 3 * 6.02) / 4 =
    // 4.975.
    return (s - n * calculateMean(x) * calculateMean(y)) / (n - 1.0);
}

double Statistics::calculateSlope(const std::vector<double> &x, const std::vector<double> &y)
{
    return calculateCovariance(x, y) / calculateVariance(x);
}

double Statistics::calculateIntercept(const std::vector<double> &x, const std::vector<double> &y)
{
    // The least-squares line passes through the point of means, so that point and the slope fix
    // it: 6.02 - 1.99 * 3 = 0.05 for the sample in main.
    return calculateMean(y) - calculateSlope(x, y) * calculateMean(x);
}

double Statistics::calculateCorrelation(const std::vector<double> &x, const std::vector<double> &y)
{
    return calculateCovariance(x, y) / std::sqrt(calculateVariance(x) * calculateVariance(y));
}

double Statistics::calculateError(const std::vector<double> &x, const std::vector<double> &y)
{
    const double r = calculateCorrelation(x, y);
    const double n = static_cast<double>(x.size());
    // Variance times n - 1 is the total sum of squares, 1 - r^2 keeps the share the line does not
    // explain, and dividing by n makes this the root mean square residual. A zero variance of y
    // gives NaN, not 0.
    return std::sqrt(calculateVariance(y) * (1.0 - r * r) * (n - 1.0) / n);
}

double Statistics::minError(const std::vector<double> &x, const std::vector<double> &y)
{
    sameLength(x, y);
    // Comes after the length check, so an empty array paired with a filled one still throws; r[0]
    // below needs an element.
    if (x.empty())
        return 0.0;
    const std::vector<double> r = residuals(x, y);
    double m = r[0];
    for (double v : r)
        if (v < m)
            m = v;
    return m;
}

double Statistics::maxError(const std::vector<double> &x, const std::vector<double> &y)
{
    sameLength(x, y);
    if (x.empty())
        return 0.0;
    const std::vector<double> r = residuals(x, y);
    // A single point has no slope and its residual is NaN; comparisons with NaN are false, so NaN
    // is returned.
    double m = r[0];
    for (double v : r)
        if (v > m)
            m = v;
    return m;
}

int Statistics::main()
{
    const std::vector<double> x{1, 2, 3, 4, 5};
    const std::vector<double> y{2.1, 3.9, 6.2, 7.8, 10.1};
    const auto line = [](const char *name, double v) {
        console::out(QString::fromUtf8(name) + QStringLiteral(" = ") + numtext::doubleToString(v));
    };
    line("mean x", calculateMean(x));
    line("mean y", calculateMean(y));
    line("variance x", calculateVariance(x));
    line("variance y", calculateVariance(y));
    line("covariance", calculateCovariance(x, y));
    line("slope", calculateSlope(x, y));
    line("intercept", calculateIntercept(x, y));
    line("correlation", calculateCorrelation(x, y));
    line("error", calculateError(x, y));
    line("min error", minError(x, y));
    line("max error", maxError(x, y));
    std::fflush(stdout);
    return 0;
}

} // namespace pelnora
