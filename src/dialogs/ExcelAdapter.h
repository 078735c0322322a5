#pragma once
// Copy and paste between a table view and the system clipboard in the
// tab-separated form that spreadsheet programs exchange: Ctrl+C copies the
// selected block of cells (rows end with "\n", cells are separated by "\t"),
// Ctrl+V pastes a block at the first selected cell and appends rows to the
// model when the block runs past the last row.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>

class QAction;
class QClipboard;
class QMenu;


namespace pelnora {

class ExcelAdapter : public QObject {
    Q_OBJECT

  public:
    // Only sets pasteEnable; attach a table with setJTable.
    ExcelAdapter();
    // Registers Ctrl+C ("Copy") and Ctrl+V ("Paste") on the table, active
    // while the table has the keyboard focus. The adapter becomes a child of
    // the table.
    explicit ExcelAdapter(QTableView *table);

    void setJTable(QTableView *table);
    QTableView *getJTable() const { return jTable1; }
    void setPasteEnable(bool on) { pasteEnable = on; }
    bool isPasteEnable() const { return pasteEnable; }
    void jbInit() {}

    // Dispatches on the command: "Copy" or "Paste".
    void actionPerformed(const QString &command);
    // A new pop-up menu over parent with the items "Copy" and "Paste",
    // which run those commands on this adapter.
    QMenu *createPopupMenu(QWidget *parent);

    // The text of the last copy.
    QString getCopiedText() const { return stsel; }

    // A cell value as copied: numbers in the default locale's number form
    // (digit grouping, at most three fraction digits), other values by their
    // text, an empty cell as "null".
    static QString cellText(const QVariant &value);

  private:
    void copy();
    void paste();

    QPointer<QTableView> jTable1;
    QClipboard *system = nullptr;
    QString stsel;
    QString rowstring;
    QString value;
    bool pasteEnable = true;
    QAction *copyAction = nullptr;
    QAction *pasteAction = nullptr;
};

} // namespace pelnora
