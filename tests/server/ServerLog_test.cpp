#include "service/server/ServerLog.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pelnora::pnrserver;

TEST(ServerLog, FloodsAreCountedAndLoggedOncePerInterval)
{
    RateLimitedLog log(std::chrono::milliseconds(200));
    // The first event at once, the next ones counted until the interval ends.
    EXPECT_EQ(log.tick(), std::optional<std::uint64_t>(1));
    for (int i = 0; i < 99; ++i)
        EXPECT_FALSE(log.tick()) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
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
