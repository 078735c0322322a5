#pragma once
// The amino-acid table tab of the protein settings dialog: residue mass, pK
// and charge type of the 20 standard amino acids as the pI/MW calculator uses
// them. OK and Apply replace the calculator's table and recalculate pI and MW
// of every loaded protein on a worker thread.

#include "dialogs/DialogElement.h"
#include "model/IEPMWCalculator.h"
#include "model/IEPMWRecalculator.h"

#include <QStringList>
#include <QWidget>

class QStandardItemModel;
class QTableView;

namespace pelnora
{

class GUIMaster;

class pKsMWSettings : public QWidget, public DialogElement
{
    Q_OBJECT
  public:
    // Column indexes of the table.
    static constexpr int COL_NAME = 0;
    static constexpr int COL_MW = 1;
    static constexpr int COL_PKS = 2;
    static constexpr int COL_TYPE = 3;

    explicit pKsMWSettings(GUIMaster *master, QWidget *parent = nullptr);
    ~pKsMWSettings() override;

    // OK and Apply are the same: when any cell was edited, the cells replace
    // the calculator's table and every loaded protein is recalculated. A cell
    // that is not a number shows "Number-Format Error" and changes nothing.
    // One recalculation runs at a time: an Apply during one starts another
    // when it has ended, with the newest table.
    void OK() override;
    void Apply() override;
    // Shows the calculator's table again in place of cells typed since the
    // last fill or successful Apply.
    void Cancel() override;

    // Whether any cell was edited since construction or the last reload().
    bool isUpdated() const { return updated; }
    // 20 rows of [MW text, pKs text, type code "0"/"1"/"2"].
    IEPMWCalculator::TextTable getTableContent() const;

    // The row names and type names shown.
    static const QStringList &aminoAcidNames();
    static const QStringList &typeNames();

    QStandardItemModel *getModel() const { return model; }
    QTableView *getTable() const { return jTable1; }

  public slots:
    // Refills the cells from the calculator's current table and forgets
    // earlier edits. Call it when the calculator's table was replaced from
    // outside (a loaded project); safe to call from any thread.
    void reload();

  signals:
    // A recalculation worker was started for this editor (it deletes itself
    // when done).
    void recalculationStarted(pelnora::IEPMWRecalculator *worker);

  protected:
    // Shows a table that was replaced from outside while the tab was hidden,
    // unless the user has typed into the cells since they were filled.
    void showEvent(QShowEvent *event) override;

  private:
    // Reloads when the calculator's table differs from the one the cells
    // were filled from and nothing was typed since; returns whether it did.
    bool reloadIfStale();
    void jbInit();
    void fill(const IEPMWCalculator::Table &table);
    void Ok_Apply();
    // Starts the recalculation of every protein of master, or asks for one
    // more when one runs; editor (may be gone by then) is told of the start.
    static void recalculate(GUIMaster *master, pKsMWSettings *editor);
    // The first row whose cells do not parse, or -1.
    int firstBadRow(const IEPMWCalculator::TextTable &cells) const;

    GUIMaster *master;
    QStandardItemModel *model = nullptr;
    QTableView *jTable1 = nullptr;
    bool updated = false;
    bool filling = false;
    // The table the cells were last filled from or written to; a calculator
    // table that differs from it was replaced from outside.
    IEPMWCalculator::Table synced;
    bool editedSinceSync = false;
};

} // namespace pelnora
