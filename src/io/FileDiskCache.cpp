/*
 * Appends zero-terminated records to one file and reads them back by starting offset. The
 * constructor opens the file and registers its path for removal at exit; deletion closes,
 * unregisters and removes it. Saving and loading move the same file position, so both hold the
 * mutex for the whole operation. openFile and syncFile take no lock themselves: their callers hold
 * it, except the constructor, which runs before the object can be shared.
 */
#include "io/FileDiskCache.h"

#include "base/Console.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <cstdlib>
#include <unistd.h>

namespace pelnora {

namespace {

// Files still to be removed when the program ends. The registry is never
// destroyed, so caches that outlive the exit handler (held by other static
// objects) can still unregister themselves.
class DeleteOnExit {
  public:
    void add(const QString &f)
    {
        QMutexLocker lock(&mutex);
        files.insert(f);
    }
    void forget(const QString &f)
    {
        QMutexLocker lock(&mutex);
        files.remove(f);
    }
    void removeAll()
    {
        QMutexLocker lock(&mutex);
        for (const QString &f : std::as_const(files))
            QFile::remove(f);
        files.clear();
    }

  private:
    QMutex mutex;
    QSet<QString> files;
};

DeleteOnExit &deleteOnExit()
{
    // Initialised once even when several threads arrive together, so the exit handler is
    // registered a single time.
    static DeleteOnExit *registry = [] {
        auto *r = new DeleteOnExit;
        std::atexit([] { deleteOnExit().removeAll(); });
        return r;
    }();
    return *registry;
}

constexpr qint64 kReadChunk = 4096;

} // namespace

FileDiskCache::FileDiskCache(const QString &file) : path(QFileInfo(file).absoluteFilePath())
{
    openFile();
}

FileDiskCache::~FileDiskCache()
{
    console::out(QStringLiteral("closing file..."));
    deleteFile();
}

void FileDiskCache::openFile()
{
    if (out.isOpen())
        out.close();
    out.setFileName(path);
    // ReadWrite without Truncate keeps what the file already holds, which clear() relies on.
    if (!out.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw DiskCacheError("cannot open cache file " + path.toStdString() + ": " +
                             out.errorString().toStdString());
    deleteOnExit().add(path);
}

void FileDiskCache::syncFile()
{
    // flush() empties Qt's side, then fsync() makes the system push its own buffers to the device.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw DiskCacheError("cannot write cache file " + path.toStdString());
}

std::int64_t FileDiskCache::saveBytes(const QByteArray &bytes)
{
    // The zero byte ends a record: "ab", zero, "cd" would come back as "ab".
    if (bytes.contains('\0'))
        throw DiskCacheError("cache records cannot hold a zero byte");
    QMutexLocker lock(&mutex);
    // On Unix a deleted file stays writable through its open handle, so isOpen() alone would let
    // records go into a file without a name.
    if (!out.isOpen() || !QFileInfo::exists(path))
        openFile();
    // Records "abc" and "de" in an empty file get offsets 0 and 4 and leave it 7 bytes long.
    const qint64 offset = out.size();
    if (!out.seek(offset))
        throw DiskCacheError("cannot seek in cache file " + path.toStdString());
    QByteArray record = bytes;
    record.append('\0');
    if (out.write(record) != record.size())
        throw DiskCacheError("cannot write cache file " + path.toStdString());
    syncFile();
    return offset;
}

QByteArray FileDiskCache::loadBytes(std::int64_t offset)
{
    QMutexLocker lock(&mutex);
    if (!out.isOpen())
        throw DiskCacheError("cache file is closed");
    if (offset < 0 || offset >= out.size() || !out.seek(offset))
        throw DiskCacheError("end of cache file");
    QByteArray result;
    for (;;) {
        const QByteArray chunk = out.read(kReadChunk);
        if (chunk.isEmpty())
            throw DiskCacheError("end of cache file");
        // A record may span several chunks. One of exactly 4096 bytes has its zero at index 0 of
        // the second chunk, which then adds nothing.
        const qsizetype zero = chunk.indexOf('\0');
        if (zero >= 0) {
            result.append(chunk.constData(), zero);
            return result;
        }
        result.append(chunk);
    }
}

std::int64_t FileDiskCache::getSize() const
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

bool FileDiskCache::clear()
{
    QMutexLocker lock(&mutex);
    try {
        openFile();
    } catch (const DiskCacheError &) {
        return false;
    }
    return true;
}

bool FileDiskCache::deleteFile()
{
    QMutexLocker lock(&mutex);
    out.close();
    deleteOnExit().forget(path);
    // A file that is already gone counts as success.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace pelnora
