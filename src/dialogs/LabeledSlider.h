#pragma once
// A horizontal slider with its major ticks painted and their values written
// below them.

#include <QWidget>

class QSlider;

namespace pelnora
{

class LabeledSlider : public QWidget
{
    Q_OBJECT

  public:
    // A slider from min to max with a labelled major tick every tickInterval.
    LabeledSlider(int min, int max, int tickInterval, QWidget *parent = nullptr);

    QSlider *slider() const { return bar; }

  private:
    class Labels;
    QSlider *bar = nullptr;
};

} // namespace pelnora
