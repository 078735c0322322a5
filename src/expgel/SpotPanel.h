#pragma once
// The "Spots" tab of the experimental gel window: a read-only table with one
// row per landmark - the protein's short name, the landmark's image x and y
// and the protein's predicted pI and MW, plain and "advanced" (the mature
// values when a signal peptide is likely cleaved). The header sorts the rows
// (numbers numerically, texts as texts); Ctrl+C copies a block of cells.
// The table is rebuilt from the calibration state whenever the panel is
// shown or asked to repaint, in landmark order.

#include "model/Spot.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QStandardItemModel;
class QTableView;

namespace pelnora
{

class ExcelAdapter;
class RegressionBean;
class TableSorter;

class SpotPanel : public QWidget
{
    Q_OBJECT

  public:
    // A signal peptide at least this likely is taken as cleaved.
    static constexpr float CLEAVED = 0.5f;

    // regBean may be null: the table then keeps one empty row.
    explicit SpotPanel(RegressionBean *regBean, QWidget *parent = nullptr);
    ~SpotPanel() override;

    // Rebuilds the table from the calibration state, then writes "repaint"
    // to standard output.
    void repaint();
    // A new model with a row per landmark (one empty row without a state),
    // a new sorter over it and a new clipboard adapter without paste.
    void rebuildTable();
    void tableChanged() {}
    void jTable1_mouseClicked() {}

    // The column names, in order.
    static QStringList columnNames();
    // The cells of a landmark's row.
    static QList<QVariant> rowOf(const Spot &spot);
    // The orders of the integer and the float columns: the cells' texts
    // read as numbers and compared numerically (floats in total order, NaN
    // above every number); texts that are no number compare as texts.
    static int compareIntegerCells(const QVariant &a, const QVariant &b);
    static int compareFloatCells(const QVariant &a, const QVariant &b);

    QTableView *getTable() const { return jTable1; }
    QStandardItemModel *getModel() const { return model; }
    TableSorter *getSorter() const { return sorter; }
    ExcelAdapter *getAdapter() const { return adapter; }

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    // Shows fresh through a new sorter (with the header's click-to-sort) and
    // a new clipboard adapter; the old ones and the old model go.
    void showModel(QStandardItemModel *fresh);

    RegressionBean *regBean;
    QTableView *jTable1 = nullptr;
    QStandardItemModel *model = nullptr;
    TableSorter *sorter = nullptr;
    ExcelAdapter *adapter = nullptr;
};

} // namespace pelnora
