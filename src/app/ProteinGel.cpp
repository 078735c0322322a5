/*
 * Ties the protein model, the gel view, the colour bar and the side windows together in the main
 * window. Imports and loaded projects arrive in fireImport and setSave, which fill the "all
 * proteins" group, derive or restore further groups, rebuild the visible list from them and
 * repaint, then tell the listener which operation ended. Workers may call many of these methods:
 * such a call passes itself to the GUI thread and returns before touching a widget. The lock
 * counter tracks running work for the cursor and for the question on exit, which also saves the
 * settings read at start-up.
 */
#include "app/ProteinGel.h"

#include "base/Console.h"
#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "app/WindowList.h"
#include "gel/dockingPanel.h"
#include "gel/extJList.h"
#include "base/GuiThread.h"
#include "base/JavaNum.h"
#include "base/Prompter.h"
#include "dialogs/LookAndFeel.h"
#include "dialogs/ProteinGroupDialog.h"
#include "dialogs/ProteinInfoDialog.h"
#include "dialogs/ProteinSettingDialog.h"
#include "dialogs/QtProgressMonitor.h"
#include "dialogs/pKsMWSettings.h"
#include "expgel/expGelFrame.h"
#include "expgel/expGelPanel.h"
#include "gel/ColorBar.h"
#include "gel/GelPanelEvents.h"
#include "gel/PrintableGelPanel.h"
#include "gel/ProteinMenuItems.h"
#include "gel/gel.h"
#include "io/FileDiskCache.h"
#include "io/ProteinGelSettings.h"
#include "io/ProteinImport.h"
#include "model/CombiList.h"
#include "model/DiskCache.h"
#include "model/ProteinGroup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace pelnora {

namespace {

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

std::function<void(int)> &terminator()
{
    static std::function<void(int)> f = [](int code) {
        // _Exit does not flush the C streams, so pending output would be lost without these two
        // calls.
        std::fflush(stdout);
        std::fflush(stderr);
        // Running workers are not stopped; ending here skips the destructors
        // of their threads, which would abort the process.
        std::_Exit(code);
    };
    return f;
}

void printError(const char *what)
{
    console::err(QString::fromUtf8(what));
}

} // namespace

// ---------------------------------------------------------------------------
// "all proteins"

AllProteinsGroup::AllProteinsGroup(QObject *parent)
    : ProteinGroupElement(QStringLiteral("all proteins"), {}, parent)
{
}

// Appends the proteins that are not yet in the group, makes them visible and tells whether there
// were any. With a in the group, adding {a, null, b} appends just b and returns true; adding {a}
// again returns false and signals nothing.
bool AllProteinsGroup::addAll(const std::vector<ProteinPtr> &c)
{
    assertMayChange();
    bool added = false;
    for (const ProteinPtr &p : c) {
        if (!p || contains(p))
            continue;
        p->setVisible(true);
        appendRaw(p);
        added = true;
    }
    // The refresh is held back until the loop is done, so a large import causes one update instead
    // of one for each protein.
    if (added) {
        update();
        updateSignal();
    }
    return added;
}

// ---------------------------------------------------------------------------
// Construction

const QColor ProteinGel::gel_Color = QColor(236, 233, 178);
const QString ProteinGel::productTitle = QStringLiteral("Virtual Two-Dimensional Gels of Proteomes");

ProteinGel::ProteinGel(bool standalone) : QMainWindow(nullptr), isStandalone(standalone)
{
    // The model objects first: the gel reads the visible list and the groups
    // while it is built.
    Proteins = std::make_shared<CombiList>();
    // The sorter works on the list through a raw pointer, so it must be deleted before the list is
    // released; the destructor sees to that.
    sProteins = new CombiListSorter(Proteins.get(), this);
    group = std::make_unique<ProteinGroup>(Proteins);
    allProteins = std::make_shared<AllProteinsGroup>();
    // The event handler has to exist before the gel panel, which takes it as an argument.
    event = new GelPanelEvents(this, this);
    gel_panel = new PrintableGelPanel(this, event);
    colorbar = new ColorBar(std::make_shared<ColorMap>(QStringLiteral("0bgr"), 100));
    proteinList = new DragDropProtList();
    proteinlist_panel = new extJList(Proteins.get(), proteinList);
    dock = new dockingPanel(proteinlist_panel, QStringLiteral("Protein List"));
    // init comes last because it uses the objects created above.
    init();
}

