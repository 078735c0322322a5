#pragma once
// Line-oriented, callback-driven reader of GenBank flat files: reports the
// organism, the start and end of every feature (header keywords count as
// features too) and every qualifier.

#include <QFileInfo>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

class QFile;
class QIODevice;
class QTemporaryFile;

namespace pelnora {

class AbstractGenBankParser {
  public:
    explicit AbstractGenBankParser(const QFileInfo &file);
    explicit AbstractGenBankParser(const QString &text);
    virtual ~AbstractGenBankParser();
    AbstractGenBankParser(const AbstractGenBankParser &) = delete;
    AbstractGenBankParser &operator=(const AbstractGenBankParser &) = delete;

    // Reads the source once and reports through the callbacks. Throws
    // SourceReadError on input/output errors.
    virtual void startParsing();

    // Length of the source: the file's size in bytes or the text's length.
    std::int64_t sourceLength() const;

    // DNA of the records (a developer facility; the import attaches none).
    virtual QString getRevComplement(const QString &dna) const;
    // Writes the bases after "ORIGIN" up to "//" of every record, back to
    // back, into the given file. Throws SourceReadError.
    virtual void extractDNA(const QString &path);
    // The DNA of one interval (1-based, inclusive) of the record with the
    // given accession (the text after "ACCESSION"), upper case or reverse
    // complemented; empty, with a message on standard error, when there is
    // no such interval. The bases live in a private scratch file.
    virtual QString getDNASequence(const QString &accession, std::int64_t start,
                                   std::int64_t stop, bool complement);

  protected:
    virtual void startFeature(const QString &key, const QString &location) = 0;
    virtual void setOrganism(const QString &text) = 0;
    virtual void endFeature(const QString &key, const QString &location) = 0;
    virtual void element(const QString &name, const QString &value) = 0;

    QFileInfo gbk;
    QString gbkdata;

  private:
    struct Section {
        std::int64_t offset = 0;
        std::int64_t length = 0;
    };
    void extractDNAInto(QIODevice &out);
    bool openDNA();

    bool hasFile_ = false;
    std::unique_ptr<QTemporaryFile> dna;
    std::unique_ptr<QFile> dnaReader;
    bool dnaFailed = false;
    QHash<QString, Section> sections;
};

} // namespace pelnora
