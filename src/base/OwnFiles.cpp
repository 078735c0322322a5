#include "base/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

namespace pelnora::ownfiles {

namespace {

// The registered paths, read by the signal handler: a slot's path is
// complete whenever its state is Ready.
constexpr int kSlots = 256;
enum State : int { Free = 0, Writing = 1, Ready = 2 };
std::atomic<int> states[kSlots];
char paths[kSlots][PATH_MAX];

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void removeOwnFiles(int sig)
{
    const int saved = errno;
    for (int i = 0; i < kSlots; ++i)
        if (states[i].load() == Ready)
            ::unlink(paths[i]);
    errno = saved;
    // The handler was reset to the default on entry: the signal, delivered
    // once the handler returns, ends the program as it would have.
    ::raise(sig);
}

void installHandlers()
{
    for (int sig : kSignals) {
        struct sigaction old{};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
            (old.sa_flags & SA_SIGINFO))
            continue; // ignored, or handled by the program itself
        struct sigaction sa{};
        sa.sa_handler = removeOwnFiles;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
}

bool allOf(const QString &s, qsizetype from, qsizetype to, bool (*ok)(QChar))
{
    for (qsizetype i = from; i < to; ++i)
        if (!ok(s.at(i)))
            return false;
    return true;
}

bool isAlnum(QChar c) { return c.unicode() < 128 && std::isalnum(static_cast<int>(c.unicode())); }

// Seconds a file of ours must be unchanged before it counts as stale: a
// run makes its file a moment before it takes the file's lock.
constexpr time_t kStaleAge = 60;

// Removes path when it is a regular file (and, with mustBeEmpty, an empty
// one) that nobody holds and nobody changed for a while: the lock is taken
// first, and the file removed only while it is still the one at path.
void removeIfUnheld(const QByteArray &path, bool mustBeEmpty)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held{}, now{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && (!mustBeEmpty || held.st_size == 0) &&
        held.st_mtime + kStaleAge <= ::time(nullptr) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.constData(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino)
        ::unlink(path.constData());
    ::close(fd);
}

} // namespace

int add(const QByteArray &path)
{
    static std::once_flag once;
    std::call_once(once, installHandlers);
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (states[i].compare_exchange_strong(expected, Writing)) {
            std::memcpy(paths[i], path.constData(), static_cast<size_t>(path.size()));
            paths[i][path.size()] = '\0';
            states[i].store(Ready);
            return i;
        }
    }
    return -1;
}

void remove(int slot)
{
    if (slot >= 0 && slot < kSlots)
        states[slot].store(Free);
}

QByteArray fittedName(const QByteArray &name, qsizetype extra)
{
    if (name.size() + extra <= NAME_MAX)
        return name;
    // FNV-1a over all bytes: the same short name in every process.
    quint64 h = 14695981039346656037ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    const QByteArray tag = '~' + QByteArray::number(h, 16).rightJustified(16, '0');
    qsizetype keep = NAME_MAX - extra - tag.size();
    // Not inside a UTF-8 character.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.left(keep) + tag;
}

bool isTemporaryName(const QString &n)
{
    // "." + name + ".tmp-" + six letters or digits (mkstemp)
    constexpr qsizetype tail = 11;
    if (n.size() < 2 + tail || !n.startsWith(QLatin1Char('.')))
        return false;
    const qsizetype at = n.size() - tail;
    return n.mid(at, 5) == QLatin1String(".tmp-") && allOf(n, at + 5, n.size(), isAlnum);
}

bool isLockName(const QString &n)
{
    return n.size() > 6 && n.startsWith(QLatin1Char('.')) && n.endsWith(QLatin1String(".lock"));
}

void removeStale(const QString &folder)
{
    static std::mutex lock;
    static QSet<QString> done;
    const QString key = QFileInfo(folder).absoluteFilePath();
    {
        std::lock_guard<std::mutex> guard(lock);
        if (done.contains(key))
            return;
        done.insert(key);
    }
    const QByteArray dirName = QFile::encodeName(key);
    DIR *dir = ::opendir(dirName.constData());
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] != '.')
            continue;
        const QString name = QFile::decodeName(e->d_name);
        const bool temporary = isTemporaryName(name);
        if (!temporary && !isLockName(name))
            continue;
        removeIfUnheld(dirName + '/' + e->d_name, !temporary);
    }
    ::closedir(dir);
}

} // namespace pelnora::ownfiles
