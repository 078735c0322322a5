#include "app/ProteinGel.h"

#include "app/FileCommands.h"
#include "app/PredictionCommands.h"
#include "app/ProteinModel.h"
#include "app/ScreenCentre.h"
#include "app/SessionFile.h"
#include "app/WindowList.h"
#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/ProteinGroupDialog.h"
#include "dialogs/ProteinInfoDialog.h"
#include "dialogs/QtProgressMonitor.h"
#include "expgel/expGelFrame.h"
#include "expgel/expGelPanel.h"
#include "gel/DragDropProtList.h"
#include "gel/PrintableGelPanel.h"
#include "gel/ProteinMenuItems.h"
#include "model/ProteinImport.h"
#include "model/CombiList.h"

#include <QCloseEvent>
#include <QMenu>
#include <QSlider>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace pelnora
{

namespace
{

// The last folder opened from and the last file saved to, shared by the
// whole process.
QString &rcinPath()
{
    static QString s;
    return s;
}
QString &rcoutPath()
{
    static QString s;
    return s;
}

void endProcess(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    // Running workers are not stopped; ending here skips the destructors
    // of their threads, which would abort the process.
    std::_Exit(code);
}

std::function<void(int)> &terminator()
{
    static std::function<void(int)> f = endProcess;
    return f;
}

void printError(const char *what)
{
    console::err(QString::fromUtf8(what));
}

} // namespace

// ---------------------------------------------------------------------------
// Settings

const QColor ProteinGel::gel_Color = QColor(236, 233, 178);
const QString ProteinGel::productTitle =
    QStringLiteral("Virtual Two-Dimensional Gels of Proteomes");

void ProteinGel::readSettings()
{
    SessionFile::Readers readers;
    readers.folders = [](const QString &rcin, const QString &rcout) {
        rcinPath() = rcin;
        rcoutPath() = rcout;
    };
    readers.styleChanged = [this] { update(); };
    readers.gel = [this](const GelSetting &s) {
        gelsetting = s;
        if (ColorMapPtr map = s.getMap())
            setColorMap(map);
    };
    SessionFile::read(readers);
}

// ---------------------------------------------------------------------------
// simpleMaster

CombiList *ProteinGel::getVisibleProteins()
{
    return model->visible();
}

ProteinGroup *ProteinGel::getGroups()
{
    return model->groups();
}

ProteinGroupElement *ProteinGel::getAllProteins()
{
    return model->all();
}

// A worker's call goes to the GUI thread and runs there only while this
// window exists; so do the other calls from workers below.
void ProteinGel::gelRepaint()
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this] { gelRepaint(); });
        return;
    }
    gel_panel->repaint();
}

void ProteinGel::fireImport(ProteinImport *source)
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this, source] { fireImport(source); });
        return;
    }
    std::vector<ProteinPtr> list;
    if (source)
        list = source->getList();
    const int maxHelices = model->mergeImport(source ? &list : nullptr);
    predictions->importedHelices(maxHelices);
    model->updateVisible();
    model->visible()->update();
    gel_panel->repaint();
    unsetCursor();
    if (listener)
        listener->operationFinished(QStringLiteral("STDPROTEINIMPORT"));
}

void ProteinGel::fireImport(ProteinImport *source, const QString &name)
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this, source, name] { fireImport(source, name); });
        return;
    }
    const std::vector<ProteinPtr> list = source ? source->getList() : std::vector<ProteinPtr>{};
    if (!name.isNull())
        newGroup(name, list);
    else
        newGroup(static_cast<QObject *>(this), list);
    if (listener)
        listener->operationFinished(QStringLiteral("GROUPPROTEINIMPORT"));
}

// ---------------------------------------------------------------------------
// Groups

void ProteinGel::newGroup(QObject *parent, const std::vector<ProteinPtr> &list)
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this, parent, list] { newGroup(parent, list); });
        return;
    }
    QString name;
    if (Prompter::instance().input(parent, QStringLiteral("Please enter a group name:"),
                                   QStringLiteral("Group name"), QString(), &name))
        newGroup(name.isNull() ? QStringLiteral("") : name, list);
}

void ProteinGel::newGroup(const QString &name, const CombiList &list)
{
    newGroup(name, list.proteins());
}

void ProteinGel::newGroup(const QString &name, const std::vector<ProteinPtr> &list)
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this, name, list] { newGroup(name, list); });
        return;
    }
    model->addGroup(name, list);
    ProteinGroupDialog::open(model->groups(), this, this, name);
    model->updateVisible();
}

// ---------------------------------------------------------------------------
// GUIMaster

void ProteinGel::upadateVisibleProteins()
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this] { upadateVisibleProteins(); });
        return;
    }
    model->updateVisible();
}

void ProteinGel::showProteinMenu(QObject *source, const QPoint &pos)
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this, source, pos] { showProteinMenu(source, pos); });
        return;
    }
    auto *w = qobject_cast<QWidget *>(source);
    if (!w || !Protein_Menu)
        return;
    updateShowNameItem(MenuProtein_showname);
    Protein_Menu->popup(w->mapToGlobal(pos));
}

