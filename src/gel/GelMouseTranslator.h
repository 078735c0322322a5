#pragma once
// The mouse events of the gel mouse handlers, and their translation from
// Qt's events on a watched widget: a press, a release, a click for a release
// without motion since the press, motion with a button held as a drag,
// motion without one as a move, and the pointer's entry. A double-click
// event starts a press with click count 2.

#include <QPoint>
#include <Qt>
#include <functional>

class QEvent;
class QObject;

namespace pelnora
{

// One mouse event as the handlers see it.
struct GelMouseEvent {
    // The component the event happened on.
    QObject *source = nullptr;
    QPoint pos;
    // The button that was pressed, released or clicked.
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int clickCount = 1;
};

class GelMouseTranslator
{
  public:
    using Handler = std::function<void(const GelMouseEvent &)>;
    // Handlers left empty are not called.
    struct Handlers {
        Handler pressed, released, clicked, moved, dragged, entered;
    };

    explicit GelMouseTranslator(Handlers handlers) : on(std::move(handlers)) {}

    // Calls the handlers for one event on watched; a release that ends a
    // click calls the release handler first, then the click handler.
    void translate(QObject *watched, QEvent *event);

  private:
    Handlers on;
    bool pressed = false;
    bool movedSincePress = false;
    QPoint pressPos;
    int pressCount = 1;
};

} // namespace pelnora
