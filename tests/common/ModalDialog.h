#pragma once
// Driving a modal dialog from a test: the command that shows it runs its own
// event loop, so the test acts on the dialog from a timer once it is up.

#include <QApplication>
#include <QTimer>
#include <functional>

// Runs trigger, which shows a modal dialog of type Dialog, and hands that
// dialog to act once it shows; a dialog still open afterwards is rejected.
// Returns whether such a dialog showed.
template <typename Dialog>
bool withModal(const std::function<void()> &trigger, const std::function<void(Dialog *)> &act)
{
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        shown = true;
        act(d);
        if (d->isVisible())
            d->reject();
    });
    trigger();
    return shown;
}
