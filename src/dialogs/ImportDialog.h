#pragma once
// The modal "Protein Import" dialog for a sequence file: shows the recognised
// file type and, for EMBL files, a pre-scan (organism, organism group, number
// of proteins); lets the user choose the predictions; Import runs the import
// worker at the lowest priority and hands the finished list to the main
// window's fireImport.
//
// Workers never call the dialog directly: the importer and the pre-scan are
// given a separate receiver object that lives until their thread ends and
// forwards to the dialog on the GUI thread only while the dialog exists. A
// result that arrives after Cancel, after closing or after the dialog was
// deleted is dropped.

#include "io/ParserListener.h"
#include "model/ImportAcceptor.h"
#include "model/ProteinImport.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace pelnora
{

class CombiList;
class EMBLAnalyzer;
class GUIMaster;
class StandardImporter;

class ImportDialog : public QDialog,
                     public ImportAcceptor,
                     public ProteinImport,
                     public ParserListener
{
    Q_OBJECT
  public:
    // Owner frame = master->getFrame(); recognises the file and, for EMBL,
    // starts the pre-scan. The caller centres and shows the dialog; it deletes
    // itself when closed or when the result has been delivered.
    ImportDialog(GUIMaster *master, const QString &file, bool modal);
    ~ImportDialog() override;

    // ImportAcceptor (GUI thread).
    void setWaiting(bool waiting) override;
    void setProteins(std::shared_ptr<CombiList> list) override;
    bool isWaiting() const override { return iswaiting; }
    QObject *getComponent() override { return this; }
    // ProteinImport: the delivered proteins.
    std::vector<ProteinPtr> getList() const override;
    // ParserListener: end of the EMBL pre-scan (GUI thread).
    void parsingFinished(bool ok) override;

    // The running import, null before Import and after Cancel or closing.
    StandardImporter *getStandardImporter() const;
    // The pre-scan thread while it exists (it deletes itself when done).
    QThread *getPreScanThread() const;
    int getType() const { return type; }
    int getOrganismGroupCode() const { return spp; }
    static const QStringList &options();

    // Handlers.
    void button_OK_actionPerformed();
    void button_cancel_actionPerformed();
    void cb_spp_actionPerformed();
    void cb_tmhp_actionPerformed();
    void combo_group_actionPerformed();
    void this_windowClosing();

    QLineEdit *tf_file = nullptr;
    QLineEdit *tf_type = nullptr;
    QLineEdit *tf_organism = nullptr;
    QLineEdit *tf_content = nullptr;
    QCheckBox *cb_codonbias = nullptr;
    QCheckBox *cb_spp = nullptr;
    QComboBox *combo_group = nullptr;
    QCheckBox *cb_tmhp = nullptr;
    QProgressBar *jProgressBar1 = nullptr;
    QPushButton *button_OK = nullptr;
    QPushButton *button_cancel = nullptr;

  signals:
    // The import has delivered its proteins and they are about to go to the
    // main window: from here on the user's choice of this file stands.
    // Emitted on the GUI thread, once, before fireImport; never after Cancel
    // or closing.
    void importAccepted();

  protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

  private:
    class Relay;

    void jbInit();
    void initGUI();
    void startPreScan();
    // The import thread has ended; without a result the dialog is usable again.
    void importEnded(StandardImporter *imp);

    GUIMaster *master;
    QString file;
    int type = -1;
    int spp = 3;
    std::shared_ptr<EMBLAnalyzer> an;
    QPointer<StandardImporter> importer;
    QPointer<QThread> prescan;
    std::shared_ptr<CombiList> proteins;
    bool iswaiting = false;
    bool closing = false;
};

} // namespace pelnora
