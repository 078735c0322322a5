/*
 * Shows a colour as the button's background through a style sheet; an invalid colour clears it,
 * restoring the default look.
 */
#include "dialogs/ColorButton.h"

namespace pelnora
{

ColorButton::ColorButton(QWidget *parent) : QPushButton(parent)
{
    setMinimumSize(40, 20);
}

void ColorButton::setColor(const QColor &c)
{
    color = c;
    if (c.isValid())
        setStyleSheet(QStringLiteral("QPushButton { background-color: %1; }").arg(c.name()));
    else
        setStyleSheet(QString());
}

} // namespace pelnora
