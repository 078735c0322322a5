#include "app/TestFrame.h"

#include <QVBoxLayout>
#include <QWidget>

namespace pelnora
{

QWidget *showInTestFrame(QWidget *content, const QString &title)
{
    auto *frame = new QWidget;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(title);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    frame->adjustSize();
    frame->show();
    return frame;
}

} // namespace pelnora
