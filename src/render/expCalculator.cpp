#include "render/expCalculator.h"

#include "base/NumberText.h"
#include "calibration/Functions.h"

#include <cmath>
#include <limits>

namespace pelnora
{

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

expCalculator::expCalculator(RegressionBean &bean) : RegBean(bean) {}

bool expCalculator::usable(const QString &method, const std::vector<double> &c)
{
    // A polynomial may be a lone constant; the other models need two coefficients.
    if (method == QLatin1String("polynomial"))
        return !c.empty();
    return c.size() >= 2;
}

double expCalculator::forward(const QString &method, const std::vector<double> &c, double x)
{
    return usable(method, c) ? Functions::forwardByName(method, c, x) : kNaN;
}

double expCalculator::inverse(const QString &method, const std::vector<double> &c, double v)
{
    return c.size() < 2 ? kNaN : Functions::inverseByName(method, c, v);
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
    return QPoint(numtext::roundPixel(x), numtext::roundPixel(y));
}

} // namespace pelnora
