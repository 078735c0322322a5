/*
 * Puts a progress box in front of long work that may run on another thread. The constructor builds
 * the box; every later change is wrapped in a closure that post queues to the GUI thread, so
 * callers don't wait for it. Cancelling travels the other way, through a flag shared by box and
 * monitor.
 */
#include "dialogs/QtProgressMonitor.h"

#include "base/GuiThread.h"

#include <QProgressDialog>

namespace pelnora {

QtProgressMonitor::QtProgressMonitor(QWidget *parent, const QString &message, const QString &note,
                                     int min, int max)
{
    auto *d = new QProgressDialog(message, QStringLiteral("Cancel"), min, max, parent);
    d->setLabelText(note.isEmpty() ? message : message + QLatin1Char('\n') + note);
    d->setMinimumDuration(500);
    // Reaching the maximum would otherwise reset and hide the box while the work may still be
    // going on.
    d->setAutoClose(false);
    d->setAutoReset(false);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The handler holds its own share of the flag, not this monitor, so a click still finds the
    // flag after the monitor is gone.
    QObject::connect(d, &QProgressDialog::canceled, d, [c = canceled_] { *c = true; });
    // The message is kept on the box because setNote's queued closure may run after the monitor is
    // destroyed.
    d->setProperty("pelnoraMessage", message);
    dialog_ = d;
}

QtProgressMonitor::~QtProgressMonitor() { close(); }

void QtProgressMonitor::post(std::function<void(QProgressDialog &)> f)
{
    // The closure gets a copy of the guarded pointer and never touches the monitor: the destructor
    // itself posts a close. If the box was deleted meanwhile, the pointer is null and the change
    // is dropped.
    QPointer<QProgressDialog> d = dialog_;
    onGuiThread(
        [d, f = std::move(f)] {
            if (d)
                f(*d);
        },
        Wait::Queued);
}

void QtProgressMonitor::setMinimum(int v)
{
    post([v](QProgressDialog &d) { d.setMinimum(v); });
}

void QtProgressMonitor::setMaximum(int v)
{
    post([v](QProgressDialog &d) { d.setMaximum(v); });
}

void QtProgressMonitor::setProgress(int v)
{
    post([v](QProgressDialog &d) { d.setValue(v); });
}

void QtProgressMonitor::setNote(const QString &note)
{
    post([note](QProgressDialog &d) {
        const QString message = d.property("pelnoraMessage").toString();
        d.setLabelText(note.isEmpty() ? message : message + QLatin1Char('\n') + note);
    });
}

void QtProgressMonitor::close()
{
    post([](QProgressDialog &d) { d.close(); });
}

} // namespace pelnora
