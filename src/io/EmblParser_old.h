#pragma once
// A simple EMBL reader that collects the coding sequences of a file: the
// organism from "OS" lines, and for every "CDS" feature its database
// accession, gene name, product and translation. It prints what it found on
// standard output and can write the records as FASTA text. The import
// dispatcher's EMBL parser is the one the program uses; this reader hands
// nothing to the main window.

#include "model/Protein.h"

#include <QString>
#include <QThread>
#include <vector>

namespace pelnora {

class GUIMaster;

class EmblParser_old : public QThread {
  public:
    EmblParser_old(const QString &file, GUIMaster *master);
    ~EmblParser_old() override;

    void setMaster(GUIMaster *m) { master = m; }
    // Starts run() on this thread object.
    void startImport() { start(); }
    // Reads the file (see the class comment); errors are printed on
    // standard output as "IOException: " and the error.
    void run() override;
    // Writes the records as FASTA: a ">" line with the display name, then the
    // sequence. Returns whether the file was written.
    bool writeFasta(const QString &target) const;

    const std::vector<ProteinPtr> &getProteins() const { return Proteins; }
    QString getOrganism() const { return organism; }

  private:
    GUIMaster *master = nullptr;
    QString file;
    QString organism;
    std::vector<ProteinPtr> Proteins;
};

} // namespace pelnora
