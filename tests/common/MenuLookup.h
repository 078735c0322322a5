#pragma once
// Finding menu items and menus by their texts in widget tests.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

// The first item of the menu with that text, or null.
inline QAction *findAction(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// A menu title as shown: without its mnemonic mark ("&File" shows "File").
inline QString shownTitle(const QAction *a)
{
    return QString(a->text()).remove(QLatin1Char('&'));
}

// The menu of the menu bar with that title as shown, or null.
inline QMenu *findMenu(const QMenuBar *bar, const QString &text)
{
    for (QAction *a : bar->actions())
        if (shownTitle(a) == text)
            return a->menu();
    return nullptr;
}

// The item texts in order, "-" for a separator.
inline QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
