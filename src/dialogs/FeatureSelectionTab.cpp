/*
 * Runs the operations that a settings tab can apply to the proteins having one feature. Ok_Apply
 * has the subclass rebuild mProteins, performs the ticked operation and asks the GUI master to
 * refresh the visible proteins. The check boxes exclude one another in their clicked handlers,
 * which untick the others from code; the toggled signals, which also fire on such changes, enable
 * or disable the dependent fields. A null master is tolerated, and the steps that need it are then
 * skipped.
 */
#include "dialogs/FeatureSelectionTab.h"

#include "base/Prompter.h"
#include "dialogs/ProteinSettingsMaster.h"
#include "gel/ColorBar.h"
#include "model/Masters.h"
#include "model/ProteinGroupElement.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <stdexcept>

namespace pelnora
{

ColorMapPtr makeColorRange(QWidget *parent, const QString &letters, int count, float min, float max,
                           const QString &emptyText)
{
    // A range without colours would leave the gel nothing to index; the old
    // map stays in use instead.
    if (count < 1) {
        Prompter::instance().message(parent, emptyText, QStringLiteral("Error"),
                                     Prompter::Icon::Error);
        return nullptr;
    }
    try {
        // Bad letters surface as std::invalid_argument; the handler below turns that into a
        // message and a null result, which the caller must test for.
        auto map = std::make_shared<ColorMap>(letters, count);
        map->setRange(min, max);
        return map;
    } catch (const std::invalid_argument &) {
        Prompter::instance().message(
            parent,
            QStringLiteral("Bad color string !\n Please enter at least two of the letters "
                           "r, g, b, y, c, m, 0 and 1"),
            QStringLiteral("Error"), Prompter::Icon::Error);
        return nullptr;
    }
}

void setSwatchColor(QWidget *swatch, const QColor &c)
{
    QPalette pal = swatch->palette();
    // A plain widget fills its background from the Window role and a button draws from Button, so
    // both are set; Window is filled in only with autoFillBackground on.
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Button, c);
    swatch->setPalette(pal);
    swatch->setAutoFillBackground(true);
    swatch->update();
}

FeatureSelectionTab::FeatureSelectionTab(ProteinSettingsMaster *m, const QString &hideText,
                                         const QString &groupText, int previewColors, bool always,
                                         QWidget *parent)
    : QWidget(parent), master(m), clearAlways(always)
{
    if (GUIMaster *g = gui())
        proteins = g->getAllProteins();
    button_hide_membrane = new QCheckBox(hideText, this);
    button_setColor = new QCheckBox(QStringLiteral("Set color"), this);
    button_color_choose = new QPushButton(QStringLiteral("..."), this);
    // The boxes start unticked and no toggled signal has fired yet, so the dependent widgets are
    // disabled by hand.
    button_color_choose->setEnabled(false);
    button_setrange = new QCheckBox(QStringLiteral("Set color-range"), this);
    label_colorstring = new QLabel(QStringLiteral("Color string:"), this);
    label_colorstring->setEnabled(false);
    color_string = new QLineEdit(QStringLiteral("rg"), this);
    color_string->setEnabled(false);
    // This map does not go through makeColorRange and its count check, so a preview count of 0 is
    // raised to 1 here.
    colorBar = new ColorBar(
        std::make_shared<ColorMap>(QStringLiteral("rg"), std::max(1, previewColors)), this);
    colorBar->setPreferredSize(QSize(ColorBar::PREFERRED_WIDTH, 100));
    colorBar->setEnabled(false);
    button_group = new QPushButton(groupText, this);

    connect(button_hide_membrane, &QCheckBox::clicked, this,
            [this] { button_hide_membrane_actionPerformed(); });
    connect(button_setColor, &QCheckBox::toggled, this, [this](bool on) { setColorToggled(on); });
    connect(button_setColor, &QCheckBox::clicked, this,
            [this] { button_setColor_actionPerformed(); });
    connect(button_color_choose, &QPushButton::clicked, this,
            [this] { button_color_choose_actionPerformed(); });
    connect(button_setrange, &QCheckBox::toggled, this, [this](bool on) { setrangeToggled(on); });
    connect(button_setrange, &QCheckBox::clicked, this,
            [this] { button_setrange_actionPerformed(); });
    connect(button_group, &QPushButton::clicked, this, [this] { button_group_actionPerformed(); });
}

