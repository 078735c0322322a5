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

enum class CallState { InFlock, Elsewhere, Unknown };

// Whether task tid of process pid is inside flock now; Unknown where the
// kernel keeps no such record (or shows it to no one but a tracer).
inline CallState callOf(qint64 pid, qint64 tid)
{
    QFile f(QStringLiteral("/proc/%1/task/%2/syscall").arg(pid).arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return QFile::exists(f.fileName()) || !QFile::exists(QStringLiteral("/proc/self/syscall"))
                   ? CallState::Unknown
                   : CallState::Elsewhere; // the task has not started or has ended
    // The number of the call first; "running" while the thread runs.
    bool ok = false;
    const QByteArray text = f.readAll();
    if (text.isEmpty())
        return CallState::Unknown;
    const long call = text.split(' ').value(0).trimmed().toLong(&ok);
    return ok && call == SYS_flock ? CallState::InFlock : CallState::Elsewhere;
}

// Waits until task tid of process pid (with tid below 0: any of its threads)
// is blocked in flock; false when that has not happened within ms. Where the
// kernel does not tell, it can only wait a while and return true.
inline bool waitUntilBlockedInFlock(qint64 pid, qint64 tid = -1, int ms = 20000)
{
    for (QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(1)) {
        const QStringList tasks = tid >= 0 ? QStringList{QString::number(tid)}
                                           : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &task : tasks) {
            switch (callOf(pid, task.toLongLong())) {
            case CallState::InFlock:
                return true;
            case CallState::Unknown:
                QThread::msleep(300);
                return true;
            case CallState::Elsewhere:
                break;
            }
        }
    }
    return false;
}

} // namespace pelnora::testsupport
