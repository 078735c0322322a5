#pragma once
// The program's background task: construct() runs on a worker thread of its
// own, its result is kept as the task's value, and finished() then runs on
// the GUI thread. The task is created on the GUI thread; start() launches the
// thread once. A task that throws from construct() ends without finished():
// the error is written to standard error and nothing is posted.
//
// Deleting a task waits for its thread to end; a finishing step that has not
// run yet when the task is deleted is dropped. A subclass whose construct()
// uses its own members calls waitForThread() first in its destructor.

#include <QObject>
#include <any>
#include <memory>
#include <mutex>

class QThread;
class QWidget;

namespace pelnora
{

// Holds the worker thread until the task has run; access is synchronised.
class ThreadVar
{
  public:
    explicit ThreadVar(QThread *thread) : thread(thread) {}
    QThread *get() const;
    void clear();

  private:
    mutable std::mutex lock;
    QThread *thread;
};

class SwingWorker : public QObject
{
    Q_OBJECT

  public:
    SwingWorker();
    ~SwingWorker() override;

    SwingWorker(const SwingWorker &) = delete;
    SwingWorker &operator=(const SwingWorker &) = delete;

    // The work, on the worker thread; its result becomes the value.
    virtual std::any construct() = 0;
    // Runs on the GUI thread after construct() returned; does nothing here.
    virtual void finished() {}

    // Starts the worker thread unless the task has already run.
    void start();
    // Asks the worker thread to stop (it checks isInterruptionRequested())
    // and forgets it.
    void interrupt();
    // Waits until the worker thread has ended and returns the value. When the
    // waiting thread is asked to stop meanwhile, returns an empty value.
    std::any get();
    std::any getValue() const;
    void setValue(std::any v);
    // Lets the calling thread sleep ms milliseconds while the task has a thread.
    void sleep(int ms);

    // The panel the task reports to.
    QWidget *panel = nullptr;

  protected:
    // Asks the worker thread to stop and waits until it has ended.
    void waitForThread();

  private:
    void runTask();

    std::unique_ptr<QThread> worker;
    ThreadVar threadVar;
    mutable std::mutex valueLock;
    std::any value;
};

} // namespace pelnora
