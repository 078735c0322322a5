#include "service/server/ServerLog.h"

#include "base/Console.h"

#include <ctime>
#include <set>

namespace pelnora::pnrserver
{

QString logTime()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms));
    return QLatin1String(text) + QLatin1String(millis);
}

void logLine(const QString &text)
{
    console::err(logTime() + QStringLiteral(" PNRserver: ") + text);
}

void statusLine(const QString &text)
{
    console::out(logTime() + QLatin1Char(' ') + text);
}

void logOnce(const std::string &key, const QString &text)
{
    static std::mutex lock;
    static std::set<std::string> seen;
    constexpr std::size_t kMaxKeys = 4096;
    {
        std::lock_guard<std::mutex> g(lock);
        if (seen.size() >= kMaxKeys || !seen.insert(key).second)
            return;
    }
    logLine(text);
}

std::optional<std::uint64_t> RateLimitedLog::tick()
{
    std::lock_guard<std::mutex> g(lock);
    ++pending;
    const Clock::time_point now = Clock::now();
    if (logged && now - last < interval)
        return std::nullopt;
    logged = true;
    last = now;
    const std::uint64_t n = pending;
    pending = 0;
    return n;
}

} // namespace pelnora::pnrserver
