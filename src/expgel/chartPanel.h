#pragma once
// A scatter chart of the chart kit: a title above, the vertical axis with its
// upright-rotated label on the left, the plot area, the horizontal axis and
// its label below. repaint() hands the plot area's range to both axes first.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;

namespace pelnora
{

class chartArea;
class VTextIcon;
class xAxis;
class yAxis;

class chartPanel : public QWidget
{
    Q_OBJECT

  public:
    // Throws std::invalid_argument when x and y differ in length.
    chartPanel(std::vector<double> x, std::vector<double> y, QStringList id,
               QWidget *parent = nullptr);

    void setTitle(const QString &text);
    void setXLabel(const QString &text);
    void setYLabel(const QString &text);
    void setNumberFormatX(const QString &pattern);
    void setNumberFormatY(const QString &pattern);
    chartArea *getChartArea() const { return chart; }
    xAxis *getXAxis() const { return scalex; }
    yAxis *getYAxis() const { return scaley; }

    // Hands the chart's range to both axes, then repaints.
    void repaint();

    // Opens a window titled "test" with three labelled points.
    static std::unique_ptr<QWidget> main();

    QLabel *title = nullptr;
    QLabel *x_label = nullptr;
    QLabel *y_label = nullptr;
    VTextIcon *y_text = nullptr;

  private:
    void updateAxes();
    void showYText();

    chartArea *chart = nullptr;
    xAxis *scalex = nullptr;
    yAxis *scaley = nullptr;
};

// A window holding one chart panel.
class diagrammtest : public QWidget
{
    Q_OBJECT

  public:
    diagrammtest(std::vector<double> x, std::vector<double> y, QStringList id,
                 QWidget *parent = nullptr);
    chartPanel *getChartPanel() const { return cha; }

    // The panel drawn as a PNG image into file (replaced only when the image
    // is complete). False with the reason in error when it cannot be written.
    bool writePng(const QString &file, QString *error = nullptr) const;

    // Shows a test window and writes its chart to file.
    static std::unique_ptr<diagrammtest> main(const QString &file, QString *error = nullptr);

  private:
    chartPanel *cha;
};

} // namespace pelnora
