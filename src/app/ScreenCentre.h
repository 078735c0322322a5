#pragma once
// The point at half the primary screen's width and height.

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>

namespace pelnora
{

inline QPoint screenCentre()
{
    QScreen *s = QGuiApplication::primaryScreen();
    const QSize size = s ? s->size() : QSize(0, 0);
    return QPoint(size.width() / 2, size.height() / 2);
}

} // namespace pelnora
