#include "calibration/Functions.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace pelnora {

namespace {

// Must run before a two-parameter formula, because those index c[0] and c[1] unchecked. Extra
// coefficients are accepted and ignored.
void needTwo(const std::vector<double> &c) {
    if (c.size() < 2)
        throw std::out_of_range("coefficient array needs two entries, has " +
                                std::to_string(c.size()));
}

double lin(const std::vector<double> &c, double v) { return c[0] + c[1] * v; }
double ex(const std::vector<double> &c, double v) { return c[0] * std::exp(c[1] * v); }
double lg(const std::vector<double> &c, double v) { return c[0] + c[1] * std::log(v); }
double pw(const std::vector<double> &c, double v) { return c[0] * std::pow(v, c[1]); }
// pow(v, 0) is 1 even for v = 0, so c[0] always counts in full. Example: {1, 2, 3} at 2 gives 1 +
// 4 + 12 = 17.
double poly(const std::vector<double> &c, double v) {
    double s = 0.0;
    for (std::size_t j = 0; j < c.size(); ++j)
        s += c[j] * std::pow(v, static_cast<double>(j));
    return s;
}

// Undoes lin: with {1, 2}, lin maps 3 to 7 and linInv maps 7 back to 3. A zero slope c[1] has no
// inverse and ends in a division by zero.
double linInv(const std::vector<double> &c, double v) { return (v - c[0]) / c[1]; }
// v and c[0] need the same sign, since the logarithm is taken of their ratio.
double exInv(const std::vector<double> &c, double v) { return std::log(v / c[0]) / c[1]; }
double lgInv(const std::vector<double> &c, double v) { return std::exp((v - c[0]) / c[1]); }
// With {2, 3}, 16 gives (16 / 2)^(1/3) = 2. A negative ratio gives NaN unless 1 / c[1] is a whole
// number.
double pwInv(const std::vector<double> &c, double v) { return std::pow(v / c[0], 1.0 / c[1]); }

// Neither checks nor locks; the calling template has done what is needed. An empty v gives an
// empty result.
template <typename F>
std::vector<double> each(const std::vector<double> &c, const std::vector<double> &v, F f) {
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        r[i] = f(c, v[i]);
    return r;
}

template <typename F> double forward(const std::vector<double> &c, double v, F f, bool two) {
    if (two)
        needTwo(c);
    return f(c, v);
}

template <typename F>
std::vector<double> forward(const std::vector<double> &c, const std::vector<double> &v, F f,
                            bool two) {
    if (two)
        needTwo(c);
    return each(c, v, f);
}

// The inverses always need two coefficients, so there is no flag here.
template <typename F> double inverse(const std::vector<double> &c, double v, F f) {
    needTwo(c);
    return f(c, v);
}

template <typename F>
std::vector<double> inverse(const std::vector<double> &c, const std::vector<double> &v, F f) {
    needTwo(c);
    return each(c, v, f);
}

bool isExponential(const QString &m) {
    return m == QLatin1String("exponential") || m == QLatin1String("exponential2");
}

// The forward form of a named model on one value or on an array.
template <typename V>
auto forwardByName(const QString &method, const std::vector<double> &c, const V &v) {
    // Names must match exactly, case included: "Linear" falls through to power. V is double or a
    // vector, and overload resolution picks the matching member, so all branches deduce the same
    // return type.
    if (method == QLatin1String("linear"))
        return Functions::linear(c, v);
    if (isExponential(method))
        return Functions::exponential(c, v);
    if (method == QLatin1String("logarithmic"))
        return Functions::logarithmic(c, v);
    if (method == QLatin1String("polynomial"))
        return Functions::polynomial(c, v);
    return Functions::power(c, v);
}

} // namespace

double Functions::linear(const std::vector<double> &c, double v) { return forward(c, v, lin, true); }
std::vector<double> Functions::linear(const std::vector<double> &c, const std::vector<double> &v) {
    return forward(c, v, lin, true);
}
double Functions::exponential(const std::vector<double> &c, double v) {
    return forward(c, v, ex, true);
}
std::vector<double> Functions::exponential(const std::vector<double> &c,
                                           const std::vector<double> &v) {
    return forward(c, v, ex, true);
}
double Functions::logarithmic(const std::vector<double> &c, double v) {
    return forward(c, v, lg, true);
}
std::vector<double> Functions::logarithmic(const std::vector<double> &c,
                                           const std::vector<double> &v) {
    return forward(c, v, lg, true);
}
double Functions::power(const std::vector<double> &c, double v) { return forward(c, v, pw, true); }
std::vector<double> Functions::power(const std::vector<double> &c, const std::vector<double> &v) {
    return forward(c, v, pw, true);
}
// Passes false because any number of coefficients is valid here, even none.
double Functions::polynomial(const std::vector<double> &c, double v) {
    return forward(c, v, poly, false);
}
std::vector<double> Functions::polynomial(const std::vector<double> &c,
                                          const std::vector<double> &v) {
    return forward(c, v, poly, false);
}

double Functions::linear_inv(const std::vector<double> &c, double v) { return inverse(c, v, linInv); }
std::vector<double> Functions::linear_inv(const std::vector<double> &c,
                                          const std::vector<double> &v) {
    return inverse(c, v, linInv);
}
double Functions::exponential_inv(const std::vector<double> &c, double v) {
    return inverse(c, v, exInv);
}
std::vector<double> Functions::exponential_inv(const std::vector<double> &c,
                                               const std::vector<double> &v) {
    return inverse(c, v, exInv);
}
double Functions::logarithmic_inv(const std::vector<double> &c, double v) {
    return inverse(c, v, lgInv);
}
std::vector<double> Functions::logarithmic_inv(const std::vector<double> &c,
                                               const std::vector<double> &v) {
    return inverse(c, v, lgInv);
}
double Functions::power_inv(const std::vector<double> &c, double v) { return inverse(c, v, pwInv); }
std::vector<double> Functions::power_inv(const std::vector<double> &c,
                                         const std::vector<double> &v) {
    return inverse(c, v, pwInv);
}

// The pelnora:: prefix selects the file-local template; the bare name would find this member and
// recurse.
double Functions::forwardByName(const QString &method, const std::vector<double> &c, double v) {
    return pelnora::forwardByName(method, c, v);
}

std::vector<double> Functions::forwardByName(const QString &method, const std::vector<double> &c,
                                             const std::vector<double> &v) {
    return pelnora::forwardByName(method, c, v);
}

double Functions::inverseByName(const QString &method, const std::vector<double> &c, double v) {
    // Tested first, so a polynomial gives NaN whatever its coefficients are, without the count
    // check.
    if (method == QLatin1String("polynomial"))
        return std::numeric_limits<double>::quiet_NaN();
    if (isExponential(method))
        return exponential_inv(c, v);
    if (method == QLatin1String("linear"))
        return linear_inv(c, v);
    if (method == QLatin1String("logarithmic"))
        return logarithmic_inv(c, v);
    // Unknown names use power here as in the forward direction, so both directions agree on the
    // model.
    return power_inv(c, v);
}

} // namespace pelnora
