#include "base/FileLock.h"

#include "base/AtomicFile.h"
#include "base/OwnFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelnora
{

namespace
{

QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// flock, repeated when a signal interrupts the wait.
int flockRetrying(int fd, int op)
{
    int r;
    do {
        r = ::flock(fd, op);
    } while (r != 0 && errno == EINTR);
    return r;
}

} // namespace

QString FileLock::lockFileFor(const QString &guarded)
{
    // Beside the file a write reaches, whatever links lead there.
    const QFileInfo info(fileBehindLinks(guarded));
    return info.path() + QStringLiteral("/.") +
           QFile::decodeName(ownfiles::fittedName(QFile::encodeName(info.fileName()), 6)) +
           QStringLiteral(".lock");
}

bool FileLock::lock(const QString &lockFile, Mode mode, QString *error)
{
    unlock();
    busy_ = false;
    const QByteArray name = QFile::encodeName(lockFile);
    ownfiles::removeStale(QFileInfo(lockFile).absolutePath());
    for (;;) {
        // A link in the lock file's place is never followed.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (error)
                *error = lockFile + QStringLiteral(": ") + reason(errno);
            return false;
        }
        if (flockRetrying(fd, LOCK_EX | (mode == Mode::Try ? LOCK_NB : 0)) != 0) {
            const int err = errno;
            ::close(fd);
            busy_ = err == EWOULDBLOCK;
            if (error)
                *error = lockFile + QStringLiteral(": ") + reason(err);
            return false;
        }
        // The holder before removed the file while this run waited: the lock
        // is on a file nobody else will open, so start again.
        struct stat held{}, now{};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
            fd_ = fd;
            path_ = lockFile;
            slot_ = ownfiles::add(name);
            return true;
        }
        ::close(fd);
    }
}

void FileLock::unlock()
{
    if (fd_ < 0)
        return;
    // Removed while still held, so that no waiting run locks a stale file.
    ::unlink(QFile::encodeName(path_).constData());
    ownfiles::remove(slot_);
    slot_ = -1;
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool FolderLock::tryLock(const QString &folder, QString *error)
{
    unlock();
    busy_ = false;
    // The folder itself is locked, so it must exist, and unlock has no file to remove.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = folder + QStringLiteral(": ") + reason(errno);
        return false;
    }
    if (flockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        busy_ = err == EWOULDBLOCK;
        if (error)
            *error = folder + QStringLiteral(": ") + reason(err);
        return false;
    }
    fd_ = fd;
    return true;
}

void FolderLock::unlock()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}

} // namespace pelnora
