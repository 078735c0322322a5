#pragma once
// The horizontal axis of the scatter-chart kit: a linear axis whose value at
// the left end is the smaller one, ticks at least 30 pixels apart, drawn on
// the side of the chart that position names (BOTTOM: the axis lies below the
// chart, ticks hang down from its top edge; TOP: it lies above, ticks rise
// from its bottom edge). Labels use the axis number format.

#include "gel/scale.h"

#include <memory>

namespace pelnora
{

class xAxis : public scale
{
    Q_OBJECT

  public:
    static constexpr int TOP = 1;
    static constexpr int BOTTOM = 2;
    static constexpr int MINIMUM_LABEL_DISTANCE = 30;

    explicit xAxis(QWidget *parent = nullptr);

    void setPosition(int p) { position = p; }
    int getPosition() const { return position; }
    using scale::getPosition;

    void paintAxis(QPainter &g, const QRect &target) override;

    // Shows an axis from 0 to 10 alone in a window.
    static std::unique_ptr<QWidget> main();

  private:
    int position = BOTTOM;
};

} // namespace pelnora
