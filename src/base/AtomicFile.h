#pragma once
// Replaces a file only once its new content is complete on disk.
//
// The content goes into a temporary file beside the target; commit() flushes
// it, checks every write, syncs it to disk and renames it over the target.
// Until commit() succeeds the old file stays as it was, and a failure at any
// step removes the temporary file and says why. Every file the program
// replaces is written this way.
//
//     AtomicFile f(path);
//     if (!f.open(&error)) ...
//     QDataStream out(f.device()); ...
//     if (!f.commit(&error)) ...   // error: "<file>: <reason>"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace pelnora
{

class AtomicFile
{
  public:
    explicit AtomicFile(QString target);
    ~AtomicFile(); // discards the temporary file unless committed

    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file in the target's folder. Fails ("<file>:
    // not a regular file") when something other than a regular file is in
    // the target's place: a FIFO, device or folder is never replaced.
    bool open(QString *error = nullptr);
    // The device to write the new content to; valid between open() and commit().
    QIODevice *device();
    // Flushes, checks and syncs the new content without replacing the
    // target yet: after it only the rename of commit() is left, so that
    // several files can be made ready first and then replaced together.
    // False (with the reason) when a write or one of these steps failed;
    // the new content is dropped then.
    bool prepare(QString *error = nullptr);
    // Prepares (unless done) and renames over the target. False (with the
    // reason) when any write failed or any of these steps fails; the target
    // is then unchanged.
    bool commit(QString *error = nullptr);
    // Drops the new content; the target is unchanged.
    void cancel();

    QString target() const { return target_; }

    // Test hook: while set, writes through any AtomicFile of this process fail
    // with "No space left on device" once the file holds this many bytes.
    // Thread-safe; std::nullopt switches it off.
    static void setWriteLimitForTesting(std::optional<qint64> bytes);
    // Test hook: while set, the writer calls it instead of fsync for each
    // descriptor it syncs (the new content before the rename, then the
    // folder after it) and takes its result as fsync's. Empty: fsync.
    static void setSyncForTesting(std::function<int(int fd)> sync);

  private:
    class Device;
    QString target_;
    std::unique_ptr<Device> device_;
    bool prepared_ = false;
    bool committed_ = false;
};

// The file a write to path reaches: path with its symbolic links followed,
// also to a file that does not exist yet. Path itself when it is no link or
// its links run in a loop.
QString fileBehindLinks(const QString &path);

// Replaces path with data. False with "<file>: <reason>" in error on failure.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);
// Replaces path with what write puts into the device; write returns false to
// abandon the file (error then holds its reason, if it set one).
bool writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write,
                         QString *error = nullptr);

// Sets the test write limit for the lifetime of the object.
class ScopedWriteLimit
{
  public:
    explicit ScopedWriteLimit(qint64 bytes) { AtomicFile::setWriteLimitForTesting(bytes); }
    ~ScopedWriteLimit() { AtomicFile::setWriteLimitForTesting(std::nullopt); }
    ScopedWriteLimit(const ScopedWriteLimit &) = delete;
    ScopedWriteLimit &operator=(const ScopedWriteLimit &) = delete;
};

} // namespace pelnora
