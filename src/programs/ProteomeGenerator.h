#pragma once
// The proteome batch generator PNRgenerator (PNRExport::main and its
// helpers) and its console: standard output, standard error and answers read
// from standard input.
//
// The generator parses and predicts the input files in parallel, one task per
// file; each task writes into its own RecordingConsole, and the batch replays
// those in the order of the input listing while it writes the files, so the
// console text and the output files are those of a one-file-at-a-time run.

#include "base/Console.h"
#include "io/ProteomeFile.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pelnora {

namespace generator {

enum class ReadResult { Line, End, Error };

class Console : public console::Lines {
  public:
    // One answer line without its line end.
    virtual ReadResult readLine(QString *line) = 0;
};

// The process's standard streams, texts in the local 8-bit encoding.
class StdConsole : public Console {
  public:
    void out(const QString &line) override;
    void err(const QString &line) override;
    ReadResult readLine(QString *line) override;
};

// Keeps the lines in order for a later replay; reads nothing.
class RecordingConsole : public Console {
  public:
    struct Line {
        bool error = false;
        QString text;
    };

    void out(const QString &line) override { lines.push_back({false, line}); }
    void err(const QString &line) override { lines.push_back({true, line}); }
    ReadResult readLine(QString *) override { return ReadResult::End; }
    void replay(Console &target) const;

    std::vector<Line> lines;
};

// Number of parallel tasks of a batch: the machine's hardware threads, or
// the value of setWorkerCount when that is above 0.
int workerCount();
void setWorkerCount(int n);

// For a process that ends right after the run: the records of a single
// input file are not freed once its proteome file is written (the system
// takes the memory back whole at the end). Off by default.
void keepRecordsToExit(bool keep);

// The file type of a path as the import dispatcher decides it (archive test,
// then the first 20 lines); the words the dispatcher prints ("EMBL-File",
// "PNR-File", ...) go to console instead of standard output. -1 on any error.
int detectFileType(const QString &path, Console &console);

// One sequence file read for the batch.
struct Parsed {
    std::optional<std::vector<ProteinPtr>> proteins; // none for another type
    QString readError;  // the error that ended the parse (what was complete is kept)
    QString unreadable; // why a file of unknown type holds no readable text
    bool modelFailed = false; // a signal-peptide matrix could not be loaded or used
};

// Parses an EMBL or FASTA file (messages name it name) and predicts the
// signal peptides of its records when matrices are given. A read error or
// a text that can not be read is told on the console ("IOException: ...",
// "Can not read <name>: ...") and kept in the result.
// keepSequences false: the records of a FASTA file are read without their
// sequences (name, pI and MW only) unless matrices are given.
Parsed parseFile(const QString &file, const QString &name, const std::optional<QString> &matrices,
                 int group, Console &console, bool keepSequences = true);

} // namespace generator

// The proteome file (ProteomeFile) and the batch generator that writes such
// files from a folder of sequence files.
class PNRExport : public ProteomeFile {
  public:
    // The usage text of the generator.
    static const QString USAGE;
    // The generator's entry point: args without the program name. Returns
    // the exit status (0 on success or when the user declines a question).
    static int main(const QStringList &args, generator::Console &console);
    // The work after the argument checks; helixModel empty = no helix pass.
    // Returns the exit status.
    static int generatePNRData(const QString &input, const QString &output,
                               const std::optional<QString> &matrices, int group,
                               const QString &helixModel, generator::Console &console);
    // The same without a helix pass.
    static int generatePNRData(const QString &input, const QString &output,
                               const std::optional<QString> &matrices, int group,
                               generator::Console &console);
    // Parses one sequence file (EMBL or FASTA) and runs the signal-peptide
    // pass when matrices are given; none for any other type or an error.
    static std::optional<std::vector<ProteinPtr>>
    sequences2PNR(const QString &file, const std::optional<QString> &matrices, int group,
                  generator::Console &console);
    // The same followed by the helix pass with the model file.
    static std::optional<std::vector<ProteinPtr>>
    sequences2PNR(const QString &file, const std::optional<QString> &matrices, int group,
                  const QString &helixModel, generator::Console &console);
    static bool predictSignalPeptides(std::vector<ProteinPtr> &proteins, const QString &matrices,
                                      int group, generator::Console &console);
    static bool predictMembraneHelices(std::vector<ProteinPtr> &proteins,
                                       const QString &modelFile, generator::Console &console);
};

} // namespace pelnora
