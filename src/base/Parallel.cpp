#include "base/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pelnora {

namespace {

std::atomic<int> chosenThreads{0};

// The helper threads of parallelFor (the caller is one more thread): started
// as needed, they wait for tasks and live as long as the program. The pool
// is never destroyed: at the program's end the system ends the waiting
// threads with the process, instead of each being woken, ended and joined.
class Helpers {
  public:
    static Helpers &instance()
    {
        static Helpers *h = new Helpers;
        return *h;
    }

    // Runs task on copies helpers, with at least count helpers started; all
    // copies are queued, then one waiting helper is woken for each.
    void post(int count, std::function<void()> task, int copies = 1)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            while (int(threads.size()) < count)
                threads.emplace_back([this] { serve(); });
            for (int k = 1; k < copies; ++k)
                tasks.push_back(task);
            tasks.push_back(std::move(task));
        }
        // Wakes as many helpers as there are tasks: a helper woken for no
        // task would only go back to sleep, at the cost of two switches.
        for (int k = 0; k < copies; ++k)
            wake.notify_one();
    }

  private:
    void serve()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [this] { return !tasks.empty(); });
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::vector<std::thread> threads;
};

// One parallelFor call. Helpers that start after the caller has finished
// the work leave at once; the caller waits only for helpers that started.
struct Run {
    const std::function<void(int)> *body = nullptr;
    int n = 0;
    int grain = 1;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex lock;
    std::condition_variable idle;
    int active = 0;
    bool closed = false;

    // Does pieces until none is left; between (if any) runs after each.
    void work(const std::function<void()> *between = nullptr)
    {
        for (;;) {
            const int begin = next.fetch_add(grain);
            if (begin >= n || failed)
                return;
            const int end = std::min(n, begin + grain);
            try {
                for (int i = begin; i < end; ++i)
                    (*body)(i);
                if (between && *between)
                    (*between)();
            } catch (...) {
                std::lock_guard<std::mutex> guard(lock);
                if (!error)
                    error = std::current_exception();
                failed = true;
                return;
            }
        }
    }
};

} // namespace

int parallelThreads()
{
    const int n = chosenThreads;
    if (n > 0)
        return n;
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void setParallelThreads(int n) { chosenThreads = n; }

void parallelFor(int n, const std::function<void(int)> &body,
                 const std::function<void()> &between)
{
    parallelFor(n, 1, body, between);
}

void parallelFor(int n, int minPerThread, const std::function<void(int)> &body,
                 const std::function<void()> &between)
{
    if (n <= 0) {
        if (between)
            between();
        return;
    }
    const int threads = std::min(parallelThreads(), std::max(1, n / std::max(1, minPerThread)));
    if (threads <= 1) {
        for (int i = 0; i < n; ++i) {
            body(i);
            if (between)
                between();
        }
        if (between)
            between();
        return;
    }
    auto run = std::make_shared<Run>();
    run->body = &body;
    run->n = n;
    // Small pieces balance uneven work (a few very long proteins); enough of
    // them per thread that handing them out costs nothing.
    run->grain = std::max(1, std::min(64, n / (threads * 16)));
    Helpers::instance().post(
        threads - 1,
        [run] {
            {
                std::lock_guard<std::mutex> guard(run->lock);
                if (run->closed)
                    return;
                ++run->active;
            }
            run->work();
            {
                std::lock_guard<std::mutex> guard(run->lock);
                --run->active;
            }
            run->idle.notify_all();
        },
        threads - 1);
    run->work(&between);
    {
        std::unique_lock<std::mutex> lock(run->lock);
        run->closed = true;
        run->idle.wait(lock, [&] { return run->active == 0; });
    }
    if (run->error)
        std::rethrow_exception(run->error);
    if (between)
        between();
}

struct BackgroundTask::State {
    std::function<void()> task;
    std::atomic<bool> claimed{false};
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr error;

    // Runs the task unless another thread has claimed it.
    void runOnce()
    {
        if (claimed.exchange(true))
            return;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        finished.notify_all();
    }
};

BackgroundTask::BackgroundTask(std::function<void()> task) : state(std::make_shared<State>())
{
    state->task = std::move(task);
    const int threads = parallelThreads();
    if (threads <= 1) {
        state->runOnce();
        return;
    }
    Helpers::instance().post(threads - 1, [s = state] { s->runOnce(); });
}

BackgroundTask::~BackgroundTask()
{
    try {
        wait();
    } catch (...) {
    }
}

void BackgroundTask::wait()
{
    state->runOnce();
    std::unique_lock<std::mutex> guard(state->lock);
    state->finished.wait(guard, [this] { return state->done; });
    if (std::exception_ptr e = std::exchange(state->error, nullptr))
        std::rethrow_exception(e);
}

} // namespace pelnora
