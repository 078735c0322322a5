#pragma once
// Builds one extProtein per CDS feature with a translation of an EMBL file,
// computes pI and MW and attaches the coding DNA.

#include "io/AbstractEmblParser.h"
#include "io/ProteinCollector.h"

#include <QFileInfo>
#include <QString>
#include <vector>

namespace pelnora {

class EmblProteinParser : public AbstractEmblParser, public ProteinCollector {
  public:
    EmblProteinParser(const QString &text, ImportAcceptor *acceptor);
    EmblProteinParser(const QFileInfo &file, ImportAcceptor *acceptor);
    explicit EmblProteinParser(const QFileInfo &file);

    int getOrganismGroup() const { return type; }

    // Parses and attaches the DNA; errors are reported in a box (with an
    // acceptor) or on standard error, and the records read so far are kept.
    void start();
    // With off, the records get no DNA (for a caller that does not use it):
    // only an interval outside its sequence is still told, as with the DNA.
    void setKeepDNA(bool keep) { collectDNAPlacesOnly(!keep); }
    // With a log, every message of start() (lines and boxes) is kept there
    // in order instead of told (MessageLog::replay tells them).
    void setMessageLog(MessageLog *log)
    {
        messages = log;
        messageLog = log;
    }
    // start(), closes the monitor and hands a new list of the records to
    // the acceptor.
    void run();

  protected:
    void startCDSRNA(const QString &key, const std::vector<CodingArea> &areas) override;
    void setTaxonomy(const QString &) override {}
    void setOrganismGroup(int code) override { type = code; }
    void setOrganism(const QString &text) override { organism = text; }
    void setEMBLAccession(const QString &) override {}
    void parsingStopped() override {}
    void endCDSRNA(const QString &key, const std::vector<CodingArea> &areas) override;
    void element(const QString &name, const QString &value) override;
    void EMBLFeature(const QString &, const QString &) override {}

  private:
    int type = OTHER;
    bool parsingcds = false;
};

} // namespace pelnora