FeatureSelectionTab::~FeatureSelectionTab() = default;

GUIMaster *FeatureSelectionTab::gui() const
{
    return master ? master->getGUIMaster() : nullptr;
}

void FeatureSelectionTab::setColor(const QColor &c)
{
    // Only the proteins change; refreshing and repainting the gel is left to the caller, as in
    // Ok_Apply.
    for (const ProteinPtr &p : mProteins)
        p->color = c;
}

void FeatureSelectionTab::setButtonsEnabled(bool on)
{
    button_hide_membrane->setEnabled(on);
    button_setColor->setEnabled(on);
    button_setrange->setEnabled(on);
}

void FeatureSelectionTab::setColorToggled(bool on)
{
    button_color_choose->setEnabled(on);
}

void FeatureSelectionTab::setrangeToggled(bool on)
{
    label_colorstring->setEnabled(on);
    color_string->setEnabled(on);
}

void FeatureSelectionTab::button_hide_membrane_actionPerformed()
{
    if (!clearAlways && !button_hide_membrane->isChecked())
        return;
    // Unticking from code fires toggled, which disables the colour button or the letters field,
    // but not clicked, so the handlers do not set each other off.
    button_setColor->setChecked(false);
    button_setrange->setChecked(false);
}

void FeatureSelectionTab::button_setColor_actionPerformed()
{
    // clearAlways plays no part here: unticking this box leaves the other two as they are.
    if (!button_setColor->isChecked())
        return;
    button_hide_membrane->setChecked(false);
    button_setrange->setChecked(false);
}

void FeatureSelectionTab::button_setrange_actionPerformed()
{
    // A direct call that did not change the box fires no toggled signal, so the letters field is
    // brought into line here as well.
    setrangeToggled(button_setrange->isChecked());
    if (!clearAlways && !button_setrange->isChecked())
        return;
    button_hide_membrane->setChecked(false);
    button_setColor->setChecked(false);
}

void FeatureSelectionTab::button_color_choose_actionPerformed()
{
    // A cancelled chooser keeps the colour the swatch had.
    const QColor c = Prompter::instance().color(this, QStringLiteral("Spot color"), swatch);
    if (!c.isValid())
        return;
    // The proteins keep their colour until Ok_Apply runs with "Set color" ticked.
    swatch = c;
    showSwatch();
}

void FeatureSelectionTab::button_group_actionPerformed()
{
    // The group gets a freshly built list, not the one left from the last Apply.
    rebuildList();
    if (master)
        master->newGroup(this, mProteins);
}

void FeatureSelectionTab::Ok_Apply()
{
    // Rebuilding comes first because it also undoes an earlier hide; after the hide branch it
    // would make the proteins visible again. The colour bar is switched off next, and only a
    // successful range switches it back on.
    rebuildList();
    setColorBarEnabled(false);
    GUIMaster *g = gui();
    if (button_setColor->isChecked()) {
        setColor(swatch);
        if (g) {
            g->upadateVisibleProteins();
            g->gelRepaint();
        }
    } else if (button_hide_membrane->isChecked()) {
        isPhided = true;
        for (const ProteinPtr &p : mProteins)
            p->setVisible(false);
        if (g) {
            g->upadateVisibleProteins();
            g->gelRepaint();
        }
    } else if (ColorMapPtr map = button_setrange->isChecked() ? colorRange() : nullptr) {
        // The map is not null here. colorRange() is called only when its box is ticked and neither
        // box above is; if it fails it has shown its message, and control goes to the last branch.
        colorBar->setColorMap(map);
        update();
        if (master)
            master->setColorMap(map);
        setColorBarEnabled(true);
        if (g)
            g->upadateVisibleProteins();
    } else {
        // No operation, or a colour range that could not be built.
        setColorBarEnabled(false);
        if (g) {
            g->upadateVisibleProteins();
            g->gelRepaint();
        }
    }
    // Reached after every branch, including a colour range that failed.
    afterApply();
}

} // namespace pelnora
