/*
 * Checks parallelFor(), which runs a body for each index from 0 to n - 1 on several threads and,
 * if given, a second function on the calling thread. The number of threads is a global setting
 * that each test changes through a guard object. Bodies touch only atomics, as they may run at the
 * same time.
 */
#include "base/Parallel.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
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
