/*
 * Wraps a widget in a bare top-level window that deletes itself, and the widget with it, when
 * closed.
 */
#include "app/TestFrame.h"

#include <QVBoxLayout>
#include <QWidget>

namespace pelnora
{

QWidget *frameAround(QWidget *content, const QString &title)
{
    auto *frame = new QWidget;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(title);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return frame;
}

QWidget *showInTestFrame(QWidget *content, const QString &title)
{
    QWidget *frame = frameAround(content, title);
    // Sized before it is shown, so the window first appears at its content's size.
    frame->adjustSize();
    frame->show();
    return frame;
}

} // namespace pelnora
