/*
 * Turns Qt mouse and enter events into calls of the stored handlers. A press records its position
 * and click count, motion with a button held is compared with that position, and the release uses
 * the result to decide whether a click follows.
 */
#include "gel/GelMouseTranslator.h"

#include <QEvent>
#include <QMouseEvent>

namespace pelnora
{

namespace
{

void call(const GelMouseTranslator::Handler &h, const GelMouseEvent &e)
{
    if (h)
        h(e);
}

} // namespace

void GelMouseTranslator::translate(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        pressed = true;
        movedSincePress = false;
        pressPos = me->position().toPoint();
        // The release and the click that follow carry this count too, so a double click reaches
        // the click handler with 2.
        pressCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
        call(on.pressed,
             GelMouseEvent{watched, pressPos, me->button(), me->modifiers(), pressCount});
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const GelMouseEvent e{watched, me->position().toPoint(), Qt::NoButton, me->modifiers(), 0};
        if (me->buttons() != Qt::NoButton) {
            // The flag stays set until the next press, so a drag that returns to its start gives
            // no click.
            if (pressed && e.pos != pressPos)
                movedSincePress = true;
            call(on.dragged, e);
        } else {
            call(on.moved, e);
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const GelMouseEvent e{watched, me->position().toPoint(), me->button(), me->modifiers(),
                              pressCount};
        // Read before pressed is cleared; a release without a recorded press gives no click.
        const bool click = pressed && !movedSincePress;
        pressed = false;
        call(on.released, e);
        if (click)
            call(on.clicked, e);
        break;
    }
    case QEvent::Enter:
        call(on.entered, GelMouseEvent{watched, QPoint(), Qt::NoButton, Qt::NoModifier, 0});
        break;
    default:
        break;
    }
}

} // namespace pelnora
