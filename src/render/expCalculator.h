#pragma once
// The position mapping of the experimental gel overlay: a protein's (pI, MW)
// becomes an image pixel through the calibration fitted to the landmarks
// (pI against image column, MW against image row), and an image pixel
// becomes (pI, MW) through the models' inverses. Every call reads the
// current fit of the calibration state, so a new regression applies at the
// next call. All pixels are image pixels (those of the unzoomed image).

#include "calibration/RegressionBean.h"
#include "render/PositionCalculator.h"

#include <QPoint>
#include <QString>
#include <vector>

namespace pelnora
{

class expCalculator : public PositionCalculator
{
  public:
    // Keeps bean, which must outlive the calculator.
    explicit expCalculator(RegressionBean &bean);

    // The pI at image column x through the inverse of the pI model; NaN for
    // the polynomial model, before a fit and for a fit that cannot be
    // inverted there.
    float getpH(int x) override;
    // The MW in daltons (not its logarithm) at image row y, likewise.
    float getlogMW(int y) override;
    // The image pixel of a pI and ln MW through the forward models. A
    // coordinate that is not a number becomes 0; missing or short
    // coefficients give (0, 0).
    QPoint getPosition(float pH, float lnMW) override;
    // The calibration needs neither the gel's size nor its ranges.
    void calculate() override {}

    // The model names read at the last pI and MW computation.
    QString getPiMethodName() const { return pi_method; }
    QString getMwMethodName() const { return mw_method; }
    RegressionBean &getRegressionBean() const { return RegBean; }

    // Pixel v of value x by the named model; NaN when c is too short for it.
    // Names other than those of the catalogue are the power model.
    static double forward(const QString &method, const std::vector<double> &c, double x);
    // Value x of pixel v by the inverse of the named model; NaN for
    // "polynomial" and when c has fewer than two coefficients.
    static double inverse(const QString &method, const std::vector<double> &c, double v);
    // Whether c holds enough coefficients for the named model.
    static bool usable(const QString &method, const std::vector<double> &c);

  private:
    RegressionBean &RegBean;
    QString pi_method;
    QString mw_method;
};

} // namespace pelnora
