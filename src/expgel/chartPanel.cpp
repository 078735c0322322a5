/*
 * Arranges a plot area, its two axes and three captions in a grid, and wraps that panel in a
 * window that can save itself as PNG. The plot area owns the data range; updateAxes() copies it to
 * the axes at construction and again at each chartPanel::repaint(). The vertical caption takes a
 * detour: its text goes to y_text, whose changed() signal makes showYText() put a new pixmap on
 * the label.
 */
#include "expgel/chartPanel.h"

#include "base/AtomicFile.h"
#include "expgel/VTextIcon.h"
#include "expgel/chartArea.h"
#include "expgel/xAxis.h"
#include "expgel/yAxis.h"

#include <QBuffer>
#include <QFont>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pelnora
{

chartPanel::chartPanel(std::vector<double> x, std::vector<double> y, QStringList id,
                       QWidget *parent)
    : QWidget(parent)
{
    // The widgets are made without a parent; adding them to the grid, which is installed on this
    // panel, makes them its children.
    chart = new chartArea(std::move(x), std::move(y), std::move(id));
    scalex = new xAxis;
    scaley = new yAxis;
    title = new QLabel;
    title->setAlignment(Qt::AlignCenter);
    x_label = new QLabel;
    x_label->setAlignment(Qt::AlignCenter);
    y_label = new QLabel;
    y_text = new VTextIcon(y_label, QString(), VTextIcon::ROTATE_LEFT);
    connect(y_text, &VTextIcon::changed, this, &chartPanel::showYText);

    auto *grid = new QGridLayout(this);
    grid->addWidget(title, 0, 0, 1, 3);
    grid->addWidget(y_label, 1, 0);
    grid->addWidget(scaley, 1, 1);
    grid->addWidget(chart, 1, 2);
    grid->addWidget(scalex, 2, 2);
    grid->addWidget(x_label, 3, 2);
    // Only the cell of the plot area stretches, so extra room goes to the chart while axes and
    // captions keep their own extent. Zero spacing lets the axes touch the plot area.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);
    grid->setSpacing(0);
    chart->setMinimumSize(200, 150);
    updateAxes();
}

void chartPanel::setTitle(const QString &text)
{
    title->setText(text);
}
void chartPanel::setXLabel(const QString &text)
{
    x_label->setText(text);
}
void chartPanel::setYLabel(const QString &text)
{
    y_text->setLabel(text);
}

void chartPanel::showYText()
{
    y_label->setPixmap(y_text->toPixmap());
}

void chartPanel::setNumberFormatX(const QString &pattern)
{
    scalex->setNumberFormat(pattern);
    scalex->update();
}

void chartPanel::setNumberFormatY(const QString &pattern)
{
    scaley->setNumberFormat(pattern);
    scaley->update();
}

void chartPanel::updateAxes()
{
    const chartArea::Range r = chart->getRange();
    // The x axis starts (left) at the smaller value, the y axis (top) at the larger.
    scalex->autoTick(static_cast<float>(r.xmin), static_cast<float>(r.xmax));
    scaley->autoTick(static_cast<float>(r.ymax), static_cast<float>(r.ymin));
}

void chartPanel::repaint()
{
    // QWidget::repaint() is not virtual, so this version runs only when called through a
    // chartPanel; a repaint from Qt itself does not refresh the axis ranges.
    updateAxes();
    QWidget::repaint();
}

std::unique_ptr<QWidget> chartPanel::main()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("test"));
    auto *panel = new chartPanel(
        {1.0, 2.0, 3.0}, {1.0, 3.0, 2.0},
        {QStringLiteral("Point"), QStringLiteral("Point2"), QStringLiteral("Point3")});
    QFont axisFont(QStringLiteral("Dialog"));
    axisFont.setPointSize(16);
    panel->x_label->setFont(axisFont);
    panel->y_label->setFont(axisFont);
    panel->setXLabel(QStringLiteral("X-Axis"));
    panel->setYLabel(QStringLiteral("Y-Axis"));
    QFont titleFont(QStringLiteral("Dialog"));
    titleFont.setPointSize(24);
    panel->title->setFont(titleFont);
    panel->setTitle(QStringLiteral("Title"));
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(panel);
    window->resize(500, 400);
    window->show();
    panel->repaint();
    return window;
}

diagrammtest::diagrammtest(std::vector<double> x, std::vector<double> y, QStringList id,
                           QWidget *parent)
    : QWidget(parent), cha(new chartPanel(std::move(x), std::move(y), std::move(id)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cha);
}

bool diagrammtest::writePng(const QString &file, QString *error) const
{
    // An image of zero size cannot be painted on, so each side is at least 1 pixel. A new QImage
    // holds undefined pixels, hence the white fill before rendering.
    QImage image(cha->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is encoded.
        QPainter p(&image);
        cha->render(&p);
    }
    // Encoding goes to memory first, so a failure there returns before the target file is touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        if (error)
            *error = file + QStringLiteral(": the image could not be encoded");
        return false;
    }
    return writeFileAtomically(file, png, error);
}

std::unique_ptr<diagrammtest> diagrammtest::main(const QString &file, QString *error)
{
    auto window = std::make_unique<diagrammtest>(std::vector<double>{0.5, 1.5, 2.0, 3.5, 4.0},
                                                 std::vector<double>{1.0, 2.2, 2.9, 4.1, 5.2},
                                                 QStringList{"A", "B", "C", "D", "E"});
    window->setWindowTitle(QStringLiteral("test"));
    window->getChartPanel()->getChartArea()->drawRegressionLine(true);
    window->getChartPanel()->setTitle(QStringLiteral("Title"));
    window->getChartPanel()->setXLabel(QStringLiteral("X-Axis"));
    window->getChartPanel()->setYLabel(QStringLiteral("Y-Axis"));
    window->resize(500, 400);
    window->show();
    window->getChartPanel()->repaint();
    // The window is returned whether or not the write succeeds; the reason for a failure is left
    // in error.
    window->writePng(file, error);
    return window;
}

} // namespace pelnora
