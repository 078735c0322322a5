#pragma once
// What the EMBL and GenBank readers share: the source (a file, or a text
// parsed instead), its length, a line reader over it, the value of a
// qualifier, and the private scratch file that holds the bases of the
// sequence sections back to back, read back by seeking.

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QFile;
class QIODevice;
class QTemporaryFile;

namespace pelnora {

class LineReader;
class MessageLog;

// The value of a qualifier, the text after its "=": without the enclosing
// quotes when it begins with one and a second quote closes it on the line
// (the last one), else as it stands.
std::string_view qualifierValue(std::string_view afterEquals);

class FlatFileParser {
  public:
    virtual ~FlatFileParser();
    FlatFileParser(const FlatFileParser &) = delete;
    FlatFileParser &operator=(const FlatFileParser &) = delete;

    // Reads the source once and reports through the format's callbacks.
    // Throws SourceReadError on input/output errors.
    virtual void startParsing() = 0;

    // Length of the source: the file's size in bytes or the text's length.
    std::int64_t sourceLength() const;
    // The name messages give the file (its path unless set): the path the
    // user gave for a copy read in its place.
    void setSourceName(const QString &name) { sourceName_ = name; }
    QString sourceName() const { return sourceName_.isEmpty() ? sourceFile.filePath() : sourceName_; }

    // Upper case, read from the end: A<->T, G<->C, other characters kept.
    virtual QString getRevComplement(const QString &dna) const;
    // Writes the bases of the source's sequence sections, back to back, into
    // the given file. Throws SourceReadError.
    virtual void extractDNA(const QString &path);

  protected:
    // Where one sequence section lies in the scratch file.
    struct DnaSection {
        std::int64_t offset = -1; // -1: no such section
        std::int64_t length = 0;
    };

    // Appends the bases of sequence lines to a device in large writes and
    // counts where they are.
    class DnaWriter {
      public:
        explicit DnaWriter(QIODevice &out);
        // Keeps only the count of the bases (position), writes nothing.
        DnaWriter();
        // The characters of line that are neither white space nor digits.
        void addBases(std::string_view line);
        // Offset of the next base.
        std::int64_t position() const;
        // Writes what is buffered. Throws SourceReadError.
        void finish();

      private:
        void writeOut();

        QIODevice *out_ = nullptr;
        std::string buffer_;
        std::int64_t written_ = 0;
    };

    explicit FlatFileParser(const QFileInfo &file);
    explicit FlatFileParser(const QString &text);

    bool hasFile() const { return hasFile_; }
    // A line reader over the file or the text. Throws SourceReadError.
    std::unique_ptr<LineReader> openSource() const;
    // A part of the file's bytes, read in its place by openSource (the
    // source still counts as the file); lines are numbered from
    // firstLine + 1.
    void readBytesInstead(const QByteArray &bytes, std::int64_t firstLine)
    {
        sourceBytes_ = bytes;
        hasBytes_ = true;
        lineOffset_ = firstLine;
    }
    // The number of lines before the first line openSource reads.
    std::int64_t lineOffset() const { return lineOffset_; }

    // Writes the bases of every sequence section into out and records where
    // each lies. Throws SourceReadError.
    virtual void extractDNAInto(QIODevice &out) = 0;

    // A new scratch file in the temporary folder (removed with the object).
    static std::unique_ptr<QTemporaryFile> newScratchFile();
    // Makes the scratch file through extractDNAInto unless it is there; a
    // failure, or one told by deferDNAError, is printed once as
    // "IOException:<reason>" and makes every later call false.
    bool openDNA();
    // Takes a scratch file written in another way; false with the reason
    // when it can not be read back.
    bool adoptDNA(std::unique_ptr<QTemporaryFile> file, QString *error);
    // A failure of a scratch file written while parsing, told on first use.
    void deferDNAError(const QString &reason) { deferredDNAError = reason; }
    // Closes and removes the scratch file (it is made again when needed).
    void releaseDNA();
    // Whether the interval (1-based, inclusive) lies inside the section;
    // tells it (as an error message of the parse) when not.
    bool sectionHolds(const DnaSection &section, std::int64_t start, std::int64_t stop);
    // "IOException:" and the reason, as an error message of the parse.
    void printIOError(const QString &reason);
    // Where the messages of the parse go (MessageLog): told at once when null.
    MessageLog *messages = nullptr;
    // Bases start to stop (1-based, inclusive) of a section of the scratch
    // file (opened by openDNA before), upper case or reverse complemented;
    // empty when it is not open. A range outside the
    // section, or a read error, prints "IOException:..." and gives an empty
    // text with *ok false.
    QString sectionDNA(const DnaSection &section, std::int64_t start, std::int64_t stop,
                       bool complement, bool *ok);

    const QFileInfo sourceFile;
    const QString sourceText;

  private:
    QString sourceName_;
    bool hasFile_ = false;
    QByteArray sourceBytes_;
    bool hasBytes_ = false;
    std::int64_t lineOffset_ = 0;
    std::unique_ptr<QTemporaryFile> dna; // the scratch file (its name removed once read)
    std::unique_ptr<QFile> dnaReader;    // unbuffered reader on it
    int lastHandle = -1;                 // one more descriptor of it, closed last
    bool dnaFailed = false;
    QString deferredDNAError;
    QByteArray window; // bytes of the scratch file read ahead
    std::int64_t windowStart = 0;
    std::int64_t windowLength = 0;
};

} // namespace pelnora
