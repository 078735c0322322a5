// The program's background task: work on its own thread, the result kept as
// the value, the finishing step on the GUI thread.
#include "expgel/SwingWorker.h"

#include "base/GuiThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <stdexcept>

using pelnora::SwingWorker;

namespace
{

// Runs the given function as the work and notes which thread each step ran on. Only
// constructThread is atomic, as it is written on the worker thread; the other records are written
// by finished() and read by the tests on the GUI thread.
class Task : public SwingWorker
{
  public:
    explicit Task(std::function<std::any()> body) : body(std::move(body)) {}
    // The work uses body and constructThread, which are destroyed before the base class destructor
    // runs. So the wait for the thread has to happen here.
    ~Task() override { waitForThread(); }

    std::any construct() override
    {
        constructThread = QThread::currentThread();
        return body();
    }
    void finished() override
    {
        finishedThread = QThread::currentThread();
        // Taken inside finished() to show that the result is already stored when the finishing
        // step runs.
        valueAtFinish = getValue();
        ++finishes;
    }

    std::function<std::any()> body;
    std::atomic<QThread *> constructThread{nullptr};
    QThread *finishedThread = nullptr;
    std::any valueAtFinish;
    int finishes = 0;
};

// Runs every event posted to the GUI thread so far: a marker posted now
// comes after them, and the GUI thread serves posted events in order.
void servePostedEvents()
{
    bool marker = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { marker = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(marker);
}

} // namespace

TEST(SwingWorker, RunsTheWorkOffTheGuiThreadAndFinishesOnIt)
{
    Task task([] { return std::any(42); });
    EXPECT_FALSE(task.getValue().has_value());
    task.start();
    // get() waits for the work but does not run the event loop, which is why no finish is counted
    // right after it.
    const std::any v = task.get();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(std::any_cast<int>(v), 42);
    EXPECT_NE(task.constructThread.load(), nullptr);
    EXPECT_NE(task.constructThread.load(), QThread::currentThread());
    // the finishing step is posted, so it runs from the event loop
    EXPECT_EQ(task.finishes, 0);
    QTRY_COMPARE(task.finishes, 1);
    EXPECT_EQ(task.finishedThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(std::any_cast<int>(task.valueAtFinish), 42);
}

TEST(SwingWorker, StartsOnlyOnce)
{
    std::atomic<int> runs{0};
    Task task([&] {
        ++runs;
        return std::any();
    });
    task.start();
    task.get();
    task.start();
    task.get();
    QTRY_COMPARE(task.finishes, 1);
    servePostedEvents(); // a second finishing step would have run by now
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(task.finishes, 1);
}

TEST(SwingWorker, ThrowingWorkPostsNothing)
{
    Task task([]() -> std::any { throw std::runtime_error("broken"); });
    testing::internal::CaptureStderr();
    task.start();
    task.get(); // the thread has ended: whatever it posted is queued
    servePostedEvents();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("broken"), std::string::npos);
    EXPECT_EQ(task.finishes, 0);
    EXPECT_FALSE(task.getValue().has_value());
}

TEST(SwingWorker, DeletedTaskDropsItsFinishingStep)
{
    int finishes = 0;
    {
        Task task([] { return std::any(1); });
        task.start();
        task.get();
        // The count is copied out because the task is gone after this block, while its finishing
        // step is still in the event queue.
        finishes = task.finishes;
    }
    QCoreApplication::processEvents(); // the posted step finds no task
    EXPECT_EQ(finishes, 0);
}

TEST(SwingWorker, InterruptAsksTheWorkToStop)
{
    std::atomic<bool> running{false}, stopped{false};
    Task task([&] {
        running = true;
        while (!QThread::currentThread()->isInterruptionRequested())
            QThread::msleep(1);
        stopped = true;
        return std::any();
    });
    task.start();
    QTRY_VERIFY(running.load());
    task.interrupt();
    QTRY_VERIFY(stopped.load());
    // the thread is forgotten: get() no longer waits and sleep() does nothing
    EXPECT_FALSE(task.get().has_value());
    pelnora::FunctionThread sleeper([&] { task.sleep(600000); });
    sleeper.start();
    // A sleep of ten minutes that returns at all has not slept.
    EXPECT_TRUE(sleeper.wait(QDeadlineTimer(60000)));
    if (!sleeper.isFinished()) { // keep the process from ending under it
        sleeper.terminate();
        sleeper.wait();
    }
}
