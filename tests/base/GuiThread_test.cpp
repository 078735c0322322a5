/*
 * Exercises handing steps from worker threads to the GUI thread, and scripted answers to user
 * prompts. A step blocks its worker unless it is queued, and the GUI thread serves it from its
 * event loop or inside waitForThread(). With the loop declared absent, the workers run the steps
 * themselves, one at a time. The tests need a QCoreApplication and must themselves run on its
 * thread.
 */
#include "base/GuiThread.h"
#include "base/Prompter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace pelnora;

TEST(GuiThread, WorkerStepsRunOnTheGuiThreadInOrder)
{
    QThread *gui = QCoreApplication::instance()->thread();
    // Needs no lock: steps append to it on the GUI thread while the worker waits, and the test
    // reads it after the worker has ended.
    std::vector<int> order;
    std::atomic<bool> allOnGui{true};
    FunctionThread worker([&] {
        EXPECT_FALSE(isGuiThread());
        for (int i = 0; i < 5; ++i)
            onGuiThread([&, i] {
                allOnGui = allOnGui && QThread::currentThread() == gui;
                order.push_back(i);
            });
        const int r = callOnGuiThread([] { return 42; });
        EXPECT_EQ(r, 42);
    });
    worker.start();
    // The steps need a running event loop, so this thread handles events for up to 10 ms at a time
    // instead of blocking in wait().
    while (!worker.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.wait();
    EXPECT_TRUE(allOnGui);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(GuiThread, OnTheGuiThreadStepsRunAtOnce)
{
    bool ran = false;
    // Nothing handles events in this test, so a step that was really queued would leave ran false.
    onGuiThread([&] { ran = true; }, Wait::Queued);
    EXPECT_TRUE(ran);
}

namespace {

// Switches the GUI thread's event loop off for one test.
struct NoEventLoop {
    NoEventLoop() { setGuiEventLoop(false); }
    // Runs on an early return from a failed ASSERT too, so later tests get their event loop back.
    ~NoEventLoop() { setGuiEventLoop(true); }
};

} // namespace

TEST(GuiThread, WithoutAnEventLoopStepsRunOnTheirWorkersOneAtATime)
{
    // The command-line programs never run their application's loop: this
    // thread waits with a plain wait() and serves nothing.
    NoEventLoop noLoop;
    std::atomic<int> inside{0}, most{0}, steps{0};
    auto step = [&] {
        // inside counts the steps running now and most keeps the peak. A second step entering
        // during the sleep would raise it to 2.
        const int now = ++inside;
        most = std::max(most.load(), now);
        QThread::usleep(200);
        ++steps;
        --inside;
    };
    std::vector<std::unique_ptr<FunctionThread>> workers;
    for (int w = 0; w < 4; ++w)
        workers.push_back(std::make_unique<FunctionThread>([&] {
            for (int i = 0; i < 20; ++i) {
                onGuiThread(step);
                onGuiThread(step, Wait::Queued);
            }
            EXPECT_EQ(callOnGuiThread([] { return 7; }), 7);
        }));
    for (auto &w : workers)
        w->start();
    // The time limit of 20 seconds lets a deadlock be reported instead of blocking here for good.
    for (auto &w : workers)
        EXPECT_TRUE(w->wait(QDeadlineTimer(20000)));
    // Each worker runs 20 rounds of two steps, 160 in all. Queued steps count too, so they must be
    // done by the time their workers end.
    EXPECT_EQ(steps, 4 * 40);
    EXPECT_EQ(most, 1);
}

TEST(GuiThread, AWaitingStepRunsWhenTheLoopIsDeclaredAbsent)
{
    std::atomic<bool> ran{false};
    FunctionThread worker([&] { onGuiThread([&] { ran = true; }); });
    worker.start();
    // Nobody serves the step while this thread sleeps.
    EXPECT_FALSE(worker.wait(QDeadlineTimer(300)));
    EXPECT_FALSE(ran);
    {
        // The worker is already blocked at this point. Switching the loop off has to wake it so
        // that it runs the step itself, not just affect later steps.
        NoEventLoop noLoop;
        EXPECT_TRUE(worker.wait(QDeadlineTimer(20000)));
    }
    EXPECT_TRUE(ran);
}

TEST(GuiThread, WaitingForAWorkerServesItsStepsAndNothingElse)
{
    QThread *gui = QCoreApplication::instance()->thread();
    std::vector<int> order;
    bool otherEvent = false;
    // Posted before the worker starts, so handling events in the usual way during the wait would
    // deliver it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { otherEvent = true; }, Qt::QueuedConnection);
    FunctionThread worker([&] {
        for (int i = 0; i < 5; ++i)
            onGuiThread([&, i] {
                EXPECT_EQ(QThread::currentThread(), gui);
                order.push_back(i);
            });
        EXPECT_EQ(callOnGuiThread([] { return 3; }), 3);
    });
    FunctionThread idle([] {});
    waitForThread(&idle); // never started: nothing to wait for
    worker.start();
    waitForThread(&worker); // a plain wait() here never returns
    EXPECT_TRUE(worker.isFinished());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(otherEvent);
    // The foreign event was held back, not lost: the first ordinary round of events delivers it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(otherEvent);
}

TEST(GuiThread, ExceptionsOfABlockingStepReachTheWorker)
{
    std::string caught;
    FunctionThread worker([&] {
        try {
            // Thrown on the GUI thread while the worker blocks in this call. It must come out of
            // the call on the worker, where the catch stands.
            onGuiThread([] { throw std::runtime_error("no such file"); });
        } catch (const std::exception &e) {
            caught = e.what();
        }
    });
    worker.start();
    waitForThread(&worker);
    EXPECT_EQ(caught, "no such file");
}

TEST(Prompter, ScriptedAnswersAndRecords)
{
    ScopedScriptedPrompter p;
    // One scripted answer for two questions: the first takes No, and the second finds the list
    // used up and gets Yes.
    p->answers = {Prompter::Answer::No};
    p->inputs = {QStringLiteral("typed")};
    EXPECT_EQ(Prompter::instance().question(nullptr, "Overwrite existing file ?", "Warning"),
              Prompter::Answer::No);
    EXPECT_EQ(Prompter::instance().question(nullptr, "again", "Warning"), Prompter::Answer::Yes);
    QString typed;
    EXPECT_TRUE(Prompter::instance().input(nullptr, "Name", "Input", "", &typed));
    EXPECT_EQ(typed, "typed");
    // With no scripted text left, input() returns false, as if the user had cancelled.
    EXPECT_FALSE(Prompter::instance().input(nullptr, "Name", "Input", "", &typed));
    Prompter::instance().message(nullptr, "Error reading FASTA-file", "IO-Error",
                                 Prompter::Icon::Error);
    // Two questions, two inputs and one message; the input that returned false is recorded as
    // well. ASSERT stops here on a mismatch, because last() needs a list that is not empty.
    ASSERT_EQ(p->shown.size(), 5);
    EXPECT_EQ(p->shown.last().text, "Error reading FASTA-file");
    EXPECT_EQ(p->shown.last().title, "IO-Error");
}
