#include "dialogs/Axis_Setting.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/DialogButtonRow.h"
#include "dialogs/GelDialogMaster.h"
#include "gel/GelPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

namespace pelnora
{

namespace
{

// A number as the dialog writes it: the locale's decimal sign or ".",
// surrounding blanks allowed.
bool parseField(const QLineEdit *field, float *out)
{
    QString text = field->text();
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(point, QStringLiteral("."));
    return numtext::parseFloat(text, out);
}

QGroupBox *framedPanel(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    // A font set on the box is inherited by its children, so they go through plain() to get the
    // dialog's font back.
    QFont f(QStringLiteral("Dialog"), 14);
    f.setBold(true);
    box->setFont(f);
    return box;
}

// A widget of a framed panel in the dialog's own font.
template <typename W> W *plain(W *w, QWidget *dialog)
{
    w->setFont(dialog->font());
    return w;
}

} // namespace

Axis_Setting::Axis_Setting(QWidget *owner, const QString &title, bool modal, GelPanel *g,
                           GelDialogMaster *m)
    : QDialog(owner), gel(g), master(m)
{
    setWindowTitle(title);
    setModal(modal);
    try {
        jbInit();
        adjustSize();
        fill();
    } catch (const std::exception &e) {
        console::err(QString::fromUtf8(e.what()));
    }
}

void Axis_Setting::jbInit()
{
    auto *layout = new QVBoxLayout(this);

    QGroupBox *phBox = framedPanel(QStringLiteral("pH-range"), this);
    auto *pl = new QHBoxLayout(phBox);
    ph1 = plain(new QLineEdit(phBox), this);
    ph2 = plain(new QLineEdit(phBox), this);
    ph1->setToolTip(QStringLiteral("enter the first pH-Value here"));
    pl->addWidget(plain(new QLabel(QStringLiteral("from pH:"), phBox), this));
    pl->addWidget(ph1);
    pl->addWidget(plain(new QLabel(QStringLiteral("to pH"), phBox), this));
    pl->addWidget(ph2);
    layout->addWidget(phBox);

    QGroupBox *massBox = framedPanel(QStringLiteral("protein mass"), this);
    auto *ml = new QHBoxLayout(massBox);
    mass1 = plain(new QLineEdit(massBox), this);
    mass2 = plain(new QLineEdit(massBox), this);
    ml->addWidget(plain(new QLabel(QStringLiteral("from:"), massBox), this));
    ml->addWidget(mass1);
    ml->addWidget(plain(new QLabel(QStringLiteral("kDa"), massBox), this));
    ml->addWidget(plain(new QLabel(QStringLiteral("to"), massBox), this));
    ml->addWidget(mass2);
    ml->addWidget(plain(new QLabel(QStringLiteral("kDa"), massBox), this));
    layout->addWidget(massBox);

    const DialogButtonRow buttons(this, {DialogButtonRow::Order::OkCancelApply, true, {}},
                                  {[this] { OK_Button_actionPerformed(); },
                                   [this] { Cancel_Button_actionPerformed(); },
                                   [this] { Apply_Button_actionPerformed(); }});
    OK_Button = buttons.ok;
    Cancel_Button = buttons.cancel;
    Apply_Button = buttons.apply;
    layout->addLayout(buttons.layout);
}

void Axis_Setting::fill()
{
    if (!gel)
        return;
    const gelSettings s = gel->getSettings();
    const QString whole = QStringLiteral("0");
    mass1->setText(numtext::format(numtext::round(s.getMW1() / 1000.0f), whole));
    mass2->setText(numtext::format(numtext::round(s.getMW2() / 1000.0f), whole));
    ph1->setText(numtext::format(s.getPh1(), QStringLiteral("0.00")));
    ph2->setText(numtext::format(s.getPh2(), QStringLiteral("0.00")));
}

bool Axis_Setting::applyRanges()
{
    float m1 = 0.0f;
    float m2 = 0.0f;
    float p1 = 0.0f;
    float p2 = 0.0f;
    const bool parsed = parseField(mass1, &m1) && parseField(mass2, &m2) && parseField(ph1, &p1) &&
                        parseField(ph2, &p2);
    // The products are tested, not the typed numbers, so a mass that overflows float when
    // multiplied by 1000 is refused by the isfinite checks.
    const float a = m2 * 1000.0f;
    const float b = m1 * 1000.0f;
    // Equal bounds or masses that have no logarithm leave the gel without a
    // range: the gel keeps its ranges.
    if (!parsed || !std::isfinite(p1) || !std::isfinite(p2) || p1 == p2 || !std::isfinite(a) ||
        !std::isfinite(b) || !(a > 0.0f) || !(b > 0.0f) || a == b) {
        Prompter::instance().message(this, QStringLiteral("Please enter valid numbers !"),
                                     QStringLiteral("Number-Format Error"), Prompter::Icon::Error);
        return false;
    }
    // From 10 and to 200 give b = 10000 and a = 200000, so upper is 200000; typed the other way
    // round, the result is the same.
    const float upper = a >= b ? a : b;
    const float lower = a >= b ? b : a;
    if (gel) {
        gel->setPhMW(p1, p2, upper, lower);
        gel->repaint();
    }
    return true;
}

void Axis_Setting::OK_Button_actionPerformed()
{
    if (!applyRanges())
        return;
    if (master) {
        // Done only after the ranges were accepted, so refused input leaves the slider and the
        // window list untouched.
        master->setSlider(100);
        master->removeDialog(this);
    }
    hide();
    // Deletion waits for the event loop because this runs inside a click signal of a button the
    // dialog owns.
    deleteLater();
}

void Axis_Setting::Cancel_Button_actionPerformed()
{
    // fill runs from the constructor alone, so the hidden dialog keeps the typed texts if it is
    // shown again.
    hide();
}

void Axis_Setting::Apply_Button_actionPerformed()
{
    if (master)
        master->setSlider(100);
    applyRanges();
}

} // namespace pelnora
