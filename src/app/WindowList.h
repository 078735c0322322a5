#pragma once
// WindowList: the list of open secondary windows behind the main window's
// Window menu. addDialog centres a window on the screen and shows it; a
// top-level frame (a window that is neither a dialog nor undecorated) is
// also listed in the menu in registration order, and choosing its entry
// restores and raises it. The user closing a frame removes its entry; so
// does the frame's destruction, whoever deletes it. The menu is disabled
// while it is empty.
//
// Entries hold guarded pointers: an entry never outlives its window, and
// choosing an entry whose window is gone does nothing but drop the entry.
// Calls from worker threads are carried out on the GUI thread.

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <vector>

#include <QMenu>

namespace pelnora {

// One entry of the Window menu: the registered frame; its text is the
// frame's title at registration.
class DialogMenu : public QAction {
    Q_OBJECT

  public:
    explicit DialogMenu(QWidget *frame, QObject *parent = nullptr);
    ~DialogMenu() override;
    // The frame, or null once it is destroyed.
    QWidget *getDialog() const { return dialog.data(); }

  private:
    QPointer<QWidget> dialog;
};

class WindowList : public QObject {
    Q_OBJECT

  public:
    // Drives menu (the Window menu), which starts disabled.
    explicit WindowList(QMenu *menu, QObject *parent = nullptr);
    ~WindowList() override;

    // Registers w when it is a top-level frame, then centres and shows it.
    // For a modal dialog this returns only when the dialog has closed.
    void addDialog(QWidget *w);
    // A window: forgets every entry of that window. Any other widget: forgets
    // the frame that encloses it (nothing when its window is not a frame).
    void removeDialog(QWidget *w);
    // Disposes every listed frame (hidden and deleted later), removes all
    // entries and disables the menu.
    void clear();

    // Whether w counts as a frame (listed) rather than a dialog.
    static bool isFrame(const QWidget *w);
    // The position that centres a window of size on the screen.
    static QPoint centredPosition(const QSize &size);

    QMenu *getMenu() const { return menu.data(); }
    // The entries in menu order.
    std::vector<DialogMenu *> getEntries() const { return entries; }
    int size() const { return static_cast<int>(entries.size()); }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void removeWindow(QWidget *w);
    void removeEntry(DialogMenu *entry);
    void entryChosen(DialogMenu *entry);
    void updateMenuState();
    void watch(QWidget *w);

    // This object as the GUI thread saw it at construction: what a worker's
    // call hands its step over with, so that the step is dropped once this
    // object is gone.
    const QPointer<const QObject> guiSelf{this};
    QPointer<QMenu> menu;
    std::vector<DialogMenu *> entries;
};

} // namespace pelnora
