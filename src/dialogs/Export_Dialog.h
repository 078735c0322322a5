#pragma once
// The "Export" dialog: writes the main window's virtual gel, with or without
// its axes, to a PNG or JPEG file of a chosen size, in pixels or in
// millimetres at a resolution in dpi. Above 96 dpi the spots, the axis font
// and the colour bar are drawn larger so that the printed picture keeps the
// look of the screen. The picture is painted off-screen at the requested
// size; the gel on screen is left as it is.

#include "dialogs/ImageExportForm.h"
#include "render/GelPanelPainter.h"

#include <QImage>
#include <QString>

namespace pelnora
{

class GelDialogMaster;
class GelPanel;
class gel;

class Export_Dialog : public ImageExportForm
{
    Q_OBJECT

  public:
    // The spot size, axis font size and colour-bar width of a picture at a
    // resolution: scaled up above 96 dpi, as they are otherwise.
    struct Look {
        int tickFontSize;
        int spotSize;
        int colorBarWidth;
        bool operator==(const Look &) const = default;
    };
    static Look scaledLook(int dpi, int tickFontSize, int spotSize, int colorBarWidth);

    Export_Dialog(QWidget *owner, const QString &title, bool modal, GelPanel *gel_panel,
                  GelDialogMaster *master);

    // "Choose": a save-file chooser in the last output folder; the chosen
    // path without its last extension becomes the output path.
    void FileChooser_Button_actionPerformed() override;
    // Reads the size, asks before overwriting, paints and writes the image,
    // then leaves the window list and closes. Failures are reported in a box
    // and keep the dialog open.
    void Export_Button_actionPerformed() override;
    // Hides the dialog; nothing is written.
    void Cancel_Button_actionPerformed() override;

    // The picture of the gel panel as it is now, with the look for dpi.
    GelPanelPicture picture(int dpi) const;

  private:
    // The picture at the size read; null with the reason in error.
    QImage paintPicture(QString *error) const;

    GelPanel *gel_panel;
    pelnora::gel *gel;
    GelDialogMaster *master;
};

} // namespace pelnora
