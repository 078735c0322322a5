#pragma once
// The main window's window list as the windows it opens see it: addDialog
// centres and shows a window (and lists it when it is a frame), removeDialog
// forgets a listed frame.

#include <QWidget>

namespace pelnora {

class DialogRegistry {
  public:
    virtual ~DialogRegistry() = default;
    virtual void addDialog(QWidget *window) = 0;
    virtual void removeDialog(QWidget *window) = 0;
};

// Shows the window through the window list, or by itself without one.
inline void showWindow(DialogRegistry *windows, QWidget *window)
{
    if (windows)
        windows->addDialog(window);
    else
        window->show();
}

} // namespace pelnora
