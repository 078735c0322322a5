#pragma once
// The modal "Array-Data Import" dialog: one two-column table ("ID",
// "Signal") per microarray experiment, filled by pasting rows from a
// spreadsheet. OK matches every row of each experiment's table to a loaded
// protein on a worker thread and stores the value as the protein's signal
// "Array Experiment 1" or "Array Experiment 2". The dialog stays open while
// the workers run and hides when one of them is done. Values go only to
// proteins that are still loaded when they arrive, and only while the dialog
// exists: a dialog that goes drops the results of its running imports.

#include "dialogs/ImportReport.h"
#include "model/ArrayDataMatcher.h"
#include "model/Protein.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace pelnora
{

class ExcelAdapter;
class GUIMaster;

class ArrayDataImportDialog : public QDialog
{
    Q_OBJECT

  public:
    // The owner is the main window's frame.
    ArrayDataImportDialog(const QString &title, bool modal, GUIMaster *master);
    // A dialog over owner without a main window: OK finds no proteins.
    ArrayDataImportDialog(QWidget *owner, const QString &title, bool modal);
    // Without an owner, titled "ArrayDataImportDialog", not modal.
    ArrayDataImportDialog();
    // Waits for running workers; their results are dropped.
    ~ArrayDataImportDialog() override;

    // Whether an import has started whose values are not stored yet.
    bool isImporting() const { return reportsDue > 0; }

    // Shows the table of the selected experiment, creating it on first use.
    void cb_experiment_actionPerformed();
    // OK: starts one worker for each experiment whose table exists.
    void jButton1_actionPerformed();
    // Cancel: hides the dialog; the tables keep their rows.
    void jButton2_actionPerformed();

    // The rows of a table as they stand (empty cells as empty texts).
    static std::vector<ArrayRow> rowsOf(const QStandardItemModel &model);
    // The names by which the proteins are matched.
    static std::vector<ArrayCandidate> candidatesOf(const std::vector<ProteinPtr> &proteins);
    // What became of the rows: empty rows are left out; a row without an
    // identifier or without a number is unreadable, any other one that no
    // match took is unmatched.
    static ImportReport reportOf(const std::vector<ArrayRow> &rows,
                                 const std::vector<ArrayMatch> &matches);

    QStandardItemModel *getModel1() const { return model1; }
    QStandardItemModel *getModel2() const { return model2; }

    QComboBox *cb_experiment = nullptr;
    QTableView *jTable1 = nullptr;
    // Shows a frame titled "test" and a non-modal dialog over it; the frame
    // (which owns the dialog) is deleted when it is closed.
    static QWidget *main();

    QMenu *jPopupMenu1 = nullptr;
    QAction *jMenuItem1 = nullptr;
    QAction *jMenuItem2 = nullptr;
    QLabel *jLabel2 = nullptr;
    QPushButton *b_ok = nullptr;
    QPushButton *jButton2 = nullptr;

  signals:
    // The values of one experiment were stored on the proteins (GUI thread):
    // the signal name, the rows matched and the rows not matched.
    void importFinished(const QString &key, int matched, int unmatched);

  private:
    ArrayDataImportDialog(QWidget *owner, const QString &title, bool modal, GUIMaster *master);
    void jbInit();
    void startImport(QStandardItemModel *model, const QString &key);
    // Stores the matched values on those of the proteins that are still
    // loaded (GUI thread).
    void storeValues(const QString &key, const std::vector<ArrayMatch> &matches,
                     const std::vector<ProteinPtr> &proteins) const;
    // Called as each experiment's import ends: when the last one running
    // has ended and rows were left unused, one "Array-Data Import" box
    // names them.
    void reportWhenAllDone(const QString &key, const ImportReport &report);

    GUIMaster *master;
    QStringList items;
    QStandardItemModel *model1 = nullptr;
    QStandardItemModel *model2 = nullptr;
    ExcelAdapter *adapter = nullptr;
    std::vector<QPointer<QThread>> workers;
    int reportsDue = 0;
    bool closing = false;
    QStringList reports;
};

} // namespace pelnora
