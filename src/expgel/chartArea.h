#pragma once
// The plot area of the small scatter-chart kit used from developer test entry
// points: points with optional labels, extra line segments and, on request,
// the least-squares line of y on x. Nothing in the running program creates it.

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace pelnora
{

// A line segment in data units, drawn in its colour; str is kept only.
struct MyLine {
    QPointF p1;
    QPointF p2;
    QColor c;
    std::int16_t str = 0;
};

class chartArea : public QWidget
{
    Q_OBJECT

  public:
    struct Range {
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    };

    // Stores the points and fits the range to them. id holds a label per
    // point (missing labels are none). x and y of different lengths throw
    // std::invalid_argument.
    chartArea(std::vector<double> x, std::vector<double> y, QStringList id,
              QWidget *parent = nullptr);
    // No points.
    explicit chartArea(QWidget *parent = nullptr);

    void setConnectPoints(bool on) { connectpoints = on; }
    bool getConnectPoints() const { return connectpoints; }
    void drawRegressionLine(bool on) { regress = on; }
    bool isRegressionLineDrawn() const { return regress; }
    void addLine(QPointF p1, QPointF p2, const QColor &colour, std::int16_t value);
    const QList<MyLine> &getLines() const { return lines; }

    Range getRange() const { return Range{xmin, xmax, ymin, ymax}; }
    // Screen point of a data point in the current size; larger y is higher up.
    QPoint getPoint(double x, double y) const;
    // A blue dot of diameter 4 at p, the label (if any) at (p.x + 3, p.y + 3).
    void drawPoint(QPainter &g, const QPoint &p, const QString &label) const;
    // Lines, points with labels, then the red regression line when asked for.
    void paint(QPainter &g) const;

    // Shows a chart area with a few points alone in a window.
    static std::unique_ptr<QWidget> main();

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    // The smallest and largest values widened by 20% of their span on each side.
    void autoRange();

    std::vector<double> x, y;
    QStringList id;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    QList<MyLine> lines;
    bool regress = false;
    bool connectpoints = false;
};

} // namespace pelnora
