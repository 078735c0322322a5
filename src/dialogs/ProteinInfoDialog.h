#pragma once
// ProteinInfoDialog: the details of one protein - names, organism, pI and MW,
// helix count, signal-peptide cleavage site and probability, the mature
// protein's pI and MW, and the editable amino-acid sequence with the signal
// peptide in red. "Recalculate pI/MW" computes pI and MW of the sequence as
// edited and, when the user agrees, stores sequence and values in the
// protein; "Database Info" opens the protein's database entry in the web
// browser. The dialog shows the protein as it was when filled and does not
// follow later changes.

#include "model/Protein.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace pelnora {

class DialogRegistry;

class ProteinInfoDialog : public QDialog {
    Q_OBJECT

  public:
    // The hosts of the database pages (protocol and host, no trailing "/").
    struct Hosts {
        QString webService;    // the web service's protein page
        QString knowledgeBase; // entry and search pages of the protein knowledge base
        QString ncbi;          // the NCBI protein viewer
    };
    static Hosts hosts();
    static void setHosts(const Hosts &h);

    // Keeps the protein (shared), builds and fills the widgets. The dialog
    // deletes itself when closed.
    ProteinInfoDialog(QWidget *owner, const QString &title, bool modal, ProteinPtr protein);
    ~ProteinInfoDialog() override;

    // A non-modal dialog over owner titled with the protein's short name,
    // registered with (and so shown by) the window list. Null for no protein.
    static ProteinInfoDialog *open(QWidget *owner, DialogRegistry *windows,
                                   const ProteinPtr &protein);

    // Fills every widget from the protein.
    void setProteinInfo(const ProteinPtr &protein);
    const ProteinPtr &getProtein() const { return protein; }

    // The address of the protein's database entry.
    static QString databaseUrl(const Protein &p);
    // The rich text of the sequence pane: the first position letters red,
    // the position clamped to the sequence; all text escaped.
    static QString sequenceHtml(const QString &sequence, int position);

    void close_button_actionPerformed();
    void calciep_button_actionPerformed();
    void Talvenor_button_actionPerformed();

    QLineEdit *pinfo_name = nullptr;
    QLineEdit *pinfo_shortname = nullptr;
    QLineEdit *pinfo_organism = nullptr;
    QLineEdit *pinfo_iep = nullptr;
    QLineEdit *pinfo_mass = nullptr;
    QLineEdit *pinfo_tmhelices = nullptr;
    QLineEdit *pinfo_clpos = nullptr;
    QLineEdit *pinfo_clprob = nullptr;
    QLineEdit *pinfo_ciep = nullptr;
    QLineEdit *pinfo_cmass = nullptr;
    QTextEdit *sequence = nullptr;
    QPushButton *close_button = nullptr;
    QPushButton *calciep_button = nullptr;
    QPushButton *Talvenor_button = nullptr;

    // A web-service protein without a sequence: its sequence is asked for
    // by accession when the dialog opens and shown when it arrives.
    static bool needsSequence(const Protein &p);
    // The running request for the missing sequence, if any (for tests).
    QObject *sequenceRequest() const { return fetch; }

  private:
    class SequenceFetch;
    void jbInit();
    void fetchSequence();
    void sequenceArrived(const QString &sequence);

    ProteinPtr protein;
    QObject *fetch = nullptr;
};

} // namespace pelnora
