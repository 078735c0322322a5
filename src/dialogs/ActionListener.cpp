#include "dialogs/ActionListener.h"

#include <utility>

namespace pelnora
{

ActionListener::ActionListener(QObject *owner, std::function<void()> h)
    : QObject(owner), handler(std::move(h))
{
}

void ActionListener::actionPerformed()
{
    handler();
}

} // namespace pelnora
