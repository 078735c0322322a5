#include "app/Start.h"

#include "app/PNRStarter.h"
#include "app/ProteinGel.h"
#include "app/StartWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace pelnora
{

namespace
{

QWidget *frameAround(ProteinGel *window)
{
    auto *frame = new QWidget;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(window->windowTitle());
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window);
    frame->resize(PNRStarter::WIDTH, PNRStarter::HEIGHT);
    return frame;
}

} // namespace

QWidget *Start::main()
{
    auto *splash = new StartWindow(QStringLiteral(":/icons/pelnoralogo.png"), true);
    splash->run();
    QCoreApplication::processEvents();
    QWidget *frame = frameAround(new ProteinGel(true));
    frame->show();
    splash->closeWindow();
    return frame;
}

QWidget *ProteinGel::main()
{
    // The window builds itself completely (init included) when it is made.
    QWidget *frame = frameAround(new ProteinGel(true));
    QScreen *s = QGuiApplication::primaryScreen();
    const QSize screen = s ? s->size() : frame->size();
    frame->move(PNRStarter::centredPosition(screen, frame->size()));
    frame->show();
    return frame;
}

} // namespace pelnora
