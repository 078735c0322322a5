#include "dialogs/LookAndFeelDialog.h"

#include "base/Console.h"
#include "dialogs/DialogButtonRow.h"
#include "dialogs/GelDialogMaster.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <exception>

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
        custom = LookAndFeel::ownThemes();
        for (const QString &name : installed)
            custom.append({name, name});
        for (const LookAndFeel::Theme &t : custom)
            Selector->addItem(t.name);
        Selector->setCurrentIndex(0);
        adjustSize();
    } catch (const std::exception &e) {
        console::err(QString::fromUtf8(e.what()));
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
    const DialogButtonRow buttons(this, {DialogButtonRow::Order::OkCancelApply, false, {}},
                                  {[this] { OK_Button_actionPerformed(); },
                                   [this] { Cancel_Button_actionPerformed(); },
                                   [this] { Apply_Button_actionPerformed(); }});
    OK_Button = buttons.ok;
    Cancel_Button = buttons.cancel;
    Apply_Button = buttons.apply;
    layout->addLayout(buttons.layout);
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
