#include "io/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pelnora {

namespace {
// Small enough to stay in the processor's cache; a longer line grows it.
constexpr qsizetype chunkSize = 64 * 1024;
}

QString openErrorDescription(const QString &path, const QFile &file)
{
    // The reason is the one QFile recorded, except for a path that does not exist, which gets one
    // fixed wording.
    QString reason = file.errorString();
    if (!QFile::exists(path))
        reason = QStringLiteral("No such file or directory");
    return path + QStringLiteral(" (") + reason + QStringLiteral(")");
}

LineReader::LineReader(const QString &path, const QString &name)
    : file_(path), path_(name.isEmpty() ? path : name), isFile_(true)
{
    // The description starts with the path, so overwriting its first path.size() characters puts
    // the display name there and keeps the reason.
    if (!file_.open(QIODevice::ReadOnly)) {
        QString description = openErrorDescription(path, file_);
        if (!name.isEmpty())
            description.replace(0, path.size(), name);
        throw SourceReadError(description.toStdString());
    }
    buf_.resize(chunkSize);
}

// With eof_ set from the start, fill() returns before it touches file_ or writes to buf_, so the
// text is scanned in place.
LineReader::LineReader(const QByteArray &text) : eof_(true), buf_(text), end_(text.size()) {}

bool LineReader::fill()
{
    if (eof_)
        return false;
    // Unread bytes move to the front to make room. With pos_ 65000 and end_ 65536, 536 bytes move
    // and 65000 become free.
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.constData() + pos_, static_cast<size_t>(end_ - pos_));
        end_ -= pos_;
        pos_ = 0;
    }
    // Still full after the move means one unfinished line takes the whole buffer. readPiece asks
    // for more only while it holds at most MAX_LINE_LENGTH + 1 bytes, so doubling from 64 KiB ends
    // at 2 MiB.
    if (end_ == buf_.size())
        buf_.resize(buf_.size() * 2);
    const qint64 n = file_.read(buf_.data() + end_, buf_.size() - end_);
    if (n < 0)
        throw SourceReadError((path_ + QStringLiteral(": ") + file_.errorString()).toStdString());
    if (n == 0) {
        eof_ = true;
        return false;
    }
    end_ += n;
    return true;
}

SourceReadError LineReader::lineTooLong() const
{
    // An in-memory text has no path, so its message starts at the line number.
    const QString where = path_.isEmpty() ? QString() : path_ + QStringLiteral(": ");
    return SourceReadError(QStringLiteral("%1line %2 is longer than %3 bytes")
                               .arg(where)
                               .arg(lineNo_)
                               .arg(MAX_LINE_LENGTH)
                               .toStdString());
}

bool LineReader::readLine(std::string_view &line)
{
    bool continues = false;
    if (!readPiece(line, continues))
        return false;
    // The first piece has already been counted, so the message names the right line.
    if (continues)
        throw lineTooLong();
    return true;
}

bool LineReader::readPiece(std::string_view &piece, bool &continues)
{
    // A line of MAX_LINE_LENGTH bytes with its terminator is still one piece.
    constexpr size_t window = static_cast<size_t>(MAX_LINE_LENGTH) + 1;
    if (atStart_) {
        // A UTF-8 byte-order mark before the first line is not part of it.
        atStart_ = false;
        while (end_ - pos_ < 3 && fill()) {
        }
        if (end_ - pos_ >= 3 && std::memcmp(buf_.constData() + pos_, "\xEF\xBB\xBF", 3) == 0)
            pos_ += 3;
    }
    for (;;) {
        const char *base = buf_.constData();
        const char *p = base + pos_;
        const size_t avail = static_cast<size_t>(end_ - pos_);
        const size_t look = std::min(avail, window);
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', look));
        const size_t scan = nl ? static_cast<size_t>(nl - p) : look;
        const char *cr = static_cast<const char *>(std::memchr(p, '\r', scan));
        if (cr) {
            // A "\r" as the last byte may be the first half of "\r\n".
            if (cr + 1 == base + end_ && !eof_) {
                fill();
                continue;
            }
            piece = std::string_view(p, static_cast<size_t>(cr - p));
            qsizetype next = (cr - base) + 1;
            if (next < end_ && base[next] == '\n')
                ++next;
            pos_ = next;
            break;
        }
        if (nl) {
            piece = std::string_view(p, scan);
            pos_ = (nl - base) + 1;
            break;
        }
        if (avail >= window) {
            // No line end within the limit: the next piece of a long line.
            pieceStartsLine_ = !midLine_;
            if (!midLine_)
                ++lineNo_;
            midLine_ = true;
            piece = std::string_view(p, static_cast<size_t>(MAX_LINE_LENGTH));
            pos_ += MAX_LINE_LENGTH;
            continues = true;
            return true;
        }
        if (fill())
            continue;
        if (pos_ >= end_) {
            if (!midLine_)
                return false;
            // The input ends right after a piece.
            piece = std::string_view();
            pieceStartsLine_ = false;
            midLine_ = false;
            continues = false;
            return true;
        }
        piece = std::string_view(buf_.constData() + pos_, static_cast<size_t>(end_ - pos_));
        pos_ = end_;
        break;
    }
    pieceStartsLine_ = !midLine_;
    if (!midLine_)
        ++lineNo_;
    midLine_ = false;
    continues = false;
    return true;
}

void LineReader::close()
{
    if (isFile_)
        file_.close();
    eof_ = true;
    pos_ = end_ = 0;
}

bool spaceThenRest(std::string_view rest, std::string_view *group)
{
    if (rest.empty() || !isAsciiSpace(rest[0]))
        return false;
    size_t k = 1;
    while (k < rest.size() && isAsciiSpace(rest[k]))
        ++k;
    if (k < rest.size()) {
        *group = rest.substr(k);
        return true;
    }
    if (rest.size() < 2)
        return false;
    *group = rest.substr(rest.size() - 1);
    return true;
}

} // namespace pelnora
