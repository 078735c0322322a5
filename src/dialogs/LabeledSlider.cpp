#include "dialogs/LabeledSlider.h"

#include "base/JavaNum.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

namespace pelnora
{

// Writes the value of every major tick of the slider under its tick.
class LabeledSlider::Labels : public QWidget
{
  public:
    Labels(QSlider *s, QWidget *parent) : QWidget(parent), bar(s)
    {
        setMinimumHeight(fontMetrics().height() + 2);
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        const int step = bar->tickInterval();
        if (step <= 0 || bar->maximum() <= bar->minimum())
            return;
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->minimum();
        opt.tickPosition = bar->tickPosition();
        opt.tickInterval = step;
        const QRect groove =
            bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, bar);
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar);
        const int len = handle.width();
        const int span = groove.width() - len;
        const int x0 = bar->mapTo(parentWidget(), QPoint(groove.x(), 0)).x() - x();
        QPainter g(this);
        const QFontMetrics fm = fontMetrics();
        for (int v = bar->minimum(); v <= bar->maximum(); v += step) {
            const int pos =
                QStyle::sliderPositionFromValue(bar->minimum(), bar->maximum(), v, span);
            const QString text = javanum::format(v, QStringLiteral("0"));
            const int cx = x0 + len / 2 + pos;
            g.drawText(cx - fm.horizontalAdvance(text) / 2, fm.ascent(), text);
        }
    }

  private:
    QSlider *bar;
};

LabeledSlider::LabeledSlider(int min, int max, int tickInterval, QWidget *parent) : QWidget(parent)
{
    bar = new QSlider(Qt::Horizontal, this);
    bar->setRange(min, max);
    bar->setTickInterval(tickInterval);
    bar->setPageStep(tickInterval);
    bar->setTickPosition(QSlider::TicksBelow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(new Labels(bar, this));
}

} // namespace pelnora
