#pragma once
// pI, net charge and molecular weight of amino-acid sequences from one
// class-wide, editable table of per-letter masses, pK values and charge types;
// also the worker that recalculates every loaded protein after the table has
// changed.

#include "base/GuiThread.h"

#include <QString>
#include <QThread>
#include <array>
#include <cstdint>
#include <vector>

namespace pelnora {

class simpleMaster;
class ProgressMonitor;
class ProgressBar;

class IEPMWCalculator : public QThread {
    Q_OBJECT
  public:
    // Charge types of the table.
    static constexpr float TYPE_NONE = 0.0f;
    static constexpr float TYPE_ACID = 1.0f;
    static constexpr float TYPE_ALKALINE = 2.0f;
    static constexpr double WATER = 18.0153;

    using Row = std::array<float, 3>; // mass, pK, type
    using Table = std::vector<Row>;   // the 20-row exchange form
    using TextTable = std::vector<std::array<QString, 3>>;

    static float calcPi(const QString &sequence);
    static float calcCharge(const QString &sequence, float pH);
    static float charge(const std::array<int, 26> &letterCounts, float pH);
    static float calcMass(const QString &sequence);
    // calcPi and calcMass of one sequence, under one state of the table,
    // with the version of that table.
    struct PiMass {
        float pi, mass;
        std::uint64_t table;
    };
    static PiMass calcPiMass(const QString &sequence);
    // The version of the table: above 0, raised by every change.
    static std::uint64_t tableVersion();
    // The 20 standard rows (A C D E F G H I K L M N P Q R S T V W Y).
    static Table getpKsMW();
    // Replaces the table from the exchange form; ignored unless 20 rows.
    static void setpKsMW(const Table &table);
    // Replaces the table from editor cells (mass, pK, type "0"/"1"/"2").
    // Every cell is checked first: on any bad cell nothing changes and the
    // call returns false. Also false for a row count other than 20.
    static bool setpKsMW(const TextTable &table);
    // The full 26-row table (a to z), for display and tests.
    static Row row(char letter);
    // Restores the built-in defaults (tests, and a fresh project).
    static void resetTable();

    explicit IEPMWCalculator(simpleMaster *master, QObject *parent = nullptr);
    IEPMWCalculator(simpleMaster *master, ProgressMonitor *monitor, QObject *parent = nullptr);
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
