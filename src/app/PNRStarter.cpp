/*
 * Starts the program in two stages around a timer. The constructor shows the splash, then builds
 * and places the main window while it is still hidden; once the event loop runs and the delay is
 * over, finish swaps the two windows and emits startupFinished.
 */
#include "app/PNRStarter.h"

#include "app/ProteinGel.h"
#include "app/StartWindow.h"
#include "base/Console.h"
#include "dialogs/LookAndFeel.h"
#include "expgel/expGelFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

namespace pelnora {

PNRStarter *PNRStarter::main(int, char **)
{
    // The start-up look: the program's "PlasticXP" theme.
    if (!LookAndFeel::install(LookAndFeel::PLASTIC_XP)) {
        console::err(QStringLiteral("The start-up style is not available; the default style stays."));
    }
    return new PNRStarter();
}

PNRStarter::PNRStarter()
{
    // Scanned gels (and projects holding one) may be larger than the image
    // reader takes by default.
    expGelFrame::allowGelScans();
    splash = new StartWindow(QStringLiteral(":/icons/PNRtoppic.png"), true);
    splash->run();
    // Let the splash appear before the main window is built.
    QCoreApplication::processEvents();

    frame = new ProteinGel();
    frame->resize(WIDTH, HEIGHT);
    if (packFrame)
        frame->adjustSize();
    else
        frame->updateGeometry();
    QScreen *s = QGuiApplication::primaryScreen();
    // With no screen reported, the default window size stands in for it, which puts a window of
    // that size at (0, 0).
    const QSize screen = s ? s->size() : QSize(WIDTH, HEIGHT);
    frame->move(centredPosition(screen, frame->size()));

    // With this as context, the timer does not fire into a deleted starter.
    QTimer::singleShot(SPLASH_DELAY, this, [this] { finish(); });
}

PNRStarter::~PNRStarter()
{
    // The QPointer is null if the splash is already gone, which avoids a second delete.
    if (splash)
        delete splash.data();
    delete frame;
}

QPoint PNRStarter::centredPosition(const QSize &screen, QSize window)
{
    // An 800 x 600 window on a 1024 x 768 screen goes to (112, 84). On 640 x 480 the clipping
    // gives (0, 0); without it the corner would lie at (-80, -60), off the screen.
    if (window.height() > screen.height())
        window.setHeight(screen.height());
    if (window.width() > screen.width())
        window.setWidth(screen.width());
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

void PNRStarter::finish()
{
    // The main window comes up before the splash goes, so there is no moment with neither.
    frame->setVisible(true);
    if (splash)
        splash->closeWindow();
    started = true;
    emit startupFinished();
}

} // namespace pelnora
