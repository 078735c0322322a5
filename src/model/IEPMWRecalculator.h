#pragma once
// The worker that recalculates pI and MW of every loaded protein (and of its
// mature form after a cleavage site) after the amino-acid table of
// IEPMWCalculator has changed, and repaints the gel.

#include "base/GuiThread.h"

#include <QThread>

namespace pelnora {

class simpleMaster;
class ProgressMonitor;
class ProgressBar;

class IEPMWRecalculator : public QThread {
    Q_OBJECT
  public:
    explicit IEPMWRecalculator(simpleMaster *master, QObject *parent = nullptr);
    IEPMWRecalculator(simpleMaster *master, ProgressMonitor *monitor, QObject *parent = nullptr);
    void setMonitor(ProgressMonitor *monitor) { monitor_ = monitor; }
    void setPbar(ProgressBar *bar) { pbar_ = bar; }

    // Computes the new values of all proteins on this thread from the table
    // as it was when the list was taken, then applies them and repaints the
    // gel on the GUI thread; values of a table older than the one last
    // applied are dropped.
    void run() override;

  private:
    simpleMaster *master_;
    GuiTarget masterSteps_; // whether master_ is still there, on the GUI thread
    ProgressMonitor *monitor_ = nullptr;
    ProgressBar *pbar_ = nullptr;
};

} // namespace pelnora
