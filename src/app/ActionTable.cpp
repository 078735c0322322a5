#include "app/ActionTable.h"

#include <QAction>
#include <QButtonGroup>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <utility>

namespace pelnora
{

// ---------------------------------------------------------------------------
// Rows

namespace
{

// A row of the kind with its text and icon; the kind's own column follows.
MenuRow labelled(MenuRow::Kind kind, const QString &text, const QString &icon)
{
    MenuRow r;
    r.kind = kind;
    r.text = text;
    r.icon = icon;
    return r;
}

} // namespace

MenuRow MenuRow::command(const QString &text, const QString &icon, std::function<void()> handler)
{
    MenuRow r = labelled(Kind::Command, text, icon);
    r.handler = [h = std::move(handler)](bool) { h(); };
    return r;
}

MenuRow MenuRow::check(const QString &text, const QString &icon, std::function<void(bool)> handler)
{
    MenuRow r = labelled(Kind::Check, text, icon);
    r.handler = std::move(handler);
    return r;
}

MenuRow MenuRow::separator()
{
    MenuRow r;
    r.kind = Kind::Separator;
    return r;
}

MenuRow MenuRow::submenu(const QString &text, const QString &icon, std::vector<MenuRow> rows)
{
    MenuRow r = labelled(Kind::Submenu, text, icon);
    r.rows = std::move(rows);
    return r;
}

MenuRow MenuRow::submenu(const QString &text, const QString &icon,
                         std::function<void(QMenu *)> fill)
{
    MenuRow r = labelled(Kind::Submenu, text, icon);
    r.fill = std::move(fill);
    return r;
}

MenuRow MenuRow::withShortcut(const QKeySequence &key) const
{
    MenuRow r = *this;
    r.shortcut = key;
    return r;
}

MenuRow MenuRow::withTip(const QString &text) const
{
    MenuRow r = *this;
    r.tip = text;
    return r;
}

MenuRow MenuRow::withStandardKey(QKeySequence::StandardKey key) const
{
    MenuRow r = *this;
    r.standardKey = key;
    return r;
}

MenuRow MenuRow::keptIn(QAction **where) const
{
    MenuRow r = *this;
    r.keep = where;
    return r;
}

MenuRow MenuRow::withTipsVisible() const
{
    MenuRow r = *this;
    r.tipsVisible = true;
    return r;
}

ToolRow ToolRow::button(const QString &name, const QString &icon, const QString &tip,
                        std::function<void()> handler)
{
    return ToolRow{Kind::Button, name, icon, tip, std::move(handler), 0};
}

ToolRow ToolRow::toggle(const QString &name, const QString &icon, const QString &tip, int mode)
{
    return ToolRow{Kind::Toggle, name, icon, tip, {}, mode};
}

ToolRow ToolRow::gap(int width)
{
    return ToolRow{Kind::Gap, QString(), QString(), QString(), {}, width};
}

// ---------------------------------------------------------------------------
// Building

namespace actiontable
{

namespace
{

// Adds the platform's standard keys of a command to action, leaving out any
// key that an action of window already uses.
void addStandardKeys(QWidget *window, QAction *action, QKeySequence::StandardKey key)
{
    const QList<QAction *> actions = window->findChildren<QAction *>();
    QList<QKeySequence> keys = action->shortcuts();
    for (const QKeySequence &k : QKeySequence::keyBindings(key)) {
        bool used = false;
        for (const QAction *a : actions)
            used = used || a->shortcuts().contains(k);
        if (!used)
            keys.append(k);
    }
    action->setShortcuts(keys);
}

using StandardKeys = std::vector<std::pair<QAction *, QKeySequence::StandardKey>>;

QAction *addRow(QMenu *menu, const MenuRow &row, QObject *context, StandardKeys &standard);

void fillRows(QMenu *menu, const std::vector<MenuRow> &rows, QObject *context,
              StandardKeys &standard)
{
    for (const MenuRow &row : rows) {
        QAction *a = addRow(menu, row, context, standard);
        if (row.keep)
            *row.keep = a;
    }
}

QAction *addRow(QMenu *menu, const MenuRow &row, QObject *context, StandardKeys &standard)
{
    if (row.kind == MenuRow::Kind::Separator)
        return menu->addSeparator();
    if (row.kind == MenuRow::Kind::Submenu) {
        QMenu *sub =
            row.icon.isEmpty() ? menu->addMenu(row.text) : menu->addMenu(icon(row.icon), row.text);
        if (!row.tip.isEmpty())
            sub->menuAction()->setToolTip(row.tip);
        if (row.tipsVisible)
            sub->setToolTipsVisible(true);
        if (row.fill)
            row.fill(sub);
        fillRows(sub, row.rows, context, standard);
        return sub->menuAction();
    }
    QAction *a =
        row.icon.isEmpty() ? menu->addAction(row.text) : menu->addAction(icon(row.icon), row.text);
    if (!row.shortcut.isEmpty())
        a->setShortcut(row.shortcut);
    if (!row.tip.isEmpty())
        a->setToolTip(row.tip);
    if (row.kind == MenuRow::Kind::Check)
        a->setCheckable(true);
    a->setEnabled(row.enabled);
    if (row.handler)
        QObject::connect(a, &QAction::triggered, context, row.handler);
    if (row.standardKey)
        standard.emplace_back(a, *row.standardKey);
    return a;
}

} // namespace

QIcon icon(const QString &name)
{
    return QIcon(QStringLiteral(":/icons/") + name);
}

void fillMenu(QMenu *menu, const std::vector<MenuRow> &rows, QObject *context)
{
    StandardKeys standard;
    fillRows(menu, rows, context, standard);
    for (const auto &[action, key] : standard)
        addStandardKeys(menu, action, key);
}

void fillMenuBar(QMenuBar *bar, const std::vector<MenuBarRow> &menus, QWidget *window,
                 QObject *context)
{
    StandardKeys standard;
    for (const MenuBarRow &m : menus) {
        QMenu *menu = bar->addMenu(m.title);
        if (m.tipsVisible)
            menu->setToolTipsVisible(true);
        fillRows(menu, m.rows, context, standard);
        menu->setEnabled(m.enabled);
        if (m.keep)
            *m.keep = menu;
    }
    // The standard keys come last, so that every accelerator counts as used.
    for (const auto &[action, key] : standard)
        addStandardKeys(window, action, key);
}

void fillToolBar(QToolBar *bar, QButtonGroup *modes, const std::vector<ToolRow> &rows,
                 QObject *context, const std::function<void(int)> &onMode)
{
    QAbstractButton *first = nullptr;
    for (const ToolRow &row : rows) {
        if (row.kind == ToolRow::Kind::Gap) {
            auto *w = new QWidget(bar);
            w->setFixedWidth(row.value);
            bar->addWidget(w);
            continue;
        }
        auto *b = new QToolButton(bar);
        b->setIcon(icon(row.icon));
        b->setToolTip(row.tip);
        b->setContentsMargins(2, 2, 2, 2);
        b->setStyleSheet(QStringLiteral("QToolButton { padding: 2px; }"));
        bar->addWidget(b);
        b->setObjectName(row.name);
        if (row.kind == ToolRow::Kind::Toggle) {
            b->setCheckable(true);
            modes->addButton(b, row.value);
            if (!first)
                first = b;
        } else if (row.handler) {
            QObject::connect(b, &QToolButton::clicked, context, [h = row.handler] { h(); });
        }
    }
    if (first)
        first->setChecked(true);
    QObject::connect(modes, &QButtonGroup::idToggled, context, [onMode](int id, bool checked) {
        if (checked && onMode)
            onMode(id);
    });
}

} // namespace actiontable

} // namespace pelnora
