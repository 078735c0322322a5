#pragma once
// StartWindow: the undecorated splash window showing the program's picture.
// The start-up shows it while the main window is built; the About command
// reuses it with a "Close" button.

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace pelnora {

class StartWindow : public QWidget {
    Q_OBJECT

  public:
    // The picture from a resource or file; a missing one gives an empty
    // window of size 0 x 0.
    explicit StartWindow(const QString &icon, bool waiting = true);
    StartWindow(const QPixmap &icon, bool waiting);
    ~StartWindow() override;

    // Sizes the window to the picture, centres and shows it.
    void run();
    // Hides the window and releases it.
    void closeWindow();
    // The centred position: screen centre minus half the window size.
    QPoint center() const;
    // Puts w below the picture.
    void addSouth(QWidget *w);

    const QPixmap &getImage() const { return image; }
    bool isWaiting() const { return waiting; }
    bool isTimeout() const { return timeout; }
    QWidget *getContentPane() const { return contentPane; }

  private:
    void jbInit();

    QPixmap image;
    QWidget *contentPane = nullptr;
    QVBoxLayout *layout = nullptr;
    QLabel *imageLabel = nullptr;
    bool timeout = false;
    bool waiting = true;
};

} // namespace pelnora
