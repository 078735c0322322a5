#pragma once
// The "Format Axis" dialog: the pH range (x axis) and the MW range (y axis,
// in kDa) of the main window's gel. Masses may be typed in either order;
// the pH values reach the gel as typed.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace pelnora
{

class GelDialogMaster;
class GelPanel;

class Axis_Setting : public QDialog
{
    Q_OBJECT

  public:
    // Fills the fields from the gel's current ranges: masses as whole kDa,
    // pH values with "0.00".
    Axis_Setting(QWidget *owner, const QString &title, bool modal, GelPanel *gel,
                 GelDialogMaster *master);

    // Sets the ranges, resets the running-time slider to 100, leaves the
    // window list and closes. A field that is not a number, equal pH values
    // or a mass not above 0 show "Please enter valid numbers !", change
    // nothing and keep the dialog open.
    void OK_Button_actionPerformed();
    // Hides the dialog; nothing changes.
    void Cancel_Button_actionPerformed();
    // Resets the running-time slider to 100, then sets the ranges as OK does;
    // the dialog stays open.
    void Apply_Button_actionPerformed();

    QLineEdit *ph1 = nullptr;
    QLineEdit *ph2 = nullptr;
    QLineEdit *mass1 = nullptr;
    QLineEdit *mass2 = nullptr;
    QPushButton *OK_Button = nullptr;
    QPushButton *Cancel_Button = nullptr;
    QPushButton *Apply_Button = nullptr;

  private:
    void jbInit();
    void fill();
    // Reads the four fields and applies them; false after the message.
    bool applyRanges();

    GelPanel *gel;
    GelDialogMaster *master;
};

} // namespace pelnora
