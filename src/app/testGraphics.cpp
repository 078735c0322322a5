/*
 * Paints fixed rectangles that show how a translucent fill blends with an opaque one.
 */
#include "app/testGraphics.h"

#include "app/TestFrame.h"

#include <QPainter>

namespace pelnora
{

testGraphics::testGraphics(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(200, 200);
}

void testGraphics::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, 100, 100), Qt::red);
    // save and restore confine the opacity to the blue rectangle; the green one would otherwise be
    // translucent too.
    painter.save();
    painter.setOpacity(0.3);
    painter.fillRect(QRect(80, 80, 50, 50), Qt::blue);
    painter.restore();
    painter.fillRect(QRect(0, 80, 20, 20), Qt::green);
}

QWidget *testGraphics::main()
{
    return showInTestFrame(new testGraphics, QStringLiteral("testGraphics"));
}

} // namespace pelnora