void ProteinGel::setRcOut(const QString &file)
{
    rcoutPath() = file;
}

void ProteinGel::setRcIn(const QString &file)
{
    rcinPath() = file;
}

QString ProteinGel::getRcOut() const
{
    return rcoutPath();
}

QString ProteinGel::getRcIn() const
{
    return rcinPath();
}

void ProteinGel::setProteinInfo(const ProteinPtr &protein, QObject *detail)
{
    setProteinInfo(protein);
    // A second argument asks for the details window too (a double click on the gel).
    if (detail && protein)
        ProteinInfoDialog::open(this, this, protein);
}

void ProteinGel::lockGUI(bool on)
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this, on] { lockGUI(on); });
        return;
    }
    if (on) {
        ++lock;
        setCursor(Qt::WaitCursor);
    } else {
        --lock;
        if (lock <= 0) {
            lock = 0;
            unsetCursor();
            files->releaseMonitors();
        }
    }
}

QObject *ProteinGel::getProteinList()
{
    return proteinList;
}

QObject *ProteinGel::getFrame()
{
    QWidget *w = this;
    // When this window is embedded in another widget, the walk goes up to the enclosing top-level
    // window.
    while (w && !w->isWindow())
        w = w->parentWidget();
    return w;
}

void ProteinGel::setProxy(const QString &host, std::int32_t port)
{
    proxy = host;
    proxy_port = port;
}

// ---------------------------------------------------------------------------
// Project merge

void ProteinGel::setSave(const PNRSave &save)
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this, &save] { setSave(save); });
        return;
    }
    const std::vector<ProteinPtr> &list = save.getAllProteins();
    model->replaceAll(list, save.areAllProteinsVisible());
    std::vector<ProteinPtr> marked;
    for (const ProteinPtr &p : list)
        if (p && p->isMarked)
            marked.push_back(p);
    gel_panel->setMarkedProteins(marked);
    model->resetVisible();
    applyProjectGel(save);
    model->addStoredGroups(save.getGroups(), list);
    // The window of the former project goes.
    files->dropExperimentalGel();
    model->rebuildVisible();
    restoreExperimentalGel(save);
    update();
    repaint();
    // The project may have brought its own amino-acid table.
    predictions->reloadAminoAcidTable();
    if (listener)
        listener->operationFinished(QStringLiteral("PNRIMPORT"));
}

void ProteinGel::applyProjectGel(const PNRSave &save)
{
    const auto &gs = save.getGelSetting();
    if (!gs)
        return;
    gel_panel->setGel(*gs);
    if (ColorMapPtr map = gs->getMap())
        setColorMap(map);
    setMembraneColorBarEnabled(gs->getColorMembraneStatus());
    setSignalColorBarEnabled(gs->getColorSignalStatus());
}

void ProteinGel::restoreExperimentalGel(const PNRSave &save)
{
    // The experimental gel comes back in its own window.
    if (save.getImage().isNull())
        return;
    auto *frame = new expGelFrame(this, save.getImage());
    files->replaceExperimentalGel(frame);
    QList<Spot> spots;
    for (const IDSpot &s : save.getSpots()) {
        try {
            spots.append(s.getSpot(save.getAllProteins()));
        } catch (const std::exception &e) {
            printError(e.what());
        }
    }
    frame->getExpGelPanel()->setSpots(spots);
    addDialog(frame);
}

// ---------------------------------------------------------------------------
// Window list

void ProteinGel::addDialog(QWidget *w)
{
    if (windowList)
        windowList->addDialog(w);
}

void ProteinGel::removeDialog(QWidget *w)
{
    if (windowList)
        windowList->removeDialog(w);
}

// ---------------------------------------------------------------------------
// Info panel

void ProteinGel::setProteinInfo(const ProteinPtr &protein)
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this, protein] { setProteinInfo(protein); });
        return;
    }
    infoProtein = protein;
    infoShown = protein != nullptr;
    const ProteinInfoFields fields{pinfo_name, pinfo_shortname, pinfo_iep, pinfo_mass,
                                   pinfo_organism};
    fields.show(protein);
}

void ProteinGel::dropGoneProteinInfo()
{
    if (!infoShown)
        return;
    if (model->holds(infoProtein.lock()))
        return;
    setProteinInfo(ProteinPtr());
}

// ---------------------------------------------------------------------------
// The prediction side: colour bar, feature colouring, gel display

void ProteinGel::setColorMap(ColorMapPtr map)
{
    predictions->setColorMap(std::move(map));
}

void ProteinGel::setMembraneColorBarEnabled(bool on)
{
    predictions->setMembraneColorBarEnabled(on);
}

void ProteinGel::setSignalColorBarEnabled(bool on)
{
    predictions->setSignalColorBarEnabled(on);
}

void ProteinGel::setCAIColorBarEnabled(bool on)
{
    predictions->setCAIColorBarEnabled(on);
}

bool ProteinGel::isMembraneFunctionsActive() const
{
    return predictions->isMembraneFunctionsActive();
}

bool ProteinGel::isSignalFunctionsActive() const
{
    return predictions->isSignalFunctionsActive();
}

