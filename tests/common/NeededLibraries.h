#pragma once
// The shared libraries a program needs, as "readelf -d" lists them, in tests
// that check what a program links.

#include <QProcess>
#include <QString>
#include <optional>

namespace pelnora::testsupport {

// The program's dynamic section with its NEEDED entries; none when readelf
// (binutils) is not installed, empty when it does not finish.
inline std::optional<QString> neededLibraries(const QString &program)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    if (!readelf.waitForStarted(5000))
        return std::nullopt;
    if (!readelf.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(readelf.readAllStandardOutput());
}

} // namespace pelnora::testsupport
