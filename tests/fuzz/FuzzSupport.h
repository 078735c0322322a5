#pragma once
// Shared set-up of the parser fuzz targets: standard output is silenced and the
// input is also offered as a file, so that the file paths (DNA cutting) run.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <unistd.h>

namespace fuzzsupport {

inline void silence()
{
    std::freopen("/dev/null", "w", stdout);
}

// A scratch file of this process holding the input.
inline QString asFile(const uint8_t *data, size_t size)
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/pelnora-fuzz-%1.txt").arg(::getpid());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    f.close();
    return path;
}

} // namespace fuzzsupport
