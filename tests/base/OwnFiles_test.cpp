#include "base/AtomicFile.h"
#include "base/FileLock.h"
#include "base/OwnFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pelnora;

namespace {

QStringList hiddenFiles(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void writePlain(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// A run ended by SIGTERM, SIGINT or SIGHUP in the middle of a write leaves
// neither its temporary file nor its lock file behind, keeps the old file,
// and ends as the signal ends a program.
TEST(OwnFiles, SignalsDuringAWriteRemoveTheRunsOwnFiles)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        QTemporaryDir dir;
        const QString target = dir.filePath("result.txt");
        writePlain(target, "old");
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            FileLock lock;
            AtomicFile f(target);
            if (!lock.lock(FileLock::lockFileFor(target), FileLock::Mode::Wait) || !f.open())
                _exit(2);
            f.device()->write(QByteArray(100000, 'n'));
            if (hiddenFiles(dir.path()).size() != 3)
                _exit(3); // the temporary and the lock file beside the old file
            ::kill(::getpid(), sig);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << sig << " exit " << WEXITSTATUS(status);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_EQ(hiddenFiles(dir.path()), QStringList{"result.txt"}) << sig;
        EXPECT_EQ(readFile(target), "old");
    }
}

// Before a folder is first written to, temporary and lock files of our
// naming that no live process holds are removed; held ones, fresh ones, a
// lock file with content (not ours) and names of another form stay.
TEST(OwnFiles, StaleFilesOfOurNamingAreRemovedBeforeTheFirstWrite)
{
    QTemporaryDir dir;
    // Left an hour ago.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-3600);
    const auto make = [&](const char *name, const QByteArray &content) {
        writePlain(dir.filePath(name), content);
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(before, QFileDevice::FileModificationTime));
        return dir.filePath(name);
    };
    make(".result.txt.tmp-AbC123", "half a file");
    make(".result.txt.lock", "");
    make(".notes.lock", "a file of the user's");
    make(".result.txt.tmp-12345", "five letters: not mkstemp's");
    // Made a moment ago, by a run about to lock it.
    writePlain(dir.filePath(".fresh.txt.tmp-QwE456"), "");
    make("plain.tmp-ABCDEF", "no leading dot");
    const auto hold = [&](const char *name, const QByteArray &content) {
        const int fd = ::open(QFile::encodeName(make(name, content)).constData(), O_RDONLY);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    };
    const int heldTemp = hold(".other.txt.tmp-XyZ789", "being written");
    const int heldLock = hold(".other.txt.lock", "");
    ASSERT_TRUE(writeFileAtomically(dir.filePath("result.txt"), QByteArray("new")));
    EXPECT_EQ(hiddenFiles(dir.path()),
              (QStringList{".fresh.txt.tmp-QwE456", ".notes.lock", ".other.txt.lock",
                           ".other.txt.tmp-XyZ789", ".result.txt.tmp-12345", "plain.tmp-ABCDEF",
                           "result.txt"}));
    ::close(heldTemp);
    ::close(heldLock);

    // A lock in another folder cleans that one.
    QTemporaryDir other;
    writePlain(other.filePath(".log.lock"), "");
    {
        QFile f(other.filePath(".log.lock"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(before, QFileDevice::FileModificationTime));
    }
    FileLock lock;
    ASSERT_TRUE(lock.lock(FileLock::lockFileFor(other.filePath("x")), FileLock::Mode::Try));
    EXPECT_EQ(hiddenFiles(other.path()), QStringList{".x.lock"});
}

// A file whose name is near the limit of 255 bytes is written and locked:
// our temporary and lock names are shortened to fit, the lock name the same
// in every run and different for different files.
TEST(OwnFiles, NamesNearTheLimitGetShortenedOwnFiles)
{
    QTemporaryDir dir;
    const QString base = QString(236, QLatin1Char('a'));
    for (const QString &name : {base + "bcdefghijk.pnr", base + "bcdefghijkl.pnr", base + "bcdef\u00e9ghij.pnr"}) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        const QString target = dir.filePath(name);
        QString error;
        EXPECT_TRUE(writeFileAtomically(target, QByteArray("data"), &error)) << error.toStdString();
        EXPECT_EQ(readFile(target), "data");
        const QString lockFile = FileLock::lockFileFor(target);
        EXPECT_LE(QFile::encodeName(QFileInfo(lockFile).fileName()).size(), 255);
        EXPECT_EQ(FileLock::lockFileFor(target), lockFile);
        FileLock lock;
        EXPECT_TRUE(lock.lock(lockFile, FileLock::Mode::Try, &error)) << error.toStdString();
    }
    EXPECT_NE(FileLock::lockFileFor(dir.filePath(base + "bcdefghijk.pnr")),
              FileLock::lockFileFor(dir.filePath(base + "bcdefghijkl.pnr")));
    // Short names keep their plain form.
    EXPECT_EQ(FileLock::lockFileFor(dir.filePath("a.pnr")), dir.filePath(".a.pnr.lock"));
    EXPECT_EQ(hiddenFiles(dir.path()).size(), 3);
}
