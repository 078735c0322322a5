#include "render/expCalculator.h"

#include "base/JavaNum.h"
#include "calibration/Functions.h"

#include <cmath>
#include <limits>

namespace pelnora
{

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isExponential(const QString &m)
{
    return m == QLatin1String("exponential") || m == QLatin1String("exponential2");
}

} // namespace

expCalculator::expCalculator(RegressionBean &bean) : RegBean(bean) {}

bool expCalculator::usable(const QString &method, const std::vector<double> &c)
{
    if (method == QLatin1String("polynomial"))
        return !c.empty();
    return c.size() >= 2;
}

double expCalculator::forward(const QString &method, const std::vector<double> &c, double x)
{
    if (!usable(method, c))
        return kNaN;
    if (method == QLatin1String("linear"))
        return Functions::linear(c, x);
    if (isExponential(method))
        return Functions::exponential(c, x);
    if (method == QLatin1String("logarithmic"))
        return Functions::logarithmic(c, x);
    if (method == QLatin1String("polynomial"))
        return Functions::polynomial(c, x);
    return Functions::power(c, x);
}

double expCalculator::inverse(const QString &method, const std::vector<double> &c, double v)
{
    if (method == QLatin1String("polynomial") || c.size() < 2)
        return kNaN;
    if (isExponential(method))
        return Functions::exponential_inv(c, v);
    if (method == QLatin1String("linear"))
        return Functions::linear_inv(c, v);
    if (method == QLatin1String("logarithmic"))
        return Functions::logarithmic_inv(c, v);
    return Functions::power_inv(c, v);
}

float expCalculator::getpH(int x)
{
    const RegressionBean::Fit fit = RegBean.getPiFit();
    pi_method = fit.method;
    return static_cast<float>(inverse(fit.method, fit.coeff, static_cast<double>(x)));
}

float expCalculator::getlogMW(int y)
{
    const RegressionBean::Fit fit = RegBean.getMwFit();
    mw_method = fit.method;
    return static_cast<float>(inverse(fit.method, fit.coeff, static_cast<double>(y)));
}

QPoint expCalculator::getPosition(float pH, float lnMW)
{
    const RegressionBean::Fit pi = RegBean.getPiFit();
    const RegressionBean::Fit mw = RegBean.getMwFit();
    pi_method = pi.method;
    mw_method = mw.method;
    if (!usable(pi.method, pi.coeff) || !usable(mw.method, mw.coeff))
        return QPoint(0, 0);
    const float mass = static_cast<float>(std::exp(static_cast<double>(lnMW)));
    const double x = forward(pi.method, pi.coeff, static_cast<double>(pH));
    const double y = forward(mw.method, mw.coeff, static_cast<double>(mass));
    return QPoint(javanum::roundPixel(x), javanum::roundPixel(y));
}

} // namespace pelnora
