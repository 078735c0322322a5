#pragma once
// What the EMBL and GenBank protein builders share: the records, the CDS
// being assembled, the progress monitor (a note every 10th feature), the
// report of a failed read and the hand-over of the records to the acceptor.

#include "model/Protein.h"
#include "model/extProtein.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pelnora {

class ImportAcceptor;
class MessageLog;
class ProgressMonitor;

class ProteinCollector {
  public:
    void setProgressMonitor(ProgressMonitor *m) { monitor = m; }
    // The records (each an extProtein), in file order.
    const std::vector<ProteinPtr> &getList() const { return proteins; }
    // The records handed over; the parser keeps none.
    std::vector<ProteinPtr> takeList() { return std::exchange(proteins, {}); }
    // The description of the read error that ended the last parse, or empty.
    const QString &getReadError() const { return readError; }
    // What the last parse read only in part without failing (a file that
    // ends inside an entry), or empty.
    const QString &getReadWarning() const { return readWarning; }
    // With off, a read error without an acceptor is only kept for
    // getReadError, and a warning for getReadWarning, not printed (for a
    // caller that reports them itself).
    void setPrintReadErrors(bool on) { printReadErrors = on; }

  protected:
    explicit ProteinCollector(ImportAcceptor *a) : acceptor(a) {}
    // Where the messages of the parse go (MessageLog): told at once when null.
    MessageLog *messageLog = nullptr;
    ~ProteinCollector() = default;

    // Gives the monitor the maximum sourceLength / 2000, then runs parse. A
    // read error is shown in a box, boxText followed by the description and
    // titled "IO-Error", when an acceptor is set; otherwise it is printed as
    // "IOException: " and the description when printWithoutAcceptor is set.
    // False after a read error; the records read so far are kept.
    bool parseReportingErrors(std::int64_t sourceLength, const QString &boxText,
                              bool printWithoutAcceptor, const std::function<void()> &parse);
    // A finished feature: every 10th count sets the note "Imported Proteins:
    // <count>", and the monitor's progress follows while below its maximum.
    void countFeature();
    // Closes the monitor and hands a new list of the records to the acceptor.
    void handOver();
    // Keeps a warning of the parse and prints it on standard error as
    // "Warning: " and the text (unless printing is off).
    void warn(const QString &warning);

    ProgressMonitor *monitor = nullptr;
    ImportAcceptor *acceptor = nullptr;
    std::vector<ProteinPtr> proteins;
    std::shared_ptr<extProtein> prot; // the CDS being assembled
    QString organism;

  private:
    QString readError;
    QString readWarning;
    bool printReadErrors = true;
    int progress = 0;
    int monitorMaximum = 0; // the maximum given to the monitor
};

} // namespace pelnora
