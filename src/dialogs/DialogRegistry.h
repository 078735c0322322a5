#pragma once
// The main window's window list as the windows it opens see it: addDialog
// centres and shows a window (and lists it when it is a frame), removeDialog
// forgets a listed frame.

class QWidget;

namespace pelnora {

class DialogRegistry {
  public:
    virtual ~DialogRegistry() = default;
    virtual void addDialog(QWidget *window) = 0;
    virtual void removeDialog(QWidget *window) = 0;
};

} // namespace pelnora