ProteinGel::~ProteinGel()
{
    // From here on nothing is reported to the listener, and a model reset during the teardown
    // makes dropGoneProteinInfo return at once.
    listener = nullptr;
    infoShown = false;
    // The experimental gel window reaches the model through this window.
    delete expgelframe.data();
    if (listViewport)
        listViewport->removeEventFilter(this);
    listViewport = nullptr;
    // The widgets go before the model they show; the gel must not reach the
    // model on the way.
    if (gel_panel)
        gel_panel->disposeAll();
    // takeCentralWidget gives up the window's ownership, so the widget must be deleted here.
    // Setting gel_panel to null afterwards matters to repaint, which tests it.
    delete takeCentralWidget();
    gel_panel = nullptr;
    delete Protein_Menu;
    Protein_Menu = nullptr;
    // As a child of the window the sorter would otherwise be deleted by the base class, after the
    // window has released the list it reads.
    delete sProteins;
    sProteins = nullptr;
}

// Connects the views to the models and applies the saved settings. The widgets of jbInit come
// before readSettings, and the gel setting found there is kept in gelsetting until the last step
// hands it to the gel panel.
void ProteinGel::init()
{
    proteinList->setModel(sProteins);
    jbInit();
    readSettings();
    // A default QColor is invalid, so this group carries no colour, unlike the black groups made
    // on import.
    allProteins->setColor(QColor());
    allProteins->setTransparency(1.0f);
    group->add(allProteins);
    // A reset of either list may have removed the protein shown in the info panel, so both trigger
    // the check.
    connect(Proteins.get(), &QAbstractItemModel::modelReset, this,
            [this] { dropGoneProteinInfo(); });
    connect(allProteins.get(), &QAbstractItemModel::modelReset, this,
            [this] { dropGoneProteinInfo(); });
    event->setZoominCursor(QCursor(QPixmap(QStringLiteral(":/icons/zoomin_cursor.gif")), 14, 12));
    event->setZoomoutCursor(QCursor(QPixmap(QStringLiteral(":/icons/zoomout_cursor.gif")), 14, 12));
    event->setZoomCursor(QCursor(Qt::CrossCursor));
    if (gelsetting)
        gel_panel->setGel(*gelsetting);
}

// Works in two guarded stages. If the file cannot be read, nothing is applied and the defaults
// stay. If a later setting throws, those already applied remain: a failing gel setting does not
// undo the paths or the style.
void ProteinGel::readSettings()
{
    ProteinGelSettings settings;
    try {
        settings = ProteinGelSettings::readXML(ProteinGelSettings::config_file);
    } catch (const std::exception &e) {
        printError(e.what());
        return;
    }
    try {
        rcinPath() = settings.getRcin().value_or(QString());
        rcoutPath() = settings.getRcout().value_or(QString());
        if (const auto laf = settings.getLaf(); laf && !laf->isEmpty()) {
            // A style this build does not have is skipped; the settings
            // after it are still applied.
            if (LookAndFeel::install(*laf)) {
                update();
            } else {
                console::err(QStringLiteral("Look and feel not available: ") + *laf);
            }
        }
        if (const auto &gs = settings.getGelsetting()) {
            GelSetting s = *gs;
            // Both colourings are switched off in the copy, so the program does not start with a
            // colouring left on in the last session.
            s.setColorMembraneStatus(false);
            s.setColorSignalStatus(false);
            gelsetting = s;
            if (ColorMapPtr map = s.getMap())
                setColorMap(map);
        }
    } catch (const std::exception &e) {
        printError(e.what());
    }
}

