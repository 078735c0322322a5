#include "dialogs/Export_Dialog.h"

#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/GelDialogMaster.h"
#include "gel/ColorBar.h"
#include "gel/GelPanel.h"
#include "gel/gel.h"
#include "gel/scale.h"
#include "model/CombiList.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

namespace pelnora
{

namespace
{

// The resolution at which the screen shows the gel and below which a
// picture is not scaled.
constexpr int kScreenDpi = 96;
// The resolution at which the colour bar keeps its width.
constexpr float kColorBarDpi = 150.0f;

} // namespace

Export_Dialog::Look Export_Dialog::scaledLook(int dpi, int tickFontSize, int spotSize,
                                              int colorBarWidth)
{
    if (dpi <= kScreenDpi)
        return {tickFontSize, spotSize, colorBarWidth};
    const float f = static_cast<float>(dpi) / static_cast<float>(kScreenDpi);
    return {
        numtext::round(f * static_cast<float>(tickFontSize)),
        numtext::round(f * static_cast<float>(spotSize)),
        numtext::round(static_cast<float>(dpi) / kColorBarDpi * static_cast<float>(colorBarWidth))};
}

Export_Dialog::Export_Dialog(QWidget *owner, const QString &title, bool modal, GelPanel *panel,
                             GelDialogMaster *m)
    : ImageExportForm(owner, title, modal), gel_panel(panel),
      gel(panel ? panel->getGel() : nullptr), master(m)
{
    adjustSize();
    if (gel) {
        gel_x->setText(numtext::format(gel->width(), QStringLiteral("0")));
        gel_y->setText(numtext::format(gel->height(), QStringLiteral("0")));
    }
}

void Export_Dialog::FileChooser_Button_actionPerformed()
{
    // The last output location: a folder, or the folder of a file; the
    // chooser's own default when it is unset or gone.
    QString folder;
    if (master) {
        const QFileInfo last(master->getRcOut());
        if (!master->getRcOut().isEmpty() && last.exists())
            folder = last.isDir() ? last.absoluteFilePath() : last.absolutePath();
    }
    const QString chosen = Prompter::instance().file(this, QStringLiteral("Save"), folder, {},
                                                     Prompter::FileMode::Save);
    if (chosen.isEmpty())
        return;
    if (master)
        master->setRcOut(QFileInfo(chosen).absolutePath());
    // outputFile() appends the extension of the selected image type, so "gel.png" is kept here as
    // "gel".
    path->setText(withoutExtension(chosen));
}

GelPanelPicture Export_Dialog::picture(int resolutionDpi) const
{
    GelPanelPicture p;
    if (!gel_panel || !gel)
        return p;
    p.ph1 = gel->getPh1();
    p.ph2 = gel->getPh2();
    p.mass1 = gel->getMass1();
    p.mass2 = gel->getMass2();
    p.correction = gel->getCorrection();
    p.look = gel->getLook();
    // A gel without a master supplies its own protein list instead of the visible one.
    CombiList *list =
        gel->getMaster() ? gel->getMaster()->getVisibleProteins() : gel->getProteins();
    if (list)
        p.proteins = list->proteins();
    if (const scale *x = gel_panel->getPhScale())
        p.phAxis = *x;
    // The cast limits the assignment to the AxisScale part of mwAxis.
    if (const scale *y = gel_panel->getMWScale())
        static_cast<AxisScale &>(p.mwAxis) = *y;
    p.background = gel_panel->palette().color(gel_panel->backgroundRole());
    p.lineBorder = gel->hasLineBorder();

    ColorBar *bar = master ? master->getColorbar() : nullptr;
    const int barWidth = bar ? bar->getPreferredSize().width() : 0;
    const Look look =
        scaledLook(resolutionDpi, gel_panel->getTickFontSize(), gel_panel->getSpotSize(), barWidth);
    // The scaled sizes must be set after p.look and the axes are assigned above, since those
    // assignments bring in the panel's unscaled values.
    p.look.spot_size = look.spotSize;
    p.phAxis.setTickFontSize(look.tickFontSize);
    p.mwAxis.setTickFontSize(look.tickFontSize);
    if (bar && !bar->isHidden()) {
        p.barMap = bar->getColorMap();
        p.barWidth = look.colorBarWidth;
    }
    return p;
}

QImage Export_Dialog::paintPicture(QString *error) const
{
    // Fonts are measured at the screen's resolution: the look is already
    // scaled for the picture's.
    QImage image = makeCanvas(resX, resY, error);
    if (image.isNull())
        return image;
    const GelPanelPicture p = picture(dpi);
    if (draw_axis->isChecked())
        paintGelPanelPicture(image, p);
    else
        paintGelPicture(image, p);
    return image;
}

void Export_Dialog::Export_Button_actionPerformed()
{
    if (!exportPicture(Overwrite::OnlyYes, [this](QString *error) { return paintPicture(error); }))
        return;
    // The window list has to drop the dialog before it is deleted. deleteLater() waits for the
    // event loop, so the click handler running now can still finish on a live object.
    if (master)
        master->removeDialog(this);
    hide();
    deleteLater();
}

void Export_Dialog::Cancel_Button_actionPerformed()
{
    hide();
}

} // namespace pelnora
