// Linked into every program of a ThreadSanitizer build, and built without
// it itself, so that its own glue is not watched.
//
// ThreadSanitizer and the libraries that are not built with it (Qt, the C++
// runtime): what they synchronise with their own atomics and futex-based
// mutexes is invisible to it. Where such a hand-over passes through a
// library function that the program or another library calls through the
// dynamic linker, a definition here takes the library's place (the
// program's symbols come first), calls the library's own and tells
// ThreadSanitizer of the hand-over:
// - the end of a QThread and QThread::wait(), isRunning(), isFinished() and
//   the destructor of a subclass: a thread releases at its finished()
//   signal, after run() returned, and a caller that then sees it finished,
//   or destroys it, acquires;
// - Qt's network access thread and the pooled threads that run the
//   functions Qt Gui hands to QThreadPool::start (it converts and scales
//   large images in parts that way) run Qt's code only; their hand-overs go
//   through Qt's event queue and semaphores. Their reads and writes are not
//   watched from their start, or their first such function, on. The program
//   itself hands no work to QThreadPool; should it ever, its functions come
//   through here too and must be told apart.
// - an exception handed to another thread in a std::exception_ptr (a step
//   on the GUI thread that throws at its waiting worker): the C++ runtime
//   counts its owners with atomics; the end of a catch and the drop of an
//   exception_ptr are ordered with every other such end or drop, so that
//   whichever owner is last deletes the exception after the others used it.
// What is left of Qt's own hand-overs is named in tests/sanitizer/tsan.supp.
#include <QThread>
#include <QThreadPool>
#include <dlfcn.h>
#include <functional>
#include <sanitizer/tsan_interface.h>

// Declared by newer sanitizer headers only.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace
{

// The library's own definition of a function defined here.
template <typename F> F libraryFunction(const char *name)
{
    void *f = dlsym(RTLD_NEXT, name);
    if (!f)
        __builtin_trap();
    return reinterpret_cast<F>(f);
}

// Receives the started() and finished() signals of the threads started
// through QThread::start, on those threads.
class ThreadEnds : public QObject
{
  public:
    void ended() { __tsan_release(QThread::currentThread()); }
    // Stops watching the calling thread until it exits (a thread must not
    // end while it is not watched).
    void unwatched()
    {
        struct UntilExit {
            UntilExit() { __tsan_ignore_thread_begin(); }
            ~UntilExit() { __tsan_ignore_thread_end(); }
        };
        static thread_local UntilExit untilExit;
        (void)untilExit;
    }
};

ThreadEnds *threadEnds()
{
    static ThreadEnds *ends = new ThreadEnds; // outlives every thread
    return ends;
}

} // namespace

void QThread::start(Priority priority)
{
    static const auto qtStart =
        libraryFunction<void (*)(QThread *, Priority)>("_ZN7QThread5startENS_8PriorityE");
    constexpr auto once = Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection);
    QObject::connect(this, &QThread::finished, threadEnds(), &ThreadEnds::ended, once);
    if (objectName() == QLatin1String("QNetworkAccessManager thread"))
        QObject::connect(this, &QThread::started, threadEnds(), &ThreadEnds::unwatched, once);
    qtStart(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto qtWait =
        libraryFunction<bool (*)(QThread *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = qtWait(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::isRunning() const
{
    static const auto qtIsRunning =
        libraryFunction<bool (*)(const QThread *)>("_ZNK7QThread9isRunningEv");
    const bool running = qtIsRunning(this);
    if (!running)
        __tsan_acquire(const_cast<QThread *>(this));
    return running;
}

bool QThread::isFinished() const
{
    static const auto qtIsFinished =
        libraryFunction<bool (*)(const QThread *)>("_ZNK7QThread10isFinishedEv");
    const bool finished = qtIsFinished(this);
    if (finished)
        __tsan_acquire(const_cast<QThread *>(this));
    return finished;
}

// QThread's base destructor, which every QThread subclass of the program
// ends in: Qt's returns once the thread has ended, and the caller goes on
// after it.
extern "C" void qthreadBaseDestructor(QThread *thread) __asm__("_ZN7QThreadD2Ev");
extern "C" void qthreadBaseDestructor(QThread *thread)
{
    static const auto qtDestructor = libraryFunction<void (*)(QThread *)>("_ZN7QThreadD2Ev");
    qtDestructor(thread);
    __tsan_acquire(thread);
}

namespace
{
char exceptionOwners;
void exceptionOwnerLeaves()
{
    __tsan_acquire(&exceptionOwners);
    __tsan_release(&exceptionOwners);
}
} // namespace

extern "C" void __cxa_end_catch()
{
    static const auto cxxEndCatch = libraryFunction<void (*)()>("__cxa_end_catch");
    exceptionOwnerLeaves();
    cxxEndCatch();
}

extern "C" void exceptionPtrRelease(void *exceptionPtr) __asm__(
    "_ZNSt15__exception_ptr13exception_ptr10_M_releaseEv");
extern "C" void exceptionPtrRelease(void *exceptionPtr)
{
    static const auto cxxRelease =
        libraryFunction<void (*)(void *)>("_ZNSt15__exception_ptr13exception_ptr10_M_releaseEv");
    exceptionOwnerLeaves();
    cxxRelease(exceptionPtr);
}

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    static const auto qtStart =
        libraryFunction<void (*)(QThreadPool *, std::function<void()>, int)>(
            "_ZN11QThreadPool5startESt8functionIFvvEEi");
    qtStart(
        this,
        [f = std::move(functionToRun)] {
            threadEnds()->unwatched();
            f();
        },
        priority);
}
