/*
 * Follows a widget as it moves between a docking panel and a separate window. Host sets up a shown
 * window with a panel around a list; the tests then detach by button or by call and bring the list
 * back by closing the window or calling dockPanel(). They check after each step who the parent of
 * the list is, because that parent also decides who deletes it.
 */
#include "gel/dockingPanel.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {

// A window holding a docking panel around a list, as the main window does.
struct Host {
    // Only the window is a plain member. The panel and the list are its descendants while docked
    // and are deleted with it.
    QWidget window;
    QListView *list = new QListView;
    dockingPanel *dock = new dockingPanel(list, QStringLiteral("Protein List"));

    Host()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(dock);
        window.resize(300, 400);
        window.show();
        // Lets the layout run, so that the list has its real size before a test reads it.
        QApplication::processEvents();
    }
};

} // namespace

TEST(dockingPanel, DetachAndCloseBringTheComponentBack)
{
    Host h;
    EXPECT_FALSE(h.dock->isDetached());
    EXPECT_EQ(h.list->parentWidget(), h.dock);
    // Taken before detaching, because the new window must open at the size the list had in the
    // panel.
    const QSize listSize = h.list->size();

    h.dock->getDockingButton()->click();
    ASSERT_TRUE(h.dock->isDetached());
    EXPECT_FALSE(h.dock->isVisible()); // no message: the panel hides
    QWidget *frame = h.dock->getDetachedWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isWindow());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Protein List"));
    EXPECT_EQ(frame->size(), listSize);
    EXPECT_EQ(h.list->window(), frame);

    // A second press opens no second window.
    h.dock->detach();
    EXPECT_EQ(h.dock->getDetachedWindow(), frame);

    QPointer<QWidget> guard(frame);
    frame->close();
    // Closing only schedules the window's deletion. No event loop runs in the test, so the
    // deferred delete has to be delivered by hand before guard can turn null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(h.dock->isDetached());
    EXPECT_TRUE(h.dock->isVisible());
    EXPECT_EQ(h.list->parentWidget(), h.dock); // the list survives its window
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(h.dock->getDetachedWindow(), nullptr);
}

TEST(dockingPanel, MessageLabelStandsInWhileDetached)
{
    Host h;
    // The label has no parent yet; the panel becomes its parent when it stands in for the list.
    auto *label = new QLabel(QStringLiteral("detached"));
    h.dock->setMessage(label);
    h.dock->detach();
    EXPECT_TRUE(h.dock->isVisible());
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->parentWidget(), h.dock);

    // Docking back from code: the window is left to the caller.
    QWidget *frame = h.dock->getDetachedWindow();
    h.dock->dockPanel(frame);
    EXPECT_FALSE(h.dock->isDetached());
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(h.list->parentWidget(), h.dock);
    frame->close(); // closing it afterwards changes nothing
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window no longer holds the list, so deleting the window must leave the list with the
    // panel.
    EXPECT_EQ(h.list->parentWidget(), h.dock);
    EXPECT_FALSE(h.dock->isDetached());
}

TEST(dockingPanel, ButtonTitleAndComponent)
{
    Host h;
    EXPECT_EQ(h.dock->getBorder().title, QStringLiteral("Protein List"));
    EXPECT_EQ(h.dock->getBorder().shadow, QColor(165, 163, 151));
    EXPECT_TRUE(h.dock->getDockingButton()->isVisible());
    EXPECT_FALSE(h.dock->getDockingButton()->icon().pixmap(16, 16).isNull());
    h.dock->setDockingButtonEnabled(false);
    EXPECT_FALSE(h.dock->hasDockingButton());
    EXPECT_FALSE(h.dock->getDockingButton()->isVisible());
    h.dock->setDockingButtonEnabled(true);
    EXPECT_TRUE(h.dock->hasDockingButton());
    EXPECT_TRUE(h.dock->getDockingButton()->isVisible());

    // The title names the next window only.
    h.dock->setTitle(QStringLiteral("Other"));
    EXPECT_EQ(h.dock->getBorder().title, QStringLiteral("Protein List"));
    h.dock->detach();
    EXPECT_EQ(h.dock->getDetachedWindow()->windowTitle(), QStringLiteral("Other"));
    // Closing docks the list again, so add() below meets a panel that is not detached.
    h.dock->getDetachedWindow()->close();

    // add() replaces the shown component.
    auto *other = new QLabel(QStringLiteral("x"));
    h.dock->add(other);
    EXPECT_EQ(h.dock->getComponent(), other);
    EXPECT_EQ(other->parentWidget(), h.dock);
    EXPECT_NE(h.list->parentWidget(), h.dock);
    // add() released the list without deleting it, so the panel no longer cleans it up and the
    // test has to.
    delete h.list;

    dockingPanel empty;
    EXPECT_EQ(empty.getComponent(), nullptr);
    empty.detach(); // nothing to tear off
    EXPECT_FALSE(empty.isDetached());
}

TEST(dockingPanel, PanelDeletedWhileDetachedTakesItsWindow)
{
    auto *list = new QListView;
    QPointer<QListView> guard(list);
    auto *dock = new dockingPanel(list, QStringLiteral("Protein List"));
    dock->show();
    dock->detach();
    QPointer<QWidget> frame(dock->getDetachedWindow());
    // While detached, the list is a child of the window and not of the panel. The panel must
    // therefore delete the window, which takes the list along.
    delete dock;
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(guard.isNull());
}
