#include "app/WindowList.h"

#include "base/GuiThread.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <algorithm>

namespace pelnora {

DialogMenu::DialogMenu(QWidget *frame, QObject *parent)
    : QAction(frame ? frame->windowTitle() : QString(), parent), dialog(frame)
{
}

DialogMenu::~DialogMenu() = default;

WindowList::WindowList(QMenu *menu, QObject *parent) : QObject(parent), menu(menu)
{
    updateMenuState();
}

WindowList::~WindowList()
{
    // The entry is the context object of its connection to the window's destroyed signal, so
    // deleting it also cuts that connection and no later destruction calls back into this list.
    for (DialogMenu *e : entries) {
        if (QWidget *w = e->getDialog())
            w->removeEventFilter(this);
        delete e;
    }
    entries.clear();
}

bool WindowList::isFrame(const QWidget *w)
{
    // Tool windows and popups have another window type than Qt::Window and so do not count; a
    // QDialog is ruled out by its class, whatever its flags say.
    return w && w->isWindow() && w->windowType() == Qt::Window && !qobject_cast<const QDialog *>(w) &&
           !(w->windowFlags() & Qt::FramelessWindowHint);
}

QPoint WindowList::centredPosition(const QSize &size)
{
    QSize screen(0, 0);
    if (QScreen *s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    // On a 1920 x 1080 screen an 800 x 600 window lands at (960 - 400, 540 - 300) = (560, 240).
    return QPoint(screen.width() / 2 - size.width() / 2, screen.height() / 2 - size.height() / 2);
}

void WindowList::watch(QWidget *w)
{
    // Installed once per window, however often it is registered.
    for (DialogMenu *e : entries)
        if (e->getDialog() == w)
            return;
    w->installEventFilter(this);
}

void WindowList::addDialog(QWidget *w)
{
    if (!w)
        return;
    if (!isGuiThread()) {
        QPointer<QWidget> guarded(w);
        onGuiThread(guiSelf, [this, guarded] {
            if (guarded)
                addDialog(guarded);
        });
        return;
    }
    if (isFrame(w)) {
        watch(w);
        auto *entry = new DialogMenu(w, this);
        connect(entry, &QAction::triggered, this, [this, entry] { entryChosen(entry); });
        // The entry goes when its window does.
        connect(w, &QObject::destroyed, entry, [this, entry] { removeEntry(entry); });
        entries.push_back(entry);
        if (menu)
            menu->addAction(entry);
        updateMenuState();
    }
    w->move(centredPosition(w->size()));
    auto *dialog = qobject_cast<QDialog *>(w);
    if (dialog && (dialog->isModal() || dialog->windowModality() != Qt::NonModal))
        dialog->exec();
    else
        w->setVisible(true);
}

void WindowList::removeDialog(QWidget *w)
{
    if (!w)
        return;
    if (!isGuiThread()) {
        QPointer<QWidget> guarded(w);
        onGuiThread(guiSelf, [this, guarded] {
            if (guarded)
                removeDialog(guarded);
        });
        return;
    }
    if (w->isWindow()) {
        removeWindow(w);
        return;
    }
    // The component's own window encloses it; a dialog's owner does not.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (p->isWindow()) {
            if (isFrame(p))
                removeWindow(p);
            return;
        }
}

void WindowList::removeWindow(QWidget *w)
{
    // Collected first, because removeEntry erases from entries and would upset a loop over it. A
    // window registered twice has two entries, and both go.
    std::vector<DialogMenu *> gone;
    for (DialogMenu *e : entries)
        if (e->getDialog() == w)
            gone.push_back(e);
    for (DialogMenu *e : gone)
        removeEntry(e);
}

void WindowList::removeEntry(DialogMenu *entry)
{
    auto it = std::find(entries.begin(), entries.end(), entry);
    // An entry can arrive here twice, for example on close and again on destroyed while its
    // deferred deletion is pending; the second call ends here.
    if (it == entries.end())
        return;
    entries.erase(it);
    QWidget *w = entry->getDialog();
    // All entries of a window share one filter, so it is taken off only with the last of them.
    if (w && std::none_of(entries.begin(), entries.end(),
                          [w](DialogMenu *e) { return e->getDialog() == w; }))
        w->removeEventFilter(this);
    if (menu)
        menu->removeAction(entry);
    // Deferred, because entryChosen can lead here from within the entry's own triggered signal.
    entry->deleteLater();
    updateMenuState();
}

void WindowList::entryChosen(DialogMenu *entry)
{
    QWidget *w = entry->getDialog();
    if (!w) { // deleted behind the list's back
        removeEntry(entry);
        return;
    }
    // Clears only the minimized bit, so a window that was also maximized comes back maximized.
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    if (w->isVisible()) {
        w->raise();
        w->activateWindow();
    }
}

void WindowList::clear()
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this] { clear(); });
        return;
    }
    const std::vector<DialogMenu *> all = entries;
    for (DialogMenu *e : all)
        if (QWidget *w = e->getDialog()) {
            w->removeEventFilter(this);
            w->hide();
            w->deleteLater();
        }
    for (DialogMenu *e : all)
        removeEntry(e);
    updateMenuState();
}

void WindowList::updateMenuState()
{
    if (!menu)
        return;
    const bool on = !entries.empty();
    menu->setEnabled(on);
    menu->menuAction()->setEnabled(on);
}

bool WindowList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType())
        removeWindow(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace pelnora
