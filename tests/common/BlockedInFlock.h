#pragma once
// Whether a thread is blocked in flock(2), read from the kernel's record of
// the system call each thread is in (/proc/<pid>/task/<tid>/syscall). It is
// the positive sign that a run waits for a lock, where a pause would only
// make it likely that it got there.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <sys/syscall.h>

namespace pelnora::testsupport
{

// Whether task tid of process pid is inside flock now.
inline bool inFlock(qint64 pid, qint64 tid)
{
    QFile f(QStringLiteral("/proc/%1/task/%2/syscall").arg(pid).arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The number of the call first; "running" while the thread runs.
    bool ok = false;
    const long call = f.readAll().split(' ').value(0).trimmed().toLong(&ok);
    return ok && call == SYS_flock;
}

// Waits until task tid of process pid (with tid below 0: any of its threads)
// is blocked in flock; false when that has not happened within ms.
inline bool waitUntilBlockedInFlock(qint64 pid, qint64 tid = -1, int ms = 20000)
{
    for (QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(1)) {
        const QStringList tasks = tid >= 0 ? QStringList{QString::number(tid)}
                                           : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &task : tasks)
            if (inFlock(pid, task.toLongLong()))
                return true;
    }
    return false;
}

} // namespace pelnora::testsupport
