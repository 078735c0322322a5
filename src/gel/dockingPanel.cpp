/*
 * Moves one component between the panel's own layout and a separate top-level window. detach()
 * puts the component into a DetachedWindow and a message, if set, into index 0 of borderLayout1;
 * closing the window calls redock(), which reverses this before the window is destroyed. The slot
 * at index 0 is the centre throughout, with the button row below it. The flag detached and the
 * pointer frame record the state, and both are reset by redock().
 */
#include "gel/dockingPanel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace pelnora {

namespace {

// The window a detached component lives in; closing it gives the component back.
class DetachedWindow : public QWidget {
  public:
    DetachedWindow(std::function<void(QWidget *)> onClose)
        : QWidget(nullptr, Qt::Window), onClose_(std::move(onClose))
    {
        // The window is deleted once its close is accepted, along with its remaining children. The
        // callback in closeEvent() therefore has to take the component out first.
        setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

  protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (onClose_)
            onClose_(this);
        event->accept();
    }

  private:
    std::function<void(QWidget *)> onClose_;
};

} // namespace

dockingPanel::dockingPanel(QWidget *parent) : QWidget(parent) { jbInit(); }

dockingPanel::dockingPanel(QWidget *component, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    // Has to come first, since updateMargins() and add() use the layouts made there. jbInit()
    // computed the margins for an empty title, so they are computed again once the title is set.
    jbInit();
    this->title = title;
    titledBorder1.title = title;
    updateMargins();
    add(component);
}

dockingPanel::~dockingPanel()
{
    // The component belongs to the panel also while it is away.
    if (frame)
        delete frame.data();
}

void dockingPanel::jbInit()
{
    borderLayout1 = new QVBoxLayout(this);
    borderLayout1->setSpacing(0);
    jPanel1 = new QWidget(this);
    borderLayout2 = new QHBoxLayout(jPanel1);
    borderLayout2->setContentsMargins(0, 0, 0, 0);
    borderLayout2->addStretch(1);
    jButton1 = new QPushButton(jPanel1);
    jButton1->setIcon(QIcon(QStringLiteral(":/icons/panel2frame.gif")));
    jButton1->setFlat(true);
    jButton1->setStyleSheet(QStringLiteral("QPushButton { border: none; margin: 0px; padding: 0px; }"));
    jButton1->setFocusPolicy(Qt::NoFocus);
    borderLayout2->addWidget(jButton1);
    borderLayout1->addStretch(1); // the centre, until a component comes
    borderLayout1->addWidget(jPanel1);
    connect(jButton1, &QPushButton::clicked, this, &dockingPanel::detach_actionPerformed);
    updateMargins();
}

void dockingPanel::updateMargins()
{
    // Leaves room for the title above the component: a font 16 pixels high gives a top margin of
    // 18, no title gives 4.
    const int top = titledBorder1.title.isEmpty() ? 4 : fontMetrics().height() + 2;
    borderLayout1->setContentsMargins(4, top, 4, 4);
    update();
}

void dockingPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const int textH = titledBorder1.title.isEmpty() ? 0 : fm.height();
    const int y = textH / 2;
    // The top edge runs through the middle of the title. Two pixels less in width and height leave
    // room for the second outline: in a panel 100 wide the first covers x 0 to 98 and the shifted
    // one 1 to 99.
    QRect r = rect().adjusted(0, y, -2, -2);
    // Etched (lowered): shadow outline, highlight outline one pixel inside.
    p.setPen(titledBorder1.shadow);
    p.drawRect(r);
    p.setPen(titledBorder1.highlight);
    p.drawRect(r.translated(1, 1));
    if (!titledBorder1.title.isEmpty()) {
        const int textX = 8;
        const int textW = fm.horizontalAdvance(titledBorder1.title) + 4;
        // Wipes the outlines behind the title, so it must come after them and before the text.
        p.fillRect(QRect(textX, 0, textW, textH), palette().color(backgroundRole()));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(textX + 2, 0, textW, textH), Qt::AlignLeft | Qt::AlignVCenter,
                   titledBorder1.title);
    }
}

void dockingPanel::add(QWidget *component)
{
    // A component that is not in this layout, because it is detached or was set by setComponent(),
    // is left where it is.
    if (c && borderLayout1->indexOf(c) >= 0) {
        borderLayout1->removeWidget(c);
        c->hide();
        c->setParent(nullptr);
    }
    // Drop the placeholder of an empty centre.
    if (borderLayout1->count() > 0 && borderLayout1->itemAt(0)->spacerItem())
        delete borderLayout1->takeAt(0);
    c = component;
    if (component) {
        component->setParent(this);
        borderLayout1->insertWidget(0, component, 1);
        component->show();
    }
}

void dockingPanel::setDockingButtonEnabled(bool on)
{
    if (on && !buttonShown) {
        borderLayout2->addWidget(jButton1);
        jButton1->show();
    } else if (!on && buttonShown) {
        borderLayout2->removeWidget(jButton1);
        jButton1->hide();
    }
    buttonShown = on;
    borderLayout1->invalidate();
    updateGeometry();
}

void dockingPanel::setMessage(QLabel *label)
{
    // A label that is standing in for the component is taken out before its successor goes in, so
    // two labels never share the centre.
    if (message && message != label && borderLayout1->indexOf(message) >= 0) {
        borderLayout1->removeWidget(message);
        message->hide();
    }
    message = label;
    if (label && label->parent() != this) {
        label->setParent(this);
        label->hide();
    }
    if (label && detached) { // stands in at once
        borderLayout1->insertWidget(0, label, 1);
        label->show();
    }
}

void dockingPanel::relayoutParent()
{
    if (QWidget *p = parentWidget()) {
        if (p->layout())
            p->layout()->invalidate();
        p->updateGeometry();
        p->update();
    }
}

void dockingPanel::detach_actionPerformed() { detach(); }

void dockingPanel::detach()
{
    if (detached || !c)
        return;
    detached = true;
    // The window's callback may run when the panel is gone; the guarded pointer then turns it into
    // a no-op.
    QPointer<dockingPanel> self(this);
    auto *window = new DetachedWindow([self](QWidget *w) {
        if (self)
            self->redock(w);
    });
    window->setWindowTitle(title);
    frame = window;
    // Read while the component is still laid out here, so that the window opens at the size it had
    // in the panel.
    const QSize size = c->size();
    borderLayout1->removeWidget(c);
    if (message) {
        borderLayout1->insertWidget(0, message, 1);
        message->setVisible(true);
    } else {
        setVisible(false);
    }
    relayoutParent();
    // Adding it to the window's layout also makes the window its parent. A change of parent hides
    // a widget, hence the show() that follows.
    window->layout()->addWidget(c);
    c->show();
    window->resize(size);
    window->show();
}

void dockingPanel::redock(QWidget *window)
{
    if (message) {
        message->setVisible(false);
        borderLayout1->removeWidget(message);
    }
    detached = false;
    // Takes the component back only if it really lives in this window; setComponent() may have put
    // another one in its place since the detach.
    if (c && window && c->parentWidget() == window) {
        if (window->layout())
            window->layout()->removeWidget(c);
        c->setParent(this);
        borderLayout1->insertWidget(0, c, 1);
        c->show();
    }
    if (frame == window)
        frame = nullptr;
    relayoutParent();
    // Undoes the hiding that detach() does when there is no message.
    setVisible(true);
}

void dockingPanel::dockPanel(QWidget *frame) { redock(frame); }

} // namespace pelnora
