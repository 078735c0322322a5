#pragma once
// Line-oriented, callback-driven reader of GenBank flat files: reports the
// organism, the start and end of every feature (header keywords count as
// features too) and every qualifier.

#include "io/FlatFileParser.h"

#include <QFileInfo>
#include <QHash>
#include <QString>
#include <cstdint>

namespace pelnora {

class AbstractGenBankParser : public FlatFileParser {
  public:
    explicit AbstractGenBankParser(const QFileInfo &file);
    explicit AbstractGenBankParser(const QString &text);

    // Reads the source once and reports through the callbacks. Throws
    // SourceReadError on input/output errors.
    void startParsing() override;

    // The DNA of one interval (1-based, inclusive) of the record with the
    // given accession (the text after "ACCESSION"), upper case or reverse
    // complemented; empty, with a message on standard error, when there is
    // no such interval. A developer facility: the import attaches no DNA.
    virtual QString getDNASequence(const QString &accession, std::int64_t start,
                                   std::int64_t stop, bool complement);

  protected:
    virtual void startFeature(const QString &key, const QString &location) = 0;
    virtual void setOrganism(const QString &text) = 0;
    virtual void endFeature(const QString &key, const QString &location) = 0;
    virtual void element(const QString &name, const QString &value) = 0;

    // The bases after "ORIGIN" up to "//" of every record.
    void extractDNAInto(QIODevice &out) override;

    // The source: the file, or the text parsed instead.
    const QFileInfo &gbk;
    const QString &gbkdata;

  private:
    QHash<QString, DnaSection> sections;
};

} // namespace pelnora
