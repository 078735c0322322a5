#pragma once
// Fast line reader over a file or an in-memory text for the sequence parsers.
// Lines end at "\n", "\r\n" or a lone "\r" (the terminator is not part of the
// line). Lines are byte views in the platform's encoding (UTF-8); a view is
// valid until the next read.
//
// A UTF-8 byte-order mark at the start of the input is skipped.
//
// A line is kept in memory only up to MAX_LINE_LENGTH bytes: readLine refuses
// a longer one, and readPiece hands it over in pieces (for sequence lines,
// which the parsers stream), so that input without line ends (such as
// /dev/zero) never grows one buffer without bound.

#include "base/Error.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace pelnora {

// An input/output error of a parser's source; what() is the description.
class SourceReadError : public Error {
  public:
    using Error::Error;
};

// The description of a failure to open path: "path (reason)".
QString openErrorDescription(const QString &path, const QFile &file);

class LineReader {
  public:
    // Bytes of the longest line kept in one piece.
    static constexpr qsizetype MAX_LINE_LENGTH = qsizetype(1) << 20;

    // Opens the file; throws SourceReadError when it cannot be read. Messages
    // name the file as name when one is given (the path otherwise).
    explicit LineReader(const QString &path, const QString &name = QString());
    // Reads the text (as UTF-8).
    explicit LineReader(const QByteArray &text);
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line; false at the end of the input. Throws SourceReadError
    // on a read error and for a line longer than MAX_LINE_LENGTH
    // ("<file>: line <n> is longer than <max> bytes").
    bool readLine(std::string_view &line);
    // The next line or, of a longer line, its next MAX_LINE_LENGTH bytes;
    // continues is true while more of the same line follows. False at the
    // end of the input. Throws SourceReadError on a read error.
    bool readPiece(std::string_view &piece, bool &continues);
    // Number of the line the last piece belongs to (1 for the first line).
    std::int64_t lineNumber() const { return lineNo_; }
    // Whether the last piece is the start of its line (not a further piece).
    bool pieceStartsLine() const { return pieceStartsLine_; }
    // The error of a line that is too long, for a reader that refuses one
    // it got by readPiece.
    SourceReadError lineTooLong() const;
    void close();

  private:
    bool fill();

    QFile file_;
    QString path_;
    bool isFile_ = false;
    bool eof_ = false;
    bool midLine_ = false; // the last piece did not end its line
    bool pieceStartsLine_ = true;
    bool atStart_ = true; // nothing read yet (a byte-order mark is skipped)
    std::int64_t lineNo_ = 0;
    QByteArray buf_;
    qsizetype pos_ = 0; // start of the unread data in buf_
    qsizetype end_ = 0; // end of the valid data in buf_
};

// Small text helpers shared by the parsers (bytes are ASCII-tested).
constexpr bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\x0B' || c == '\f' || c == '\r';
}
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool startsWith(std::string_view s, std::string_view p)
{
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}
inline QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// The pattern "\s+(.+)" after a keyword, with a prefix match: rest must start with
// white space and hold at least one more character; the group is the text
// after the white space, or its last character when the rest is all white.
bool spaceThenRest(std::string_view rest, std::string_view *group);

} // namespace pelnora
