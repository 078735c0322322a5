#pragma once
// The plain frame in which the developer test windows show their content.

#include <QString>

class QWidget;

namespace pelnora
{

// Puts content into a new frame with the title, shows the frame and returns
// it. The frame owns the content and is deleted when it is closed.
QWidget *showInTestFrame(QWidget *content, const QString &title = QStringLiteral("test"));

} // namespace pelnora
