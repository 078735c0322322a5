#pragma once
// A dialog with one empty content panel. Nothing in the program opens it.

#include <QDialog>
#include <QString>

namespace pelnora
{

class CalibrateDialog : public QDialog
{
    Q_OBJECT

  public:
    CalibrateDialog(QWidget *owner, const QString &title, bool modal);
    // No owner, an empty title, not modal.
    CalibrateDialog();

    QWidget *panel1 = nullptr;

  private:
    void jbInit();
};

} // namespace pelnora