// ---------------------------------------------------------------------------
// simpleMaster

CombiList *ProteinGel::getVisibleProteins() { return Proteins.get(); }

ProteinGroup *ProteinGel::getGroups() { return group.get(); }

ProteinGroupElement *ProteinGel::getAllProteins() { return allProteins.get(); }

// Shows the pattern used throughout: off the GUI thread the method passes a call to itself to that
// thread and returns. Arguments that are raw pointers, such as the source in fireImport, must stay
// alive until that call has used them.
void ProteinGel::gelRepaint()
{
    if (!isGuiThread()) {
        onGuiThread([this] { gelRepaint(); });
        return;
    }
    gel_panel->repaint();
}

// Takes over the imported proteins, then sorts the whole collection into the two derived groups. A
// null source skips the import but still does the sorting. A protein may land in both groups.
void ProteinGel::fireImport(ProteinImport *source)
{
    if (!isGuiThread()) {
        onGuiThread([this, source] { fireImport(source); });
        return;
    }
    if (source) {
        const std::vector<ProteinPtr> list = source->getList();
        allProteins->addAll(list);
        group->updateVisibleProteins();
    }
    // The groups are recognised by name, first match first. A group renamed in the meantime is not
    // found, and a new one is made when a protein calls for it.
    ProteinGroup::GroupPtr membrane;
    ProteinGroup::GroupPtr secretome;
    for (const auto &g : *group) {
        if (!membrane && g->getGroupName() == QLatin1String("membrane sub proteome"))
            membrane = g;
        if (!secretome && g->getGroupName() == QLatin1String("secretome"))
            secretome = g;
    }
    // Members are collected first and added with one call per group, rather than changing a group
    // for each protein.
    std::vector<ProteinPtr> toSecretome;
    std::vector<ProteinPtr> toMembrane;
    // The maximum is taken over all proteins with more than one helix, including those already in
    // the group.
    int maxHelices = -1;
    for (const ProteinPtr &p : *allProteins) {
        // The limit itself does not qualify: 0.5 stays out, 0.51 goes in. The group is created at
        // the first hit, so an import without hits leaves no empty group behind.
        if (p->getCleavageProbability() > 0.5f) {
            if (!secretome) {
                secretome = std::make_shared<ProteinGroupElement>(QStringLiteral("secretome"));
                secretome->setColor(QColor(Qt::black));
                secretome->setTransparency(1.0f);
                secretome->setVisible(true);
                group->add(secretome);
            }
            // A protein joins the group once, however often proteins are
            // imported afterwards.
            if (!secretome->contains(p))
                toSecretome.push_back(p);
        }
        // One helix is not enough; a protein with two is taken.
        if (p->getTMhelices() > 1) {
            if (p->getTMhelices() > maxHelices)
                maxHelices = p->getTMhelices();
            if (!membrane) {
                membrane =
                    std::make_shared<ProteinGroupElement>(QStringLiteral("membrane sub proteome"));
                membrane->setColor(QColor(Qt::black));
                membrane->setTransparency(1.0f);
                membrane->setVisible(true);
                group->add(membrane);
            }
            if (!membrane->contains(p))
                toMembrane.push_back(p);
        }
    }
    if (secretome && !toSecretome.empty())
        secretome->addAll(toSecretome);
    if (membrane && !toMembrane.empty())
        membrane->addAll(toMembrane);
    // Scales the bar to the highest count: proteins with 1, 3 and 7 helices give a maximum of 7.
    // It is left alone while the bar shows something else.
    if (membranecolorbarvisible)
        colorbar->setColorMapMaximum(static_cast<float>(maxHelices));
    // Needed a second time, since the derived groups may have gained members since the first
    // update.
    group->updateVisibleProteins();
    Proteins->update();
    gel_panel->repaint();
    unsetCursor();
    if (listener)
        listener->operationFinished(QStringLiteral("STDPROTEINIMPORT"));
}

