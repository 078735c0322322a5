#pragma once
// Progress display driven by workers. Implementations that show widgets
// forward every call to the GUI thread, so a worker may call them directly.

#include <QString>
#include <QStringList>

namespace pelnora {

class ProgressMonitor {
  public:
    virtual ~ProgressMonitor() = default;
    virtual void setMinimum(int v) = 0;
    virtual void setMaximum(int v) = 0;
    virtual void setProgress(int v) = 0;
    virtual void setNote(const QString &note) = 0;
    virtual bool isCanceled() const = 0;
    virtual void close() = 0;
};

// A progress bar that a worker advances (value + 1 per step). A bar that
// cannot show a range, a busy state or a text ignores those calls.
class ProgressBar {
  public:
    virtual ~ProgressBar() = default;
    virtual int value() const = 0;
    virtual void setValue(int v) = 0;
    virtual void setMaximum(int) {}
    // A busy indicator without a value while on.
    virtual void setIndeterminate(bool) {}
    virtual void setText(const QString &) {}
};

// Records the calls; for command-line use and tests.
class RecordingProgressMonitor : public ProgressMonitor {
  public:
    int minimum = 0, maximum = 100, progress = 0;
    QString note;
    QStringList notes;
    bool canceled = false, closed = false;
    void setMinimum(int v) override { minimum = v; }
    void setMaximum(int v) override { maximum = v; }
    void setProgress(int v) override { progress = v; }
    void setNote(const QString &n) override
    {
        note = n;
        notes << n;
    }
    bool isCanceled() const override { return canceled; }
    void close() override { closed = true; }
};

} // namespace pelnora
