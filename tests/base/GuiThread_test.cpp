#include "base/GuiThread.h"
#include "base/Prompter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QPointer>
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
    // The step waits in the queue: nobody serves it while this thread
    // runs no events.
    while (pendingGuiSteps() == 0)
        QThread::msleep(1);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(worker.isRunning());
    {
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

TEST(GuiThread, AQueuedStepThatThrowsIsReportedAndTheLoopGoesOn)
{
    // Nobody waits for a queued step: its exception must not leave the event
    // loop (that ends the program); its message goes to standard error.
    int later = 0;
    FunctionThread worker([&] {
        onGuiThread([] { throw std::runtime_error("no such gel"); }, Wait::Queued);
        onGuiThread([&] { ++later; }, Wait::Queued);
    });
    worker.start();
    worker.wait(); // both steps are queued: the worker never waits for them
    testing::internal::CaptureStderr();
    bool escaped = false;
    try {
        QCoreApplication::processEvents();
    } catch (...) {
        escaped = true;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(escaped);
    EXPECT_EQ(later, 1);
    EXPECT_NE(err.find("no such gel"), std::string::npos) << err;
}

namespace {

// A main window as a worker's steps see it: an interface besides QObject.
struct Window : QObject {
    virtual ~Window() = default;
    virtual void unlock() { ++unlocked; }
    int unlocked = 0;
};
struct Interface {
    virtual ~Interface() = default;
};
struct WindowWithInterface : Window, Interface {
};
struct PlainStandIn : Interface {
};

} // namespace

TEST(GuiThread, AStepNeverOutlivesItsTarget)
{
    // A worker hands over the last step for a window, then the window is
    // gone before the GUI thread serves its events: the step is dropped,
    // the waiting worker goes on, and a later event loop runs nothing of it.
    const struct {
        const char *what;
        bool destroyFirst;
        int runs;
    } cases[] = {{"target lives", false, 1}, {"target gone first", true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *w = new WindowWithInterface;
        Interface *asSeen = w;
        const GuiTarget target(asSeen);
        int runs = 0;
        FunctionThread worker([&] {
            target.run([&] {
                ++runs;
                w->unlock();
            });
        });
        worker.start();
        while (pendingGuiSteps() == 0) // the step is in the queue
            QThread::msleep(1);
        if (c.destroyFirst)
            delete w;
        waitForThread(&worker);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(target.gone(), c.destroyFirst);
        if (!c.destroyFirst) {
            EXPECT_EQ(w->unlocked, 1);
            delete w;
        }
    }

    // Queued steps too, and a target pointer made null before the hand-over.
    auto *w = new Window;
    const QPointer<const QObject> guard(w);
    int runs = 0;
    FunctionThread worker([&] {
        onGuiThread(guard, [&] { ++runs; }, Wait::Queued);
        onGuiThread(QPointer<const QObject>(), [&] { ++runs; });
    });
    worker.start();
    worker.wait();
    delete w;
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);

    // A stand-in that is no QObject is not watched: its steps run.
    PlainStandIn plain;
    const GuiTarget unwatched(static_cast<Interface *>(&plain));
    FunctionThread other([&] { unwatched.run([&] { ++runs; }); });
    other.start();
    waitForThread(&other);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(unwatched.gone());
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

namespace {

// A prompter whose message box stays open until the test closes it, and
// which says when it is deleted. Its flags are no members, so that reading
// them stays sound even where the prompter is deleted too early.
std::atomic<bool> heldDeleted, heldOpened, heldClose, heldDeletedWhileOpen;

struct HeldPrompter : Prompter {
    ~HeldPrompter() override { heldDeleted = true; }
    void message(QObject *, const QString &, const QString &, Icon) override
    {
        heldOpened = true;
        while (!heldClose)
            QThread::msleep(1);
        heldDeletedWhileOpen = heldDeleted.load();
    }
    Answer question(QObject *, const QString &, const QString &, Buttons, Icon) override
    {
        return Answer::Yes;
    }
    bool input(QObject *, const QString &, const QString &, const QString &, QString *) override
    {
        return false;
    }
    std::optional<Rgba> chooseColor(QObject *, const QString &,
                                    const std::optional<Rgba> &) override
    {
        return std::nullopt;
    }
    QString file(QObject *, const QString &, const QString &, const QStringList &,
                 FileMode) override
    {
        return {};
    }
};

} // namespace

TEST(Prompter, ABoxOpenOnAWorkerKeepsItsPrompterWhenAnotherIsInstalled)
{
    heldDeleted = heldOpened = heldClose = heldDeletedWhileOpen = false;
    Prompter::setInstance(std::make_unique<HeldPrompter>());
    FunctionThread worker(
        [] { Prompter::instance().message(nullptr, "Error reading FASTA-file", "IO-Error"); });
    worker.start();
    while (!heldOpened)
        QThread::msleep(1);
    {
        // Another thread installs a new prompter while the box is open.
        ScopedScriptedPrompter scripted;
        EXPECT_FALSE(heldDeleted);
        Prompter::instance().message(nullptr, "next", "Warning");
        EXPECT_EQ(scripted->shown.size(), 1);
        if (!scripted->shown.isEmpty()) { // no early return: the worker waits
            EXPECT_EQ(scripted->shown[0].text, "next");
        }
    }
    heldClose = true;
    EXPECT_TRUE(worker.wait(QDeadlineTimer(20000)));
    EXPECT_FALSE(heldDeletedWhileOpen);
    EXPECT_TRUE(heldDeleted); // gone with its last box
}
