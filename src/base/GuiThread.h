#pragma once
// Delivery of work results to the GUI thread.
//
// Long work runs on worker threads; everything that touches a widget, a model
// shown by a widget, or the shared protein model runs on the GUI thread. A
// worker hands such steps over with onGuiThread(): on the GUI thread (or when
// no application object exists) the step runs at once; on any other thread it
// is queued to the GUI thread, and with Wait::Blocking the worker waits until
// it has run, which keeps the order of calls of a sequential program.
//
// A program whose GUI thread never runs an event loop (the command-line
// programs build an application object and never start its loop) says so
// with setGuiEventLoop(false): steps then run at once on the calling thread,
// one at a time. A step that waits more than ten seconds for a GUI thread
// that serves no events is reported on standard error.
//
// The GUI thread never waits for a worker with a plain QThread::wait(): the
// worker may itself be waiting for a step on the GUI thread. waitForThread()
// runs the handed-over steps while it waits.

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace pelnora {

enum class Wait { Queued, Blocking };

inline bool isGuiThread()
{
    auto *app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

// Runs f on the GUI thread; see above. An exception of a blocking step
// reaches the waiting worker; one of a queued step that a worker handed over
// is reported on standard error and the event loop goes on.
void onGuiThread(std::function<void()> f, Wait wait = Wait::Blocking);

// The same for a step that acts on target: the step runs only if target
// still exists when its turn comes, and is dropped otherwise (a waiting
// worker then goes on as if it had run). A step never outlives what it acts
// on. The pointer is one the GUI thread made while target lived (a QPointer
// copied to the worker); a null pointer drops the step at once.
void onGuiThread(const QPointer<const QObject> &target, std::function<void()> f,
                 Wait wait = Wait::Blocking);

// Whether the GUI thread runs an event loop (true unless set otherwise).
// Switching it off runs the steps still waiting on the calling thread.
void setGuiEventLoop(bool runs);
bool guiEventLoopRuns();

// Runs the steps that workers have handed to the GUI thread and that have not
// run yet; call it on the GUI thread only.
void runPendingGuiSteps();

// How many handed-over steps wait for the GUI thread to run them (for
// diagnostics and tests).
std::size_t pendingGuiSteps();

// Waits until thread has finished; on the GUI thread, runs the steps that
// workers hand over meanwhile (and processes no other events).
void waitForThread(QThread *thread);

// What a worker's steps act on, watched from the GUI thread: made there
// (while the object surely lives) from a pointer to an object that may be a
// QObject, and copied to the worker. Steps handed over through it are
// dropped once that object is gone. An object that is not a QObject (a test
// stand-in) is not watched: its steps always run.
class GuiTarget {
  public:
    GuiTarget() = default;
    template <typename T>
    explicit GuiTarget(T *object)
        : watched(object ? dynamic_cast<const QObject *>(object) : nullptr),
          isWatched(!watched.isNull())
    {
    }

    // onGuiThread for this target.
    void run(std::function<void()> f, Wait wait = Wait::Blocking) const
    {
        if (isWatched)
            onGuiThread(watched, std::move(f), wait);
        else
            onGuiThread(std::move(f), wait);
    }
    // Whether a watched object is gone (on the GUI thread).
    bool gone() const { return isWatched && watched.isNull(); }

  private:
    QPointer<const QObject> watched;
    bool isWatched = false;
};

// Runs f on the GUI thread, waits for it and returns its result; with a
// target, a default result when target is gone.
template <typename F>
auto callOnGuiThread(const QPointer<const QObject> &target, F &&f) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        onGuiThread(target, std::forward<F>(f), Wait::Blocking);
    } else {
        R result{};
        onGuiThread(target, [&] { result = f(); }, Wait::Blocking);
        return result;
    }
}

template <typename F> auto callOnGuiThread(F &&f) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        onGuiThread(std::forward<F>(f), Wait::Blocking);
    } else {
        R result{};
        onGuiThread([&] { result = f(); }, Wait::Blocking);
        return result;
    }
}

// A thread that runs one function; the program's workers derive
// from it or wrap a lambda in it. Deletes nothing by itself.
class FunctionThread : public QThread {
  public:
    explicit FunctionThread(std::function<void()> body, QObject *parent = nullptr)
        : QThread(parent), body_(std::move(body))
    {
    }

  protected:
    void run() override
    {
        if (body_)
            body_();
    }

  private:
    std::function<void()> body_;
};

} // namespace pelnora
