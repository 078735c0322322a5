#pragma once
// The plain frame in which the test windows and the older entry points show
// their content.

#include <QString>

class QWidget;

namespace pelnora
{

// A new plain frame with the title, filled by content; the frame owns the
// content and is deleted when it is closed. Not shown yet.
QWidget *frameAround(QWidget *content, const QString &title);

// frameAround, sized to its content and shown.
QWidget *showInTestFrame(QWidget *content, const QString &title = QStringLiteral("test"));

} // namespace pelnora
