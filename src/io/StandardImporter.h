#pragma once
// The import worker: detects the format of a sequence source, runs the
// matching parser, then (as configured) signal-peptide and helix prediction
// and the codon adaptation index, updates the plotted positions and hands the
// result to an ImportAcceptor.
//
// Run it as a thread at the lowest priority (start(QThread::LowestPriority))
// or call run() on the calling thread (command-line use). The acceptor is
// called on the GUI thread (setProteins with a new list, then
// setWaiting(false)), as are the message boxes.

#include "model/Protein.h"
#include "model/ProteinImport.h"

#include <QFileInfo>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace pelnora {

class FeaturePredictor;
class ImportAcceptor;
class LineReader;
class ProgressBar;
class ProgressMonitor;

class StandardImporter : public QThread, public ProteinImport {
  public:
    // Source formats; -1 means "not recognised".
    static constexpr int GENBANK = 0;
    static constexpr int EMBL = 1;
    static constexpr int FASTA = 2;
    static constexpr int PNR = 3;
    // Signal-peptide organism groups.
    static constexpr int GRAMP = 0;
    static constexpr int GRAMN = 1;
    static constexpr int EUKARYA = 2;
    static constexpr int NO_SIGNAL_PEPTIDE_PREDICTION = 3;

    // A text source; the type is detected from the text.
    StandardImporter(ImportAcceptor *acceptor, const QString &text);
    // A file source; the type is detected from the file.
    StandardImporter(ImportAcceptor *acceptor, const QFileInfo &file);
    // A stream source of the given type (the proteome format).
    StandardImporter(int type, ImportAcceptor *acceptor, std::shared_ptr<QIODevice> input,
                     int spp);
    // A file source of the given type.
    StandardImporter(int type, ImportAcceptor *acceptor, const QFileInfo &file, int spp);
    ~StandardImporter() override;

    void setSignalPeptidePrediction(int group) { spp = group; }
    void setTMHprediction(bool on) { TMHprediction = on; }
    bool isTMHprediction() const { return TMHprediction; }
    void calculateCodonBias(bool on) { codonbias = on; }
    // Records read before, as parsing the source would read them, with the
    // read error of that parse: run() takes them instead of parsing.
    void setParsed(std::vector<ProteinPtr> records, const QString &error)
    {
        parsed = std::move(records);
        parsedError = error;
        hasParsed = true;
    }
    void setProgressMonitor(ProgressMonitor *m) { monitor = m; }
    void setProgressBar(ProgressBar *bar) { progressBar = bar; }
    ProgressBar *getProgressBar() const { return progressBar; }
    // The imported records (empty until run has parsed).
    std::vector<ProteinPtr> getList() const override { return proteins; }
    int getType() const { return type; }
    // The name the parsers' messages give the file (its path unless set).
    void setSourceName(const QString &name) { sourceName = name; }
    // The read error that ended the parse (the records before it are kept),
    // or empty; set before the records are handed over.
    const QString &getReadError() const { return readError; }

    // Asks a running prediction to stop.
    void stopAll();
    // The import (see the class comment).
    void run() override;

    // Format of a text from its first 20 lines; closes the reader. Of a
    // line longer than the reader keeps in one piece only the start is
    // judged. A text whose first lines hold bytes that no sequence file has
    // (NUL and other control bytes, bytes that are not UTF-8) is unknown
    // (-1): an image or other binary file. say receives each printed word
    // ("EMBL-File", ...); without it they go to standard output.
    static int checkType(LineReader &reader,
                         const std::function<void(const QString &)> &say = {});
    // Format of a text; -1 when unknown.
    static int getFileType(const QString &text);
    // Format of a file (3 for a project archive); -1 when unknown or on error.
    static int getFileType(const QFileInfo &file);

  private:
    void readProteome();
    void parse();
    // Runs the parser of a text format over the file or the text; the
    // records are taken from it, its read error kept.
    template <class Parser> std::vector<ProteinPtr> parseWith();
    void predict();
    void deliver();

    ImportAcceptor *acceptor = nullptr;
    int type = -1;
    bool hasFile = false;
    QFileInfo file;
    QString data;
    std::shared_ptr<QIODevice> input;
    QString sourceName;
    QString readError;
    std::vector<ProteinPtr> proteins;
    int spp = NO_SIGNAL_PEPTIDE_PREDICTION;
    bool TMHprediction = false;
    bool codonbias = false;
    bool hasParsed = false;
    std::vector<ProteinPtr> parsed;
    QString parsedError;
    bool noCodonDna = false; // codon usage asked for, no record with DNA
    std::atomic<bool> stopped{false};
    ProgressMonitor *monitor = nullptr;
    ProgressBar *progressBar = nullptr;
    // The predictor of the running import; guarded for stopAll.
    std::unique_ptr<FeaturePredictor> fp;
    mutable QMutex fpLock;
};

} // namespace pelnora
