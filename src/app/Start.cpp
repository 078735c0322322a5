#include "app/Start.h"

#include "app/PNRStarter.h"
#include "app/ProteinGel.h"
#include "app/StartWindow.h"
#include "app/TestFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace pelnora
{

namespace
{

// The window in a plain frame of the program's start-up size.
QWidget *mainWindowFrame(ProteinGel *window)
{
    QWidget *frame = frameAround(window, window->windowTitle());
    frame->resize(PNRStarter::WIDTH, PNRStarter::HEIGHT);
    return frame;
}

} // namespace

QWidget *Start::main()
{
    auto *splash = new StartWindow(QStringLiteral(":/icons/pelnoralogo.png"), true);
    splash->run();
    QCoreApplication::processEvents();
    QWidget *frame = mainWindowFrame(new ProteinGel(true));
    frame->show();
    splash->closeWindow();
    return frame;
}

QWidget *ProteinGel::main()
{
    // The window builds itself completely (init included) when it is made.
    QWidget *frame = mainWindowFrame(new ProteinGel(true));
    QScreen *s = QGuiApplication::primaryScreen();
    const QSize screen = s ? s->size() : frame->size();
    frame->move(PNRStarter::centredPosition(screen, frame->size()));
    frame->show();
    return frame;
}

} // namespace pelnora
