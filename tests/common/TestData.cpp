/*
 * Resolves test data names to readable paths and reads sequences from FASTA files. A plain file
 * wins over its packed twin; otherwise testDataFile has gunzip unpack the twin into a temporary
 * folder shared by all callers, and later requests reuse that copy. fastaSequences opens its file
 * through the same lookup, so it reads packed data too.
 */
#include "common/TestData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <zlib.h>

namespace pelnora::testsupport {

namespace {

// Unpacks the gzip file from into to; false on any error.
bool gunzip(const QString &from, const QString &to)
{
    gzFile in = gzopen(QFile::encodeName(from).constData(), "rb");
    if (!in)
        return false;
    QFile out(to);
    bool ok = QDir().mkpath(QFileInfo(to).path()) && out.open(QIODevice::WriteOnly);
    char buffer[1 << 16];
    while (ok) {
        const int n = gzread(in, buffer, sizeof buffer);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        ok = out.write(buffer, n) == n;
    }
    gzclose(in);
    out.close();
    // A partial file must not stay, since testDataFile takes an existing target as fully unpacked.
    if (!ok)
        QFile::remove(to);
    return ok;
}

} // namespace

QString testDataFile(const QString &relative)
{
    const QString plain = QStringLiteral(PELNORA_TEST_DATA_DIR "/") + relative;
    if (QFileInfo::exists(plain))
        return plain;
    const QString packed = plain + QStringLiteral(".gz");
    if (!QFileInfo::exists(packed))
        return plain;

    static std::mutex lock;
    static std::unique_ptr<QTemporaryDir> unpacked;
    // Held through the unpacking, so no other thread finds a half-written target.
    std::lock_guard<std::mutex> guard(lock);
    if (!unpacked)
        unpacked = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                   QStringLiteral("/pelnora-testdata-XXXXXX"));
    const QString target = unpacked->filePath(relative);
    if (QFileInfo::exists(target) || gunzip(packed, target))
        return target;
    return plain;
}

std::vector<QString> fastaSequences(const QString &relative, int max)
{
    QFile f(testDataFile(relative));
    std::vector<QString> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QString cur;
    bool inRecord = false;
    while (!f.atEnd() && int(out.size()) < max) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('>'))) {
            if (inRecord)
                out.push_back(cur);
            cur.clear();
            inRecord = true;
        } else {
            cur += line;
        }
    }
    // The last record has no header after it to push it. With max 2 and three records, the third
    // header pushes the second and ends the loop with cur empty; the size check keeps that out.
    if (inRecord && int(out.size()) < max)
        out.push_back(cur);
    return out;
}

} // namespace pelnora::testsupport
