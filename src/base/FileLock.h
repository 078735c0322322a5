#pragma once
// Advisory locks between runs of the command-line programs (flock).
//
// FileLock guards one file through a lock file beside it, which exists only
// while the lock is held: a run that finds it locked waits (or, with
// Mode::Try, gives up at once). The lock dies with its process, so a crashed
// run never blocks the next one. FolderLock locks a folder itself, for a
// program that owns all of it.
//
//     FileLock lock;
//     if (!lock.lock(FileLock::lockFileFor(project), FileLock::Mode::Wait, &error)) ...
//     ... read, change and replace the project ...
//     lock.unlock(); // or when lock goes out of scope

#include <QString>

namespace pelnora
{

class FileLock
{
  public:
    enum class Mode { Wait, Try };

    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // The lock file of a guarded file: ".<name>.lock" beside the file that a
    // write to it reaches (its symbolic links followed), so that every path
    // to one file takes one lock (with a name too long for that, its start
    // and a hash of all of it).
    static QString lockFileFor(const QString &guarded);

    // Creates (when missing) and locks the lock file. False, with the reason
    // in error, when it can not be made, or with Mode::Try when another
    // holder has it (isBusy() is true then).
    bool lock(const QString &lockFile, Mode mode, QString *error = nullptr);
    // Removes the lock file and releases the lock.
    void unlock();
    bool isLocked() const { return fd_ >= 0; }
    bool isBusy() const { return busy_; }

  private:
    QString path_;
    int fd_ = -1;
    int slot_ = -1; // of the lock file among the files removed on a signal
    bool busy_ = false;
};

class FolderLock
{
  public:
    FolderLock() = default;
    ~FolderLock() { unlock(); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Locks the folder without waiting. False when another holder has it
    // (isBusy() true) or it can not be opened (the reason in error).
    bool tryLock(const QString &folder, QString *error = nullptr);
    void unlock();
    bool isBusy() const { return busy_; }

  private:
    int fd_ = -1;
    bool busy_ = false;
};

} // namespace pelnora
