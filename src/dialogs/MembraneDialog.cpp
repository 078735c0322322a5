#include "dialogs/MembraneDialog.h"

#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/ProteinSettingsMaster.h"
#include "gel/ColorBar.h"
#include "model/Masters.h"
#include "model/ProteinGroupElement.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pelnora
{

namespace
{

// Starts from 0, so a missing master, a missing protein list and an empty list all give 0.
int largestHelixCount(ProteinSettingsMaster *master)
{
    int n = 0;
    GUIMaster *g = master ? master->getGUIMaster() : nullptr;
    if (ProteinGroupElement *all = g ? g->getAllProteins() : nullptr)
        for (const ProteinPtr &p : *all)
            n = std::max<int>(n, p->getTMhelices());
    return n;
}

} // namespace

MembraneDialog::MembraneDialog(ProteinSettingsMaster *m, QWidget *parent)
    : FeatureSelectionTab(m, QStringLiteral("Hide membrane-proteins"), QStringLiteral("New Group"),
                          largestHelixCount(m), true, parent)
{
    // The base constructor got its own scan of the same value, because this member does not exist
    // yet while the base is being built.
    max_tmhelices = largestHelixCount(m);
    nr_helices = new QLineEdit(QStringLiteral("2"), this);
    label_color = new QLabel(QString(), this);
    label_color->setMinimumSize(24, 16);
    setSwatchColor(label_color, swatch);
    label_color->setEnabled(false);
    jbInit();
    setButtonsEnabled(true);
}

MembraneDialog::~MembraneDialog() = default;

void MembraneDialog::jbInit()
{
    auto *operation = new QGroupBox(QStringLiteral("Operation"), this);
    auto *grid = new QGridLayout(operation);
    grid->addWidget(button_hide_membrane, 0, 0, 1, 3);
    grid->addWidget(button_setColor, 1, 0);
    grid->addWidget(button_color_choose, 1, 1);
    grid->addWidget(label_color, 1, 2);
    grid->addWidget(button_setrange, 2, 0, 1, 3);
    grid->addWidget(label_colorstring, 3, 0);
    grid->addWidget(color_string, 3, 1, 1, 2);
    grid->addWidget(colorBar, 0, 3, 4, 1);

    auto *helices = new QGroupBox(QStringLiteral("Transmembrane Helices"), this);
    auto *row = new QHBoxLayout(helices);
    row->addWidget(
        new QLabel(QStringLiteral("Required number of transmembrane helices:"), helices));
    row->addWidget(nr_helices);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(operation);
    layout->addWidget(helices);
    layout->addWidget(button_group, 0, Qt::AlignLeft);
    layout->addStretch();
}

int MembraneDialog::maxTMHelices()
{
    max_tmhelices = largestHelixCount(master);
    return max_tmhelices;
}

int MembraneDialog::getMinHelices()
{
    int n = 0;
    if (numtext::parseInt(nr_helices->text(), &n))
        return n;
    Prompter::instance().message(
        this, QStringLiteral("Bad number format !\n Please enter an integer value"),
        QStringLiteral("Error"), Prompter::Icon::Error);
    return 1;
}

const std::vector<ProteinPtr> &MembraneDialog::getMembraneProteins()
{
    // Proteins hidden through the old list are shown before the list is cleared. With a new
    // minimum some of them may no longer be in it, and nothing here could then find them to show
    // them again.
    if (isPhided)
        for (const ProteinPtr &p : mProteins)
            p->setVisible(true);
    mProteins.clear();
    isPhided = false;
    const int n = getMinHelices();
    if (proteins)
        for (const ProteinPtr &p : *proteins)
            if (p->getTMhelices() >= n)
                mProteins.push_back(p);
    return mProteins;
}

void MembraneDialog::setColorBarEnabled(bool on)
{
    if (master)
        master->setMembraneColorBarEnabled(on);
}

ColorMapPtr MembraneDialog::colorRange()
{
    const int n = getMinHelices();
    // The upper end is the stored maximum, which is not rescanned here. With "2" typed and a
    // stored maximum of 7, the range passed on runs from 2 to 7.
    return makeColorRange(this, color_string->text(), max_tmhelices, static_cast<float>(n),
                          static_cast<float>(max_tmhelices),
                          QStringLiteral("No protein with predicted transmembrane helices !\n"
                                         " A color range needs at least one helix."));
}

void MembraneDialog::showSwatch()
{
    setSwatchColor(label_color, swatch);
}

void MembraneDialog::setColorToggled(bool on)
{
    // The base handles the toggle first, then the swatch follows the same state.
    FeatureSelectionTab::setColorToggled(on);
    label_color->setEnabled(on);
}

} // namespace pelnora
