#pragma once
// Forward and inverse forms of the calibration models. The coefficient array
// is always the first argument: {a, b} for linear and logarithmic, {A, b} for
// exponential and power, {c0 .. cd} (ascending powers) for polynomial. A
// two-parameter form given fewer than two coefficients throws
// std::out_of_range. All forms are pure functions of their arguments and take
// no lock, so any number of threads may evaluate them at once. Nothing else
// is checked: logarithms of values <= 0 and divisions by zero give NaN or
// infinities by floating-point rules.

#include <QString>
#include <vector>

namespace pelnora {

class Functions {
  public:
    Functions() = delete;

    // c[0] + c[1]*v
    static double linear(const std::vector<double> &c, double v);
    static std::vector<double> linear(const std::vector<double> &c, const std::vector<double> &v);
    // c[0] * e^(c[1]*v)
    static double exponential(const std::vector<double> &c, double v);
    static std::vector<double> exponential(const std::vector<double> &c,
                                           const std::vector<double> &v);
    // c[0] + c[1]*ln v
    static double logarithmic(const std::vector<double> &c, double v);
    static std::vector<double> logarithmic(const std::vector<double> &c,
                                           const std::vector<double> &v);
    // c[0] * v^c[1]
    static double power(const std::vector<double> &c, double v);
    static std::vector<double> power(const std::vector<double> &c, const std::vector<double> &v);
    // sum of c[j] * v^j, j = 0 .. c.size()-1 (0 for an empty array)
    static double polynomial(const std::vector<double> &c, double v);
    static std::vector<double> polynomial(const std::vector<double> &c,
                                          const std::vector<double> &v);

    // (v - c[0]) / c[1]
    static double linear_inv(const std::vector<double> &c, double v);
    static std::vector<double> linear_inv(const std::vector<double> &c,
                                          const std::vector<double> &v);
    // ln(v / c[0]) / c[1]
    static double exponential_inv(const std::vector<double> &c, double v);
    static std::vector<double> exponential_inv(const std::vector<double> &c,
                                               const std::vector<double> &v);
    // e^((v - c[0]) / c[1])
    static double logarithmic_inv(const std::vector<double> &c, double v);
    static std::vector<double> logarithmic_inv(const std::vector<double> &c,
                                               const std::vector<double> &v);
    // (v / c[0])^(1 / c[1])
    static double power_inv(const std::vector<double> &c, double v);
    static std::vector<double> power_inv(const std::vector<double> &c,
                                         const std::vector<double> &v);

    // The forward form of a model given by its name: "exponential2" is
    // evaluated as "exponential", a name outside the catalogue as "power".
    static double forwardByName(const QString &method, const std::vector<double> &c, double v);
    static std::vector<double> forwardByName(const QString &method, const std::vector<double> &c,
                                             const std::vector<double> &v);
    // The inverse form by name; "polynomial" has none and gives NaN.
    static double inverseByName(const QString &method, const std::vector<double> &c, double v);
};

} // namespace pelnora
