#include "base/AtomicFile.h"

#include "common/FileSizeLimit.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include "common/SystemText.h"

using namespace pelnora;

namespace
{

// A file that cannot be opened gives a marker text, so a missing file is never taken for an empty
// one and the failed comparison shows the reason.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper, not
// the test that called it. The QFile destructor flushes and closes f, so the data is in the file
// on return.
void writePlain(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Names in dir other than the ones given: leftovers of a failed write.
QStringList strayFiles(const QTemporaryDir &dir, const QStringList &expected)
{
    // Hidden and System widen the listing to dot files and to entries such as broken links, which
    // QDir::Files alone passes over.
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : expected)
        names.removeAll(e);
    return names;
}

} // namespace

TEST(AtomicFile, WritesANewFileWithTheUsualPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QString error;
    ASSERT_TRUE(writeFileAtomically(path, QByteArray("hello"), &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("hello"));
    struct stat st{};
    // The mask 0044 below holds the read bits of group and others. One of them is enough: 0644 and
    // 0640 pass, 0600 gives 0.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Not the private 0600 of the temporary file.
    EXPECT_NE(st.st_mode & 0044, 0u);
    EXPECT_TRUE(strayFiles(dir, {QStringLiteral("out.bin")}).isEmpty());
}

TEST(AtomicFile, ReplacingKeepsThePermissionsOfTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    writePlain(path, "old");
    // Setting the mode by hand takes the umask out of play. 0640 differs from both a private 0600
    // and a common 0644, so only a copied mode passes.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(path, QByteArray("new")));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // st_mode also carries the file type, so a regular file reads 0100640; the mask keeps just the
    // permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path), QByteArray("new"));
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    // A stream writer that fails part-way (injected full disk), a writer that
    // gives up, and a real write failure from the file-size limit.
    struct Case {
        const char *what;
        int mode;
    };
    const Case cases[] = {{"injected full disk", 0}, {"writer gives up", 1}, {"file-size limit", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("project.pnr"));
        writePlain(path, "previous content");
        // 307200 bytes, well past the 65536 allowed in the last case.
        const QByteArray big(300 * 1024, 'x');
        QString error;
        bool ok = true;
        if (c.mode == 0) {
            // The limit lives only in this branch, so reading the file back and the next case run
            // without it. The loop writes 1000 numbers of 4 bytes, 4000 in all against 1000
            // allowed.
            ScopedWriteLimit limit(1000);
            ok = writeFileAtomically(
                path,
                [&](QIODevice &d) {
                    QDataStream out(&d);
                    for (int i = 0; i < 1000; ++i)
                        out << qint32(i);
                    // The device may hold bytes back, so the shortage can show in this status or
                    // only when they are flushed. The outer call has to return false either way.
                    return out.status() == QDataStream::Ok;
                },
                &error);
        } else if (c.mode == 1) {
            // The write itself succeeds here; the callback's false alone must discard the
            // temporary file.
            ok = writeFileAtomically(
                path, [&](QIODevice &d) { d.write("partial"); return false; }, &error);
        } else {
            FileSizeLimit limit(64 * 1024);
            ok = writeFileAtomically(path, big, &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(readFile(path), QByteArray("previous content"));
        EXPECT_TRUE(strayFiles(dir, {QStringLiteral("project.pnr")}).isEmpty());
        // A writer that gives up has no system error behind it, so no message is demanded in that
        // case.
        if (c.mode != 1) {
            EXPECT_TRUE(error.startsWith(path + QStringLiteral(": "))) << error.toStdString();
            // The path and ": " take path.size() + 2 characters; anything longer means that a
            // reason follows.
            EXPECT_GT(error.size(), path.size() + 2);
        }
    }
}

TEST(AtomicFile, AFolderThatCannotBeWrittenFailsAtOpen)
{
    QTemporaryDir dir;
    // Neither missing nor sub exists, so there is no folder to hold a temporary file.
    const QString path = dir.filePath(QStringLiteral("missing/sub/file.txt"));
    AtomicFile f(path);
    QString error;
    EXPECT_FALSE(f.open(&error));
    EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    // After a failed open(), commit() must report failure too and must not create the target.
    EXPECT_FALSE(f.commit(&error));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(AtomicFile, CancelAndDestructionKeepTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    writePlain(path, "old");
    {
        // The closing brace destroys f without a commit, which has to drop the new content.
        AtomicFile f(path);
        ASSERT_TRUE(f.open());
        f.device()->write("new content never committed");
    }
    {
        AtomicFile f(path);
        ASSERT_TRUE(f.open());
        f.device()->write("cancelled");
        f.cancel();
        // The device is gone as soon as cancel() returns, not only at destruction.
        EXPECT_EQ(f.device(), nullptr);
    }
    EXPECT_EQ(readFile(path), QByteArray("old"));
    EXPECT_TRUE(strayFiles(dir, {QStringLiteral("a.txt")}).isEmpty());
}

TEST(AtomicFile, ALinkStaysALinkAndItsTargetIsReplaced)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.conf"));
    const QString link = dir.filePath(QStringLiteral("link.conf"));
    writePlain(real, "old");
    ASSERT_TRUE(QFile::link(real, link));
    // Renaming a new file over the link's own name would turn the link into a plain file and leave
    // real.conf old. The two checks below rule out both.
    ASSERT_TRUE(writeFileAtomically(link, QByteArray("new")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), QByteArray("new"));
}

TEST(AtomicFile, LargeWritesArriveWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QByteArray data;
    // Since 7 is odd, the pattern repeats only after 256 bytes, so a lost, doubled or shifted
    // piece shows up unless it is a multiple of 256 long.
    for (int i = 0; i < 500000; ++i)
        data.append(char(i * 7));
    AtomicFile f(path);
    ASSERT_TRUE(f.open());
    // Mixed small and large pieces cross the internal buffer's edges.
    qsizetype at = 0;
    // The steps add up to 270010 bytes; the write after the loop sends the remaining 229990.
    for (qsizetype step : {1, 3, 70000, 5, 200000, 1}) {
        ASSERT_EQ(f.device()->write(data.mid(at, step)), step);
        at += step;
    }
    f.device()->write(data.mid(at));
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(readFile(path), data);
}

// prepare() makes the new content ready without replacing the target; only
// commit() does. A failure in prepare() or dropping a prepared file leaves
// the old file and no stray temporary file.
TEST(AtomicFile, PrepareThenCommitReplacesOnlyAtCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    writePlain(path, "old");
    {
        AtomicFile f(path);
        ASSERT_TRUE(f.open());
        f.device()->write("new");
        QString error;
        ASSERT_TRUE(f.prepare(&error)) << error.toStdString();
        EXPECT_EQ(readFile(path), QByteArray("old"));
        ASSERT_TRUE(f.commit(&error)) << error.toStdString();
        EXPECT_EQ(readFile(path), QByteArray("new"));
    }
    {
        AtomicFile f(path);
        ASSERT_TRUE(f.open());
        f.device()->write("dropped");
        ASSERT_TRUE(f.prepare());
    }
    EXPECT_EQ(readFile(path), QByteArray("new"));
    {
        ScopedWriteLimit full(2);
        AtomicFile f(path);
        ASSERT_TRUE(f.open());
        f.device()->write("too long");
        QString error;
        EXPECT_FALSE(f.prepare(&error));
        EXPECT_EQ(error, path + QStringLiteral(": ") + test::systemText(ENOSPC));
        EXPECT_FALSE(f.commit());
    }
    EXPECT_EQ(readFile(path), QByteArray("new"));
    EXPECT_TRUE(strayFiles(dir, {QStringLiteral("out.txt")}).isEmpty());
}

namespace
{

// One call of the sync hook: what the descriptor was and what the target
// held at that moment.
struct SyncCall {
    bool folder = false;
    qint64 size = 0;       // bytes of the synced file
    QByteArray targetThen; // the target's content when it was synced
};

} // namespace

// The new content is synced to disk before it replaces the target, and the
// folder after the rename: a crash at any moment leaves the old file or the
// whole new one. A sync that fails keeps the old file.
TEST(AtomicFile, SyncsTheContentBeforeTheRenameAndTheFolderAfter)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("data.bin");
    writePlain(target, "old");
    std::vector<SyncCall> calls;
    AtomicFile::setSyncForTesting([&](int fd) {
        struct stat st{};
        ::fstat(fd, &st);
        calls.push_back({S_ISDIR(st.st_mode), static_cast<qint64>(st.st_size), readFile(target)});
        return ::fsync(fd);
    });
    const QByteArray content(100000, 'n');
    QString error;
    const bool written = writeFileAtomically(target, content, &error);
    AtomicFile::setSyncForTesting({});
    ASSERT_TRUE(written) << error.toStdString();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].folder);
    EXPECT_EQ(calls[0].size, content.size());
    EXPECT_EQ(calls[0].targetThen, "old");
    EXPECT_TRUE(calls[1].folder);
    EXPECT_EQ(calls[1].targetThen, content);

    AtomicFile::setSyncForTesting([](int) {
        errno = EIO;
        return -1;
    });
    const bool failed = !writeFileAtomically(target, QByteArray("lost"), &error);
    AtomicFile::setSyncForTesting({});
    EXPECT_TRUE(failed);
    EXPECT_EQ(error, target + ": " + QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(readFile(target), content);
    EXPECT_TRUE(strayFiles(dir, {"data.bin"}).isEmpty());
}

// Only a regular file is replaced: a FIFO in the target's place, a link to
// one, or a folder is refused and stays what it is. (No device is used here:
// a faulty writer would replace it for the whole machine.)
TEST(AtomicFile, OnlyARegularFileIsReplaced)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("log");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    for (const QString &target : {fifo, link, folder}) {
        QString error;
        EXPECT_FALSE(writeFileAtomically(target, QByteArray("new"), &error)) << target.toStdString();
        EXPECT_EQ(error, target + ": not a regular file");
    }
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), fifo);
    EXPECT_TRUE(strayFiles(dir, {"log", "link"}).isEmpty());
}
