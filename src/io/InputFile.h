#pragma once
// An input path of the command-line programs: what it is, what keeps it
// from being read as a sequence file, and, for a pipe or FIFO, a copy read
// once into a temporary file, so that detecting the format, the pre-scan and
// the import all read the same bytes.

#include <QString>
#include <cstdint>
#include <memory>

class QIODevice;
class QTemporaryFile;

namespace pelnora {

class InputFile {
  public:
    enum class Kind { Regular, Stream, Directory, Missing, BrokenLink, LinkLoop, Device, Other };

    // The largest stream that is copied.
    static constexpr std::int64_t MAX_STREAM_SIZE = std::int64_t(8) << 30;

    static Kind kindOf(const QString &path);
    // What a kind is, as a phrase: "a directory", "a pipe, FIFO or socket,
    // not a regular file", ...
    static QString kindText(Kind kind);
    // Why path can not be read at all, or empty when it can: "no such file
    // or directory", "a broken symbolic link to <target>", "a loop of
    // symbolic links", "its name is not UTF-8 text" (a missing path with
    // replacement characters), "a directory", "a
    // device, not a file", "not a regular file" or "not readable (<reason>)".
    // Of a stream only its kind is judged: nothing is read from it here.
    static QString problem(const QString &path);
    // Why a readable file holds no text the parsers read, or empty: "UTF-16
    // text, which is not read: save it as 8-bit text (ASCII or UTF-8)" or
    // "binary data, not a text file". Tells why a file's format is unknown.
    static QString textProblem(const QString &path);
    static QString textProblem(QIODevice &in);

    explicit InputFile(QString path);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // A regular file is read where it is; a stream is copied once. False
    // with the reason (a problem() text or the failure of the copy).
    bool open(QString *reason);
    // The file to read: the path itself, or the copy of a stream.
    QString path() const;
    // The path as given, for messages.
    const QString &name() const { return name_; }

  private:
    QString name_;
    std::unique_ptr<QTemporaryFile> copy_;
};

} // namespace pelnora
