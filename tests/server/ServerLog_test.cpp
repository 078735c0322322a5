#include "service/server/ServerLog.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pelnora::pnrserver;

TEST(ServerLog, FloodsAreCountedAndLoggedOncePerInterval)
{
    using Clock = RateLimitedLog::Clock;
    const Clock::duration interval = std::chrono::milliseconds(500);
    RateLimitedLog log(interval);
    // The first event at once, the next ones counted until the interval ends.
    const Clock::time_point before = Clock::now();
    EXPECT_EQ(log.tick(), std::optional<std::uint64_t>(1));
    const Clock::time_point logged = Clock::now(); // the line was written by now
    for (int i = 0; i < 99; ++i)
        EXPECT_FALSE(log.tick()) << i;
    // They all came within the interval of the first (a guard against a
    // machine that stalled, not a claim on its speed).
    ASSERT_LT(Clock::now() - before, interval);
    // Once the interval since the first line has surely passed.
    while (Clock::now() - logged < interval)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(log.tick(), std::optional<std::uint64_t>(100));
    EXPECT_FALSE(log.tick());
}

TEST(ServerLog, TimeStampIsUtcToTheMillisecond)
{
    const QString t = logTime();
    EXPECT_EQ(t.size(), 24) << t.toStdString();
    EXPECT_TRUE(t.endsWith(QLatin1Char('Z')));
    EXPECT_EQ(t.at(10), QLatin1Char('T'));
    EXPECT_EQ(t.at(19), QLatin1Char('.'));
}
