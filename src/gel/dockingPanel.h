#pragma once
// dockingPanel: a titled panel around one component that the user can tear
// off into a window of its own with a small button at the bottom right; the
// component comes back when that window is closed. While the component is
// away the panel shows a message label in its place, or hides itself when
// no label is set. The component is never shown in both places at once.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace pelnora {

// An etched, lowered border with a title in its top edge.
struct TitledBorder {
    QString title;
    QColor highlight = QColor(Qt::white);
    QColor shadow = QColor(165, 163, 151);
};

class dockingPanel : public QWidget {
    Q_OBJECT

  public:
    explicit dockingPanel(QWidget *parent = nullptr);
    dockingPanel(QWidget *component, const QString &title, QWidget *parent = nullptr);
    ~dockingPanel() override;

    // Tears the component off into a window titled getTitle(); nothing while
    // detached.
    void detach();
    // Brings the component back from frame (the detached window), which is
    // left to the caller.
    void dockPanel(QWidget *frame);
    bool isDetached() const { return detached; }
    // Adds or removes the detach button.
    void setDockingButtonEnabled(bool on);
    // The label shown while detached; null for none. The panel becomes its parent.
    void setMessage(QLabel *label);
    // Replaces the component without changing what the panel shows.
    void setComponent(QWidget *component) { c = component; }
    QWidget *getComponent() const { return c.data(); }
    // Removes the current component (handed back without a parent) and shows
    // component in its place.
    void add(QWidget *component);
    // The title of the next detached window; the border keeps its text.
    void setTitle(const QString &text) { title = text; }
    QString getTitle() const { return title; }
    // The detached window while the component is away, else null.
    QWidget *getDetachedWindow() const { return frame.data(); }
    QPushButton *getDockingButton() const { return jButton1; }
    bool hasDockingButton() const { return buttonShown; }
    const TitledBorder &getBorder() const { return titledBorder1; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void jbInit();
    void detach_actionPerformed();
    // The detached window's closing: the component returns.
    void redock(QWidget *window);
    void relayoutParent();
    void updateMargins();

    QPointer<QWidget> c;
    QString title;
    TitledBorder titledBorder1;
    QWidget *jPanel1 = nullptr;
    QPushButton *jButton1 = nullptr;
    QPointer<QLabel> message;
    bool detached = false;
    bool buttonShown = true;
    QVBoxLayout *borderLayout1 = nullptr;
    QHBoxLayout *borderLayout2 = nullptr;
    QPointer<QWidget> frame;
};

} // namespace pelnora
