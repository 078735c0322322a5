#include "dialogs/ProteinSettingDialog.h"

#include "dialogs/ArrayDataPanel.h"
#include "dialogs/CodonUsagePanel.h"
#include "dialogs/DialogButtonRow.h"
#include "dialogs/DialogElement.h"
#include "dialogs/MembraneDialog.h"
#include "dialogs/ProteinSettingsMaster.h"
#include "dialogs/SignalDialog.h"
#include "dialogs/pKsMWSettings.h"
#include "model/Masters.h"
#include "model/Protein.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace pelnora
{

namespace
{

// A free function because its result is needed for the QDialog base, before any member exists. A
// null master, a null GUI master or a frame that is not a widget gives null, and the dialog then
// has no parent.
QWidget *ownerOf(ProteinSettingsMaster *master)
{
    GUIMaster *g = master ? master->getGUIMaster() : nullptr;
    return g ? qobject_cast<QWidget *>(g->getFrame()) : nullptr;
}

} // namespace

ProteinSettingDialog::ProteinSettingDialog(const QString &title, bool modal,
                                           ProteinSettingsMaster *m)
    : QDialog(ownerOf(m)), master(m)
{
    setWindowTitle(title);
    setModal(modal);
    membraneDialog1 = new MembraneDialog(master);
    signalDialog1 = new SignalDialog(master);
    pKsMWSettings1 = new pKsMWSettings(master ? master->getGUIMaster() : nullptr);
    panel_cai = new CodonUsagePanel(master);
    arrayData = new ArrayDataPanel(master);
    jbInit();
    adjustSize();
    // The tab widget asks for no more than 200 pixels for its tab bar; the
    // dialog opens wide enough for all five titles, without scroll arrows.
    const int bar = jTabbedPane1->tabBar()->sizeHint().width();
    const int besides = sizeHint().width() - jTabbedPane1->sizeHint().width();
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    resize(std::max(width(), bar + besides + frame), height());
}

// Creates the panels without a master and does not run jbInit(), so there is no tab widget and
// there are no buttons. setActivePanel() and forEachTab() check for this and do nothing.
ProteinSettingDialog::ProteinSettingDialog() : QDialog(nullptr), master(nullptr)
{
    membraneDialog1 = new MembraneDialog(nullptr, this);
    signalDialog1 = new SignalDialog(nullptr, this);
    pKsMWSettings1 = new pKsMWSettings(nullptr, this);
    panel_cai = new CodonUsagePanel(nullptr, this);
    arrayData = new ArrayDataPanel(nullptr, this);
    // With no layout or tab widget to place them, the panels would otherwise appear on top of each
    // other in the corner when the dialog is shown.
    for (QWidget *tab : std::initializer_list<QWidget *>{membraneDialog1, signalDialog1,
                                                         pKsMWSettings1, panel_cai, arrayData})
        tab->hide();
}

ProteinSettingDialog::~ProteinSettingDialog() = default;

void ProteinSettingDialog::jbInit()
{
    jTabbedPane1 = new QTabWidget(this);
    jTabbedPane1->addTab(membraneDialog1, QStringLiteral("Membrane Proteins"));
    jTabbedPane1->addTab(signalDialog1, QStringLiteral("Signal Peptides"));
    jTabbedPane1->addTab(panel_cai, QStringLiteral("Codon Usage"));
    jTabbedPane1->addTab(arrayData, QStringLiteral("Array Data"));
    jTabbedPane1->addTab(pKsMWSettings1, QStringLiteral("pKs- / MW-Settings"));

    // Enter in a text field of a tab must not press OK.
    const DialogButtonRow buttons(this, {DialogButtonRow::Order::OkCancelApply, true, 0},
                                  {[this] { b_ok_actionPerformed(); },
                                   [this] { b_cancel_actionPerformed(); },
                                   [this] { b_apply_actionPerformed(); }});
    b_ok = buttons.ok;
    b_cancel = buttons.cancel;
    b_apply = buttons.apply;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(jTabbedPane1, 1);
    layout->addLayout(buttons.layout);
}

// Tabs are selected by widget, not by index, so their order in jbInit() can change freely. Any
// code without a case of its own selects the membrane tab.
void ProteinSettingDialog::setActivePanel(int code)
{
    if (!jTabbedPane1)
        return;
    switch (code) {
    case SIGNAL:
        jTabbedPane1->setCurrentWidget(signalDialog1);
        break;
    case PKSMW:
        jTabbedPane1->setCurrentWidget(pKsMWSettings1);
        break;
    case CAI:
        jTabbedPane1->setCurrentWidget(panel_cai);
        break;
    default:
        jTabbedPane1->setCurrentWidget(membraneDialog1);
        break;
    }
}

// Calls f on the tabs from left to right. A tab that does not implement DialogElement is skipped,
// so a new panel takes part in OK, Cancel and Apply simply by implementing it.
template <typename F> void ProteinSettingDialog::forEachTab(F f)
{
    if (!jTabbedPane1)
        return;
    for (int i = 0; i < jTabbedPane1->count(); ++i)
        if (auto *e = dynamic_cast<DialogElement *>(jTabbedPane1->widget(i)))
            f(*e);
}

void ProteinSettingDialog::b_ok_actionPerformed()
{
    forEachTab([](DialogElement &e) { e.OK(); });
    hide();
}

void ProteinSettingDialog::b_cancel_actionPerformed()
{
    forEachTab([](DialogElement &e) { e.Cancel(); });
    hide();
}

// Unlike OK, leaves the dialog open.
void ProteinSettingDialog::b_apply_actionPerformed()
{
    forEachTab([](DialogElement &e) { e.Apply(); });
}

// The array panel is enabled if at least one of the four signal limits differs from -1, the value
// for no data. With a minimum of -1 and a maximum of 3.5 for one experiment it is enabled; with
// all four at -1 it is disabled again.
void ProteinSettingDialog::this_componentShown()
{
    membraneDialog1->maxTMHelices();
    bool data = false;
    for (const QString &key : {ArrayDataPanel::EXPERIMENT1, ArrayDataPanel::EXPERIMENT2})
        if (Protein::getMinSignal(key) != -1.0f || Protein::getMaxSignal(key) != -1.0f)
            data = true;
    arrayData->setEnabled(data);
}

void ProteinSettingDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Only a show made by the program itself triggers the update.
    if (!event->spontaneous())
        this_componentShown();
}

} // namespace pelnora