void ProteinGel::fireImport(ProteinImport *source, const QString &name)
{
    if (!isGuiThread()) {
        onGuiThread([this, source, name] { fireImport(source, name); });
        return;
    }
    const std::vector<ProteinPtr> list = source ? source->getList() : std::vector<ProteinPtr>{};
    // A null name means that none was given and the user is asked; an empty but non-null name is
    // used as it is.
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
        onGuiThread([this, parent, list] { newGroup(parent, list); });
        return;
    }
    QString name;
    // If the user cancels, neither the group nor its proteins are added, because both happen in
    // the overload called here.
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
        onGuiThread([this, name, list] { newGroup(name, list); });
        return;
    }
    // Makes a black, opaque, visible group. An empty list is allowed and gives a group without
    // members.
    auto g = std::make_shared<ProteinGroupElement>(name);
    g->setColor(QColor(Qt::black));
    g->setTransparency(1.0f);
    g->setVisible(true);
    if (!list.empty()) {
        for (const ProteinPtr &p : list)
            if (p)
                p->setVisible(true);
        g->addAll(list);
    }
    // Keeps "all proteins" a superset of the new group; proteins it already holds are skipped
    // there.
    allProteins->addAll(list);
    // The group is added before the dialog opens, because the dialog is given the group collection
    // and the new name.
    group->add(g);
    ProteinGroupDialog::open(group.get(), this, this, name);
    group->updateVisibleProteins();
}

// ---------------------------------------------------------------------------
// GUIMaster

void ProteinGel::upadateVisibleProteins()
{
    if (!isGuiThread()) {
        onGuiThread([this] { upadateVisibleProteins(); });
        return;
    }
    group->updateVisibleProteins();
}

void ProteinGel::showProteinMenu(QObject *source, const QPoint &pos)
{
    if (!isGuiThread()) {
        onGuiThread([this, source, pos] { showProteinMenu(source, pos); });
        return;
    }
    // The position is relative to the source, so only a widget can be mapped to screen
    // coordinates; for other objects no menu appears.
    auto *w = qobject_cast<QWidget *>(source);
    if (!w || !Protein_Menu)
        return;
    // Brought up to date just before each popup, since the menu is kept and shown again.
    updateShowNameItem(MenuProtein_showname);
    Protein_Menu->popup(w->mapToGlobal(pos));
}

// The paths are only held in memory here; exit writes them to the settings file and readSettings
// brings them back.
void ProteinGel::setRcOut(const QString &file) { rcoutPath() = file; }

void ProteinGel::setRcIn(const QString &file) { rcinPath() = file; }

QString ProteinGel::getRcOut() const { return rcoutPath(); }

QString ProteinGel::getRcIn() const { return rcinPath(); }

void ProteinGel::setProteinInfo(const ProteinPtr &protein, QObject *detail)
{
    setProteinInfo(protein);
    // A second argument asks for the details window too (a double click on the gel).
    if (detail && protein)
        ProteinInfoDialog::open(this, this, protein);
}

// Counts nested locks, so parallel workers do not release each other. Two locks give 2; the first
// unlock leaves 1 and the wait cursor stays; the second reaches 0, restores the cursor and
// releases the monitors.
void ProteinGel::lockGUI(bool on)
{
    if (!isGuiThread()) {
        onGuiThread([this, on] { lockGUI(on); });
        return;
    }
    if (on) {
        ++lock;
        setCursor(Qt::WaitCursor);
    } else {
        --lock;
        if (lock <= 0) {
            // A surplus unlock would leave -1, and the next lock would then count as 0, so the
            // counter is put back to zero.
            lock = 0;
            unsetCursor();
            releaseMonitors();
        }
    }
}

void ProteinGel::releaseMonitors()
{
    // Every worker's last use of its monitor comes before its lockGUI(false),
    // so with the counter at 0 no worker holds one any more.
    monitors.clear();
    merges.clear();
}

