#pragma once
// The older web-service import dialog: choose an organism, pick proteins from
// its list (a search field selects the first protein whose short name begins
// with the typed text), optionally load the signals of a micro-array
// experiment, and import the chosen proteins into the main window, into an
// existing group when asked. Organisms and proteins come through the live
// web-service client; experiments and their signals through the older
// client's readers. Nothing in the program opens this dialog.

#include "model/ProteinImport.h"
#include "service/client/XMLImportAcceptor.h"

#include <QDialog>
#include <QUrl>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;

namespace pelnora
{

class CombiList;
class GUIMaster;
class XMLImport;

namespace kavodra
{

class XMLImportDialog : public QDialog, public XMLImportAcceptor, public ProteinImport
{
    Q_OBJECT

  public:
    static inline const QString selectionMessage = QStringLiteral("Please select an organism...");
    static inline const QString loadingMessage = QStringLiteral("XML-Transfer, please wait...");
    static inline const QString errorEntry = QStringLiteral("Error loading data...");
    static inline const QString noExperiment = QStringLiteral("---");

    // Modal, over master's frame; asks for the organisms at once. The
    // master's proxy goes to the clients when it has a host and a port above
    // 0. Deletes itself when closed.
    XMLImportDialog(GUIMaster *master, const QUrl &service);
    ~XMLImportDialog() override;

    // XMLImportAcceptor (GUI thread).
    void setSpecies(const std::optional<QStringList> &names) override;
    void setArrayExperiments(const std::vector<ArrayExperiment> &experiments) override;
    void setWaiting(bool b) override;
    void setProteins(std::shared_ptr<CombiList> list) override;
    bool isWaiting() const override { return false; }
    QObject *getComponent() override { return this; }
    // ProteinImport: the proteins chosen for import.
    std::vector<ProteinPtr> getList() const override { return selected; }

    XMLImport *getXMLImport() const { return imp; }
    CombiList *getProteins() const { return proteins.get(); }

    // Handlers.
    void combo_organism_actionPerformed();
    void combo_experiment_actionPerformed();
    void tf_search_textEdited(const QString &text);
    void list_proteins_clicked();
    void cb_group_actionPerformed();
    void b_get_actionPerformed();
    void b_import_actionPerformed();

    QComboBox *combo_organism = nullptr;
    QLineEdit *tf_search = nullptr;
    QListView *list_proteins = nullptr;
    QLineEdit *tf_experiment = nullptr;
    QLineEdit *tf_comment = nullptr;
    QComboBox *combo_experiment = nullptr;
    QPushButton *b_get = nullptr;
    QCheckBox *cb_group = nullptr;
    QComboBox *combo_groups = nullptr;
    QPushButton *b_import = nullptr;
    QPushButton *b_cancel = nullptr;

  private:
    class OlderReceiver;

    void jbInit();
    template <typename Parser> void startParser(Parser *parser);

    GUIMaster *master;
    QUrl service;
    XMLImport *imp = nullptr;
    QString proxy;
    int proxyPort = 0;
    std::shared_ptr<CombiList> proteins;
    std::vector<ArrayExperiment> experiments;
    std::vector<ProteinPtr> selected;
    // The receiver of the older readers, which show their own error box.
    std::unique_ptr<OlderReceiver> older;
};

} // namespace kavodra
} // namespace pelnora
