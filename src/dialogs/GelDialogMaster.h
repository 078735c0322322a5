#pragma once
// The main-window services that the gel dialogs (axis range, image export,
// look and feel) use: the running-time slider, the colour bar, the last
// output location and the window list.

#include <QString>

class QWidget;

namespace pelnora
{

class ColorBar;

class GelDialogMaster
{
  public:
    virtual ~GelDialogMaster() = default;
    // Moves the running-time slider (100 = no running-time correction).
    virtual void setSlider(int value) = 0;
    // The colour bar beside the gel panel.
    virtual ColorBar *getColorbar() const = 0;
    // The last output file or folder, empty when unset.
    virtual QString getRcOut() const = 0;
    virtual void setRcOut(const QString &file) = 0;
    // Takes the dialog out of the window list.
    virtual void removeDialog(QWidget *dialog) = 0;
};

} // namespace pelnora
