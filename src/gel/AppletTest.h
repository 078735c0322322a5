#pragma once
// A developer test: an empty panel shown in a frame titled "Applet-Bereich"
// whose closing ends the program. The panel answers the questions a page
// hosting it would ask; run as a program, its parameters come from the
// environment.

#include <QString>
#include <QWidget>
#include <functional>

// Its own namespace: the list test window of the application is also named
// test.
namespace pelnora::applet {

// The panel.
class test : public QWidget
{
    Q_OBJECT

  public:
    explicit test(QWidget *parent = nullptr);

    // Run as a program (set by main), parameters are read from the
    // environment; otherwise every parameter has its default.
    bool isStandalone = false;

    QString getParameter(const QString &key, const QString &def) const;
    QString getAppletInfo() const { return QStringLiteral("Applet-Information"); }

    // Shows a frame titled "Applet-Bereich" with a standalone panel in its
    // centre; the frame is deleted when it is closed.
    static QWidget *main();
};

// The frame of the test: closing it ends the program (or calls end, when
// given).
class testFrame : public QWidget
{
    Q_OBJECT

  public:
    explicit testFrame(std::function<void()> end = {}, QWidget *parent = nullptr);

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    std::function<void()> end;
};

} // namespace pelnora::applet
