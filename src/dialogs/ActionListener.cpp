/*
 * Passes the action on to the dialog, which owns the listener as its parent.
 */
#include "dialogs/ActionListener.h"

#include "dialogs/Settings_Dialog.h"

namespace pelnora
{

ActionListener::ActionListener(Settings_Dialog *a) : QObject(a), adaptee(a) {}

void ActionListener::actionPerformed()
{
    adaptee->Cancel_Button_actionPerformed();
}

} // namespace pelnora
