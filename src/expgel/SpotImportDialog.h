#pragma once
// The modal "Spot-Import" dialog of the experimental gel window. The user
// pastes rows of an identifier and the landmark's image x and y from a
// spreadsheet (Ctrl+V, or the pop-up menu). OK reads every row first; when
// all can be read, it adds a landmark for each protein whose locus tag,
// accession, short name or name the identifier contains, puts those
// proteins into the "landmarks" group, repaints the window and closes.
// Blank rows are skipped; rows whose coordinates are not numbers are listed
// in one message and nothing is imported, so that they can be mended.
// Rows whose identifier finds no protein are named in one box afterwards.

#include "dialogs/ImportReport.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace pelnora
{

class ExcelAdapter;
class RegressionBean;

class SpotImportDialog : public QDialog
{
    Q_OBJECT

  public:
    // At most this many unreadable rows are named in the message.
    static constexpr int MAX_LISTED_ROWS = 20;

    // owner is repainted after an import; allProteins and regBean must
    // outlive the dialog.
    SpotImportDialog(QWidget *owner, const QString &title, bool modal, CombiList *allProteins,
                     RegressionBean *regBean);
    // The same widgets without proteins or calibration state.
    explicit SpotImportDialog(QWidget *parent = nullptr);
    ~SpotImportDialog() override;

    // The group that receives the matched proteins; none leaves groups alone.
    void setLandmarks(ProteinGroup::GroupPtr group) { landmarks = std::move(group); }
    ProteinGroup::GroupPtr getLandmarks() const { return landmarks; }

    // OK: the import.
    void jButton1_actionPerformed();
    // Cancel: closes without importing.
    void jButton2_actionPerformed();

    // One readable row of the table.
    struct Row {
        int row = 0; // the row in the table
        QString id;  // the identifier as pasted
        int x = 0;   // image pixels, floor(value + 0.5)
        int y = 0;
    };
    struct ParsedRows {
        std::vector<Row> rows;
        std::vector<int> unreadable; // table rows whose X or Y is no finite number
    };
    // Reads every row of the table: blank rows (every cell empty or blanks)
    // are skipped.
    static ParsedRows parseRows(const QStandardItemModel &model);
    // Whether a protein is a hit for the lower-cased identifier: a protein
    // with a locus tag is tested on it alone; one without on the accession,
    // then the short name, then the name. The identifier must contain the
    // protein's text, which must not be empty.
    static bool matches(const Protein &p, const QString &lid);
    // The text of the message about unreadable rows (1-based row numbers).
    static QString unreadableMessage(const std::vector<int> &rows);

    QStandardItemModel *getModel() const { return model; }

    QTableView *jTable1 = nullptr;
    QPushButton *jButton1 = nullptr;
    QPushButton *jButton2 = nullptr;
    QMenu *jPopupMenu1 = nullptr;
    QAction *jMenuItem1 = nullptr;
    QAction *jMenuItem2 = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void jbInit();
    void openWideEnough();
    void jTable1_mouseClicked(QEvent *event);
    // Adds the landmarks; returns which rows found a protein.
    ImportReport import(const std::vector<Row> &rows);

    QPointer<QWidget> frame_parent;
    QPointer<CombiList> allProteins;
    RegressionBean *regBean = nullptr;
    ProteinGroup::GroupPtr landmarks;
    QStandardItemModel *model = nullptr;
    ExcelAdapter *adapter = nullptr;
};

} // namespace pelnora
