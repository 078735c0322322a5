/*
 * Builds two identical rows of colour swatch, chooser button and transparency slider, and passes
 * their state to the ProteinSettingsMaster. A click on a button goes through chooseColor, which
 * changes the stored colour and its swatch together but nothing outside the panel. Apply reads the
 * stored colours and the sliders, and is the point where the choice reaches the master and the gel
 * is repainted. Without a master the panel can still be shown and edited, and Apply does nothing.
 */
#include "dialogs/ArrayDataPanel.h"

#include "base/Prompter.h"
#include "dialogs/FeatureSelectionTab.h"
#include "dialogs/LabeledSlider.h"
#include "dialogs/ProteinSettingsMaster.h"
#include "model/Masters.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelnora
{

const QString ArrayDataPanel::EXPERIMENT1 = QStringLiteral("Array Experiment 1");
const QString ArrayDataPanel::EXPERIMENT2 = QStringLiteral("Array Experiment 2");

ArrayDataPanel::ArrayDataPanel(ProteinSettingsMaster *m, QWidget *parent)
    : QWidget(parent), master(m)
{
    jbInit();
}

ArrayDataPanel::~ArrayDataPanel() = default;

void ArrayDataPanel::jbInit()
{
    auto *layout = new QVBoxLayout(this);
    // The widget pointers come in by reference so that one lambda can fill the members of either
    // experiment; the connects below need them set. The colour only paints the swatch's first
    // state.
    auto experiment = [this, layout](const QString &title, QLabel *&swatch, QPushButton *&button,
                                     LabeledSlider *&slider, const QColor &color) {
        auto *box = new QGroupBox(title, this);
        auto *grid = new QGridLayout(box);
        swatch = new QLabel(QString(), box);
        swatch->setMinimumSize(24, 16);
        setSwatchColor(swatch, color);
        button = new QPushButton(QStringLiteral("..."), box);
        slider = new LabeledSlider(0, 100, 50, box);
        slider->setMajorTickSpacing(20);
        slider->setMinorTickSpacing(10);
        slider->setPaintTicks(true);
        slider->setPaintLabels(true);
        grid->addWidget(new QLabel(QStringLiteral("Color:"), box), 0, 0);
        grid->addWidget(swatch, 0, 1);
        grid->addWidget(button, 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("Transparency:"), box), 1, 0);
        grid->addWidget(slider, 1, 1, 1, 2);
        layout->addWidget(box);
    };
    experiment(QStringLiteral("Experiment 1"), l_color_e1, b_color_e1, sl_trans_e1, color1);
    experiment(QStringLiteral("Experiment 2"), l_color_e2, b_color_e2, sl_trans_e2, color2);
    layout->addStretch();
    connect(b_color_e1, &QPushButton::clicked, this, [this] { b_color_e1_actionPerformed(); });
    connect(b_color_e2, &QPushButton::clicked, this, [this] { b_color_e2_actionPerformed(); });
}

void ArrayDataPanel::chooseColor(QColor &color, QLabel *swatch)
{
    // A cancelled chooser keeps the colour the swatch had.
    const QColor c = Prompter::instance().color(this, QStringLiteral("Choose a color"), color);
    if (!c.isValid())
        return;
    color = c;
    setSwatchColor(swatch, c);
}

void ArrayDataPanel::b_color_e1_actionPerformed()
{
    chooseColor(color1, l_color_e1);
}

void ArrayDataPanel::b_color_e2_actionPerformed()
{
    chooseColor(color2, l_color_e2);
}

void ArrayDataPanel::setEnabled(bool on)
{
    // The base class call is explicit because this method hides the non-virtual
    // QWidget::setEnabled; a call through a QWidget pointer does not come here.
    QWidget::setEnabled(on);
    b_color_e1->setEnabled(on);
    b_color_e2->setEnabled(on);
    sl_trans_e1->setEnabled(on);
    sl_trans_e2->setEnabled(on);
}

void ArrayDataPanel::Apply()
{
    // The first button stands for the whole tab, since setEnabled switches both buttons and both
    // sliders together.
    if (!b_color_e1->isEnabled() || !master)
        return;
    // The slider's 0 to 100 becomes a fraction: the initial 50 is passed as 0.5.
    master->setArrayExperiment1Parameter(color1, static_cast<float>(sl_trans_e1->value()) / 100.0f);
    master->setArrayExperiment1Enabled(true);
    master->setArrayExperiment2Parameter(color2, static_cast<float>(sl_trans_e2->value()) / 100.0f);
    master->setArrayExperiment2Enabled(true);
    if (GUIMaster *g = master->getGUIMaster())
        g->gelRepaint();
}

} // namespace pelnora
