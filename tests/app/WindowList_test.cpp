/*
 * Checks that WindowList keeps a menu in step with the open frame windows. addDialog shows and
 * centres a window, and a decorated frame also gets a menu entry that leads back to it. The entry
 * goes when the window is closed, deleted or passed to removeDialog, and the menu is disabled
 * while there are no entries. The tests declare the menu before the list, so the list is destroyed
 * first, while its menu still exists. Deferred deletions are carried out by hand, as no event loop
 * runs between the steps.
 */
#include "app/WindowList.h"

#include "base/GuiThread.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace pelnora;

namespace {

QSize screenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

// A top-level window with the usual decoration, not yet shown. The caller owns it, so closing it
// must not delete it.
std::unique_ptr<QWidget> frame(const QString &title, QSize size = QSize(200, 100))
{
    auto w = std::make_unique<QWidget>(nullptr, Qt::Window);
    w->setWindowTitle(title);
    w->resize(size);
    return w;
}

QStringList entryTexts(const WindowList &l)
{
    QStringList out;
    for (auto *e : l.getEntries())
        out << e->text();
    return out;
}

void processDeletes() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

TEST(WindowList, FramesAreListedAndCentred)
{
    QMenu menu;
    WindowList list(&menu);
    EXPECT_FALSE(menu.isEnabled());

    auto a = frame(QStringLiteral("Protein Group Window"));
    auto b = frame(QStringLiteral("Protein Group Window"), QSize(300, 50));
    list.addDialog(a.get());
    list.addDialog(b.get());
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(menu.isEnabled());
    EXPECT_EQ(entryTexts(list), QStringList({"Protein Group Window", "Protein Group Window"}));
    EXPECT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(list.getEntries()[0]->getDialog(), a.get());
    const QSize s = screenSize();
    // Screen and window are halved separately in whole numbers: on a screen 1001 wide the x is 500
    // - 150 = 350.
    EXPECT_EQ(b->pos(), QPoint(s.width() / 2 - 300 / 2, s.height() / 2 - 50 / 2));

    // The text is the title at registration.
    a->setWindowTitle(QStringLiteral("Renamed"));
    EXPECT_EQ(list.getEntries()[0]->text(), QStringLiteral("Protein Group Window"));

    // Closing one removes only its own entry; closing the last disables the menu.
    b->close();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.getEntries()[0]->getDialog(), a.get());
    EXPECT_TRUE(menu.isEnabled());
    a->close();
    EXPECT_EQ(list.size(), 0);
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_FALSE(menu.isEnabled());
    EXPECT_FALSE(menu.menuAction()->isEnabled());
}

TEST(WindowList, DialogsAreShownButNotListed)
{
    QMenu menu;
    WindowList list(&menu);
    QDialog modal;
    modal.setModal(true);
    modal.resize(120, 80);
    QPoint shownAt(-1, -1);
    bool wasVisible = false;
    // Queued beforehand because addDialog blocks on a modal dialog. The timer fires in the
    // dialog's own event loop, notes what it sees there and accepts the dialog; without it the
    // test would hang.
    QTimer::singleShot(0, &modal, [&] {
        wasVisible = modal.isVisible();
        shownAt = modal.pos();
        modal.accept();
    });
    list.addDialog(&modal); // returns when the dialog has closed
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(modal.isVisible());
    const QSize s = screenSize();
    EXPECT_EQ(shownAt, QPoint(s.width() / 2 - 60, s.height() / 2 - 40));
    EXPECT_EQ(list.size(), 0);
    EXPECT_FALSE(menu.isEnabled());

    QDialog modeless;
    list.addDialog(&modeless);
    EXPECT_TRUE(modeless.isVisible());
    EXPECT_EQ(list.size(), 0);

    QWidget splash(nullptr, Qt::Window | Qt::FramelessWindowHint); // an undecorated window
    list.addDialog(&splash);
    EXPECT_EQ(list.size(), 0);
    QMainWindow main;
    EXPECT_TRUE(WindowList::isFrame(&main));
    EXPECT_FALSE(WindowList::isFrame(main.menuBar()));
}

TEST(WindowList, LargeWindowsArePlacedAtNegativeCoordinates)
{
    const QSize s = screenSize();
    // On a screen of 800 by 600 this is 1001 by 700, placed at 400 - 500 = -100 and 300 - 350 =
    // -50. The position is not held at zero, so the window stays centred.
    const QSize big(s.width() + 201, s.height() + 100);
    const QPoint p = WindowList::centredPosition(big);
    EXPECT_EQ(p, QPoint(s.width() / 2 - big.width() / 2, s.height() / 2 - big.height() / 2));
    EXPECT_LT(p.x(), 0);
    EXPECT_LT(p.y(), 0);
}

