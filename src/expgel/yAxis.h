#pragma once
// The vertical axis of the scatter-chart kit: a linear axis with the larger
// value at the top, standing left of the chart; ticks point from its right
// edge to the left, labels (in the axis number format) end left of them.

#include "gel/scale.h"

#include <memory>

namespace pelnora
{

class yAxis : public scale
{
    Q_OBJECT

  public:
    explicit yAxis(QWidget *parent = nullptr);

    void paintAxis(QPainter &g, const QRect &target) override;

    // Shows an axis from 0 to 10 alone in a window.
    static std::unique_ptr<QWidget> main();
};

} // namespace pelnora
