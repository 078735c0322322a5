#pragma once
// An append-only store of byte strings in one temporary file, for keeping
// the sequences of very large protein lists out of memory. Each record is
// the stored bytes followed by one zero byte and is known by the offset of
// its first byte. Every write goes through to the storage device at once.
//
// The file is removed when the cache is destroyed and, at the latest, when
// the program ends. Reads and writes share one file position; a mutex keeps
// calls from different threads apart.

#include "base/Error.h"
#include "model/DiskCache.h"

#include <QFile>
#include <QMutex>
#include <QString>
#include <stdexcept>

namespace pelnora {

class DiskCacheError : public Error {
  public:
    using Error::Error;
};

class FileDiskCache : public DiskCache {
  public:
    // Opens (creating when missing) file for reading and writing; throws
    // DiskCacheError when it cannot be opened.
    explicit FileDiskCache(const QString &file);
    // Prints "closing file...", closes and deletes the file.
    ~FileDiskCache() override;

    FileDiskCache(const FileDiskCache &) = delete;
    FileDiskCache &operator=(const FileDiskCache &) = delete;

    // Appends one record and returns its offset. A file deleted from outside
    // is created again first (older offsets are then invalid). Throws
    // DiskCacheError on an input/output error and for bytes holding a zero
    // byte, which could not be read back.
    std::int64_t saveBytes(const QByteArray &bytes) override;
    // The record starting at offset; throws DiskCacheError when the file ends
    // before the record's zero byte.
    QByteArray loadBytes(std::int64_t offset) override;

    // The file length; 0 when it cannot be read.
    std::int64_t getSize() const;
    // Closes the file and opens it again (the content stays).
    bool clear();
    // Closes the file and deletes it.
    bool deleteFile();

    QString fileName() const { return path; }

  private:
    void openFile();
    void syncFile();

    QString path;
    QFile out;
    mutable QMutex mutex;
};

} // namespace pelnora
