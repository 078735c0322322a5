#pragma once
// Fast line reader over a file or an in-memory text for the sequence parsers.
// Lines end at "\n", "\r\n" or a lone "\r" (the terminator is not part of the
// line). Lines are byte views in the platform's encoding (UTF-8); a view is
// valid until the next readLine call.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace pelnora {

// An input/output error of a parser's source; what() is the description.
class SourceReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The description of a failure to open path: "path (reason)".
QString openErrorDescription(const QString &path, const QFile &file);

class LineReader {
  public:
    // Opens the file; throws SourceReadError when it cannot be read.
    explicit LineReader(const QString &path);
    // Reads the text (as UTF-8).
    explicit LineReader(const QByteArray &text);
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line; false at the end of the input. Throws SourceReadError
    // on a read error.
    bool readLine(std::string_view &line);
    void close();

  private:
    bool fill();

    QFile file_;
    bool isFile_ = false;
    bool eof_ = false;
    QByteArray buf_;
    qsizetype pos_ = 0; // start of the unread data in buf_
    qsizetype end_ = 0; // end of the valid data in buf_
};

// Small text helpers shared by the parsers (bytes are ASCII-tested).
constexpr bool isJavaSpace(char c)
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
// Removes leading and trailing characters up to U+0020 (control characters and
// the blank).
QString javaTrim(const QString &s);
// The pattern "\s+(.+)" after a keyword, with a prefix match: rest must start with
// white space and hold at least one more character; the group is the text
// after the white space, or its last character when the rest is all white.
bool spaceThenRest(std::string_view rest, std::string_view *group);

} // namespace pelnora
