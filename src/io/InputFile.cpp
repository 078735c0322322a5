#include "io/InputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace pelnora {

namespace {

// Bytes looked at to judge a text.
constexpr qint64 kProbe = 4096;

} // namespace

InputFile::Kind InputFile::kindOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st{};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ELOOP)
            return Kind::LinkLoop;
        struct stat link{};
        if (errno == ENOENT && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return Kind::BrokenLink;
        return Kind::Missing;
    }
    if (S_ISREG(st.st_mode))
        return Kind::Regular;
    if (S_ISDIR(st.st_mode))
        return Kind::Directory;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return Kind::Stream;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return Kind::Device;
    return Kind::Other;
}

QString InputFile::textProblem(QIODevice &in)
{
    // peek() leaves the read position alone, so the caller can still read the text from its start.
    const QByteArray head = in.peek(kProbe);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16 text, which is not read: save it as 8-bit text (ASCII or "
                              "UTF-8)");
    const qsizetype zero = head.indexOf('\0');
    if (zero >= 0) {
        // Text of two bytes a character without a byte-order mark: every
        // other byte of its ASCII letters is zero.
        int zeros[2] = {0, 0};
        for (qsizetype i = 0; i < head.size(); ++i)
            if (head[i] == '\0')
                ++zeros[i % 2];
        // Size / 2 is the number of bytes at even or at odd positions. One side must be at least
        // half zeros and the other less than an eighth. "ACGT" in two-byte form has 8 bytes with 0
        // and 4 zeros: 4 * 2 >= 4 and 0 * 8 < 4, so it is UTF-16. Eight zero bytes give 4 and 4,
        // and 4 * 8 is not below 4, so they are binary.
        if (std::max(zeros[0], zeros[1]) * 2 >= head.size() / 2 &&
            std::min(zeros[0], zeros[1]) * 8 < head.size() / 2)
            return QStringLiteral("UTF-16 text, which is not read: save it as 8-bit text (ASCII "
                                  "or UTF-8)");
        return QStringLiteral("binary data, not a text file");
    }
    return QString();
}

QString InputFile::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Regular:
        return QStringLiteral("a file");
    case Kind::Stream:
        return QStringLiteral("a pipe, FIFO or socket, not a regular file");
    case Kind::Directory:
        return QStringLiteral("a directory");
    case Kind::Missing:
        return QStringLiteral("no such file or directory");
    case Kind::BrokenLink:
        return QStringLiteral("a broken symbolic link");
    case Kind::LinkLoop:
        return QStringLiteral("a loop of symbolic links");
    case Kind::Device:
        return QStringLiteral("a device, not a file");
    case Kind::Other:
        break;
    }
    return QStringLiteral("not a regular file");
}

QString InputFile::problem(const QString &path)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::BrokenLink)
        return QStringLiteral("a broken symbolic link to ") + QFileInfo(path).symLinkTarget();
    if (kind == Kind::Stream)
        return QString();
    // A name given as text that is not UTF-8 text arrives with replacement
    // characters and names no file.
    if (kind == Kind::Missing && path.contains(QChar::ReplacementCharacter))
        return QStringLiteral("its name is not UTF-8 text");
    if (kind != Kind::Regular)
        return kindText(kind);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("not readable (") + f.errorString() + QLatin1Char(')');
    return QString();
}

QString InputFile::textProblem(const QString &path)
{
    QFile f(path);
    // No objection to the text is raised here for a file that can not be opened; problem() reports
    // that case.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return textProblem(f);
}

InputFile::InputFile(QString path) : name_(std::move(path)) {}

InputFile::~InputFile() = default;

bool InputFile::open(QString *reason)
{
    // Dropping an earlier copy first makes path() fall back to the given name if this call fails.
    copy_.reset();
    const QString why = problem(name_);
    if (!why.isEmpty()) {
        *reason = why;
        return false;
    }
    if (kindOf(name_) != Kind::Stream)
        return true;
    // A stream can be read only once: copy it.
    QFile in(name_);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *reason = QStringLiteral("not readable (") + in.errorString() + QLatin1Char(')');
        return false;
    }
    auto copy = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/pelnora-input-XXXXXX"));
    if (!copy->open()) {
        *reason = QStringLiteral("can not be copied (") + copy->errorString() + QLatin1Char(')');
        return false;
    }
    QByteArray block(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        // Negative is an error, zero the end of the stream. On this and the other early returns
        // the local copy is destroyed with its file, and copy_ stays empty.
        if (n < 0) {
            *reason = QStringLiteral("not readable (") + in.errorString() + QLatin1Char(')');
            return false;
        }
        if (n == 0)
            break;
        total += n;
        // Tested before writing, so an endless stream can not fill the disk; a stream of exactly
        // the limit is accepted.
        if (total > MAX_STREAM_SIZE) {
            *reason = QStringLiteral("more than %1 bytes").arg(MAX_STREAM_SIZE);
            return false;
        }
        if (copy->write(block.constData(), n) != n) {
            *reason = QStringLiteral("can not be copied (") + copy->errorString() + QLatin1Char(')');
            return false;
        }
    }
    // Readers open the copy by name through path(), so the buffered tail must be in the file by
    // now.
    if (!copy->flush()) {
        *reason = QStringLiteral("can not be copied (") + copy->errorString() + QLatin1Char(')');
        return false;
    }
    // From here the copy lives until the next open() or the end of this object, so a path() result
    // must not be used beyond that.
    copy_ = std::move(copy);
    return true;
}

QString InputFile::path() const { return copy_ ? copy_->fileName() : name_; }

} // namespace pelnora
