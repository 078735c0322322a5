#pragma once
// Delivery of work results to the GUI thread.
//
// Long work runs on worker threads; everything that touches a widget, a model
// shown by a widget, or the shared protein model runs on the GUI thread. A
// worker hands such steps over with onGuiThread(): on the GUI thread (or when
// no application object exists, as in the command-line programs) the step runs
// at once; on any other thread it is queued to the GUI thread, and with
// Wait::Blocking the worker waits until it has run, which keeps the order of
// calls of a sequential program.

#include <QCoreApplication>
#include <QMetaObject>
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

// Runs f on the GUI thread; see above.
inline void onGuiThread(std::function<void()> f, Wait wait = Wait::Blocking)
{
    if (isGuiThread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f),
                              wait == Wait::Blocking ? Qt::BlockingQueuedConnection
                                                     : Qt::QueuedConnection);
}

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

// A thread that runs one function; the program's Runnable workers derive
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
