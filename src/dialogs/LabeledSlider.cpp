/*
 * Wraps a plain horizontal slider and paints a scale into a margin kept free below it. The setters
 * that affect the scale store their value and call updateMargins(), which reserves the height and
 * requests a repaint. Painting then asks ticks() and labels() what to draw and positionOf() where,
 * so the scale follows the widget's current size and style. The reserved height and the painting
 * offsets use the same constants and must be changed together.
 */
#include "dialogs/LabeledSlider.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

namespace pelnora
{

namespace
{

constexpr int kMajorTick = 6;
constexpr int kMinorTick = 3;
constexpr int kGap = 2;

} // namespace

LabeledSlider::LabeledSlider(int minimum, int maximum, int value, QWidget *parent)
    : QWidget(parent), slider_(new QSlider(Qt::Horizontal, this))
{
    slider_->setRange(minimum, maximum);
    slider_->setValue(value);
    slider_->setTickPosition(QSlider::NoTicks);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider_);
    // Takes up spare height, so the slider stays at the top with the scale directly below it.
    layout->addStretch();
    // Changes made through setValue() are passed on as well, not just those made by the user.
    connect(slider_, &QSlider::valueChanged, this, &LabeledSlider::valueChanged);
    connect(slider_, &QSlider::sliderReleased, this, &LabeledSlider::sliderReleased);
    setFocusProxy(slider_);
}

int LabeledSlider::value() const
{
    return slider_->value();
}

void LabeledSlider::setValue(int v)
{
    slider_->setValue(v);
}

bool LabeledSlider::isSliderDown() const
{
    return slider_->isSliderDown();
}

void LabeledSlider::setMajorTickSpacing(int n)
{
    major_ = n;
    updateMargins();
}

void LabeledSlider::setMinorTickSpacing(int n)
{
    minor_ = n;
    updateMargins();
}

void LabeledSlider::setPaintTicks(bool on)
{
    paintTicks_ = on;
    updateMargins();
}

void LabeledSlider::setPaintLabels(bool on)
{
    paintLabels_ = on;
    updateMargins();
}

void LabeledSlider::setLabelTable(const QMap<int, QString> &table)
{
    table_ = table;
    updateMargins();
}

QMap<int, QString> LabeledSlider::labels() const
{
    if (!paintLabels_)
        return {};
    // A table replaces the numeric labels completely, even when a major spacing is set.
    if (!table_.isEmpty())
        return table_;
    QMap<int, QString> out;
    // Counted from the minimum, not from multiples of the spacing: a range of 1 to 10 with spacing
    // 4 gives 1, 5 and 9, with no label at 10. The test also keeps a spacing of 0 from looping
    // forever.
    if (major_ > 0)
        for (int v = slider_->minimum(); v <= slider_->maximum(); v += major_)
            out.insert(v, QString::number(v));
    return out;
}

QMap<int, bool> LabeledSlider::ticks() const
{
    QMap<int, bool> out;
    if (!paintTicks_)
        return out;
    if (minor_ > 0)
        for (int v = slider_->minimum(); v <= slider_->maximum(); v += minor_)
            out.insert(v, false);
    // Runs after the minor ticks so that it overwrites shared values. For 0 to 10 with minor 2 and
    // major 5, the values 0 and 10 end up major, 5 is added, and 2, 4, 6 and 8 stay minor.
    if (major_ > 0)
        for (int v = slider_->minimum(); v <= slider_->maximum(); v += major_)
            out.insert(v, true);
    return out;
}

int LabeledSlider::positionOf(int v) const
{
    QStyleOptionSlider opt;
    opt.initFrom(slider_);
    opt.orientation = Qt::Horizontal;
    opt.minimum = slider_->minimum();
    opt.maximum = slider_->maximum();
    opt.sliderPosition = slider_->sliderPosition();
    opt.sliderValue = slider_->value();
    opt.singleStep = slider_->singleStep();
    opt.pageStep = slider_->pageStep();
    opt.tickPosition = QSlider::NoTicks;
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QStyle *st = slider_->style();
    const QRect groove =
        st->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider_);
    const QRect handle =
        st->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider_);
    // The handle's centre travels the groove minus one handle width. With a groove 200 wide
    // starting at 0, a handle of 20 and a range of 0 to 100, value 25 gives span 180, offset 45
    // and centre 10 + 45 = 55, plus the slider's own x. Only the handle's width is used, so its
    // current position has no influence.
    const int span = std::max(0, groove.width() - handle.width());
    const int offset = QStyle::sliderPositionFromValue(opt.minimum, opt.maximum, v, span);
    return slider_->x() + groove.x() + handle.width() / 2 + offset;
}

void LabeledSlider::updateMargins()
{
    // With ticks and a font 15 pixels high this gives 8 + 17 = 25. Labels that are switched on but
    // empty reserve nothing.
    int bottom = 0;
    if (paintTicks_)
        bottom += kMajorTick + kGap;
    if (paintLabels_ && !labels().isEmpty())
        bottom += QFontMetrics(font()).height() + kGap;
    layout()->setContentsMargins(0, 0, 0, bottom);
    updateGeometry();
    update();
}

void LabeledSlider::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The label height depends on the font, so the margin has to be worked out again.
    if (event->type() == QEvent::FontChange)
        updateMargins();
}

void LabeledSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    p.setPen(palette().color(group, QPalette::WindowText));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1.
    int y = slider_->geometry().bottom() + 1 + kGap;
    if (paintTicks_) {
        const QMap<int, bool> t = ticks();
        for (auto it = t.cbegin(); it != t.cend(); ++it) {
            const int x = positionOf(it.key());
            p.drawLine(x, y, x, y + (it.value() ? kMajorTick : kMinorTick) - 1);
        }
        // Advances by the major length even if only minor ticks exist, so the labels keep the same
        // row.
        y += kMajorTick;
    }
    const QMap<int, QString> l = labels();
    if (l.isEmpty())
        return;
    const QFontMetrics fm(font());
    for (auto it = l.cbegin(); it != l.cend(); ++it) {
        const int w = fm.horizontalAdvance(it.value());
        int x = positionOf(it.key()) - w / 2;
        // Keeps end labels inside the widget: a label 30 wide centred at 5 would start at -10 and
        // is moved to 0. The inner maximum keeps the upper bound from falling below 0, which
        // std::clamp does not allow.
        x = std::clamp(x, 0, std::max(0, width() - w));
        // drawText() takes the baseline, so the ascent is added to place the top of the text at y.
        p.drawText(x, y + fm.ascent(), it.value());
    }
}

} // namespace pelnora
