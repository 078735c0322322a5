/*
 * Keeps a colour map and a preferred size for the legend widget and paints the bar over the whole
 * widget area.
 */
#include "gel/ColorBar.h"

#include <QPaintEvent>
#include <QPainter>

namespace pelnora
{

ColorBar::ColorBar(ColorMapPtr m, QWidget *parent)
    : QWidget(parent), map(std::move(m)), size_(PREFERRED_WIDTH, 0)
{
}

void ColorBar::setColorMap(ColorMapPtr m)
{
    map = std::move(m);
    update();
}

void ColorBar::setColorMapMaximum(float max)
{
    if (map)
        map->setRange(map->getMin(), max);
}

void ColorBar::setPreferredSize(const QSize &size)
{
    size_ = size;
    // Makes the layout read sizeHint again, which answers size_.
    updateGeometry();
}

void ColorBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBar(p, rect(), map.get());
}

} // namespace pelnora
