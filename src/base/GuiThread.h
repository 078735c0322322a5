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
#include <QThread>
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
// reaches the waiting worker.
void onGuiThread(std::function<void()> f, Wait wait = Wait::Blocking);

// Whether the GUI thread runs an event loop (true unless set otherwise).
// Switching it off runs the steps still waiting on the calling thread.
void setGuiEventLoop(bool runs);
bool guiEventLoopRuns();

// Runs the steps that workers have handed to the GUI thread and that have not
// run yet; call it on the GUI thread only.
void runPendingGuiSteps();

// Waits until thread has finished; on the GUI thread, runs the steps that
// workers hand over meanwhile (and processes no other events).
void waitForThread(QThread *thread);

// Runs f on the GUI thread, waits for it and returns its result.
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
