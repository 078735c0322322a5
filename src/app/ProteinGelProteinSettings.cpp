// The main window's commands for the protein settings dialog and the
// microarray import dialog; both are made on first use and kept.

#include "app/ProteinGel.h"
#include "base/Prompter.h"
#include "dialogs/ArrayDataImportDialog.h"
#include "dialogs/ProteinSettingDialog.h"

namespace pelnora
{

void ProteinGel::proteinSettings(int code)
{
    if (!sDialog)
        sDialog = new ProteinSettingDialog(QStringLiteral("Protein Settings"), false, this);
    sDialog->setActivePanel(code);
    sDialog->adjustSize();
    const QPoint c = center();
    sDialog->move(c.x() - sDialog->width() / 2, c.y() - sDialog->height() / 2);
    sDialog->show();
    sDialog->raise();
}

void ProteinGel::importArrayData()
{
    if (!arrayDialog) {
        Prompter::instance().message(
            this, QStringLiteral("<html><b>Attention:</b> This feature is in beta stage !</html>"),
            QStringLiteral("Message"), Prompter::Icon::Information);
        arrayDialog = new ArrayDataImportDialog(QStringLiteral("Array-Data Import"), true, this);
    }
    arrayDialog->show();
    arrayDialog->raise();
}

} // namespace pelnora
