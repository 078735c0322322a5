#pragma once
// A menu with no items or behaviour of its own; its constructors only pass
// their arguments on.

#include <QMenu>

namespace pelnora
{

class ProteinMenu : public QMenu
{
    Q_OBJECT

  public:
    explicit ProteinMenu(QWidget *parent = nullptr) : QMenu(parent) {}
    explicit ProteinMenu(const QString &title, QWidget *parent = nullptr) : QMenu(title, parent) {}
    // A menu that can be torn off when tearOff is set.
    ProteinMenu(const QString &title, bool tearOff, QWidget *parent = nullptr)
        : QMenu(title, parent)
    {
        setTearOffEnabled(tearOff);
    }
    // A menu with the text, icon and tool tip of the action.
    explicit ProteinMenu(const QAction *action, QWidget *parent = nullptr)
        : QMenu(action ? action->text() : QString(), parent)
    {
        if (action) {
            setIcon(action->icon());
            setToolTip(action->toolTip());
        }
    }
};

} // namespace pelnora
