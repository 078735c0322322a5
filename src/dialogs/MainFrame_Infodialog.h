#pragma once
// An information box ("Info") with a product name, a version, a notice line,
// a comment, an image and an "OK" button. Nothing in the program opens it.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace pelnora
{

class MainFrame_Infodialog : public QDialog
{
    Q_OBJECT

  public:
    // Builds and packs the dialog without showing it.
    explicit MainFrame_Infodialog(QWidget *parent);

    // "OK" closes the dialog; other sources do nothing.
    void actionPerformed(QObject *source);
    // Disposes of the dialog.
    void cancel();

    QString product;
    QString version = QStringLiteral("1.0");
    QString copyright = QStringLiteral("Virtual two-dimensional protein gels");
    QString comments;

    QLabel *imageLabel = nullptr;
    QLabel *label1 = nullptr;
    QLabel *label2 = nullptr;
    QLabel *label3 = nullptr;
    QLabel *label4 = nullptr;
    QPushButton *button1 = nullptr;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};

} // namespace pelnora
