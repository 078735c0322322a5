#include "base/AtomicFile.h"

#include "base/OwnFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelnora
{

namespace
{

constexpr qint64 kNoLimit = -1;
// Shared by all devices of the process, hence atomic. As -1 stands for no limit,
// setWriteLimitForTesting raises negative limits to 0.
std::atomic<qint64> writeLimit{kNoLimit};

std::mutex syncHookLock;
std::function<int(int)> syncHook;

// Makes what was written to fd durable (fsync, or the test hook).
int syncDescriptor(int fd)
{
    std::function<int(int)> hook;
    {
        std::lock_guard<std::mutex> guard(syncHookLock);
        hook = syncHook;
    }
    return hook ? hook(fd) : ::fsync(fd);
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The process's file-creation mask, read without changing it (umask() would
// race with other threads creating files).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is octal text: a value of 0022 is read as 022, which makes prepare give
                // a new file 0666 & ~022 = 0644.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask);
            }
        }
    }
    return 022;
}

// Where the new file goes: the file a symbolic link points to, so the link stays.
QString resolvedTarget(const QString &target)
{
    return fileBehindLinks(target);
}

bool writeAll(int fd, const char *data, qint64 size, int *err)
{
    while (size > 0) {
        // write may accept fewer bytes than asked, so the loop goes on with the rest; a call
        // interrupted by a signal is simply repeated.
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

// A write-only device over the temporary file's descriptor with its own
// buffer; remembers the first failure so commit() can report it.
class AtomicFile::Device : public QIODevice
{
  public:
    // The temporary file is held with flock through a second descriptor
    // until it is renamed or removed, so that no other run takes it for a
    // stale one; while it exists a signal that ends the program removes it.
    Device(int fd, QString tempPath) : fd_(fd), tempPath_(std::move(tempPath))
    {
        holdFd_ = ::dup(fd_);
        if (holdFd_ >= 0)
            ::flock(holdFd_, LOCK_EX | LOCK_NB);
        slot_ = ownfiles::add(QFile::encodeName(tempPath_));
    }
    ~Device() override { discard(); }

    bool failed() const { return err_ != 0; }
    int error() const { return err_; }
    const QString &tempPath() const { return tempPath_; }
    int fd() const { return fd_; }

    bool flushBuffer()
    {
        if (err_ != 0)
            return false;
        if (buffer_.isEmpty())
            return true;
        int e = 0;
        const bool ok = writeAll(fd_, buffer_.constData(), buffer_.size(), &e);
        // Cleared even after a failure: the remembered error rules out a commit, so the bytes are
        // of no further use.
        buffer_.clear();
        if (!ok)
            err_ = e;
        return ok;
    }

    bool closeFd()
    {
        if (fd_ < 0)
            return true;
        const int r = ::close(fd_);
        // Reset whatever close returned, because a second close could hit another file that has
        // been given the same number since.
        fd_ = -1;
        if (r != 0 && err_ == 0)
            err_ = errno;
        return r == 0;
    }

    void discard()
    {
        closeFd();
        if (!tempPath_.isEmpty()) {
            ::unlink(QFile::encodeName(tempPath_).constData());
            tempPath_.clear();
        }
        release();
    }

    // After the rename: the temporary name is gone.
    void forget()
    {
        tempPath_.clear();
        release();
    }

  protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 len) override
    {
        if (err_ != 0 || fd_ < 0)
            return -1;
        const qint64 limit = writeLimit.load();
        // written_ counts accepted bytes, buffered or not. With a limit of 100, a write of 60
        // passes and a following one of 41 is refused whole, since 101 > 100.
        if (limit != kNoLimit && written_ + len > limit) {
            err_ = ENOSPC;
            setErrorString(errnoText(ENOSPC));
            return -1;
        }
        written_ += len;
        // Older bytes go out first to keep the order. With 60000 bytes held, a write of 6000 would
        // exceed 65536, so the 60000 are flushed and the 6000 buffered. A piece of 65536 or more
        // finds the buffer empty and goes straight to the file.
        if (buffer_.size() + len > kBufferSize && !flushBuffer()) {
            setErrorString(errnoText(err_));
            return -1;
        }
        if (len >= kBufferSize) {
            int e = 0;
            if (!writeAll(fd_, data, len, &e)) {
                err_ = e;
                setErrorString(errnoText(e));
                return -1;
            }
        } else {
            buffer_.append(data, len);
        }
        return len;
    }

  private:
    static constexpr qint64 kBufferSize = 64 * 1024;
    void release()
    {
        ownfiles::remove(slot_);
        slot_ = -1;
        if (holdFd_ >= 0)
            ::close(holdFd_);
        holdFd_ = -1;
    }

    int fd_ = -1;
    int holdFd_ = -1;
    int slot_ = -1;
    int err_ = 0;
    qint64 written_ = 0;
    QString tempPath_;
    QByteArray buffer_;
};

AtomicFile::AtomicFile(QString target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile()
{
    cancel();
}

void AtomicFile::setWriteLimitForTesting(std::optional<qint64> bytes)
{
    writeLimit.store(bytes ? std::max<qint64>(0, *bytes) : kNoLimit);
}

void AtomicFile::setSyncForTesting(std::function<int(int fd)> sync)
{
    std::lock_guard<std::mutex> guard(syncHookLock);
    syncHook = std::move(sync);
}

bool AtomicFile::open(QString *error)
{
    cancel();
    committed_ = false;
    prepared_ = false;
    const QString real = resolvedTarget(target_);
    // Only a regular file is replaced: a FIFO, a device or a folder in the
    // target's place (or at the end of its link) stays what it is.
    struct stat existing{};
    const int statErr = ::stat(QFile::encodeName(real).constData(), &existing) == 0 ? 0 : errno;
    if ((statErr == 0 && !S_ISREG(existing.st_mode)) || statErr == ELOOP) {
        if (error)
            *error = target_ + QStringLiteral(": ") +
                     (statErr == ELOOP ? errnoText(ELOOP) : QStringLiteral("not a regular file"));
        return false;
    }
    const QFileInfo info(real);
    ownfiles::removeStale(info.absolutePath());
    QByteArray pattern = QFile::encodeName(info.absolutePath()) + "/." +
                         ownfiles::fittedName(QFile::encodeName(info.fileName()), 12) + ".tmp-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        if (error)
            *error = target_ + QStringLiteral(": ") + errnoText(errno);
        return false;
    }
    device_ = std::make_unique<Device>(fd, QFile::decodeName(pattern));
    device_->open(QIODevice::WriteOnly);
    return true;
}

QIODevice *AtomicFile::device()
{
    return device_.get();
}

bool AtomicFile::prepare(QString *error)
{
    auto fail = [&](int err) {
        if (error)
            *error = target_ + QStringLiteral(": ") + errnoText(err);
        cancel();
        return false;
    };
    if (!device_)
        return fail(EBADF);
    if (prepared_)
        return true;
    if (!device_->flushBuffer())
        return fail(device_->error());
    if (device_->failed())
        return fail(device_->error());

    // The permissions of the file being replaced, or those of a new file.
    const QString real = resolvedTarget(target_);
    struct stat st{};
    const QByteArray realName = QFile::encodeName(real);
    const mode_t mode = ::stat(realName.constData(), &st) == 0 ? (st.st_mode & 07777)
                                                                : (0666 & ~currentUmask());
    if (::fchmod(device_->fd(), mode) != 0)
        return fail(errno);
    if (syncDescriptor(device_->fd()) != 0)
        return fail(errno);
    if (!device_->closeFd())
        return fail(device_->error());
    prepared_ = true;
    return true;
}

bool AtomicFile::commit(QString *error)
{
    if (!prepare(error))
        return false;
    const QString real = resolvedTarget(target_);
    const QByteArray realName = QFile::encodeName(real);
    const QByteArray tempName = QFile::encodeName(device_->tempPath());
    if (::rename(tempName.constData(), realName.constData()) != 0) {
        if (error)
            *error = target_ + QStringLiteral(": ") + errnoText(errno);
        cancel();
        return false;
    }
    device_->forget();
    device_.reset();
    prepared_ = false;
    committed_ = true;

    // Make the rename itself durable.
    const QByteArray dir = QFile::encodeName(QFileInfo(real).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        syncDescriptor(dfd);
        ::close(dfd);
    }
    return true;
}

void AtomicFile::cancel()
{
    if (device_) {
        device_->discard();
        device_.reset();
    }
    prepared_ = false;
}

QString fileBehindLinks(const QString &path)
{
    QString current = path;
    // As many links as the system follows itself.
    for (int i = 0; i < 40; ++i) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return current;
        current = next;
    }
    return path;
}

bool writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error)
{
    AtomicFile f(path);
    if (!f.open(error))
        return false;
    if (!write(*f.device())) {
        // The callback's own message takes precedence; the device's text only fills an empty one.
        // It is read before cancel destroys the device.
        if (error && error->isEmpty())
            *error = path + QStringLiteral(": ") + f.device()->errorString();
        f.cancel();
        return false;
    }
    // A write error that the callback overlooked still surfaces here, through the error the device
    // remembers.
    return f.commit(error);
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    return writeFileAtomically(
        path, [&](QIODevice &d) { return d.write(data) == data.size(); }, error);
}

} // namespace pelnora
