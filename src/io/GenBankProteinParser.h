#pragma once
// Builds one extProtein per CDS feature of a GenBank file (with or without a
// translation), with pI and MW computed. No DNA is attached.

#include "io/AbstractGenBankParser.h"
#include "model/Protein.h"
#include "model/extProtein.h"

#include <QFileInfo>
#include <QString>
#include <vector>

namespace pelnora {

class ImportAcceptor;
class ProgressMonitor;

class GenBankProteinParser : public AbstractGenBankParser {
  public:
    GenBankProteinParser(const QString &text, ImportAcceptor *acceptor);
    GenBankProteinParser(const QFileInfo &file, ImportAcceptor *acceptor);
    explicit GenBankProteinParser(const QFileInfo &file);

    void setProgressMonitor(ProgressMonitor *m) { monitor = m; }
    // The records (each an extProtein), in file order.
    const std::vector<ProteinPtr> &getList() const { return proteins; }

    // Sets the monitor's maximum, parses; a read error is shown in a box
    // when an acceptor is set, and the records read so far are kept.
    void start();
    // start(), closes the monitor and hands a new list to the acceptor.
    void run();

    void setOrganism(const QString &text) override { organism = text; }

  protected:
    void startFeature(const QString &key, const QString &location) override;
    void endFeature(const QString &key, const QString &location) override;
    void element(const QString &name, const QString &value) override;

  private:
    ProgressMonitor *monitor = nullptr;
    ImportAcceptor *acceptor = nullptr;
    std::vector<ProteinPtr> proteins;
    std::shared_ptr<extProtein> prot;
    QString organism;
    int progress = 0;
    int monitorMaximum = 0; // the maximum given to the monitor
    bool cds = false;
};

} // namespace pelnora