QObject *ProteinGel::getProteinList() { return proteinList; }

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
        onGuiThread([this, &save] { setSave(save); });
        return;
    }
    // The order matters: proteins come first because groups and spots are stored as references
    // that are resolved against this list. View settings follow, then the groups, then the visible
    // list computed from them, and last the experimental gel.
    const std::vector<ProteinPtr> &list = save.getAllProteins();
    // The signal ranges are those of the loaded proteins alone.
    Protein::resetSignalRanges();
    for (const ProteinPtr &p : list)
        if (p)
            p->addToSignalRanges();
    allProteins->clearList();
    allProteins->addAll(list);
    // Set after addAll, which makes each protein it adds visible; the group as a whole then gets
    // its saved state.
    allProteins->setVisible(save.areAllProteinsVisible());
    std::vector<ProteinPtr> marked;
    for (const ProteinPtr &p : list)
        if (p && p->isMarked)
            marked.push_back(p);
    gel_panel->setMarkedProteins(marked);
    Proteins->clearList();
    Proteins->update();
    group->updateVisibleProteins();
    if (const auto &gs = save.getGelSetting()) {
        gel_panel->setGel(*gs);
        if (ColorMapPtr map = gs->getMap())
            setColorMap(map);
        // Switching one colouring off leaves the other flag alone. With membrane on and signal
        // off, the second call keeps the membrane bar visible; with both on, the signal bar is the
        // one that remains.
        setMembraneColorBarEnabled(gs->getColorMembraneStatus());
        setSignalColorBarEnabled(gs->getColorSignalStatus());
    }
    for (const IDList &l : save.getGroups()) {
        // The guard is inside the loop, so a group that cannot be resolved is reported and the
        // others still load. The spots below are treated the same way.
        try {
            group->add(l.getPGroupElement(list));
        } catch (const std::exception &e) {
            printError(e.what());
        }
    }
    // The window of the former project goes.
    if (expgelframe) {
        removeDialog(expgelframe);
        expgelframe->hide();
        expgelframe->deleteLater();
        // deleteLater only schedules the deletion, so the pointer is cleared by hand; otherwise
        // the old window would still be handed out until then.
        expgelframe = nullptr;
    }
    // Rebuild the visible list from the visible groups.
    const std::vector<ProteinPtr> visible = group->visibleMembers();
    Proteins->clearList();
    Proteins->addAll(visible);
    Proteins->update();
    // The experimental gel comes back in its own window.
    if (!save.getImage().isNull()) {
        // The frame is created with the image first, and the spots are then set on the panel
        // inside it.
        auto *frame = new expGelFrame(this, save.getImage());
        expgelframe = frame;
        QList<Spot> spots;
        for (const IDSpot &s : save.getSpots()) {
            try {
                spots.append(s.getSpot(list));
            } catch (const std::exception &e) {
                printError(e.what());
            }
        }
        frame->getExpGelPanel()->setSpots(spots);
        addDialog(frame);
    }
    update();
    repaint();
    // The project may have brought its own amino-acid table.
    if (sDialog)
        sDialog->pKsMWSettings1->reload();
    if (listener)
        listener->operationFinished(QStringLiteral("PNRIMPORT"));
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
// Info panel and colour bar

void ProteinGel::setProteinInfo(const ProteinPtr &protein)
{
    if (!isGuiThread()) {
        onGuiThread([this, protein] { setProteinInfo(protein); });
        return;
    }
    // The panel does not keep the protein alive; infoProtein is a weak reference. infoShown is
    // stored separately to tell an empty panel from one whose protein has since been destroyed.
    infoProtein = protein;
    infoShown = protein != nullptr;
    const ProteinInfoFields fields{pinfo_name, pinfo_shortname, pinfo_iep, pinfo_mass, pinfo_organism};
    fields.show(protein);
}

