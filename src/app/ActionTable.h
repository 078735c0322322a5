#pragma once
// Menus and tool bars built from tables. A menu row is a command (text,
// shortcut, icon, tool tip, handler, enabled), a check item, a separator or
// a submenu; a tool-bar row is a button, a mode toggle or a fixed gap. The
// builder knows no window: handlers are plain functions, and the rows name
// the pointers that keep the widgets and actions other code needs.

#include <QKeySequence>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QButtonGroup;
class QIcon;
class QMenu;
class QMenuBar;
class QObject;
class QToolBar;
class QWidget;

namespace pelnora
{

struct MenuRow {
    enum class Kind { Command, Check, Separator, Submenu };
    Kind kind = Kind::Command;
    QString text;
    QKeySequence shortcut;
    // The image's name under ":/icons/"; empty for none.
    QString icon;
    QString tip;
    // Called with the item's new check state (false for plain commands).
    std::function<void(bool)> handler;
    bool enabled = true;
    // The platform's standard keys added beside the shortcut, leaving out
    // keys that an earlier item already uses.
    std::optional<QKeySequence::StandardKey> standardKey;
    // Where the made action (a submenu: its menu action) is kept.
    QAction **keep = nullptr;
    // A submenu: its rows, or a function that fills it.
    std::vector<MenuRow> rows;
    std::function<void(QMenu *)> fill;
    bool tipsVisible = false;

    // The kinds of row.
    static MenuRow command(const QString &text, const QString &icon, std::function<void()> handler);
    static MenuRow check(const QString &text, const QString &icon,
                         std::function<void(bool)> handler);
    static MenuRow separator();
    static MenuRow submenu(const QString &text, const QString &icon, std::vector<MenuRow> rows);
    static MenuRow submenu(const QString &text, const QString &icon,
                           std::function<void(QMenu *)> fill);

    // Further columns, each returning the changed row.
    MenuRow withShortcut(const QKeySequence &key) const;
    MenuRow withTip(const QString &text) const;
    MenuRow withStandardKey(QKeySequence::StandardKey key) const;
    MenuRow keptIn(QAction **where) const;
    MenuRow withTipsVisible() const;
};

// One menu of the menu bar.
struct MenuBarRow {
    QString title;
    std::vector<MenuRow> rows;
    bool tipsVisible = false;
    bool enabled = true;
    QMenu **keep = nullptr;
};

struct ToolRow {
    enum class Kind { Button, Toggle, Gap };
    Kind kind = Kind::Button;
    // The button's object name.
    QString name;
    QString icon;
    QString tip;
    std::function<void()> handler;
    // A toggle's mode (its id in the button group); a gap's width.
    int value = 0;

    static ToolRow button(const QString &name, const QString &icon, const QString &tip,
                          std::function<void()> handler);
    static ToolRow toggle(const QString &name, const QString &icon, const QString &tip, int mode);
    static ToolRow gap(int width);
};

namespace actiontable
{

// The icon of a row, from ":/icons/"; a missing image leaves none.
QIcon icon(const QString &name);

// Fills menu with rows; handlers run in context's thread and end with it.
void fillMenu(QMenu *menu, const std::vector<MenuRow> &rows, QObject *context);
// Adds the menus to bar in order, then the standard keys of their rows.
// window is where a standard key counts as used.
void fillMenuBar(QMenuBar *bar, const std::vector<MenuBarRow> &menus, QWidget *window,
                 QObject *context);
// Fills bar with buttons, toggles and gaps. The toggles join modes, the first
// one checked; a toggle that becomes checked calls onMode with its mode.
void fillToolBar(QToolBar *bar, QButtonGroup *modes, const std::vector<ToolRow> &rows,
                 QObject *context, const std::function<void(int)> &onMode);

} // namespace actiontable

} // namespace pelnora
