#include "expgel/chartArea.h"

#include "base/NumberText.h"
#include "calibration/Statistics.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelnora
{

chartArea::chartArea(std::vector<double> xs, std::vector<double> ys, QStringList ids,
                     QWidget *parent)
    : QWidget(parent), x(std::move(xs)), y(std::move(ys)), id(std::move(ids))
{
    if (x.size() != y.size())
        throw std::invalid_argument("x[] and y[] must have same length");
    autoRange();
}

chartArea::chartArea(QWidget *parent) : QWidget(parent) {}

void chartArea::autoRange()
{
    if (x.empty())
        return;
    // The raw extremes are widened on both sides: x values from 1 to 4 span 3, so the margin is
    // 0.6 and the range becomes 0.4 to 4.6.
    const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
    const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
    xmin = *xlo;
    xmax = *xhi;
    ymin = *ylo;
    ymax = *yhi;
    const double mx = std::fabs(xmax - xmin) * 0.2;
    xmin -= mx;
    xmax += mx;
    const double my = std::fabs(ymax - ymin) * 0.2;
    ymin -= my;
    ymax += my;
}

void chartArea::addLine(QPointF p1, QPointF p2, const QColor &colour, std::int16_t value)
{
    lines.append(MyLine{p1, p2, colour, value});
}

QPoint chartArea::getPoint(double px, double py) const
{
    return QPoint(numtext::roundPixel(width() * (px - xmin) / (xmax - xmin)),
                  numtext::roundPixel(height() * (py - ymax) / (ymin - ymax)));
}

void chartArea::drawPoint(QPainter &g, const QPoint &p, const QString &label) const
{
    g.save();
    g.setPen(Qt::blue);
    g.setBrush(Qt::blue);
    g.drawEllipse(QRect(p.x() - 2, p.y() - 2, 4, 4));
    if (!label.isNull())
        g.drawText(p.x() + 3, p.y() + 3, label);
    g.restore();
}

void chartArea::paint(QPainter &g) const
{
    for (const MyLine &l : lines) {
        g.setPen(l.c);
        g.drawLine(getPoint(l.p1.x(), l.p1.y()), getPoint(l.p2.x(), l.p2.y()));
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        const qsizetype k = static_cast<qsizetype>(i);
        // With fewer ids than points, the remaining points get a null string, which drawPoint()
        // takes as no label.
        drawPoint(g, getPoint(x[i], y[i]), k < id.size() ? id.at(k) : QString());
    }
    // One point defines no line, and a slope or intercept that is not finite has no pixel
    // position; in both cases the line is left out.
    if (regress && x.size() > 1) {
        const double slope = Statistics::calculateSlope(x, y);
        const double intercept = Statistics::calculateIntercept(x, y);
        if (std::isfinite(slope) && std::isfinite(intercept)) {
            g.setPen(Qt::red);
            g.drawLine(getPoint(xmin, slope * xmin + intercept),
                       getPoint(xmax, slope * xmax + intercept));
        }
    }
}

void chartArea::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    paint(g);
}

std::unique_ptr<QWidget> chartArea::main()
{
    auto area = std::make_unique<chartArea>(std::vector<double>{1, 2, 3, 4},
                                            std::vector<double>{1.5, 2.5, 2.0, 4.0},
                                            QStringList{"a", "b", "c", "d"});
    area->drawRegressionLine(true);
    area->addLine(QPointF(1, 1), QPointF(4, 4), Qt::green, 0);
    area->setWindowTitle(QStringLiteral("test"));
    area->resize(400, 300);
    area->show();
    return area;
}

} // namespace pelnora
