/*
 * Runs construct() on a worker thread and reports its end to the thread the object lives in.
 * runTask stores the value, then clears threadVar and last queues finished(). The order matters:
 * an empty threadVar makes get() return the value at once, so the value must be there already.
 */
#include "expgel/SwingWorker.h"

#include "base/Console.h"
#include "base/GuiThread.h"

#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <exception>

namespace pelnora
{

QThread *ThreadVar::get() const
{
    std::lock_guard<std::mutex> g(lock);
    return thread;
}

void ThreadVar::clear()
{
    std::lock_guard<std::mutex> g(lock);
    thread = nullptr;
}

SwingWorker::SwingWorker()
    : worker(std::make_unique<FunctionThread>([this] { runTask(); })), threadVar(worker.get())
{
}

SwingWorker::~SwingWorker()
{
    waitForThread();
}

void SwingWorker::waitForThread()
{
    // Uses worker rather than threadVar, which interrupt() may have cleared while the thread still
    // runs.
    worker->requestInterruption();
    // The task may be waiting for a step on the GUI thread: serve it.
    pelnora::waitForThread(worker.get());
}

void SwingWorker::runTask()
{
    try {
        setValue(construct());
    } catch (const std::exception &e) {
        threadVar.clear();
        console::err(QStringLiteral("background task failed: ") + QString::fromUtf8(e.what()));
        std::fflush(stderr);
        return;
    } catch (...) {
        threadVar.clear();
        console::err(QStringLiteral("background task failed"));
        std::fflush(stderr);
        return;
    }
    threadVar.clear();
    // Queued to this object: dropped when the task is deleted first.
    QMetaObject::invokeMethod(
        this, [this] { finished(); }, Qt::QueuedConnection);
}

void SwingWorker::start()
{
    // Neither running nor finished means not yet started, so a repeated call does nothing. After
    // interrupt() there is no thread left to launch.
    if (QThread *t = threadVar.get(); t && !t->isRunning() && !t->isFinished())
        t->start();
}

void SwingWorker::interrupt()
{
    if (QThread *t = threadVar.get())
        t->requestInterruption();
    threadVar.clear();
}

std::any SwingWorker::get()
{
    QThread *self = QThread::currentThread();
    while (true) {
        QThread *t = threadVar.get();
        // A task calling get() from its own thread would otherwise wait for itself.
        if (!t || t == self)
            return getValue();
        // Waiting in slices of 20 ms lets the caller notice its own interruption request between
        // them.
        if (t->wait(20))
            return getValue();
        if (self->isInterruptionRequested())
            return {};
    }
}

std::any SwingWorker::getValue() const
{
    std::lock_guard<std::mutex> g(valueLock);
    return value;
}

void SwingWorker::setValue(std::any v)
{
    std::lock_guard<std::mutex> g(valueLock);
    value = std::move(v);
}

void SwingWorker::sleep(int ms)
{
    if (threadVar.get())
        QThread::msleep(static_cast<unsigned long>(ms > 0 ? ms : 0));
}

} // namespace pelnora
