#pragma once
// PNRserver's log: one line per event on standard error (the two status
// lines "listening" and "stopped" on standard output), each beginning with
// its UTC time stamp, "2027-01-03T21:40:05.123Z PNRserver: ...".

#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace pelnora::pnrserver
{

// The time stamp of now, "2027-01-03T21:40:05.123Z".
QString logTime();

// "<time> PNRserver: <text>" on standard error.
void logLine(const QString &text);
// "<time> <text>" on standard output.
void statusLine(const QString &text);

// Logs text the first time key is seen in this process only, so that the
// same finding is not repeated for every request. Keeps at most a few
// thousand keys; beyond them new findings are no longer logged.
void logOnce(const std::string &key, const QString &text);

// Counts an event that can come in floods (a refused connection), so that
// it is logged at most once per interval, with the number of events since
// the last line.
class RateLimitedLog
{
  public:
    using Clock = std::chrono::steady_clock;
    explicit RateLimitedLog(Clock::duration interval = std::chrono::minutes(1)) : interval(interval)
    {
    }
    // Counts one event; the number of events to log now when the interval
    // since the last line has passed (the first event is logged at once).
    std::optional<std::uint64_t> tick();

  private:
    std::mutex lock;
    Clock::duration interval;
    Clock::time_point last{};
    bool logged = false;
    std::uint64_t pending = 0;
};

} // namespace pelnora::pnrserver
