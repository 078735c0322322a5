#pragma once
// Summary statistics of the test chart kit over arrays of doubles: mean,
// sample variance and covariance, the least-squares line of y on x, Pearson's
// r and the residual errors of that line. Sums run in index order from 0.0.
// Every operation over two arrays throws std::domain_error with the text
// "x[] and y[] must have same length" when their lengths differ. Too few
// elements are not an error: the divisions then give NaN or infinities.

#include <vector>

namespace pelnora
{

class Statistics
{
  public:
    Statistics() = delete;

    // Sum of x / n.
    static double calculateMean(const std::vector<double> &x);
    // Sum of (x - mean)^2 / (n - 1).
    static double calculateVariance(const std::vector<double> &x);
    // (sum of x*y - n * mean x * mean y) / (n - 1).
    static double calculateCovariance(const std::vector<double> &x, const std::vector<double> &y);
    // Slope and intercept of the least-squares line y = slope * x + intercept.
    static double calculateSlope(const std::vector<double> &x, const std::vector<double> &y);
    static double calculateIntercept(const std::vector<double> &x, const std::vector<double> &y);
    // covariance / sqrt(variance x * variance y).
    static double calculateCorrelation(const std::vector<double> &x, const std::vector<double> &y);
    // sqrt(variance y * (1 - r^2) * (n - 1) / n).
    static double calculateError(const std::vector<double> &x, const std::vector<double> &y);
    // Smallest / largest |y - (slope * x + intercept)| over all points; 0.0
    // for empty arrays.
    static double minError(const std::vector<double> &x, const std::vector<double> &y);
    static double maxError(const std::vector<double> &x, const std::vector<double> &y);

    // Runs every operation on a small fixed sample and prints the results to
    // standard output, one "name = value" line each.
    static int main();
};

} // namespace pelnora
