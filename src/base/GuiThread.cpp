#include "base/GuiThread.h"

#include "base/Console.h"

#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace pelnora {

namespace {

// One handed-over step: pending until a thread claims it, then running, then
// done. Whoever claims it first (the GUI thread, or the waiting worker when no
// event loop runs) runs it; nobody else does.
struct Step {
    enum State { Pending, Running, Done };

    Step(std::function<void()> f, bool waited, QPointer<const QObject> target, bool targeted)
        : body(std::move(f)), waited(waited), target(std::move(target)), targeted(targeted)
    {
    }

    bool claim()
    {
        int expected = Pending;
        return state.compare_exchange_strong(expected, Running);
    }

    std::function<void()> body;
    const bool waited; // a worker waits for it and receives its exception
    // What the step acts on; checked on the GUI thread just before it runs.
    const QPointer<const QObject> target;
    const bool targeted;
    std::atomic<int> state{Pending};
    std::exception_ptr error;
    std::mutex lock;
    std::condition_variable finished;
};

struct Hub {
    std::mutex lock;
    std::deque<std::shared_ptr<Step>> queue;
    std::condition_variable queued; // wakes waitForThread on the GUI thread
    std::atomic<bool> loopRuns{true};
    // Without an event loop, steps run on their callers' threads one at a time.
    std::recursive_mutex loopless;
};

Hub &hub()
{
    static Hub h;
    return h;
}

// What a step that nobody waits for threw: it runs inside the event loop,
// where an exception would end the program, so its message goes to standard
// error and the loop goes on.
void reportUnwaited(const std::exception_ptr &error)
{
    QString what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
        what = QStringLiteral("unknown exception");
    }
    console::err(QStringLiteral("A step on the GUI thread failed: ") + what);
}

// Runs a claimed step and wakes its waiter; a waiter receives the step's
// exception, the exception of a step that nobody waits for is reported.
void run(Step &s)
{
    try {
        // The target of a step is gone: its step goes with it.
        if (!s.targeted || s.target)
            s.body();
    } catch (...) {
        s.error = std::current_exception();
    }
    s.body = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.state = Step::Done;
    }
    s.finished.notify_all();
    if (!s.waited && s.error)
        reportUnwaited(s.error);
}

std::shared_ptr<Step> takeNext()
{
    std::lock_guard<std::mutex> guard(hub().lock);
    if (hub().queue.empty())
        return nullptr;
    std::shared_ptr<Step> s = std::move(hub().queue.front());
    hub().queue.pop_front();
    return s;
}

void runWithoutLoop(const std::function<void()> &f)
{
    std::lock_guard<std::recursive_mutex> guard(hub().loopless);
    f();
}

} // namespace

std::size_t pendingGuiSteps()
{
    std::lock_guard<std::mutex> guard(hub().lock);
    return hub().queue.size();
}

void runPendingGuiSteps()
{
    while (auto s = takeNext())
        if (s->claim())
            run(*s);
}

namespace {

void handOver(std::function<void()> f, Wait wait, const QPointer<const QObject> &target,
              bool targeted)
{
    auto *app = QCoreApplication::instance();
    if (!app) {
        f();
        return;
    }
    if (!hub().loopRuns) {
        // Without a loop the step runs now, on the caller's thread, where the
        // target's check is as good as the caller's own.
        runWithoutLoop([&] {
            if (!targeted || target)
                f();
        });
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        if (!targeted || target)
            f();
        return;
    }

    auto step = std::make_shared<Step>(std::move(f), wait == Wait::Blocking, target, targeted);
    {
        std::lock_guard<std::mutex> guard(hub().lock);
        hub().queue.push_back(step);
    }
    hub().queued.notify_all();
    QMetaObject::invokeMethod(app, [] { runPendingGuiSteps(); }, Qt::QueuedConnection);
    if (wait == Wait::Queued)
        return;

    using namespace std::chrono;
    const auto since = steady_clock::now();
    bool reported = false;
    std::unique_lock<std::mutex> lock(step->lock);
    while (step->state != Step::Done) {
        step->finished.wait_for(lock, milliseconds(50));
        if (step->state != Step::Pending)
            continue;
        if (!hub().loopRuns) {
            lock.unlock();
            if (step->claim()) {
                std::lock_guard<std::recursive_mutex> guard(hub().loopless);
                run(*step);
            }
            lock.lock();
        } else if (!reported && steady_clock::now() - since > seconds(10)) {
            reported = true;
            console::err(QStringLiteral("A worker has waited 10 s for the GUI thread, which serves "
                                        "no events; it goes on waiting."));
        }
    }
    lock.unlock();
    if (step->error)
        std::rethrow_exception(step->error);
}

} // namespace

void onGuiThread(std::function<void()> f, Wait wait)
{
    handOver(std::move(f), wait, QPointer<const QObject>(), false);
}

void onGuiThread(const QPointer<const QObject> &target, std::function<void()> f, Wait wait)
{
    if (!target)
        return;
    handOver(std::move(f), wait, target, true);
}

void setGuiEventLoop(bool runs)
{
    hub().loopRuns = runs;
    if (runs)
        return;
    // Steps handed over before: nobody will serve them from a loop.
    while (auto s = takeNext())
        if (s->claim())
            runWithoutLoop([&] { run(*s); });
}

bool guiEventLoopRuns() { return hub().loopRuns; }

void waitForThread(QThread *thread)
{
    if (!thread)
        return;
    if (!QCoreApplication::instance() || !isGuiThread() || !hub().loopRuns) {
        thread->wait();
        return;
    }
    while (thread->isRunning()) {
        runPendingGuiSteps();
        std::unique_lock<std::mutex> lock(hub().lock);
        hub().queued.wait_for(lock, std::chrono::milliseconds(5),
                              [] { return !hub().queue.empty(); });
    }
    thread->wait();
    runPendingGuiSteps();
}

} // namespace pelnora
