/*
 * Picks the proteins whose cleavage probability reaches a threshold and can move them on the gel
 * to their pI and mass after cleavage. FeatureSelectionTab supplies the shared buttons, the
 * protein list and the selection mProteins. getSignalProteins undoes the last selection and builds
 * a new one; afterApply then shifts its proteins if the box is ticked. The flag isPhided links the
 * two: it records a shift that the next selection has to take back.
 */
#include "dialogs/SignalDialog.h"

#include "dialogs/ProteinSettingsMaster.h"
#include "gel/ColorBar.h"
#include "model/Masters.h"
#include "model/ProteinGroupElement.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelnora
{

SignalDialog::SignalDialog(ProteinSettingsMaster *m, QWidget *parent)
    : FeatureSelectionTab(m, QStringLiteral("Hide signal-proteins"), QStringLiteral("Create Group"),
                          100, false, parent)
{
    // Must exist before jbInit places it and setButtonsEnabled switches it.
    button_recalculate = new QCheckBox(QStringLiteral("Correct position on gel"), this);
    button_color_choose->setMinimumWidth(40);
    setSwatchColor(button_color_choose, swatch);
    jbInit();
    if (master && master->isSignalFunctionsActive())
        button_setrange->setChecked(true);
    // One protein already in its cleaved state is enough to start with the box ticked, so it
    // agrees with what the gel shows.
    bool cleaved = false;
    if (proteins)
        for (const ProteinPtr &p : *proteins)
            if (p->isCleaved()) {
                cleaved = true;
                break;
            }
    button_recalculate->setChecked(cleaved);
    setButtonsEnabled(true);
}

SignalDialog::~SignalDialog() = default;

void SignalDialog::jbInit()
{
    auto *operation = new QGroupBox(QStringLiteral("Operation"), this);
    auto *grid = new QGridLayout(operation);
    grid->addWidget(button_hide_membrane, 0, 0, 1, 2);
    grid->addWidget(button_setColor, 1, 0);
    grid->addWidget(button_color_choose, 1, 1);
    grid->addWidget(button_setrange, 2, 0, 1, 2);
    grid->addWidget(label_colorstring, 3, 0);
    grid->addWidget(color_string, 3, 1);
    grid->addWidget(button_recalculate, 4, 0, 1, 2);
    grid->addWidget(colorBar, 0, 2, 5, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(operation);
    layout->addWidget(button_group, 0, Qt::AlignLeft);
    layout->addStretch();
}

void SignalDialog::setButtonsEnabled(bool on)
{
    FeatureSelectionTab::setButtonsEnabled(on);
    button_recalculate->setEnabled(on);
}

const std::vector<ProteinPtr> &SignalDialog::getSignalProteins()
{
    // Must run before the list is cleared, as it depends on the old selection. It resets every
    // protein, not only the selected ones.
    if (isPhided && !mProteins.empty() && proteins)
        for (const ProteinPtr &p : *proteins)
            p->setUseCleavedIEPWW(false);
    // The previous selection may have been hidden, and after the clear nothing here would remember
    // which proteins to show again.
    for (const ProteinPtr &p : mProteins)
        p->setVisible(true);
    mProteins.clear();
    isPhided = false;
    if (proteins)
        for (const ProteinPtr &p : *proteins)
            if (p->getCleavageProbability() >= THRESHOLD)
                mProteins.push_back(p);
    // The reference is to the member itself, so the next call changes the list a caller still
    // holds.
    return mProteins;
}

void SignalDialog::setColorBarEnabled(bool on)
{
    if (master)
        master->setSignalColorBarEnabled(on);
}

ColorMapPtr SignalDialog::colorRange()
{
    // The colours run from the threshold to 1, the highest probability, so they cover just the
    // values a selected protein can have.
    return makeColorRange(this, color_string->text(), 100, THRESHOLD, 1.0f, QString());
}

void SignalDialog::afterApply()
{
    if (!button_recalculate->isChecked())
        return;
    // Set before any protein is shifted, so that the next getSignalProteins knows it has to
    // restore them.
    isPhided = true;
    GUIMaster *g = gui();
    if (g)
        g->upadateVisibleProteins();
    for (const ProteinPtr &p : mProteins) {
        // A cleaved value of -1 is treated as missing. If either is missing, the protein stays
        // where it is, since a position needs both.
        if (p->getCleavedIEP() == -1.0f || p->getCleavedMW() == -1.0f)
            continue;
        const QString seq = p->getAAsequence();
        if (!seq.isEmpty())
            p->setUseCleavedIEPWW(true);
    }
    // Show the proteins at their new positions.
    if (g)
        g->gelRepaint();
}

void SignalDialog::showSwatch()
{
    setSwatchColor(button_color_choose, swatch);
}

} // namespace pelnora
