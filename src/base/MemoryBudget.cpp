#include "base/MemoryBudget.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <sys/resource.h>

namespace pelnora::memory {

namespace {

constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

// 0 means "measure"; a test value is stored plus one.
std::atomic<std::uint64_t> testValue{0};

// A "Name:   value kB" field of a /proc file, in bytes.
std::uint64_t procField(const char *file, const char *name)
{
    std::ifstream in(file);
    std::string line;
    const std::size_t n = std::strlen(name);
    while (std::getline(in, line)) {
        if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':') {
            try {
                return std::stoull(line.substr(n + 1)) * 1024;
            } catch (const std::exception &) {
                return kUnknown;
            }
        }
    }
    return kUnknown;
}

// A number in a file of its own ("max" and anything unreadable: unknown).
std::uint64_t numberIn(const std::string &file)
{
    std::ifstream in(file);
    std::string word;
    if (!(in >> word) || word == "max")
        return kUnknown;
    try {
        return std::stoull(word);
    } catch (const std::exception &) {
        return kUnknown;
    }
}

// What a limit leaves once used bytes are taken.
std::uint64_t left(std::uint64_t limit, std::uint64_t used)
{
    if (limit == kUnknown || used == kUnknown)
        return kUnknown;
    return limit > used ? limit - used : 0;
}

std::uint64_t rlimitOf(int resource)
{
    struct rlimit rl{};
    if (getrlimit(resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return kUnknown;
    return static_cast<std::uint64_t>(rl.rlim_cur);
}

// The memory limit of the process's control group (version 2) less its use.
std::uint64_t controlGroupLeft()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 3, "0::") != 0)
            continue;
        const std::string dir = "/sys/fs/cgroup" + line.substr(3);
        return left(numberIn(dir + "/memory.max"), numberIn(dir + "/memory.current"));
    }
    return kUnknown;
}

} // namespace

std::uint64_t available()
{
    if (const std::uint64_t t = testValue.load())
        return t - 1;
    std::uint64_t best = procField("/proc/meminfo", "MemAvailable");
    best = std::min(best, left(rlimitOf(RLIMIT_AS), procField("/proc/self/status", "VmSize")));
    best = std::min(best, left(rlimitOf(RLIMIT_DATA), procField("/proc/self/status", "VmData")));
    best = std::min(best, controlGroupLeft());
    return best;
}

void setAvailableForTesting(std::optional<std::uint64_t> bytes)
{
    testValue = bytes ? std::min(*bytes, kUnknown - 1) + 1 : 0;
}

} // namespace pelnora::memory
