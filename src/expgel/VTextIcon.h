#pragma once
// An icon that shows a text vertically for a component: rotated a quarter
// turn to the left (read from bottom to top) or to the right, or, for texts
// that read well upright (CJK text, or any text asked for that way), one
// character under the other. It measures itself in the component's font and
// measures again when that font changes.

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QWidget;

namespace pelnora
{

class VTextIcon : public QObject
{
    Q_OBJECT

  public:
    static constexpr int ROTATE_DEFAULT = 0;
    static constexpr int ROTATE_NONE = 1;
    static constexpr int ROTATE_LEFT = 2;
    static constexpr int ROTATE_RIGHT = 4;

    // Where one upright character sits in its cell: small kana near the top
    // right, the CJK comma and full stop in the far top right corner.
    static constexpr int POSITION_NORMAL = 0;
    static constexpr int POSITION_TOP_RIGHT = 1;
    static constexpr int POSITION_FAR_TOP_RIGHT = 2;

    // Default rotation and legal rotations (bit sets of the ROTATE_ values)
    // of the kinds of text.
    static constexpr int DEFAULT_CJK = ROTATE_NONE;
    static constexpr int DEFAULT_MUST_ROTATE = ROTATE_LEFT;
    static constexpr int DEFAULT_ROMAN = ROTATE_RIGHT;
    static constexpr int LEGAL_MUST_ROTATE = ROTATE_LEFT | ROTATE_RIGHT;
    static constexpr int LEGAL_ROMAN = ROTATE_NONE | ROTATE_LEFT | ROTATE_RIGHT;

    // Space in pixels at both ends of the text.
    static constexpr int kBufferSpace = 5;

    VTextIcon(QWidget *component, const QString &label, int rotateHint = ROTATE_DEFAULT);

    void setLabel(const QString &label);
    QString getLabel() const { return fLabel; }
    int getRotation() const { return fRotation; }
    int getIconWidth() const { return fWidth; }
    int getIconHeight() const { return fHeight; }

    // Draws the icon with its top-left corner at (x, y).
    void paintIcon(QPainter &g, int x, int y) const;
    // The icon drawn on a transparent pixmap.
    QPixmap toPixmap() const;

    // Measures again in the component's current font and announces changed().
    void propertyChange();

    // The rotation the text gets for the hint: the hint when it is legal for
    // the kind of text, else the kind's default. Texts of a right-to-left
    // script must rotate; CJK text defaults to upright; other text to the right.
    static int verifyRotation(const QString &label, int rotateHint);
    // POSITION_ value of an upright character.
    static int getPosition(QChar c);

  signals:
    void changed();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void recalcDimensions();

    QString fLabel;
    QStringList fCharStrings;
    QList<int> fCharWidths;
    QList<int> fPosition;
    int fWidth = 0;
    int fHeight = 0;
    int fCharHeight = 0;
    int fDescent = 0;
    int fAscent = 0;
    int fRotation = ROTATE_DEFAULT;
    int fRotateHint = ROTATE_DEFAULT;
    QWidget *fComponent;
};

} // namespace pelnora
