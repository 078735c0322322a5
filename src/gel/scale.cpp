/*
 * Ties an AxisScale to a widget, which lends it its font, paint area and fallback size hint.
 */
#include "gel/scale.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace pelnora
{

scale::scale(QWidget *parent) : QWidget(parent)
{
    setBaseFont(font());
    // pointSize() is -1 for a font sized in pixels; fontsize then becomes 12.
    const int points = font().pointSize();
    fontsize = points > 0 ? points : 12;
}

scale::scale(float max, float min, bool log, QWidget *parent) : scale(parent)
{
    max_value = max;
    min_value = min;
    logarithmic = log;
}

QSize scale::getPreferredSize() const
{
    // Qualified because the virtual sizeHint() calls this method and would recurse without end.
    return preferredSize(QWidget::sizeHint());
}

void scale::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintComponent(p, rect());
}

void scale::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        setBaseFont(font());
        // Layouts must ask for the size hint again once the base font has changed.
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace pelnora
