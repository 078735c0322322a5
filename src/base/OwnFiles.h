#pragma once
// The files a run makes for itself beside the files it writes: the
// temporary file of the atomic writer (".<name>.tmp-XXXXXX") and the lock
// file of a FileLock (".<name>.lock"). Each is held with flock while it is
// in use, so that one left behind by a run that ended can be told from one
// in use.
//
// While a file is registered here, SIGTERM, SIGINT and SIGHUP remove it
// before the program ends as those signals end it (the handlers are set up
// with the first file, and only for signals whose handling is the default).
// Before a folder is first written to, stale files of these names that no
// live process holds are removed from it.

#include <QByteArray>
#include <QString>

namespace pelnora::ownfiles {

// Registers a path to remove on those signals; returns its slot, or -1 when
// every slot is taken (the file is then only not removed on a signal).
int add(const QByteArray &path);
// Forgets a slot of add (-1 is ignored).
void remove(int slot);

// Once per folder and process: removes the temporary and lock files of our
// naming in folder that no live process holds and that did not change for a
// minute. A lock file is removed only while it is empty (ours always are).
void removeStale(const QString &folder);

// The bytes of a file name to which extra bytes of our naming are added:
// the name itself while the whole fits the file system's limit of 255
// bytes, else its start and a hash of all of it (the same in every run).
QByteArray fittedName(const QByteArray &name, qsizetype extra);

// Whether a file name is of our naming: ".<name>.tmp-XXXXXX" or ".<name>.lock".
bool isTemporaryName(const QString &fileName);
bool isLockName(const QString &fileName);

} // namespace pelnora::ownfiles
