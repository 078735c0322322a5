// Menus and tool bars built from tables of rows.

#include "app/ActionTable.h"

#include "common/MenuLookup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pelnora;

TEST(ActionTableTest, MenuRowsGiveItemsInOrderWithTheirColumns)
{
    QMainWindow window;
    QStringList ran;
    QAction *kept = nullptr;
    QAction *check = nullptr;
    QMenu *fileMenu = nullptr;
    using R = MenuRow;
    const std::vector<MenuBarRow> menus = {
        {QStringLiteral("&File"),
         {R::command(QStringLiteral("Load"), QStringLiteral("File-LOAD.ico.gif"),
                     [&] { ran << QStringLiteral("load"); })
              .withShortcut(QKeySequence(Qt::ALT | Qt::Key_L))
              .withTip(QStringLiteral("load a file"))
              .keptIn(&kept),
          R::separator(),
          R::submenu(QStringLiteral("Import"), QString(),
                     std::vector<MenuRow>{R::command(QStringLiteral("Deep"), QString(),
                                                     [&] { ran << QStringLiteral("deep"); })}),
          R::check(QStringLiteral("Names"), QString(),
                   [&](bool on) { ran << (on ? QStringLiteral("on") : QStringLiteral("off")); })
              .keptIn(&check)},
         true,
         true,
         &fileMenu},
        {QStringLiteral("&Later"), {}, false, false, nullptr},
    };
    actiontable::fillMenuBar(window.menuBar(), menus, &window, &window);

    ASSERT_EQ(window.menuBar()->actions().size(), 2);
    ASSERT_TRUE(fileMenu);
    EXPECT_EQ(texts(fileMenu), (QStringList{"Load", "-", "Import", "Names"}));
    EXPECT_TRUE(fileMenu->toolTipsVisible());
    EXPECT_FALSE(findMenu(window.menuBar(), QStringLiteral("Later"))->isEnabled());
    ASSERT_EQ(kept, findAction(fileMenu, QStringLiteral("Load")));
    EXPECT_EQ(kept->shortcut(), QKeySequence(Qt::ALT | Qt::Key_L));
    EXPECT_EQ(kept->toolTip(), QStringLiteral("load a file"));
    kept->trigger();
    findAction(findAction(fileMenu, QStringLiteral("Import"))->menu(), QStringLiteral("Deep"))
        ->trigger();
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isCheckable());
    check->trigger();
    check->trigger();
    EXPECT_EQ(ran, (QStringList{"load", "deep", "on", "off"}));
}

TEST(ActionTableTest, DisabledRowsAndStandardKeysThatAnotherItemUses)
{
    const QList<QKeySequence> open = QKeySequence::keyBindings(QKeySequence::Open);
    if (open.isEmpty())
        GTEST_SKIP() << "no standard key for Open on this platform";
    QMainWindow window;
    using R = MenuRow;
    const std::vector<MenuBarRow> menus = {
        {QStringLiteral("&File"),
         {R::command(QStringLiteral("Open"), QString(), [] {}).withStandardKey(QKeySequence::Open),
          // This item already has the first standard key of Open.
          R::command(QStringLiteral("Other"), QString(), [] {}).withShortcut(open.first()),
          [] {
              MenuRow r = R::command(QStringLiteral("Later"), QString(), [] {});
              r.enabled = false;
              return r;
          }()},
         false,
         true,
         nullptr}};
    actiontable::fillMenuBar(window.menuBar(), menus, &window, &window);
    QMenu *file = findMenu(window.menuBar(), QStringLiteral("File"));
    EXPECT_EQ(findAction(file, QStringLiteral("Open"))->shortcuts(), open.mid(1));
    EXPECT_TRUE(findAction(file, QStringLiteral("Open"))->isEnabled());
    EXPECT_FALSE(findAction(file, QStringLiteral("Later"))->isEnabled());
}

TEST(ActionTableTest, ToolRowsGiveButtonsGapsAndOneModeAtATime)
{
    QToolBar bar;
    QButtonGroup modes;
    int clicked = 0;
    QList<int> chosen;
    const std::vector<ToolRow> rows = {
        ToolRow::button(QStringLiteral("go"), QStringLiteral("new.ico.gif"), QStringLiteral("Go"),
                        [&] { ++clicked; }),
        ToolRow::gap(29),
        ToolRow::toggle(QStringLiteral("first"), QStringLiteral("pointer.gif"), QString(), 0),
        ToolRow::toggle(QStringLiteral("second"), QStringLiteral("zoom.gif"), QStringLiteral("Z"),
                        7),
    };
    actiontable::fillToolBar(&bar, &modes, rows, &bar, [&](int mode) { chosen << mode; });

    auto *go = bar.findChild<QToolButton *>(QStringLiteral("go"));
    ASSERT_TRUE(go);
    EXPECT_EQ(go->toolTip(), QStringLiteral("Go"));
    EXPECT_FALSE(go->isCheckable());
    go->click();
    EXPECT_EQ(clicked, 1);
    // Two buttons, two toggles and the gap, in the order of the rows.
    ASSERT_EQ(bar.actions().size(), 4);
    EXPECT_EQ(bar.widgetForAction(bar.actions().at(1))->width(), 29);
    EXPECT_EQ(modes.buttons().size(), 2);
    EXPECT_EQ(modes.checkedId(), 0);
    EXPECT_TRUE(chosen.isEmpty());
    bar.findChild<QToolButton *>(QStringLiteral("second"))->click();
    bar.findChild<QToolButton *>(QStringLiteral("first"))->click();
    EXPECT_EQ(chosen, (QList<int>{7, 0}));
    EXPECT_EQ(modes.checkedId(), 0);
}
