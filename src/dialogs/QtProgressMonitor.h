#pragma once
// A progress monitor shown as a QProgressDialog. Every call may come from a
// worker thread; the dialog itself lives and changes on the GUI thread.

#include "base/ProgressMonitor.h"

#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace pelnora {

class QtProgressMonitor : public ProgressMonitor {
  public:
    // Must be created on the GUI thread.
    QtProgressMonitor(QWidget *parent, const QString &message, const QString &note, int min,
                      int max);
    ~QtProgressMonitor() override;

    void setMinimum(int v) override;
    void setMaximum(int v) override;
    void setProgress(int v) override;
    void setNote(const QString &note) override;
    bool isCanceled() const override { return *canceled_; }
    void close() override;

  private:
    void post(std::function<void(QProgressDialog &)> f);
    QPointer<QProgressDialog> dialog_;
    // Shared with the dialog, which may outlive this monitor by a queued close.
    std::shared_ptr<std::atomic<bool>> canceled_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace pelnora
