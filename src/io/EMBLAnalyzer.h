#pragma once
// Pre-scan of an EMBL file: counts the CDS features and records the organism
// and the organism group. Parses once, lazily or through run().

#include "io/AbstractEmblParser.h"

#include <QFileInfo>
#include <QString>

namespace pelnora {

class ParserListener;

class EMBLAnalyzer : public AbstractEmblParser {
  public:
    explicit EMBLAnalyzer(const QFileInfo &file);
    explicit EMBLAnalyzer(const QString &text);

    void setParserListener(ParserListener *l) { listener = l; }
    // Parses (once) and tells the listener whether that worked.
    void run();
    // -1 after a read error.
    int getProteinCount();
    // Null when no organism was found or after a read error.
    QString getOrganism();
    // 5 (other) after a read error.
    int getOrganismGroup();
    // The read error of the parse, or empty.
    const QString &getReadError() const { return readError; }
    // With off, a read error is only kept for getReadError, not printed.
    void setPrintReadErrors(bool on) { printReadErrors = on; }

  protected:
    void startCDSRNA(const QString &key, const std::vector<CodingArea> &areas) override;
    void setTaxonomy(const QString &) override {}
    void setOrganismGroup(int code) override { group = code; }
    void setOrganism(const QString &text) override { organism = text; }
    void setEMBLAccession(const QString &) override {}
    void parsingStopped() override {}
    void endCDSRNA(const QString &, const std::vector<CodingArea> &) override {}
    void element(const QString &, const QString &) override {}
    void EMBLFeature(const QString &, const QString &) override {}

  private:
    // Parses when not yet parsed; false (trace printed) on a read error.
    bool ensureParsed();

    int protcount = 0;
    ParserListener *listener = nullptr;
    QString organism;
    int group = OTHER;
    bool isparsed = false;
    bool printReadErrors = true;
    QString readError;
};

} // namespace pelnora
