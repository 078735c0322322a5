/*
 * Lets the user try out themes and keep or undo the choice. The constructor saves the active look
 * before anything can change it, then fills the list. Apply installs the selected theme and stays
 * open, OK does the same and closes, and Cancel returns to the saved look however many themes were
 * applied in between. Closing always goes through dispose(), which tells the master and deletes
 * the dialog.
 */
#include "dialogs/LookAndFeelDialog.h"

#include "dialogs/GelDialogMaster.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <iostream>

namespace pelnora
{

LookAndFeelDialog::LookAndFeelDialog(QWidget *owner, const QString &title, bool modal,
                                     GelDialogMaster *m)
    : LookAndFeelDialog(owner, title, modal, m, LookAndFeel::installedThemes())
{
}

LookAndFeelDialog::LookAndFeelDialog(QWidget *owner, const QString &title, bool modal,
                                     GelDialogMaster *m, const QStringList &installed)
    : QDialog(owner), frame(owner), master(m)
{
    setWindowTitle(title);
    setModal(modal);
    try {
        jbInit();
        defaultLAF = LookAndFeel::current();
        // The list box is filled from custom in the same order, so a row number is also an index
        // into custom. With the four own themes first, row 4 is the first toolkit style.
        custom = LookAndFeel::ownThemes();
        for (const QString &name : installed)
            custom.append({name, name});
        for (const LookAndFeel::Theme &t : custom)
            Selector->addItem(t.name);
        // Selects the first theme, not the active one, so OK without another choice installs the
        // first theme.
        Selector->setCurrentIndex(0);
        adjustSize();
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
    }
}

void LookAndFeelDialog::jbInit()
{
    setWindowTitle(QStringLiteral("Look & Feel"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout();
    Selector = new QComboBox(this);
    row->addWidget(new QLabel(QStringLiteral("Select Look & Feel:"), this));
    row->addWidget(Selector, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout();
    OK_Button = new QPushButton(QStringLiteral("OK"), this);
    Cancel_Button = new QPushButton(QStringLiteral("Cancel"), this);
    Apply_Button = new QPushButton(QStringLiteral("Apply"), this);
    for (QPushButton *b : {OK_Button, Cancel_Button, Apply_Button}) {
        // Keeps Enter from triggering a button merely because it has the focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(OK_Button, &QPushButton::clicked, this, [this] { OK_Button_actionPerformed(); });
    connect(Cancel_Button, &QPushButton::clicked, this,
            [this] { Cancel_Button_actionPerformed(); });
    connect(Apply_Button, &QPushButton::clicked, this, [this] { Apply_Button_actionPerformed(); });
}

void LookAndFeelDialog::refreshFrame()
{
    if (!frame)
        return;
    frame->updateGeometry();
    // Styles differ in margins and widget sizes, so the cached layout is discarded and computed
    // again at once; update() then repaints the frame.
    if (QLayout *l = frame->layout()) {
        l->invalidate();
        l->activate();
    }
    frame->update();
}

void LookAndFeelDialog::switchTo(const QString &id)
{
    // An identifier that cannot be installed leaves the current theme in place; the dialog shows
    // no message, and the frame is refreshed either way.
    LookAndFeel::install(id);
    refreshFrame();
}

void LookAndFeelDialog::OK_Button_actionPerformed()
{
    const int i = Selector->currentIndex();
    // The index is -1 when the list is empty; OK then just closes the dialog.
    if (i >= 0 && i < custom.size())
        switchTo(custom[i].id);
    dispose();
}

void LookAndFeelDialog::Apply_Button_actionPerformed()
{
    const int i = Selector->currentIndex();
    if (i >= 0 && i < custom.size())
        switchTo(custom[i].id);
}

void LookAndFeelDialog::Cancel_Button_actionPerformed()
{
    LookAndFeel::restore(defaultLAF);
    refreshFrame();
    dispose();
}

void LookAndFeelDialog::reject()
{
    // Escape and the window's close button end up here, so they also undo applied themes.
    Cancel_Button_actionPerformed();
}

void LookAndFeelDialog::dispose()
{
    // Makes a second call harmless, so the master is told only once.
    if (disposed)
        return;
    disposed = true;
    if (master)
        master->removeDialog(this);
    hide();
    // Deferred because this usually runs inside a click handler of one of the dialog's own
    // buttons, which must still exist when the handler returns.
    deleteLater();
}

} // namespace pelnora
