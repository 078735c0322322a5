#pragma once
// The "Gel Settings" dialog of the main window: spot and gel colours,
// smoothing, the gel panel's size in pixels or whole centimetres, the spot
// size with a live preview that Cancel takes back, the calibration of the
// MW axis from two marker bands of a real gel (OK only) and the proxy
// settings. A new dialog is built for each use; it deletes itself when it
// closes.

#include "dialogs/ProxySettingsPanel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace pelnora
{

class ActionListener;
class ColorButton;
class GUINETMaster;
class GelPanel;

class Settings_Dialog : public QDialog
{
    Q_OBJECT

  public:
    // Entries of the unit drop-down (each with a trailing blank).
    static const QString UNIT_PIXEL;
    static const QString UNIT_CM;

    // Owner window: master's frame. Loads the panel's current look.
    Settings_Dialog(GUINETMaster *master, const QString &title, bool modal, GelPanel *gel);
    ~Settings_Dialog() override;

    // The screen resolution (dots per inch) for sizes in centimetres; taken
    // from the screen when the dialog is built.
    void setScreenResolution(int dpi) { screenDpi = dpi; }
    int getScreenResolution() const { return screenDpi; }

    // How the proxy tab is built; a null factory leaves the tab empty and
    // the proxy untouched.
    static void setProxyPanelFactory(ProxyPanelFactory factory);

    // Live spot size: saves the panel's size before the first change, then
    // shows the slider's value on the gel at once.
    void jSlider1_stateChanged();
    // The colour choosers ("Spot color", "Gel color"); a cancelled chooser
    // keeps the swatch's colour.
    void spot_color_actionPerformed();
    void gel_color_actionPerformed();
    // Applies colours, smoothing, size, calibration (when any field is
    // filled) and proxy, then closes. A number that does not parse stops
    // with "Please enter valid numbers !" and the dialog stays open.
    void OK_Button_actionPerformed();
    // The same without the calibration; also paints the panel's container
    // in the gel colour; the dialog stays open.
    void Apply_Button_actionPerformed();
    // Restores the spot size from before the first live change and closes.
    void Cancel_Button_actionPerformed();

    int getSpotSizeBackup() const { return spot_size_backup; }

    // Widgets (the program's field names).
    QTabWidget *tabs = nullptr;
    ColorButton *spot_color = nullptr;
    ColorButton *gel_color = nullptr;
    QCheckBox *antialias = nullptr;
    QLineEdit *gel_x = nullptr;
    QLineEdit *gel_y = nullptr;
    QComboBox *unit = nullptr;
    QSlider *jSlider1 = nullptr;
    QLineEdit *rgel_mass1 = nullptr;
    QLineEdit *rgel_mass2 = nullptr;
    QLineEdit *rgel_dist1 = nullptr;
    QLineEdit *rgel_dist2 = nullptr;
    QLineEdit *rgel_length = nullptr;
    ProxySettingsPanel *networkSettings1 = nullptr;
    QPushButton *OK_Button = nullptr;
    QPushButton *Apply_Button = nullptr;
    QPushButton *Cancel_Button = nullptr;

  protected:
    // Escape and the close box cancel.
    void reject() override;

  private:
    void jbInit();
    // Steps shared by OK and Apply: colours, smoothing, size. False after a
    // number-format message.
    bool applySettings(bool paintContainer);
    // The gel size in pixels from the fields; false when it does not parse
    // or is below one pixel.
    bool gelSize(int *w, int *h) const;
    // The calibration of the five fields; false after a number-format message.
    bool applyCalibration();
    // The proxy of the proxy tab; false after a number-format message.
    bool applyProxy();
    void relayout();
    void numberFormatError();
    void dispose();

    GUINETMaster *master;
    GelPanel *gel;
    ActionListener *cancelListener = nullptr;
    int spot_size_backup = -1;
    int screenDpi = 96;
    bool disposed = false;
};

} // namespace pelnora
