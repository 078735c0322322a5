/*
 * Passes progress calls made on other threads to a QProgressBar through queued GUI-thread calls,
 * and keeps the latest value and maximum in atomics so that leaving the busy display can restore
 * both.
 */
#include "dialogs/WidgetProgressBar.h"

#include "base/GuiThread.h"

#include <QProgressBar>

namespace pelnora
{

WidgetProgressBar::WidgetProgressBar(QProgressBar *b) : bar(b) {}

void WidgetProgressBar::setValue(int v)
{
    current.store(v);
    // While the bar is busy (range 0 to 0) the value is only stored; setIndeterminate(false) shows
    // it later.
    post([v](QProgressBar &b) {
        if (b.maximum() > b.minimum())
            b.setValue(v);
    });
}

void WidgetProgressBar::setMaximum(int m)
{
    maximum.store(m);
    post([m](QProgressBar &b) { b.setRange(0, m); });
}

void WidgetProgressBar::setIndeterminate(bool on)
{
    const int m = maximum.load();
    const int v = current.load();
    post([on, m, v](QProgressBar &b) {
        if (on) {
            b.setRange(0, 0);
        } else {
            b.setRange(0, m);
            b.setValue(v);
        }
    });
}

void WidgetProgressBar::setText(const QString &text)
{
    post([text](QProgressBar &b) { b.setFormat(text); });
}

void WidgetProgressBar::post(std::function<void(QProgressBar &)> f)
{
    // The queued call holds its own guarded pointer and does not touch this object.
    QPointer<QProgressBar> b = bar;
    onGuiThread(
        [b, f = std::move(f)] {
            if (b)
                f(*b);
        },
        Wait::Queued);
}

} // namespace pelnora
