#pragma once
// Line-oriented, callback-driven reader of GenBank flat files: reports the
// organism, the start and end of every feature (header keywords count as
// features too) and every qualifier.

#include <QFileInfo>
#include <QString>
#include <cstdint>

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

  protected:
    virtual void startFeature(const QString &key, const QString &location) = 0;
    virtual void setOrganism(const QString &text) = 0;
    virtual void endFeature(const QString &key, const QString &location) = 0;
    virtual void element(const QString &name, const QString &value) = 0;

    QFileInfo gbk;
    QString gbkdata;

  private:
    bool hasFile_ = false;
};

} // namespace pelnora
