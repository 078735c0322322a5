#include "base/Parallel.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace pelnora;

namespace {

// The destructor sets 0, not the earlier value, so nested uses would not restore the outer count.
struct Threads {
    explicit Threads(int n) { setParallelThreads(n); }
    ~Threads() { setParallelThreads(0); }
};

} // namespace

TEST(Parallel, EveryIndexRunsOnceAndBetweenRunsOnTheCaller)
{
    for (const int threads : {1, 2, 8, 0}) {
        // Covers no work, fewer indexes than threads, and 100003, which does not divide evenly by
        // 2 or 8.
        for (const int n : {0, 1, 3, 1000, 100003}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, n = " << n);
            Threads use(threads);
            // Sized once and never grown, because atomics can be neither copied nor moved.
            std::vector<std::atomic<int>> seen(static_cast<std::size_t>(n));
            std::atomic<int> done{0};
            const auto caller = std::this_thread::get_id();
            bool betweenElsewhere = false;
            // Plain variables are enough here: only the second function changes them, and it has
            // to run on this thread.
            int lastSeen = 0, calls = 0;
            bool shrank = false;
            parallelFor(
                n,
                [&](int i) {
                    ++seen[static_cast<std::size_t>(i)];
                    ++done;
                },
                [&] {
                    betweenElsewhere = betweenElsewhere || std::this_thread::get_id() != caller;
                    shrank = shrank || done < lastSeen;
                    lastSeen = done;
                    ++calls;
                });
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(seen[static_cast<std::size_t>(i)], 1) << i;
            EXPECT_FALSE(betweenElsewhere);
            EXPECT_FALSE(shrank);
            EXPECT_EQ(lastSeen, n); // the last call sees every index done
            // Even n = 0 must give one call of the second function.
            EXPECT_GE(calls, 1);
        }
    }
}

TEST(Parallel, AMinimumOfWorkPerThreadBoundsTheThreads)
{
    // n / minPerThread threads at most: too little work for two stays on the
    // caller; every index still runs once.
    Threads use(8);
    struct Case {
        int n, minPerThread, mostThreads;
    };
    for (const Case c : {Case{0, 256, 1}, Case{255, 256, 1}, Case{511, 256, 1}, Case{512, 256, 2},
                         Case{2000, 256, 7}, Case{100000, 256, 8}, Case{5, 0, 5}}) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n << ", at least " << c.minPerThread);
        std::mutex lock;
        std::set<std::thread::id> used;
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.n));
        parallelFor(c.n, c.minPerThread, [&](int i) {
            ++seen[static_cast<std::size_t>(i)];
            std::lock_guard<std::mutex> guard(lock);
            used.insert(std::this_thread::get_id());
        });
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ(seen[static_cast<std::size_t>(i)], 1) << i;
        EXPECT_LE(int(used.size()), c.mostThreads);
        if (c.mostThreads == 1 && c.n > 0) {
            EXPECT_EQ(*used.begin(), std::this_thread::get_id());
        }
    }
}

TEST(Parallel, AnExceptionReachesTheCallerAfterTheRunningCalls)
{
    Threads use(4);
    std::atomic<int> running{0};
    EXPECT_THROW(parallelFor(10000,
                             [&](int i) {
                                 // A call that throws skips the decrement, so exactly 1 remains. A
                                 // higher count would mean that bodies were still running after
                                 // parallelFor() had returned, using locals of a finished call.
                                 ++running;
                                 if (i == 77)
                                     throw std::runtime_error("bad protein");
                                 --running;
                             }),
                 std::runtime_error);
    EXPECT_EQ(running, 1); // only the failing call never returned
}

TEST(Parallel, CallsInsideCallsFinish)
{
    // A body that runs a loop of its own (a file of a batch whose proteins
    // use every core) never waits for helpers that cannot start.
    Threads use(3);
    std::atomic<int> inner{0};
    // All three threads can be busy with outer calls, so an inner loop has to be able to finish on
    // its own thread. The total is 600 calls.
    parallelFor(12, [&](int) { parallelFor(50, [&](int) { ++inner; }); });
    EXPECT_EQ(inner, 12 * 50);
}

TEST(BackgroundTask, RunsOnceAndHandsOverItsResultOrError)
{
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Threads use(threads);
        std::atomic<int> runs{0};
        std::vector<int> made;
        {
            BackgroundTask task([&] {
                ++runs;
                // Work inside the task uses the helpers, too.
                std::vector<int> v(1000);
                parallelFor(1000, [&](int i) { v[static_cast<std::size_t>(i)] = i * 2; });
                made = std::move(v);
            });
            if (threads == 1) {
                EXPECT_EQ(runs, 1); // at once, on this thread
            }
            task.wait();
            ASSERT_EQ(made.size(), 1000u);
            EXPECT_EQ(made[999], 1998);
            task.wait(); // a second wait returns at once
        }
        EXPECT_EQ(runs, 1);

        BackgroundTask failing([] { throw std::runtime_error("batch failed"); });
        EXPECT_THROW(failing.wait(), std::runtime_error);
        EXPECT_NO_THROW(failing.wait()); // reported once
    }
}

TEST(BackgroundTask, ACallerDoesNotWaitForHelpersThatHaveNotStarted)
{
    // Every helper is held by a blocked task; a task behind them in the queue
    // runs on the caller when it waits.
    Threads use(0);
    std::atomic<bool> open{false};
    std::vector<std::unique_ptr<BackgroundTask>> blockers;
    for (int k = 0; k < 256; ++k)
        blockers.push_back(std::make_unique<BackgroundTask>([&] {
            while (!open)
                std::this_thread::yield();
        }));
    std::thread::id ranOn;
    BackgroundTask task([&] { ranOn = std::this_thread::get_id(); });
    task.wait();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    open = true;
    blockers.clear();
}