// Empties the info panel once its protein has left both lists or no longer exists. Being in either
// list is enough to keep it.
void ProteinGel::dropGoneProteinInfo()
{
    if (!infoShown)
        return;
    const ProteinPtr p = infoProtein.lock();
    if (p && (allProteins->contains(p) || Proteins->contains(p)))
        return;
    setProteinInfo(ProteinPtr());
}

void ProteinGel::setColorMap(ColorMapPtr map)
{
    // The bar and the gel get the same map, so the legend matches the spots. Without a gel only
    // the bar takes it.
    colorbar->setColorMap(map);
    if (gel *g = gel_panel->getGel())
        g->setMembraneColorMap(map);
}

void ProteinGel::setMembraneColorBarEnabled(bool on)
{
    // The three colourings share one bar, so switching one on clears the flags of the other two.
    // Switching one off clears only its own flag, and the bar stays visible if another is still
    // set.
    if (on) {
        membranecolorbarvisible = true;
        signalcolorbarvisible = false;
        caicolorbarvisible = false;
    }
    if (gel *g = gel_panel->getGel())
        g->colorMembrane(on);
    membranecolorbarvisible = on;
    colorbar->setVisible(membranecolorbarvisible || signalcolorbarvisible || caicolorbarvisible);
    repaint();
}

void ProteinGel::setSignalColorBarEnabled(bool on)
{
    if (on) {
        signalcolorbarvisible = true;
        membranecolorbarvisible = false;
        caicolorbarvisible = false;
    }
    if (gel *g = gel_panel->getGel())
        g->colorSignal(on);
    signalcolorbarvisible = on;
    colorbar->setVisible(membranecolorbarvisible || signalcolorbarvisible || caicolorbarvisible);
    repaint();
}

void ProteinGel::setCAIColorBarEnabled(bool on)
{
    // Follows the same exclusion: turning this on while the signal bar is active takes over the
    // shared bar, and turning it off afterwards hides the bar, since the signal flag is not
    // restored.
    if (on) {
        caicolorbarvisible = true;
        membranecolorbarvisible = false;
        signalcolorbarvisible = false;
    }
    if (gel *g = gel_panel->getGel())
        g->colorCAI(on);
    caicolorbarvisible = on;
    colorbar->setVisible(membranecolorbarvisible || signalcolorbarvisible || caicolorbarvisible);
    repaint();
}

// ---------------------------------------------------------------------------
// Gel forwarders

void ProteinGel::setSpotSizeVisualisationMethod(std::int16_t method, std::int16_t baseSize)
{
    if (gel *g = gel_panel->getGel())
        g->setSpotSizeVisualisationMethod(method, baseSize);
}

std::int16_t ProteinGel::getSpotSizeVisualisationMethod() const
{
    gel *g = gel_panel->getGel();
    // Without a gel the answer is 0, and the setters do nothing.
    return g ? g->getSpotSizeVisualisationMethod() : 0;
}

std::int16_t ProteinGel::getSpotSizeVisualisationBaseSize() const
{
    gel *g = gel_panel->getGel();
    return g ? g->getSpotSizeVisualisationBaseSize() : 0;
}

void ProteinGel::setArrayDataVisualisation(bool on)
{
    if (gel *g = gel_panel->getGel())
        g->setArrayDataVisualisation(on);
}

void ProteinGel::setArrayExperiment1Parameter(const QColor &color, float transparency)
{
    if (gel *g = gel_panel->getGel()) {
        g->setSpotcolor_e1(color);
        g->setTransparency_e1(transparency);
    }
}

void ProteinGel::setArrayExperiment1Enabled(bool)
{
    if (gel *g = gel_panel->getGel())
        g->setEnableE1(true);
}

void ProteinGel::setArrayExperiment2Parameter(const QColor &color, float transparency)
{
    if (gel *g = gel_panel->getGel()) {
        g->setSpotcolor_e2(color);
        g->setTransparency_e2(transparency);
    }
}

