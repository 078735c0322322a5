#pragma once
// The start-up of the desktop program: installs the start-up style, shows the
// splash, builds the main window, sizes it to 800 x 600 and centres it, then
// keeps the splash up for one more second (a timer; the GUI thread never
// sleeps) before it shows the main window and closes the splash.

#include "app/StartWindow.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

namespace pelnora {

class ProteinGel;

class PNRStarter : public QObject {
    Q_OBJECT

  public:
    // How long the splash stays up once the main window is built (ms).
    static constexpr int SPLASH_DELAY = 1000;
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    // Arguments are ignored. Installs the start-up style and starts up; the
    // returned object lives until the program ends.
    static PNRStarter *main(int argc, char **argv);

    // The whole start-up sequence (see above). Runs on the GUI thread.
    PNRStarter();
    ~PNRStarter() override;

    // The position of a window of size on a screen of screen size: centred,
    // with the window's size clipped to the screen's for the computation.
    static QPoint centredPosition(const QSize &screen, QSize window);

    ProteinGel *getMainWindow() const { return frame; }
    StartWindow *getSplash() const { return splash.data(); }
    // Whether the main window has been shown and the splash closed.
    bool isStarted() const { return started; }

  signals:
    void startupFinished();

  private:
    void finish();

    bool packFrame = false;
    ProteinGel *frame = nullptr;
    QPointer<StartWindow> splash;
    bool started = false;
};

} // namespace pelnora
