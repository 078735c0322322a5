/*
 * Draws a label vertically, either as upright characters stacked downwards or as one line turned
 * by 90 degrees. verifyRotation picks the direction, recalcDimensions measures the label in the
 * component's font, and paintIcon relies on these stored measurements. A change of label or font
 * must therefore pass through propertyChange, which measures again before it emits changed.
 */
#include "expgel/VTextIcon.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace pelnora
{

namespace
{

bool isCJK(char32_t u)
{
    // The last range lies above 0xFFFF and can match only because verifyRotation passes whole code
    // points, not UTF-16 units.
    return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0x9FFF) ||
           (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFFEF) ||
           (u >= 0x20000 && u <= 0x2FFFF);
}

bool isRightToLeft(QChar::Direction d)
{
    return d == QChar::DirR || d == QChar::DirAL;
}

} // namespace

VTextIcon::VTextIcon(QWidget *component, const QString &label, int rotateHint)
    : QObject(component), fLabel(label), fRotateHint(rotateHint), fComponent(component)
{
    // Settled before recalcDimensions, which measures either a stack or a line depending on it.
    fRotation = verifyRotation(label, rotateHint);
    if (fComponent)
        fComponent->installEventFilter(this);
    recalcDimensions();
}

void VTextIcon::setLabel(const QString &label)
{
    fLabel = label;
    // Starts again from the caller's hint, not from the last rotation, so a hint refused for one
    // label can apply to the next.
    fRotation = verifyRotation(label, fRotateHint);
    propertyChange();
}

int VTextIcon::verifyRotation(const QString &label, int rotateHint)
{
    bool cjk = false;
    bool mustRotate = false;
    for (char32_t u : label.toUcs4()) {
        if (isCJK(u))
            cjk = true;
        else if (isRightToLeft(QChar::direction(u)))
            mustRotate = true;
    }
    int legal = LEGAL_ROMAN;
    int preferred = DEFAULT_ROMAN;
    // Right-to-left letters outrank CJK: a label holding both takes the must-rotate rules.
    if (mustRotate) {
        legal = LEGAL_MUST_ROTATE;
        preferred = DEFAULT_MUST_ROTATE;
    } else if (cjk) {
        preferred = DEFAULT_CJK;
    }
    // An accepted hint is returned as the rotation itself, so it must be exactly one direction;
    // the bit test alone would let a combined value through.
    const bool single =
        rotateHint == ROTATE_NONE || rotateHint == ROTATE_LEFT || rotateHint == ROTATE_RIGHT;
    return single && (legal & rotateHint) ? rotateHint : preferred;
}

int VTextIcon::getPosition(QChar c)
{
    static const QString smallKana =
        QStringLiteral("\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E"
                       "\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6");
    if (c == QChar(0x3001) || c == QChar(0x3002))
        return POSITION_FAR_TOP_RIGHT;
    if (smallKana.contains(c))
        return POSITION_TOP_RIGHT;
    return POSITION_NORMAL;
}

void VTextIcon::recalcDimensions()
{
    const QFontMetrics fm(fComponent ? fComponent->font() : QFont());
    fAscent = fm.ascent();
    fDescent = fm.descent();
    fCharHeight = fm.ascent() + fm.descent();
    fCharStrings.clear();
    fCharWidths.clear();
    fPosition.clear();
    if (fRotation == ROTATE_NONE) {
        // The three lists grow together and share one index, which paintIcon relies on.
        int widest = 0;
        for (QChar c : fLabel) {
            const QString s(c);
            const int w = fm.horizontalAdvance(s);
            fCharStrings.append(s);
            fCharWidths.append(w);
            fPosition.append(getPosition(c));
            widest = std::max(widest, w);
        }
        fWidth = widest;
        // With ascent 12 and descent 3, three characters take 45 pixels plus the buffer at both
        // ends.
        fHeight = static_cast<int>(fCharStrings.size()) * fCharHeight + 2 * kBufferSpace;
    } else {
        // The turned line swaps its axes: the font height becomes the width and the text's advance
        // the height.
        fWidth = fCharHeight;
        fHeight = fm.horizontalAdvance(fLabel) + 2 * kBufferSpace;
    }
}

void VTextIcon::propertyChange()
{
    recalcDimensions();
    emit changed();
}

bool VTextIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fComponent && event->type() == QEvent::FontChange)
        propertyChange();
    return QObject::eventFilter(watched, event);
}

void VTextIcon::paintIcon(QPainter &g, int x, int y) const
{
    g.save();
    if (fComponent) {
        g.setFont(fComponent->font());
        g.setPen(fComponent->palette().color(QPalette::WindowText));
    }
    if (fRotation == ROTATE_NONE) {
        int top = y + kBufferSpace;
        for (qsizetype i = 0; i < fCharStrings.size(); ++i) {
            const int w = fCharWidths[i];
            // Centres the character: in a width of 16, one 10 wide starts 3 pixels in.
            int cx = x + (fWidth - w) / 2;
            int baseline = top + fAscent;
            // Y grows downwards, so a smaller baseline moves the character up. For w 12 and height
            // 16 the shift is 3 right and 4 up, or 6 and 8 for the far position.
            if (fPosition[i] == POSITION_TOP_RIGHT) {
                cx += w / 4;
                baseline -= fCharHeight / 4;
            } else if (fPosition[i] == POSITION_FAR_TOP_RIGHT) {
                cx += w / 2;
                baseline -= fCharHeight / 2;
            }
            g.drawText(cx, baseline, fCharStrings[i]);
            top += fCharHeight;
        }
    } else if (fRotation == ROTATE_LEFT) {
        // Turned left, the text runs upwards with its ascent pointing left, so it starts at the
        // bottom with the baseline fAscent from the left edge.
        g.translate(x + fAscent, y + fHeight - kBufferSpace);
        g.rotate(-90);
        g.drawText(0, 0, fLabel);
    } else {
        // Turned right, the descent points left instead, so the baseline lies fDescent from the
        // edge and the text starts at the top.
        g.translate(x + fDescent, y + kBufferSpace);
        g.rotate(90);
        g.drawText(0, 0, fLabel);
    }
    g.restore();
}

QPixmap VTextIcon::toPixmap() const
{
    // An empty label in stacked form has width 0, and a painter cannot open on a pixmap without
    // area, hence the minimum of 1.
    QPixmap pixmap(std::max(1, fWidth), std::max(1, fHeight));
    pixmap.fill(Qt::transparent);
    QPainter g(&pixmap);
    paintIcon(g, 0, 0);
    return pixmap;
}

} // namespace pelnora
