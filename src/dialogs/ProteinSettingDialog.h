#pragma once
// The non-modal "Protein Settings" dialog: five tabs (membrane proteins,
// signal peptides, codon usage, microarray data, amino-acid table) and the
// buttons OK, Cancel and Apply, each passed to every tab in tab order, not
// only to the one shown. The main window creates it once and keeps it.

#include <QDialog>

class QPushButton;
class QTabWidget;

namespace pelnora
{

class ArrayDataPanel;
class CodonUsagePanel;
class MembraneDialog;
class ProteinSettingsMaster;
class SignalDialog;
class pKsMWSettings;

class ProteinSettingDialog : public QDialog
{
    Q_OBJECT

  public:
    // Tab codes of setActivePanel; no code names the array tab.
    static constexpr int MEMBRANE = 0;
    static constexpr int SIGNAL = 1;
    static constexpr int PKSMW = 3;
    static constexpr int CAI = 4;

    // The owner window is the main window's frame.
    ProteinSettingDialog(const QString &title, bool modal, ProteinSettingsMaster *master);
    // The five tabs without a main window, laid out nowhere: the dialog has
    // no tab pane and no buttons, and its commands reach no tab.
    ProteinSettingDialog();
    ~ProteinSettingDialog() override;

    // Selects a tab by its code; any other code selects the membrane tab.
    void setActivePanel(int code);

    void b_ok_actionPerformed();
    void b_cancel_actionPerformed();
    void b_apply_actionPerformed();
    // Each time the dialog is shown: the largest helix count is taken again,
    // and the array tab is enabled only once microarray values exist.
    void this_componentShown();

    QTabWidget *jTabbedPane1 = nullptr;
    MembraneDialog *membraneDialog1 = nullptr;
    SignalDialog *signalDialog1 = nullptr;
    CodonUsagePanel *panel_cai = nullptr;
    ArrayDataPanel *arrayData = nullptr;
    pKsMWSettings *pKsMWSettings1 = nullptr;
    QPushButton *b_ok = nullptr;
    QPushButton *b_cancel = nullptr;
    QPushButton *b_apply = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void jbInit();
    template <typename F> void forEachTab(F f);

    ProteinSettingsMaster *master;
};

} // namespace pelnora