bool ProteinGel::isCAIFunctionsActive() const
{
    return predictions->isCAIFunctionsActive();
}

void ProteinGel::setSpotSizeVisualisationMethod(std::int16_t method, std::int16_t baseSize)
{
    predictions->setSpotSizeVisualisationMethod(method, baseSize);
}

std::int16_t ProteinGel::getSpotSizeVisualisationMethod() const
{
    return predictions->getSpotSizeVisualisationMethod();
}

std::int16_t ProteinGel::getSpotSizeVisualisationBaseSize() const
{
    return predictions->getSpotSizeVisualisationBaseSize();
}

void ProteinGel::setArrayDataVisualisation(bool on)
{
    predictions->setArrayDataVisualisation(on);
}

void ProteinGel::setArrayExperiment1Parameter(const QColor &color, float transparency)
{
    predictions->setArrayExperiment1Parameter(color, transparency);
}

void ProteinGel::setArrayExperiment1Enabled(bool on)
{
    predictions->setArrayExperiment1Enabled(on);
}

void ProteinGel::setArrayExperiment2Parameter(const QColor &color, float transparency)
{
    predictions->setArrayExperiment2Parameter(color, transparency);
}

void ProteinGel::setArrayExperiment2Enabled(bool on)
{
    predictions->setArrayExperiment2Enabled(on);
}

void ProteinGel::proteinSettings(int code)
{
    predictions->proteinSettings(code);
}

ProteinSettingDialog *ProteinGel::getProteinSettingDialog() const
{
    return predictions->getProteinSettingDialog();
}

// ---------------------------------------------------------------------------
// The file side

void ProteinGel::newProject()
{
    files->newProject();
}

void ProteinGel::openFile()
{
    files->openFile();
}

void ProteinGel::saveFile()
{
    files->saveFile();
}

void ProteinGel::printGel()
{
    files->printGel();
}

void ProteinGel::clearProject()
{
    files->clearProject();
}

void ProteinGel::webImport()
{
    files->webImport();
}

void ProteinGel::importArrayData()
{
    files->importArrayData();
}

void ProteinGel::matchGels()
{
    files->matchGels();
}

ArrayDataImportDialog *ProteinGel::getArrayDialog() const
{
    return files->getArrayDialog();
}

expGelFrame *ProteinGel::getExpGelFrame() const
{
    return files->experimentalGel();
}

expGelPanel *ProteinGel::getExpGelPanel() const
{
    expGelFrame *frame = files->experimentalGel();
    return frame ? frame->getExpGelPanel() : nullptr;
}

// ---------------------------------------------------------------------------
// Misc

void ProteinGel::setSlider(int value)
{
    time_slider->setValue(value);
}

ProgressMonitor *ProteinGel::getProgressMonitor()
{
    // The monitor's dialog is a widget: it is made on the GUI thread, also
    // when a worker asks for it.
    if (!isGuiThread())
        return callOnGuiThread(guiSelf, [this] { return getProgressMonitor(); });
    ownedMonitors.push_back(
        std::make_unique<QtProgressMonitor>(this, QString(), QString(), 0, 100));
    return ownedMonitors.back().get();
}

QString ProteinGel::format(double number, const QString &pattern)
{
    return numtext::format(number, pattern);
}

QPoint ProteinGel::center()
{
    return screenCentre();
}

void ProteinGel::repaint()
{
    if (!isGuiThread()) {
        onGuiThread(guiSelf, [this] { repaint(); });
        return;
    }
    QMainWindow::update();
    if (gel_panel)
        gel_panel->repaint();
    if (expGelFrame *frame = files ? files->experimentalGel() : nullptr)
        frame->repaint();
}

void ProteinGel::setTerminator(std::function<void(int)> f)
{
    terminator() = f ? std::move(f) : std::function<void(int)>(endProcess);
}

void ProteinGel::exit()
{
    Prompter &prompter = Prompter::instance();
    if (lock > 0) {
        const Prompter::Answer a = prompter.question(
            this,
            QStringLiteral(
                "<html><h3><b><font color='red'>Warning !</font></b></h3><p>Pelnora is "
                "still processing data. Leaving Pelnora now may result in loss of "
                "data.</p><br><p><b>Do you really want to quit Pelnora ?</b></p></html>"),
            QStringLiteral("Attention"), Prompter::Buttons::YesNo, Prompter::Icon::Warning);
        if (a == Prompter::Answer::No)
            return;
    }
    if (prompter.question(this, QStringLiteral("Do you really want to quit ?"),
                          QStringLiteral("Exit"), Prompter::Buttons::YesNo,
                          Prompter::Icon::Question) != Prompter::Answer::Yes)
        return;
    SessionFile::dropSequenceCache();
    SessionFile::write(rcinPath(), rcoutPath(), gel_panel->getGelSettings());
    terminator()(0);
}

void ProteinGel::closeEvent(QCloseEvent *e)
{
    // The window does nothing on close by itself; exit decides.
    e->ignore();
    // If the user declines, the ignored event leaves the window open as it was.
    exit();
}

} // namespace pelnora
