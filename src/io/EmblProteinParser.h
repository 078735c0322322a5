#pragma once
// Builds one extProtein per CDS feature with a translation of an EMBL file,
// computes pI and MW and attaches the coding DNA.

#include "io/AbstractEmblParser.h"
#include "model/Protein.h"
#include "model/extProtein.h"

#include <QFileInfo>
#include <QString>
#include <vector>

namespace pelnora {

class ImportAcceptor;
class ProgressMonitor;

class EmblProteinParser : public AbstractEmblParser {
  public:
    EmblProteinParser(const QString &text, ImportAcceptor *acceptor);
    EmblProteinParser(const QFileInfo &file, ImportAcceptor *acceptor);
    explicit EmblProteinParser(const QFileInfo &file);

    void setProgressMonitor(ProgressMonitor *m) { monitor = m; }
    // The records (each an extProtein), in file order.
    const std::vector<ProteinPtr> &getList() const { return proteins; }
    int getOrganismGroup() const { return type; }

    // Parses and attaches the DNA; errors are reported in a box (with an
    // acceptor) or on standard error, and the records read so far are kept.
    void start();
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
    ProgressMonitor *monitor = nullptr;
    ImportAcceptor *acceptor = nullptr;
    std::vector<ProteinPtr> proteins;
    std::shared_ptr<extProtein> prot;
    QString organism;
    int progress = 0;
    int monitorMaximum = 0; // the maximum given to the monitor
    int type = OTHER;
    bool parsingcds = false;
};

} // namespace pelnora
