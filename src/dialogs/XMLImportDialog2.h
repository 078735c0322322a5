#pragma once
// The web-service import dialog ("Talvenor XML-Import"): asks the service for
// its organisms, shows how many protein sequences it holds for the chosen
// one, fetches that organism's proteins, runs the feature prediction over
// them and hands the result to the main window, merged into the main lists
// or as a new group.
//
// The dialog receives two deliveries of proteins: the client's (which starts
// the prediction worker) and the worker's (which goes to the main window).
// Both arrive on the GUI thread. After Cancel nothing more reaches the main
// window: the request is dropped with the dialog and a running prediction is
// stopped and its result ignored. Closing the window stops nothing: while
// proteins are being fetched or predicted the closed window stays behind,
// hidden, hands them to the main window as usual and is disposed then (or
// when the request fails).

#include "model/ProteinImport.h"
#include "service/client/XMLImportAcceptor.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace pelnora
{

class CombiList;
class FeaturePredictor;
class GUIMaster;
class XMLImport;

class XMLImportDialog2 : public QDialog, public XMLImportAcceptor, public ProteinImport
{
    Q_OBJECT

  public:
    static inline const QString selectionMessage = QStringLiteral("Please select an organism...");
    static inline const QString errorEntry = QStringLiteral("Error loading data...");
    // Shown for an organism whose protein count the service gives below zero.
    static inline const QString unknownCount = QStringLiteral("unknown");

    // Owner frame = master->getFrame(). Starts the organism request at once;
    // the master's proxy (when it is a GUINETMaster with a host and a port
    // above 0) goes to the client first. Deletes itself when closed.
    XMLImportDialog2(GUIMaster *master, const QString &title, bool modal);
    ~XMLImportDialog2() override;

    // XMLImportAcceptor.
    void setSpecies(const std::optional<QStringList> &names) override;
    void setArrayExperiments(const std::vector<ArrayExperiment> &) override {}
    void setWaiting(bool b) override;
    void setProteins(std::shared_ptr<CombiList> list) override;
    bool isWaiting() const override { return false; }
    QObject *getComponent() override { return this; }
    // ProteinImport.
    std::vector<ProteinPtr> getList() const override;

    // Runs the dialog modally. Like QDialog::exec it disposes the dialog
    // when it closes, except when it was closed while importing: then it
    // stays until the import has ended.
    int exec() override;

    QProgressBar *getJProgressBar() const { return jProgressBar1; }
    XMLImport *getXMLImport() const { return imp; }
    // The prediction worker while it runs.
    FeaturePredictor *getPredictor() const;
    // The entries of the organism-group choice (those of the file import).
    static const QStringList &options();

    // Handlers.
    void b_OK_actionPerformed();
    void b_cancel_actionPerformed();
    void cb_signal_actionPerformed();
    void combo_organism_actionPerformed();
    void jCheckBox1_actionPerformed();

    QComboBox *combo_organism = nullptr;
    QLineEdit *tf_number = nullptr;
    QCheckBox *cb_signal = nullptr;
    QComboBox *combo_group = nullptr;
    QCheckBox *cb_tmh = nullptr;
    QCheckBox *cb_group = nullptr;
    QPushButton *b_OK = nullptr;
    QPushButton *b_cancel = nullptr;
    QProgressBar *jProgressBar1 = nullptr;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

  private:
    class Relay;

    void jbInit();
    void startPrediction(const std::shared_ptr<CombiList> &list);
    // Cancel and closing: nothing more reaches the main window.
    void stopDeliveries();

    GUIMaster *master;
    XMLImport *imp = nullptr;
    QPointer<FeaturePredictor> pd;
    std::shared_ptr<CombiList> Proteins;
    bool featurespredicted = false;
    bool finished = false;
    // Start pressed, and neither delivered nor failed yet.
    bool importing = false;
    // The window was closed while importing: it goes once the import ends.
    bool closedWhileImporting = false;
};

} // namespace pelnora
