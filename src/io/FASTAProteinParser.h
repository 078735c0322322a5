#pragma once
// Reads a FASTA text (a file, or a text held in memory) into protein records.
// Reads on the caller's thread; the records' sequences, pI and MW are set on
// every core, a few megabytes of sequence text at a time.

#include "model/Protein.h"

#include <QFileInfo>
#include <QString>
#include <utility>
#include <vector>

namespace pelnora {

class ImportAcceptor;
class ProgressMonitor;
class simpleMaster;

class FASTAProteinParser {
  public:
    explicit FASTAProteinParser(const QString &sequences);
    FASTAProteinParser(const QString &sequences, simpleMaster *master);
    FASTAProteinParser(const QString &sequences, ImportAcceptor *master);
    explicit FASTAProteinParser(const QFileInfo &file);
    FASTAProteinParser(const QFileInfo &file, simpleMaster *master);
    FASTAProteinParser(const QFileInfo &file, ImportAcceptor *master);

    void setProgressMonitor(ProgressMonitor *monitor) { monitor_ = monitor; }
    // The name messages give the file (its path unless set).
    void setSourceName(const QString &name) { sourceName = name; }
    // false: the records get name, pI and MW but no sequence, for a caller
    // that needs nothing else (true by default).
    void setKeepSequences(bool keep) { keepSequences = keep; }
    // Parses the source into a new list; reading errors end the list there
    // and are reported in a box when a receiver is set.
    void start();
    const std::vector<ProteinPtr> &getList() const { return proteins; }
    // Hands the list over; the parser's list is empty afterwards.
    std::vector<ProteinPtr> takeList() { return std::exchange(proteins, {}); }
    // The description of the read error that ended the last parse, or empty.
    const QString &getReadError() const { return readError; }

  private:
    void recordCompleted();

    bool hasFile = false;
    QFileInfo file;
    QString sequences;
    ImportAcceptor *gmaster = nullptr;
    simpleMaster *smaster = nullptr;
    std::vector<ProteinPtr> proteins;
    ProgressMonitor *monitor_ = nullptr;
    int completed = 0;
    QString readError;
    QString sourceName;
    bool keepSequences = true;
};

} // namespace pelnora
