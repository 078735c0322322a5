#pragma once
// The "Look & Feel" dialog: picks the visual theme of the whole program from
// the program's own four themes and the toolkit's installed styles. OK and
// Apply switch at once; Cancel goes back to the theme that was active when
// the dialog opened. The main window stores the active theme's identifier
// in the settings file.

#include "dialogs/LookAndFeel.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QPushButton;

namespace pelnora
{

class GelDialogMaster;

class LookAndFeelDialog : public QDialog
{
    Q_OBJECT

  public:
    LookAndFeelDialog(QWidget *owner, const QString &title, bool modal, GelDialogMaster *master);
    // The same, offering installed as the toolkit's themes.
    LookAndFeelDialog(QWidget *owner, const QString &title, bool modal, GelDialogMaster *master,
                      const QStringList &installed);

    // Switches to the selected theme, leaves the window list and closes.
    void OK_Button_actionPerformed();
    // Switches back to the theme of the dialog's opening, leaves the window
    // list and closes.
    void Cancel_Button_actionPerformed();
    // Switches to the selected theme; the dialog stays open.
    void Apply_Button_actionPerformed();

    // The offered themes, in the drop-down's order.
    const QList<LookAndFeel::Theme> &getThemes() const { return custom; }
    const LookAndFeel::State &getDefaultLAF() const { return defaultLAF; }

    QComboBox *Selector = nullptr;
    QPushButton *OK_Button = nullptr;
    QPushButton *Cancel_Button = nullptr;
    QPushButton *Apply_Button = nullptr;

  protected:
    // Escape and the close box cancel.
    void reject() override;

  private:
    void jbInit();
    // Installs a theme (a theme that cannot be installed changes nothing)
    // and refreshes the owner frame.
    void switchTo(const QString &id);
    void refreshFrame();
    void dispose();

    QWidget *frame;
    GelDialogMaster *master;
    LookAndFeel::State defaultLAF;
    QList<LookAndFeel::Theme> custom;
    bool disposed = false;
};

} // namespace pelnora
