#pragma once
// Reads a binary protein list (see BinExport.h) on its own thread and hands
// it to the main window with fireImport. Every count and length is checked
// against the bytes left: a damaged or short file ends in an empty import,
// never in a crash or a huge allocation.

#include "base/GuiThread.h"
#include "model/ProteinImport.h"

#include <QThread>
#include <memory>
#include <vector>

class QIODevice;

namespace pelnora {

class ProgressMonitor;
class simpleMaster;

class BinImport : public QThread, public ProteinImport {
  public:
    // stream: the opened ".bin" file; master receives the finished import.
    BinImport(std::shared_ptr<QIODevice> stream, simpleMaster *master);
    ~BinImport() override;

    void setMonitor(ProgressMonitor *m) { monitor = m; }
    std::vector<ProteinPtr> getList() const override { return list; }

    // Reads the list, then master->fireImport(this) on the GUI thread (also
    // after an error, with an empty list).
    void run() override;

    // Decodes a whole binary list; throws FormatError on damaged data.
    // Reports progress to monitor when one is given.
    static std::vector<ProteinPtr> decode(const QByteArray &data,
                                          ProgressMonitor *monitor = nullptr);

  private:
    simpleMaster *master = nullptr;
    GuiTarget masterSteps; // the hand-over goes with master
    std::shared_ptr<QIODevice> stream;
    std::vector<ProteinPtr> list;
    ProgressMonitor *monitor = nullptr;
};

} // namespace pelnora
