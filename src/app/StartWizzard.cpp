/*
 * Lays out a wizard page whose choices are radio buttons paired with clickable rich-text labels.
 * The constructor runs jbInit, which calls addChoice once per option; that builds a row, puts the
 * button into the shared exclusive group and records its label in a hash. choiceText later reads
 * that hash to get from a button back to its text. Closing acts on the top-level window around the
 * wizard, not just on the wizard itself.
 */
#include "app/StartWizzard.h"

#include "app/TestFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pelnora
{

namespace
{

// A rich-text label beside a radio button: a click on the text chooses the
// button.
class ChoiceLabel : public QLabel
{
  public:
    // The button is only borrowed; addChoice gives it and this label the same parent row, so they
    // go away together.
    ChoiceLabel(const QString &html, QRadioButton *button, QWidget *parent)
        : QLabel(html, parent), button(button)
    {
        setTextFormat(Qt::RichText);
        setWordWrap(true);
    }

  protected:
    // setChecked rather than a toggle, so clicking the text of the chosen option again leaves it
    // chosen. The button's exclusive group unchecks the previous one.
    void mousePressEvent(QMouseEvent *) override { button->setChecked(true); }

  private:
    QRadioButton *button;
};

} // namespace

StartWizzard::StartWizzard(QWidget *parent) : QWidget(parent)
{
    jbInit();
}

// Order matters here: the panel's layout and buttonGroup must exist before the first addChoice
// call, which uses both.
void StartWizzard::jbInit()
{
    l_picture = new QLabel(this);
    l_picture->setPixmap(QPixmap(QStringLiteral(":/icons/pelnoralogo.png")));
    l_title = new QLabel(QStringLiteral("Welcome to the Pelnora Wizzard !"), this);
    QFont font(QStringLiteral("Comic Sans MS"), 24);
    font.setBold(true);
    font.setItalic(true);
    l_title->setFont(font);
    QPalette palette = l_title->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 51, 153));
    l_title->setPalette(palette);

    // Made without a parent because the scroll area takes ownership in setWidget below.
    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    buttonGroup = new QButtonGroup(this);
    rb_stndard = addChoice(
        panel, QStringLiteral(
                   "<html><p><font size=+1 color='blue'>Create standard virtual 2D gel</font></p>"
                   "<p>Choose this option for creating an interactive virtual 2D gel. Protein "
                   "sequences can either be imported via the internet or be presented as FASTA "
                   "or EMBL file.</p></html>"));
    rb_overlay = addChoice(
        panel,
        QStringLiteral("<html><p><font size=+1 color='blue'>Overlay an experimental 2D gel with "
                       "a virtual one</font></p><p>Choose this option if you'd like to overlay "
                       "an existing experimentally obtained 2D gel with a virtual one.You need a "
                       "scanned experimental 2D gel and the sequence data of your examined "
                       "organism. However Pelnora is able to import most sequence data via the "
                       "internet. </p></html>"));
    rb_subproteome = addChoice(
        panel, QStringLiteral(
                   "<html><p><font size=+1 color='blue'>Visualise a subproteome </font></p>"
                   "<p>Import protein sequence data and predict the membrane subproteome or the "
                   "secretome.Protein sequences can either be imported via the internet or be "
                   "presented as FASTA or EMBL file.</p></html>"));
    rb_signal = addChoice(
        panel, QStringLiteral("<html><p><font size=+1 color='blue'>Visualise a proteome "
                              "considering expression data</font></p><p>Choose this option if "
                              "you'd like to simulate the spot size based on either "
                              "microarraydata or on codon usage adaptation index.</p></html>"));
    // The group is exclusive and starts with nothing checked, so this makes sure one option is
    // chosen from the beginning.
    rb_stndard->setChecked(true);
    // Added after the last choice, so spare height collects below the rows instead of spreading
    // them apart.
    panelLayout->addStretch();
    selection = new QScrollArea(this);
    selection->setWidget(panel);
    // Lets the panel follow the width of the scroll area, which makes the word-wrapped labels
    // reflow when the window is resized.
    selection->setWidgetResizable(true);

    cb_dontshow = new QCheckBox(QStringLiteral("Don't show this wizzard again."), this);
    b_next = new QPushButton(QStringLiteral("Next"), this);
    b_close = new QPushButton(QStringLiteral("Close"), this);
    connect(b_next, &QPushButton::clicked, this, [this] { b_next_actionPerformed(); });
    connect(b_close, &QPushButton::clicked, this, [this] { b_close_actionPerformed(); });

    auto *layout = new QGridLayout(this);
    layout->addWidget(l_picture, 0, 0, 1, 3);
    layout->addWidget(l_title, 1, 0, 1, 3);
    layout->addWidget(selection, 2, 0, 1, 3);
    layout->addWidget(cb_dontshow, 3, 0);
    layout->addWidget(b_next, 3, 1);
    layout->addWidget(b_close, 3, 2);
    // Extra height goes to the choices in row 2, and extra width to the check box column, which
    // keeps both buttons at their natural width on the right.
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(0, 1);
}

// Builds one row of button and text and appends it to panel, whose layout must be a QVBoxLayout
// because the cast below is unchecked. The returned button belongs to the row.
QRadioButton *StartWizzard::addChoice(QWidget *panel, const QString &html)
{
    auto *row = new QWidget(panel);
    auto *rowLayout = new QHBoxLayout(row);
    auto *button = new QRadioButton(row);
    auto *text = new ChoiceLabel(html, button, row);
    labels.insert(button, text);
    rowLayout->addWidget(button, 0, Qt::AlignTop);
    rowLayout->addWidget(text, 1);
    // Each button sits in its own row widget, so Qt's exclusivity among siblings would not link
    // them; the group does.
    buttonGroup->addButton(button);
    static_cast<QVBoxLayout *>(panel->layout())->addWidget(row);
    return button;
}

QString StartWizzard::choiceText(const QRadioButton *button) const
{
    // A button that is not in the hash, or a null pointer, yields a null label and so an empty
    // string. Otherwise the text comes back with its HTML markup.
    const QLabel *label = labels.value(button);
    return label ? label->text() : QString();
}

void StartWizzard::b_close_actionPerformed()
{
    QWidget *w = window();
    w->close();
    // This runs inside the click handler of a button that belongs to the window, so deletion has
    // to wait until control is back in the event loop.
    w->deleteLater();
}

QWidget *StartWizzard::main()
{
    return showInTestFrame(new StartWizzard);
}

} // namespace pelnora
