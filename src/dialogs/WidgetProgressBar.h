#pragma once
// A dialog's QProgressBar as a worker sees it (ProgressBar). Workers call it
// from their threads; the bar changes on the GUI thread and only while it
// exists.

#include "base/ProgressMonitor.h"

#include <QPointer>
#include <atomic>
#include <functional>

class QProgressBar;

namespace pelnora
{

class WidgetProgressBar : public ProgressBar
{
  public:
    explicit WidgetProgressBar(QProgressBar *bar);

    int value() const override { return current.load(); }
    void setValue(int v) override;
    void setMaximum(int m) override;
    void setIndeterminate(bool on) override;
    void setText(const QString &text) override;

  private:
    void post(std::function<void(QProgressBar &)> f);

    QPointer<QProgressBar> bar;
    std::atomic<int> current{0};
    std::atomic<int> maximum{100};
};

} // namespace pelnora
