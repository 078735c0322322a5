#pragma once
// Builds one extProtein per CDS feature of a GenBank file (with or without a
// translation), with pI and MW computed. No DNA is attached.

#include "io/AbstractGenBankParser.h"
#include "io/ProteinCollector.h"

#include <QFileInfo>
#include <QString>

namespace pelnora {

class GenBankProteinParser : public AbstractGenBankParser, public ProteinCollector {
  public:
    GenBankProteinParser(const QString &text, ImportAcceptor *acceptor);
    GenBankProteinParser(const QFileInfo &file, ImportAcceptor *acceptor);
    explicit GenBankProteinParser(const QFileInfo &file);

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
    bool cds = false;
};

} // namespace pelnora