TEST(WindowList, ChoosingAnEntryRestoresAMinimisedFrame)
{
    QMenu menu;
    WindowList list(&menu);
    auto a = frame(QStringLiteral("A"));
    list.addDialog(a.get());
    a->setWindowState(Qt::WindowMinimized);
    list.getEntries()[0]->trigger();
    EXPECT_FALSE(a->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(list.size(), 1); // choosing keeps the entry
}

TEST(WindowList, RemovalByWindowAndByComponent)
{
    QMenu menu;
    WindowList list(&menu);
    auto a = frame(QStringLiteral("A"));
    auto b = frame(QStringLiteral("B"));
    list.addDialog(a.get());
    list.addDialog(a.get()); // twice: two entries
    list.addDialog(b.get());
    EXPECT_EQ(list.size(), 3);

    auto *inner = new QWidget(b.get());
    auto *label = new QLabel(inner);
    // The search climbs from the label through inner to b, so a component can name its window
    // without knowing it.
    list.removeDialog(label); // the nearest enclosing frame is b
    EXPECT_EQ(entryTexts(list), QStringList({"A", "A"}));

    QWidget loose;
    auto *orphan = new QLabel(&loose);
    // As a dialog, the top-level parent does not count as a frame, so the climb from the label
    // finds nothing to remove.
    loose.setWindowFlags(Qt::Dialog);
    list.removeDialog(orphan); // no enclosing frame: ignored
    QDialog owned(a.get()); // a dialog's owner does not enclose the dialog's widgets
    list.removeDialog(new QLabel(&owned));
    EXPECT_EQ(list.size(), 2);
    list.removeDialog(b.get()); // not listed: nothing happens
    list.removeDialog(nullptr);
    EXPECT_EQ(list.size(), 2);

    list.removeDialog(a.get()); // every entry of that window
    EXPECT_EQ(list.size(), 0);
    EXPECT_FALSE(menu.isEnabled());
    // A window that is no longer listed is no longer watched.
    list.addDialog(b.get());
    // If the removed window were still watched, its closing would reach the list again; only the
    // entry of b may be there, untouched.
    a->close();
    EXPECT_EQ(entryTexts(list), QStringList({"B"}));
}

TEST(WindowList, WindowsDeletedByCodeLeaveNoEntryBehind)
{
    QMenu menu;
    WindowList list(&menu);
    auto a = frame(QStringLiteral("A"));
    auto b = frame(QStringLiteral("B"));
    list.addDialog(a.get());
    list.addDialog(b.get());
    // The entry leaves the list at once, but the object lives until deferred deletions run. The
    // guarded pointer makes both stages visible.
    QPointer<DialogMenu> entry(list.getEntries()[0]);

    a.reset(); // deleted without removeDialog
    EXPECT_EQ(entryTexts(list), QStringList({"B"}));
    // The entry may still be reached (for instance from an open menu): choosing it is harmless.
    if (entry)
        entry->trigger();
    processDeletes();
    EXPECT_TRUE(entry.isNull());

    // Hiding by code keeps the entry.
    b->hide();
    // Only closing or deleting the window ends its entry, so a frame hidden for a while can still
    // be chosen from the menu.
    EXPECT_EQ(list.size(), 1);
}

TEST(WindowList, ClearDisposesEveryListedFrame)
{
    QMenu menu;
    WindowList list(&menu);
    // Ownership is given up because clear() disposes the frames; a unique_ptr would delete them a
    // second time.
    auto *a = frame(QStringLiteral("A")).release();
    auto *b = frame(QStringLiteral("B")).release();
    QPointer<QWidget> ga(a), gb(b);
    list.addDialog(a);
    list.addDialog(b);
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_FALSE(menu.isEnabled());
    // The frame is hidden at once but not yet deleted, so it can still be asked here; the deletion
    // follows with the deferred events.
    EXPECT_FALSE(a->isVisible());
    processDeletes();
    EXPECT_TRUE(ga.isNull());
    EXPECT_TRUE(gb.isNull());
}

TEST(WindowList, WorkerThreadCallsRunOnTheGuiThread)
{
    QMenu menu;
    WindowList list(&menu);
    auto a = frame(QStringLiteral("A"));
    list.addDialog(a.get());
    FunctionThread worker([&] { list.removeDialog(a.get()); });
    worker.start();
    // Events are handled while the worker runs, because the removal has to be carried out on this
    // thread. A plain wait() would block the very thread the worker needs.
    while (!worker.isFinished())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.wait();
    EXPECT_EQ(list.size(), 0);
    EXPECT_FALSE(menu.isEnabled());
}
