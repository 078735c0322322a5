#pragma once
// Work on every core of the machine, with the results of one thread.
//
// parallelFor(n, body) runs body(i) for every i in [0, n) on a shared pool of
// threads sized to the machine (the calling thread takes part) and returns
// when every call has returned. The calls run in any order and at once, so a
// body must only touch what belongs to its index; callers that print or
// change shared state store per-index results and apply them in index order
// afterwards, which gives the output of one thread. The first exception of a
// body is rethrown to the caller once every running call has returned; the
// indexes not started by then are skipped.

#include <functional>
#include <memory>

namespace pelnora {

// Threads that parallelFor uses: the machine's hardware threads, or the value
// given to setParallelThreads when that is above 0 (1 runs everything on the
// calling thread).
int parallelThreads();
void setParallelThreads(int n);

// between, when given, runs on the calling thread only: after each piece of
// work the calling thread has done and once more after every call has
// returned. Passes report their progress from it, so that the reports come
// from one thread and in order.
void parallelFor(int n, const std::function<void(int)> &body,
                 const std::function<void()> &between = {});

// As above, on no more threads than there are pieces of at least
// minPerThread indexes: a thread woken for less work than that costs more
// than it saves (its start, its wake-up, its caches warming). Small inputs
// stay on the calling thread.
//
// kProteinsPerThread is such a minimum for pI and MW: a few microseconds a
// protein.
constexpr int kProteinsPerThread = 512;
void parallelFor(int n, int minPerThread, const std::function<void(int)> &body,
                 const std::function<void()> &between = {});

// One piece of work handed to the same helper threads, e.g. a batch made
// while the caller reads the next one. A free helper runs it; wait() returns
// once it has run, and runs it on the calling thread itself when no helper
// has begun it yet, so a caller never waits for a helper that has not started.
// With one thread (setParallelThreads(1)) it runs at once in the constructor.
// The destructor waits as wait() does, without rethrowing.
class BackgroundTask {
  public:
    explicit BackgroundTask(std::function<void()> task);
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask &) = delete;
    BackgroundTask &operator=(const BackgroundTask &) = delete;

    // Rethrows what the task threw.
    void wait();

    struct State;

  private:
    std::shared_ptr<State> state;
};

} // namespace pelnora
