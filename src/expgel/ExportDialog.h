#pragma once
// The modal "Export" dialog of the experimental gel window: writes what the
// gel view shows - the image at the current magnification and scroll
// position with the overlay and the landmarks as they are switched on - to
// a PNG or JPEG file of a chosen size, optionally framed by a pH axis across
// the top and a logarithmic MW axis (kDa) down the left side. A larger size
// shows more of the gel at the same magnification. The picture is painted
// off-screen before anything is written, and the file is replaced only when
// the whole picture is on disk.

#include "dialogs/ImageExportForm.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace pelnora
{

class expGelPanel;

class ExportDialog : public ImageExportForm
{
    Q_OBJECT

  public:
    // Margin around the framed picture and its axes.
    static constexpr int MARGIN = 10;
    // Point size of the axis font ("SansSerif", plain) and of its ticks.
    static constexpr int AXIS_FONT_SIZE = 14;

    // Fills the size fields with the view's width and height.
    ExportDialog(QWidget *owner, const QString &title, bool modal, expGelPanel *gel_panel);

    // pH at the view's left and right edge.
    void setpH(float a, float b);
    // MW (daltons) at the view's bottom and top edge.
    void setMW(float a, float b);
    float getPh1() const { return ph1; }
    float getPh2() const { return ph2; }
    float getMw1() const { return mw1; }
    float getMw2() const { return mw2; }

    // "Choose": a save-file chooser in the user's home folder; the chosen
    // path without the extension of its file name becomes the output path.
    void FileChooser_Button_actionPerformed() override;
    // Reads the size, asks before overwriting (only No stops), paints the
    // picture, writes it and closes. Failures keep the dialog open.
    void Export_Button_actionPerformed() override;
    // Closes; nothing is written.
    void Cancel_Button_actionPerformed() override;

    // Where the parts of a picture with axes go.
    struct AxisLayout {
        QSize canvas;
        QRect frame;  // the black outline
        QRect view;   // the gel view's picture, just inside the outline
        QRect phAxis; // across the top
        QRect mwAxis; // down the left
    };
    // The layout for a view picture of width x height pixels whose pH axis
    // prefers phHeight pixels down and whose MW axis prefers mwWidth across.
    static AxisLayout axisLayout(int width, int height, int phHeight, int mwWidth);

    // The picture of the current size and settings (resX, resY as read);
    // null with the reason in error when it cannot be made.
    QImage render(QString *error) const;

  private:
    expGelPanel *gel_panel;
    float ph1 = 3.0f;
    float ph2 = 10.0f;
    float mw1 = 2000.0f;
    float mw2 = 200000.0f;
};

} // namespace pelnora
