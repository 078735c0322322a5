#pragma once
// A dialog's QProgressBar as a worker sees it (ProgressBar). Workers call it
// from their threads; the bar changes on the GUI thread and only while it
// exists. It is a QObject too, so that a worker's steps that act on it
// (GuiTarget) are dropped once it is gone.

#include "base/ProgressMonitor.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

class QProgressBar;

namespace pelnora
{

class WidgetProgressBar : public QObject, public ProgressBar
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
