#pragma once
// The fixed spot colours of the "Color" menus.

#include <QColor>
#include <QString>

namespace pelnora {

// "RED", "BLUE", "GREEN" and "BLACK" give their colours; any other item
// ("Other", which asks the user) gives an invalid colour.
inline QColor menuItemColor(const QString &item)
{
    if (item == QLatin1String("RED"))
        return QColor(Qt::red);
    if (item == QLatin1String("BLUE"))
        return QColor(Qt::blue);
    if (item == QLatin1String("BLACK"))
        return QColor(Qt::black);
    if (item == QLatin1String("GREEN"))
        return QColor(Qt::green);
    return QColor();
}

} // namespace pelnora
