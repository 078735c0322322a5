#include "base/AtomicFile.h"
#include "base/FileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "common/BlockedInFlock.h"
#include "common/SystemText.h"
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace pelnora;

// A second holder is refused (Try) or waits (Wait) until the first lets go;
// the lock file lives only while the lock is held.
TEST(FileLock, OneHolderAtATime)
{
    QTemporaryDir dir;
    const QString guarded = dir.filePath(QStringLiteral("organism.pnr"));
    const QString lockFile = FileLock::lockFileFor(guarded);
    EXPECT_EQ(lockFile, dir.filePath(QStringLiteral(".organism.pnr.lock")));

    FileLock first;
    ASSERT_TRUE(first.lock(lockFile, FileLock::Mode::Wait));
    EXPECT_TRUE(QFileInfo::exists(lockFile));
    FileLock second;
    EXPECT_FALSE(second.lock(lockFile, FileLock::Mode::Try));
    EXPECT_TRUE(second.isBusy());

    std::atomic<bool> got{false};
    std::atomic<pid_t> waiterId{0};
    std::thread waiter([&] {
        waiterId = gettid();
        FileLock third;
        EXPECT_TRUE(third.lock(lockFile, FileLock::Mode::Wait));
        got = true;
    });
    while (waiterId == 0)
        std::this_thread::yield();
    EXPECT_TRUE(testsupport::waitUntilBlockedInFlock(getpid(), waiterId));
    EXPECT_FALSE(got.load()) << "waits while the first run holds the lock";
    first.unlock();
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_TRUE(second.lock(lockFile, FileLock::Mode::Try));
    second.unlock();
    EXPECT_FALSE(QFileInfo::exists(lockFile));

    FileLock nowhere;
    QString error;
    EXPECT_FALSE(nowhere.lock(dir.filePath(QStringLiteral("no/such/.x.lock")), FileLock::Mode::Wait,
                              &error));
    EXPECT_FALSE(nowhere.isBusy());
    EXPECT_TRUE(error.endsWith(test::systemText(ENOENT))) << error.toStdString();
}

// Many runs that take turns on one lock never hold it at the same time.
TEST(FileLock, WaitingRunsTakeTurns)
{
    QTemporaryDir dir;
    const QString lockFile = dir.filePath(QStringLiteral(".log.lock"));
    std::atomic<int> inside{0}, turns{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> runs;
    for (int t = 0; t < 6; ++t)
        runs.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                // Each round releases the lock when this object goes out of scope, after inside
                // was lowered. The other order would let the next holder count 2 without any
                // overlap.
                FileLock lock;
                ASSERT_TRUE(lock.lock(lockFile, FileLock::Mode::Wait));
                if (++inside > 1)
                    overlap = true;
                // Offers the processor to the other threads while the lock is held, which makes a
                // broken lock more likely to show.
                std::this_thread::yield();
                --inside;
                ++turns;
            }
        });
    for (auto &r : runs)
        r.join();
    EXPECT_FALSE(overlap.load());
    // Six threads with 20 rounds each. A failed ASSERT in a thread ends only that thread, and the
    // count would then fall short.
    EXPECT_EQ(turns.load(), 120);
    EXPECT_FALSE(QFileInfo::exists(lockFile));
}

TEST(FolderLock, SecondHolderIsRefused)
{
    QTemporaryDir dir;
    FolderLock first;
    ASSERT_TRUE(first.tryLock(dir.path()));
    FolderLock second;
    EXPECT_FALSE(second.tryLock(dir.path()));
    EXPECT_TRUE(second.isBusy());
    first.unlock();
    EXPECT_TRUE(second.tryLock(dir.path()));
    // second still holds the folder at this point, so the check covers a lock in use.
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "no file is left in the folder";
    // A folder that does not exist is a failure, not a busy lock.
    FolderLock missing;
    EXPECT_FALSE(missing.tryLock(dir.filePath(QStringLiteral("none"))));
    EXPECT_FALSE(missing.isBusy());
}

// Every path to one file takes one lock: the lock file lies beside the file
// that a write reaches, however many links lead there (also to a file that
// does not exist yet), so that runs given different paths take turns.
TEST(FileLock, EveryPathToAFileTakesOneLock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("logs"));
    const QString real = dir.filePath("logs/stats.log");
    QFile(real).open(QIODevice::WriteOnly);
    // Relative links, one behind the other, from another folder.
    ASSERT_TRUE(QFile::link("logs/stats.log", dir.filePath("second")));
    ASSERT_TRUE(QFile::link("second", dir.filePath("first")));
    ASSERT_TRUE(QFile::link("logs/new.log", dir.filePath("to-new")));
    ASSERT_TRUE(QFile::link("to-new", dir.filePath("to-to-new")));
    EXPECT_EQ(FileLock::lockFileFor(dir.filePath("first")), dir.filePath("logs/.stats.log.lock"));
    EXPECT_EQ(FileLock::lockFileFor(dir.filePath("second")), dir.filePath("logs/.stats.log.lock"));
    EXPECT_EQ(FileLock::lockFileFor(dir.filePath("to-to-new")), dir.filePath("logs/.new.log.lock"));

    FileLock held;
    ASSERT_TRUE(held.lock(FileLock::lockFileFor(real), FileLock::Mode::Try));
    FileLock other;
    EXPECT_FALSE(other.lock(FileLock::lockFileFor(dir.filePath("first")), FileLock::Mode::Try));
    EXPECT_TRUE(other.isBusy());
    // A write through the links reaches the file and leaves the links.
    ASSERT_TRUE(writeFileAtomically(dir.filePath("to-to-new"), QByteArray("line\n")));
    EXPECT_EQ(QFileInfo(dir.filePath("to-new")).symLinkTarget(), dir.filePath("logs/new.log"));
    QFile written(dir.filePath("logs/new.log"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "line\n");
}

// A link in the lock file's place is never followed: nothing is made or
// changed where it points, and the lock fails with the reason. Links in a
// loop are named as such.
TEST(FileLock, LinksInTheLockFilesPlaceAreNotFollowed)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    ASSERT_TRUE(QFile::link(victim, dir.filePath(".data.lock")));
    FileLock lock;
    QString error;
    EXPECT_FALSE(lock.lock(FileLock::lockFileFor(dir.filePath("data")), FileLock::Mode::Try, &error));
    EXPECT_TRUE(error.startsWith(dir.filePath(".data.lock") + ": ")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(victim));

    ASSERT_TRUE(QFile::link(dir.filePath("loop-b"), dir.filePath("loop-a")));
    ASSERT_TRUE(QFile::link(dir.filePath("loop-a"), dir.filePath("loop-b")));
    EXPECT_FALSE(writeFileAtomically(dir.filePath("loop-a"), QByteArray("x"), &error));
    EXPECT_EQ(error, dir.filePath("loop-a") + ": " + QString::fromLocal8Bit(std::strerror(ELOOP)));
}
