#pragma once
// Two older ways of starting the desktop program, kept beside the real
// start-up (PNRStarter): Start::main and ProteinGel::main (defined in
// Start.cpp) each build the main window marked as standalone and put it into
// a plain 800 x 600 frame. The frame is deleted when it is closed.

class QWidget;

namespace pelnora
{

class Start
{
  public:
    // Shows the splash "/icons/pelnoralogo.png" while the main window is
    // built, then the frame; closes the splash.
    static QWidget *main();
};

} // namespace pelnora