void ProteinGel::setArrayExperiment2Enabled(bool)
{
    if (gel *g = gel_panel->getGel())
        g->setEnableE2(true);
}

// ---------------------------------------------------------------------------
// Misc

void ProteinGel::setSlider(int value) { time_slider->setValue(value); }

ProgressMonitor *ProteinGel::getProgressMonitor()
{
    // The monitor's dialog is a widget: it is made on the GUI thread, also
    // when a worker asks for it.
    if (!isGuiThread())
        return callOnGuiThread([this] { return getProgressMonitor(); });
    // Each call makes a new monitor with the range 0 to 100. The caller gets a raw pointer while
    // the window keeps ownership; growth of the vector moves the unique_ptrs, not the monitors, so
    // pointers handed out earlier stay valid.
    ownedMonitors.push_back(std::make_unique<QtProgressMonitor>(this, QString(), QString(), 0, 100));
    return ownedMonitors.back().get();
}

QString ProteinGel::format(double number, const QString &pattern)
{
    return javanum::format(number, pattern);
}

QPoint ProteinGel::center()
{
    QScreen *s = QGuiApplication::primaryScreen();
    // A 1920 x 1080 screen gives (960, 540); without a screen the result is (0, 0).
    const QSize size = s ? s->size() : QSize(0, 0);
    return QPoint(size.width() / 2, size.height() / 2);
}

void ProteinGel::repaint()
{
    if (!isGuiThread()) {
        onGuiThread([this] { repaint(); });
        return;
    }
    // Uses update rather than the base class's repaint, so painting is queued and several requests
    // can be merged into one.
    QMainWindow::update();
    if (gel_panel)
        gel_panel->repaint();
    if (expgelframe)
        expgelframe->repaint();
}

expGelFrame *ProteinGel::getExpGelFrame() const { return expgelframe.data(); }

expGelPanel *ProteinGel::getExpGelPanel() const
{
    return expgelframe ? expgelframe->getExpGelPanel() : nullptr;
}

void ProteinGel::setTerminator(std::function<void(int)> f)
{
    // A replacement lets exit run without ending the process; an empty function brings back the
    // default behaviour.
    terminator() = f ? std::move(f) : std::function<void(int)>([](int code) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    });
}

// Asks, cleans up, saves and ends the program. While work is running there are two questions: No
// to the warning stops here, and the second question needs a Yes to go on. Declining leaves cache
// and settings untouched.
void ProteinGel::exit()
{
    Prompter &prompter = Prompter::instance();
    if (lock > 0) {
        const Prompter::Answer a = prompter.question(
            this,
            QStringLiteral("<html><h3><b><font color='red'>Warning !</font></b></h3><p>Pelnora is "
                           "still processing data. Leaving Pelnora now may result in loss of "
                           "data.</p><br><p><b>Do you really want to quit Pelnora ?</b></p></html>"),
            QStringLiteral("Attention"), Prompter::Buttons::YesNo, Prompter::Icon::Warning);
        if (a == Prompter::Answer::No)
            return;
    }
    if (prompter.question(this, QStringLiteral("Do you really want to quit ?"), QStringLiteral("Exit"),
                          Prompter::Buttons::YesNo, Prompter::Icon::Question) != Prompter::Answer::Yes)
        return;
    // Only a cache kept in a file has something to delete. The cache is then detached from Protein
    // in either case.
    if (std::shared_ptr<DiskCache> cache = Protein::getCache()) {
        if (auto *file = dynamic_cast<FileDiskCache *>(cache.get()))
            file->deleteFile();
        Protein::setCache(nullptr);
    }
    // A failed save is reported but does not keep the program from ending.
    try {
        ProteinGelSettings settings(rcinPath(), rcoutPath(), gel_panel->getGelSettings());
        settings.setLaf(LookAndFeel::currentId());
        settings.writeXML(ProteinGelSettings::config_file);
    } catch (const std::exception &e) {
        printError(e.what());
    }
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
