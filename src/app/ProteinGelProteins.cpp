// The main window's protein list (clicks, selection, the pop-up menu's
// Show Name tick) and the commands on the selected proteins, the gel view and
// the Help menu.

#include "app/ProteinGel.h"
#include "app/ProteinModel.h"
#include "app/StartWindow.h"
#include "base/Console.h"
#include "base/Prompter.h"
#include "dialogs/BrowserControl.h"
#include "dialogs/CreateGroupDialog.h"
#include "dialogs/ProteinInfoDialog.h"
#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "gel/GelPanelEvents.h"
#include "gel/MenuColors.h"
#include "gel/PrintableGelPanel.h"
#include "gel/gel.h"
#include "model/CombiList.h"
#include "model/GelDefaults.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <string>

namespace pelnora
{

// ---------------------------------------------------------------------------
// The protein list

bool ProteinGel::eventFilter(QObject *watched, QEvent *e)
{
    if (listViewport && watched == listViewport.data()) {
        const QEvent::Type type = e->type();
        if (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)
            proteinList_mouseEvent(e);
        // The right button leaves the selection alone, so that the pop-up
        // menu acts on every selected row, not only on the row clicked.
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent *>(e)->button() == Qt::RightButton)
            return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void ProteinGel::proteinList_mouseEvent(QEvent *e)
{
    auto *me = static_cast<QMouseEvent *>(e);
    if (me->button() == Qt::RightButton && me->modifiers() == Qt::NoModifier &&
        e->type() == QEvent::MouseButtonRelease) {
        showProteinMenu(proteinList, me->position().toPoint());
    } else if (e->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton) {
        // The info window of the first selected protein.
        proteinInfo();
    }
    if (gel *g = gel_panel->getGel())
        g->setMarkedProteins(getSelectedProteins());
}

void ProteinGel::proteinList_selectionChanged()
{
    const QModelIndexList rows = proteinList->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex &i : rows)
        if (first < 0 || i.row() < first)
            first = i.row();
    setProteinInfo(first >= 0 ? sProteins->getObjectAt(first) : ProteinPtr());
}

std::vector<ProteinPtr> ProteinGel::getSelectedProteins() const
{
    return proteinList->getSelectedProteins();
}

void ProteinGel::updateShowNameItem(QAction *item)
{
    if (!item)
        return;
    bool any = false;
    for (const ProteinPtr &p : getSelectedProteins())
        if (p->isPaintText()) {
            any = true;
            break;
        }
    item->setChecked(any);
}

// ---------------------------------------------------------------------------
// Protein commands

void ProteinGel::proteinInfo()
{
    const std::vector<ProteinPtr> selected = getSelectedProteins();
    if (!selected.empty())
        ProteinInfoDialog::open(this, this, selected.front());
}

void ProteinGel::colorSelected(const QString &item)
{
    QColor c = menuItemColor(item);
    if (!c.isValid())
        c = Prompter::instance().color(this, QStringLiteral("Select Color"), QColor());
    for (const ProteinPtr &p : getSelectedProteins())
        p->color = c;
    gel_panel->repaint();
}

void ProteinGel::showNames(bool on)
{
    for (const ProteinPtr &p : getSelectedProteins())
        p->paintText(on);
    gel_panel->repaint();
}

void ProteinGel::createGroup()
{
    auto list = std::make_shared<CombiList>(getSelectedProteins());
    auto *d = new CreateGroupDialog(this, this, list);
    addDialog(d);
}

void ProteinGel::removeSelected()
{
    model->removeFromAll(getSelectedProteins());
    gel_panel->repaint();
    model->visible()->update();
    model->updateVisible();
}

void ProteinGel::setListField(int code)
{
    sProteins->setListField(code);
    model->visible()->update();
}

void ProteinGel::fullRange()
{
    gel_panel->setPhMW(geldefaults::PH_MIN, geldefaults::PH_MAX, geldefaults::MW_MAX,
                       geldefaults::MW_MIN);
}

void ProteinGel::setMouseMode(int code)
{
    event->setMDMode(code);
}

void ProteinGel::time_slider_stateChanged(int v)
{
    time_label->setText(QStringLiteral("Running time: ") +
                        QString::fromStdString(std::to_string(v)) + QStringLiteral(" %"));
    gel_panel->setCorrection(static_cast<float>(v) / 100.0f);
    gel_panel->repaint();
}

void ProteinGel::startTour()
{
    QString path = QDir::current().absoluteFilePath(QStringLiteral("documentation/overlay.html"));
    if (!QFileInfo::exists(path)) {
        // Started from another folder: open the copy that ships inside the
        // program, written out to the user's own cache folder (not the shared
        // temporary folder, where another user could put a page in its place).
        const QString copy = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                 .absoluteFilePath(QStringLiteral("documentation/overlay.html"));
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::remove(copy);
        if (QFile::copy(QStringLiteral(":/documentation/overlay.html"), copy))
            path = copy;
    }
    try {
        BrowserControl::displayURL(QUrl::fromLocalFile(path).toString());
    } catch (const std::exception &e) {
        console::err(QString::fromUtf8(e.what()));
    }
}

void ProteinGel::showAbout()
{
    auto *about = new StartWindow(QStringLiteral(":/icons/PNRtoppic.png"), false);
    auto *close = new QPushButton(QStringLiteral("Close"), about);
    about->addSouth(close);
    // The picture keeps its own size, with the button below it.
    about->resize(about->getImage().width(),
                  about->getImage().height() + close->sizeHint().height());
    connect(close, &QPushButton::clicked, about, [about] { about->closeWindow(); });
    addDialog(about);
}

} // namespace pelnora
