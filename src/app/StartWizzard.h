#pragma once
// The prototype of a start wizard: a picture, the welcome title, four
// choices of what to do (standard gel, overlay, subproteome, expression
// data), "Don't show this wizzard again." and the buttons "Next" and
// "Close". Close disposes of the window the wizard is in; nothing reads the
// choices yet and Next does nothing.

#include <QHash>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace pelnora
{

class StartWizzard : public QWidget
{
    Q_OBJECT

  public:
    explicit StartWizzard(QWidget *parent = nullptr);

    // Closes the window holding the wizard and deletes it later (the window
    // must belong to nobody else).
    void b_close_actionPerformed();
    void b_next_actionPerformed() {}

    // The rich text shown beside a choice.
    QString choiceText(const QRadioButton *button) const;

    // Shows a wizard in a frame titled "test"; the frame is deleted when it
    // is closed.
    static QWidget *main();

    QLabel *l_picture = nullptr;
    QLabel *l_title = nullptr;
    QScrollArea *selection = nullptr;
    QButtonGroup *buttonGroup = nullptr;
    QRadioButton *rb_stndard = nullptr;
    QRadioButton *rb_overlay = nullptr;
    QRadioButton *rb_subproteome = nullptr;
    QRadioButton *rb_signal = nullptr;
    QCheckBox *cb_dontshow = nullptr;
    QPushButton *b_next = nullptr;
    QPushButton *b_close = nullptr;

  private:
    void jbInit();
    QRadioButton *addChoice(QWidget *panel, const QString &html);

    QHash<const QRadioButton *, QLabel *> labels;
};

} // namespace pelnora
