/*
 * Builds a dialog whose whole area is one empty widget, panel1, laid out without margins; both
 * constructors go through jbInit, and adjustSize runs after it so that the layout is counted.
 */
#include "dialogs/CalibrateDialog.h"

#include <QVBoxLayout>
#include <exception>
#include <iostream>

namespace pelnora
{

CalibrateDialog::CalibrateDialog(QWidget *owner, const QString &title, bool modal) : QDialog(owner)
{
    setWindowTitle(title);
    setModal(modal);
    try {
        jbInit();
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
    }
    adjustSize();
}

CalibrateDialog::CalibrateDialog() : CalibrateDialog(nullptr, QString(), false) {}

void CalibrateDialog::jbInit()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panel1 = new QWidget(this);
    layout->addWidget(panel1);
}

} // namespace pelnora
