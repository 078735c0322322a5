// The main window's layout, menus, tool bar and commands.

#include "app/ProteinGel.h"
#include "base/Console.h"
#include "model/GelDefaults.h"

#include "base/Error.h"
#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "app/StartWindow.h"
#include "app/WindowList.h"
#include "gel/dockingPanel.h"
#include "gel/extJList.h"
#include "base/Prompter.h"
#include "dialogs/BrowserControl.h"
#include "dialogs/Axis_Setting.h"
#include "dialogs/CreateGroupDialog.h"
#include "dialogs/Export_Dialog.h"
#include "dialogs/ImportDialog.h"
#include "dialogs/LookAndFeelDialog.h"
#include "dialogs/NetworkSettings.h"
#include "dialogs/ProteinGroupDialog.h"
#include "dialogs/ProteinInfoDialog.h"
#include "dialogs/ProteinSettingDialog.h"
#include "dialogs/QtProgressMonitor.h"
#include "dialogs/Settings_Dialog.h"
#include "dialogs/XMLImportDialog2.h"
#include "expgel/expGelFrame.h"
#include "expgel/expGelPanel.h"
#include "gel/ColorBar.h"
#include "gel/GelPanelEvents.h"
#include "gel/MenuColors.h"
#include "gel/ProteinMenuItems.h"
#include "gel/PrintableGelPanel.h"
#include "gel/gel.h"
#include "io/ProjectFile.h"
#include "io/StandardImporter.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <string>

namespace pelnora {

namespace {

QIcon icon(const char *name)
{
    // A missing image leaves the item without an icon.
    return QIcon(QStringLiteral(":/icons/") + QLatin1String(name));
}

QKeySequence alt(Qt::Key key) { return QKeySequence(Qt::ALT | key); }

// A panel with an etched, titled border in white and RGB (165, 163, 151).
QGroupBox *titledPanel(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px groove rgb(165,163,151); border-top-color: rgb(165,163,151);"
        " margin-top: 8px; padding-top: 4px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
    return box;
}

// Small margins and spacing, so that the side panels fit beside an 800 x 600 window's gel.
void compact(QLayout *l)
{
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(2);
}

QLineEdit *readOnlyField(QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setReadOnly(true);
    return f;
}

// Fills a Color menu: "RED", "BLUE", "GREEN", "BLACK", "Other".
void fillColorMenu(QMenu *menu, ProteinGel *window)
{
    // The qualified name selects the shared three-argument builder in the outer namespace. This
    // overload only supplies colorSelected as the action of an entry, so the Color menus of the
    // menu bar and of the pop-up run the same command.
    pelnora::fillColorMenu(menu, window, [window](const QString &text) { window->colorSelected(text); });
}

// Adds the platform's standard keys of a command to action, leaving out any
// key that an action of window already uses.
void addStandardKeys(QWidget *window, QAction *action, QKeySequence::StandardKey key)
{
    // The search runs through all levels of child objects and finds action itself too, so a key it
    // already holds is not added twice. A key held by two active actions is ambiguous in Qt and
    // triggers neither, which is why used keys are left out. Call this after the other menu
    // actions have their shortcuts, or their keys are not seen.
    const QList<QAction *> actions = window->findChildren<QAction *>();
    QList<QKeySequence> keys = action->shortcuts();
    for (const QKeySequence &k : QKeySequence::keyBindings(key)) {
        bool used = false;
        for (const QAction *a : actions)
            used = used || a->shortcuts().contains(k);
        if (!used)
            keys.append(k);
    }
    // setShortcuts replaces the whole list, so keys began with the shortcuts the action already
    // had. Load, for example, goes in with Alt+L and, where the platform's Open key is Ctrl+O,
    // comes out with both.
    action->setShortcuts(keys);
}

// Whether a file that is no readable project still looks like one: its name
// ends in ".pnr" or it starts with the signature of a ZIP archive.
bool looksLikeProject(const QFileInfo &info)
{
    // The suffix is the text after the last dot, compared without regard to case, so "a.b.PNR"
    // passes on its name alone and the file is not opened.
    if (info.suffix().compare(QLatin1String("pnr"), Qt::CaseInsensitive) == 0)
        return true;
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than four bytes yields a shorter array and matches neither signature. The
    // first signature starts an archive with entries, the second one an archive that is empty.
    const QByteArray magic = f.read(4);
    return magic == QByteArray("PK\x03\x04", 4) || magic == QByteArray("PK\x05\x06", 4);
}

// Merges a project that the loader has read; the current project is cleared
// first when the user agreed to lose it.
class ProjectReplacement : public Saveable
{
  public:
    ProjectReplacement(ProteinGel *window, bool clear) : window(window), clear(clear) {}
    void setSave(const PNRSave &save) override
    {
        // Clearing waits until the loader delivers a project, so a load that never gets this far
        // leaves the current project as it was. It must come before the merge, since clearing
        // afterwards would wipe out what was just loaded.
        if (clear)
            window->clearProject();
        window->setSave(save);
    }

  private:
    ProteinGel *window;
    bool clear;
};

} // namespace

// ---------------------------------------------------------------------------
// Layout

void ProteinGel::jbInit()
{
    // The gel panel, its mouse handler, the colour bar, the dock and the protein list are used
    // below without null checks, so they must exist before this runs. Menus, tool bar and side
    // panel are built on the way, and the connections to the list come last.
    setWindowTitle(QStringLiteral("Pelnora - ") + productTitle);

    buildMenus();

    auto *content = new QWidget(this);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);

    // Row 1: the tool bar at the top of its panel.
    auto *toolPanel = new QWidget(content);
    auto *toolLayout = new QVBoxLayout(toolPanel);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    // This call creates jToolBar1, which the next line hands to the layout, so the two lines
    // cannot be swapped.
    buildToolBar();
    toolLayout->addWidget(jToolBar1);
    grid->addWidget(toolPanel, 0, 0, 1, 4);

    // Row 2: the split pane.
    splitPane = new QSplitter(Qt::Horizontal, content);
    splitPane->setOpaqueResize(true);
    splitPane->setChildrenCollapsible(true);
    splitPane->addWidget(buildSidePanel());

    gel_scroll = new QScrollArea(splitPane);
    gel_scroll->setWidgetResizable(true);
    // The gel panel with the colour bar beside it, on the gel colour.
    auto *gelView = new QWidget();
    // One palette serves both the wrapper and the gel panel, and both fill their own background.
    // The area around the colour bar therefore has the same colour as the gel instead of the
    // default window grey.
    QPalette pal = gelView->palette();
    pal.setColor(QPalette::Window, gel_Color);
    gelView->setPalette(pal);
    gelView->setAutoFillBackground(true);
    gel_panel->setPalette(pal);
    gel_panel->setAutoFillBackground(true);
    auto *gelGrid = new QGridLayout(gelView);
    gelGrid->setContentsMargins(0, 0, 0, 0);
    gelGrid->setSpacing(0);
    gelGrid->addWidget(gel_panel, 0, 0);
    auto *barCell = new QVBoxLayout();
    // The top margin starts the bar INSET pixels below the edge of the cell and the bottom margin
    // keeps 10 pixels free, while the gel panel beside it fills its cell completely.
    barCell->setContentsMargins(0, GelPanel::INSET, 0, 10);
    barCell->addWidget(colorbar);
    gelGrid->addLayout(barCell, 0, 1, Qt::AlignLeft);
    // Only the gel's column stretches, so extra width goes to the gel and the colour bar keeps the
    // width it asks for.
    gelGrid->setColumnStretch(0, 1);
    // A hidden widget takes no room in a layout, so the gel has the full width until the bar is
    // made visible.
    colorbar->setVisible(false);
    // The scroll area takes ownership of gelView. The view gets its layout first, because a layout
    // added after this call could leave the view without a visible size.
    gel_scroll->setWidget(gelView);
    splitPane->addWidget(gel_scroll);
    // Index 1 is the gel's scroll area, since the side panel was added before it as index 0. With
    // the stretch on the gel alone, widening the window enlarges the gel and leaves the side
    // panel's width.
    splitPane->setStretchFactor(1, 1);
    grid->addWidget(splitPane, 1, 0, 1, 4);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    // Row 3: the status bar.
    status_bar = new QWidget(content);
    status_bar->setMinimumHeight(4);
    auto *statusWrap = new QHBoxLayout();
    statusWrap->setContentsMargins(5, 5, 5, 5);
    statusWrap->addWidget(status_bar);
    grid->addLayout(statusWrap, 2, 0, 1, 4);

    setCentralWidget(content);

    // The protein list: clicks and selection.
    listViewport = proteinList->viewport();
    // An item view receives its mouse events at the viewport, so a filter on the list widget
    // itself would miss the clicks. eventFilter recognises the viewport by the guarded pointer set
    // above, which turns null if the viewport is destroyed.
    listViewport->installEventFilter(this);
    // This connects to the selection model that the list has at this moment. Giving the view
    // another model later would create a new selection model, and this connection would not follow
    // it; the info panel would then stop reacting to the selection.
    connect(proteinList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { proteinList_selectionChanged(); });
    connect(proteinList, &QAbstractItemView::doubleClicked, this, [] {});
}

QWidget *ProteinGel::buildSidePanel()
{
    // The panel starts without a parent; the splitter takes ownership when jbInit adds it. The
    // rows from top to bottom are the dock, pI / MW, the running time and the protein info, and
    // only the dock's row stretches.
    auto *left = new QWidget();
    auto *layout = new QGridLayout(left);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(dock, 0, 0);
    layout->setRowStretch(0, 1);

    // "pI / MW"
    QGroupBox *pimw = titledPanel(QStringLiteral("pI / MW"), left);
    auto *pl = new QGridLayout(pimw);
    compact(pl);
    PH = readOnlyField(pimw);
    MW = readOnlyField(pimw);
    pl->addWidget(new QLabel(QStringLiteral("pH:"), pimw), 0, 0);
    pl->addWidget(PH, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("MW:"), pimw), 1, 0);
    pl->addWidget(MW, 1, 1);
    // The mouse handler receives the two fields as its outputs for pH and MW, so both have to be
    // created before this call.
    event->setpHMWOutput(PH, MW);
    layout->addWidget(pimw, 1, 0);

    // "Running Time"
    QGroupBox *rt = titledPanel(QStringLiteral("Running Time"), left);
    auto *rl = new QVBoxLayout(rt);
    compact(rl);
    time_label = new QLabel(QStringLiteral("Running time: 100 %"), rt);
    time_slider = new QSlider(Qt::Vertical, rt);
    // The slider counts in percent. The range is set before the value, because the default maximum
    // of 99 would cut the starting value of 100. The value is set before the signal is connected,
    // so no handler runs while the panel is being built; the label's starting text is written out
    // to match it.
    time_slider->setMinimum(1);
    time_slider->setMaximum(500);
    time_slider->setTickInterval(50);
    time_slider->setTickPosition(QSlider::TicksBothSides);
    time_slider->setToolTip(QStringLiteral("runtime (minutes)"));
    time_slider->setValue(100);
    time_slider->setMinimumHeight(40);
    connect(time_slider, &QSlider::valueChanged, this, [this](int v) { time_slider_stateChanged(v); });
    event->setTimeSlider(time_slider);
    rl->addWidget(time_label);
    rl->addWidget(time_slider, 0, Qt::AlignHCenter);
    layout->addWidget(rt, 2, 0);

    // "Protein Info"
    QGroupBox *pi = titledPanel(QStringLiteral("Protein Info"), left);
    auto *il = new QGridLayout(pi);
    compact(il);
    pinfo_name = readOnlyField(pi);
    pinfo_shortname = readOnlyField(pi);
    pinfo_organism = readOnlyField(pi);
    pinfo_iep = readOnlyField(pi);
    pinfo_mass = readOnlyField(pi);
    QFont orgFont(QStringLiteral("SansSerif"), 12);
    orgFont.setItalic(true);
    pinfo_organism->setFont(orgFont);
    pinfo_name->setAlignment(Qt::AlignLeft);
    pinfo_iep->setAlignment(Qt::AlignLeft);
    pinfo_mass->setAlignment(Qt::AlignLeft);
    il->addWidget(new QLabel(QStringLiteral("Name:"), pi), 0, 0);
    il->addWidget(pinfo_name, 0, 1);
    il->addWidget(new QLabel(QStringLiteral("Short-name:"), pi), 1, 0);
    il->addWidget(pinfo_shortname, 1, 1);
    il->addWidget(new QLabel(QStringLiteral("Organism:"), pi), 2, 0);
    il->addWidget(pinfo_organism, 2, 1);
    il->addWidget(new QLabel(QStringLiteral("pI:"), pi), 3, 0);
    il->addWidget(pinfo_iep, 3, 1);
    il->addWidget(new QLabel(QStringLiteral("MW:"), pi), 4, 0);
    il->addWidget(pinfo_mass, 4, 1);
    layout->addWidget(pi, 3, 0);
    return left;
}

// ---------------------------------------------------------------------------
// Menus

void ProteinGel::buildMenus()
{
    Main_Menu = menuBar();

    // File
    menuFile = Main_Menu->addMenu(QStringLiteral("File"));
    QAction *load = menuFile->addAction(icon("File-LOAD.ico.gif"), QStringLiteral("Load"));
    load->setShortcut(alt(Qt::Key_L));
    connect(load, &QAction::triggered, this, [this] { openFile(); });
    QAction *save = menuFile->addAction(icon("File-SAVE.ico.gif"), QStringLiteral("Save"));
    save->setShortcut(alt(Qt::Key_S));
    connect(save, &QAction::triggered, this, [this] { saveFile(); });
    menuFile->addSeparator();
    QMenu *import = menuFile->addMenu(icon("import.ico.gif"), QStringLiteral("Import"));
    QAction *talvenor = import->addAction(icon("network.ico.gif"), QStringLiteral("TalvenorXML"));
    connect(talvenor, &QAction::triggered, this, [this] { webImport(); });
    import->addSeparator();
    QAction *array = import->addAction(icon("microarray.gif"), QStringLiteral("Array-Data"));
    connect(array, &QAction::triggered, this, [this] { importArrayData(); });
    QAction *exp = menuFile->addAction(icon("File-EXPORT.ico.gif"), QStringLiteral("Export"));
    exp->setShortcut(alt(Qt::Key_E));
    connect(exp, &QAction::triggered, this,
            [this] { addDialog(new Export_Dialog(this, QStringLiteral("Export"), true, gel_panel, this)); });
    menuFile->addSeparator();
    QAction *print = menuFile->addAction(icon("printer.png"), QStringLiteral("Print"));
    print->setToolTip(QStringLiteral("Print created virtual 2D gel"));
    connect(print, &QAction::triggered, this, [this] { printGel(); });
    menuFile->addSeparator();
    QAction *quit = menuFile->addAction(icon("Protein-REMOVE.ico.gif"), QStringLiteral("Quit"));
    connect(quit, &QAction::triggered, this, [this] { exit(); });

    // Protein
    menuProtein = Main_Menu->addMenu(QStringLiteral("Protein"));
    // A QMenu shows the tooltips of its entries only when this is switched on.
    menuProtein->setToolTipsVisible(true);
    QMenu *color = menuProtein->addMenu(icon("Protein-COLOUR.ico.gif"), QStringLiteral("Color"));
    color->menuAction()->setToolTip(QStringLiteral("choose a color for the selected proteins"));
    fillColorMenu(color, this);
    menuProtein->addSeparator();
    QAction *remove = menuProtein->addAction(icon("cancel.ico.gif"), QStringLiteral("Remove"));
    remove->setShortcut(alt(Qt::Key_R));
    remove->setToolTip(QStringLiteral("remove the selected proteins from the list"));
    connect(remove, &QAction::triggered, this, [this] { removeSelected(); });
    QAction *grp = menuProtein->addAction(icon("Window-GROUP.ico.gif"), QStringLiteral("Group"));
    grp->setShortcut(alt(Qt::Key_G));
    grp->setToolTip(QStringLiteral("group the selected proteins"));
    connect(grp, &QAction::triggered, this, [this] { createGroup(); });
    menuProtein->addSeparator();
    Menu_showname = menuProtein->addAction(icon("showname.ico.gif"), QStringLiteral("Show Name"));
    Menu_showname->setCheckable(true);
    // The triggered signal comes only when the user activates the entry, not from setChecked. The
    // refresh done when the menu opens therefore updates the check mark without calling showNames;
    // with the toggled signal, merely opening the menu could change the proteins.
    connect(Menu_showname, &QAction::triggered, this, [this](bool on) { showNames(on); });
    menuProtein->addSeparator();
    QAction *info = menuProtein->addAction(icon("Protein-INFO.ico.gif"), QStringLiteral("Info"));
    info->setShortcut(alt(Qt::Key_I));
    info->setToolTip(QStringLiteral("open the info window for the selected protein"));
    connect(info, &QAction::triggered, this, [this] { proteinInfo(); });
    // The check mark is worked out from the selection each time the menu opens, so nothing has to
    // keep it up to date while the selection changes.
    connect(menuProtein, &QMenu::aboutToShow, this, [this] { updateShowNameItem(Menu_showname); });

    // Settings
    menuSettings = Main_Menu->addMenu(QStringLiteral("Settings"));
    QAction *prefs = menuSettings->addAction(icon("Settings-GEL.ico.gif"), QStringLiteral("Preferences..."));
    // The proxy tab of the gel settings is the network settings panel.
    Settings_Dialog::setProxyPanelFactory(
        [](GUINETMaster *m, QWidget *parent) { return new NetworkSettings(m, parent); });
    connect(prefs, &QAction::triggered, this,
            [this] { addDialog(new Settings_Dialog(this, QStringLiteral("Gel Settings"), true, gel_panel)); });
    QAction *axes = menuSettings->addAction(icon("Tools.ico.gif"), QStringLiteral("Set pH/MW"));
    connect(axes, &QAction::triggered, this,
            [this] { addDialog(new Axis_Setting(this, QStringLiteral("Format Axis"), true, gel_panel, this)); });
    // In an action's text a single ampersand marks a mnemonic, so it is doubled here to appear as
    // one. The dialog title below is plain text and has just one.
    QAction *laf = menuSettings->addAction(icon("setlookandfeel.ico.gif"), QStringLiteral("Set Look&&Feel"));
    connect(laf, &QAction::triggered, this,
            [this] { addDialog(new LookAndFeelDialog(this, QStringLiteral("Look & Feel"), true, this)); });

    // Tools
    menuTools = Main_Menu->addMenu(QStringLiteral("Tools"));
    QAction *groupWindow = menuTools->addAction(icon("Window-GROUP.ico.gif"), QStringLiteral("Group-Window"));
    connect(groupWindow, &QAction::triggered, this, [this] {
        ProteinGroupDialog::open(group.get(), this, this, QStringLiteral("Protein Group Window"));
    });
    // Two entries carry the SIGNAL code, so "Signal Peptides" and "Protein Settings" open the same
    // dialog at the same tab.
    const struct {
        const char *icon;
        const char *text;
        int code;
    } settingsItems[] = {{"membrane.gif", "Membrane Proteins", ProteinSettingDialog::MEMBRANE},
                         {"scissor-icon.gif", "Signal Peptides", ProteinSettingDialog::SIGNAL},
                         {"codon.gif", "Codon Usage", ProteinSettingDialog::CAI},
                         {"protein.gif", "Protein Settings", ProteinSettingDialog::SIGNAL}};
    for (const auto &it : settingsItems) {
        QAction *a = menuTools->addAction(icon(it.icon), QLatin1String(it.text));
        // The code is captured by value, because the action is triggered long after the loop
        // variable and the local table are gone.
        connect(a, &QAction::triggered, this, [this, code = it.code] { proteinSettings(code); });
    }
    QAction *matching = menuTools->addAction(icon("matching.gif"), QStringLiteral("Matching Exp. and Virt. gel"));
    connect(matching, &QAction::triggered, this, [this] { matchGels(); });

    // Window
    menuWindow = Main_Menu->addMenu(QStringLiteral("Window"));
    windowList = new WindowList(menuWindow, this);
    // The menu starts out disabled, as no window has been listed yet.
    menuWindow->setEnabled(false);

    // Help
    menuHelp = Main_Menu->addMenu(QStringLiteral("Help"));
    menuHelp->setToolTipsVisible(true);
    QAction *tour = menuHelp->addAction(QStringLiteral("Pelnora-Tour"));
    tour->setToolTip(QStringLiteral("start the guided Pelnora-tour"));
    connect(tour, &QAction::triggered, this, [this] { startTour(); });
    QAction *about = menuHelp->addAction(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, [this] { showAbout(); });

    for (QMenu *m : {menuFile, menuSettings, menuTools})
        m->setToolTipsVisible(true);

    // Platform conventions beside the program's own Alt accelerators: menu
    // mnemonics on letters that no accelerator uses, and the standard keys of
    // Open, Save, Print and Quit.
    const std::pair<QMenu *, const char *> mnemonics[] = {
        {menuFile, "&File"},   {menuProtein, "&Protein"}, {menuSettings, "Setti&ngs"},
        {menuTools, "&Tools"}, {menuWindow, "&Window"},   {menuHelp, "&Help"}};
    // The letters used are F, P, N, T, W and H, while the Alt accelerators above hold L, S, E, R,
    // G and I. That is why Settings is marked at its n: S, e, i and g are accelerators and t
    // belongs to Tools. A new Alt shortcut or menu has to keep the two sets apart.
    for (const auto &[menu, title] : mnemonics)
        menu->setTitle(QLatin1String(title));
    // These calls come after every menu bar entry has been given its shortcut, so that the check
    // for used keys sees them all. Each call also sees the keys added by the calls before it.
    addStandardKeys(this, load, QKeySequence::Open);
    addStandardKeys(this, save, QKeySequence::Save);
    addStandardKeys(this, print, QKeySequence::Print);
    addStandardKeys(this, quit, QKeySequence::Quit);

    // The protein pop-up menu.
    Protein_Menu = new QMenu();
    // The pop-up is created without a parent, so it is not part of the window's child tree and is
    // not among the actions that addStandardKeys searches.
    Protein_Menu->setToolTipsVisible(true);
    QMenu *pcolor = Protein_Menu->addMenu(icon("Protein-COLOUR.ico.gif"), QStringLiteral("Color"));
    pcolor->menuAction()->setToolTip(QStringLiteral("choose a color for the selected proteins"));
    fillColorMenu(pcolor, this);
    Protein_Menu->addSeparator();
    // The pop-up's entries run the same commands as their twins in the Protein menu but carry no
    // shortcuts, since the same key on two active actions would be ambiguous.
    QAction *premove = Protein_Menu->addAction(icon("cancel.ico.gif"), QStringLiteral("Remove"));
    premove->setToolTip(QStringLiteral("remove the selected proteins from the list"));
    connect(premove, &QAction::triggered, this, [this] { removeSelected(); });
    QAction *pgroup = Protein_Menu->addAction(icon("group.gif"), QStringLiteral("Group"));
    pgroup->setToolTip(QStringLiteral("group the selected proteins"));
    connect(pgroup, &QAction::triggered, this, [this] { createGroup(); });
    Protein_Menu->addSeparator();
    MenuProtein_showname = Protein_Menu->addAction(QStringLiteral("Show Name"));
    MenuProtein_showname->setCheckable(true);
    connect(MenuProtein_showname, &QAction::triggered, this, [this](bool on) { showNames(on); });
    Protein_Menu->addSeparator();
    QAction *pinfo = Protein_Menu->addAction(icon("Protein-INFO.ico.gif"), QStringLiteral("Info"));
    pinfo->setToolTip(QStringLiteral("open the info window for the selected protein"));
    connect(pinfo, &QAction::triggered, this, [this] { proteinInfo(); });
    Protein_Menu->addSeparator();
    QMenu *view = Protein_Menu->addMenu(QStringLiteral("View"));
    // The codes for setListField do not follow the order of the entries: "name" stands second with
    // code 2 and "accession" third with code 1. Reordering the menu must keep each text with its
    // code.
    const std::pair<const char *, int> fields[] = {
        {"short-name", 0}, {"name", 2}, {"accession", 1}, {"locus-tag", 3}};
    for (const auto &[text, code] : fields) {
        QAction *a = view->addAction(QLatin1String(text));
        // Lambdas cannot capture a structured binding before C++20, so the code is copied into an
        // ordinary variable first. Capturing that by value gives each action its own number.
        const int c = code;
        connect(a, &QAction::triggered, this, [this, c] { setListField(c); });
    }
    connect(Protein_Menu, &QMenu::aboutToShow, this, [this] { updateShowNameItem(MenuProtein_showname); });
}

void ProteinGel::buildToolBar()
{
    jToolBar1 = new QToolBar();
    jToolBar1->setMovable(false);
    jToolBar1->setContentsMargins(0, 5, 0, 5);
    // Each call creates a button and appends it at once, so the order of the calls is the order on
    // the tool bar. The button is returned for its object name and its connection.
    auto button = [this](const char *iconName, const QString &tip) {
        auto *b = new QToolButton(jToolBar1);
        b->setIcon(icon(iconName));
        b->setToolTip(tip);
        b->setContentsMargins(2, 2, 2, 2);
        b->setStyleSheet(QStringLiteral("QToolButton { padding: 2px; }"));
        jToolBar1->addWidget(b);
        return b;
    };
    // A gap is an empty widget of fixed width, added in sequence like a button.
    auto strut = [this](int width) {
        auto *w = new QWidget(jToolBar1);
        w->setFixedWidth(width);
        jToolBar1->addWidget(w);
    };
    QToolButton *bnew = button("new.ico.gif", QString());
    bnew->setObjectName(QStringLiteral("new"));
    connect(bnew, &QToolButton::clicked, this, [this] { newProject(); });
    QToolButton *bopen = button("File-LOAD.ico.gif", QStringLiteral("Open PNR Data"));
    bopen->setObjectName(QStringLiteral("open"));
    connect(bopen, &QToolButton::clicked, this, [this] { openFile(); });
    QToolButton *bsave = button("save.ico.gif", QStringLiteral("Save current data "));
    bsave->setObjectName(QStringLiteral("save"));
    connect(bsave, &QToolButton::clicked, this, [this] { saveFile(); });
    QToolButton *bweb = button("network.ico.gif", QStringLiteral("Import Protein data from Talvenor database"));
    bweb->setObjectName(QStringLiteral("webimport"));
    connect(bweb, &QToolButton::clicked, this, [this] { webImport(); });
    QToolButton *bprint = button("printer.png", QStringLiteral("Print created virtual 2D gel"));
    bprint->setObjectName(QStringLiteral("print"));
    connect(bprint, &QToolButton::clicked, this, [this] { printGel(); });
    strut(29);
    QToolButton *binfo = button("Protein-INFO.ico.gif", QStringLiteral("Info about selected Protein"));
    binfo->setObjectName(QStringLiteral("info"));
    connect(binfo, &QToolButton::clicked, this, [this] { proteinInfo(); });
    QToolButton *bgroup = button("Window-GROUP.ico.gif", QStringLiteral("Create new group from selected proteins"));
    bgroup->setObjectName(QStringLiteral("group"));
    connect(bgroup, &QToolButton::clicked, this, [this] { createGroup(); });
    QToolButton *bremove = button("cancel.ico.gif", QStringLiteral("Delete selected protein(s)"));
    bremove->setObjectName(QStringLiteral("remove"));
    connect(bremove, &QToolButton::clicked, this, [this] { removeSelected(); });
    strut(28);

    buttonGroup1 = new QButtonGroup(this);
    buttonGroup1->setExclusive(true);
    struct Toggle {
        const char *icon;
        const char *tip;
        int mode;
        const char *name;
    };
    // The mode number serves both as the button's id in the group and as the argument of
    // setMouseMode, so it must be unique and agree with the codes of the mouse handler. The order
    // in the table sets only the position: "move" is shown second but has mode 5. A null tip
    // becomes an empty tooltip.
    const Toggle toggles[] = {{"pointer.gif", "", 0, "pointer"},
                              {"move-icon.gif", nullptr, 5, "move"},
                              {"zoom.gif", "Zoom in by dragging the cursor ", 1, "zoom"},
                              {"zoom_in.ico.gif", "Zoom in", 3, "zoomin"},
                              {"zoom_out.ico.gif", "Zoom out", 4, "zoomout"},
                              {"select.ico.gif", "Select proteins by dragging the cursor", 2, "select"}};
    for (const Toggle &t : toggles) {
        QToolButton *b = button(t.icon, t.tip ? QString::fromLatin1(t.tip) : QString());
        b->setObjectName(QLatin1String(t.name));
        b->setCheckable(true);
        buttonGroup1->addButton(b, t.mode);
    }
    // The pointer button is checked before the signal is connected, so building the tool bar does
    // not call setMouseMode; the handler keeps the mode it started with.
    buttonGroup1->button(0)->setChecked(true);
    // Switching modes toggles two buttons, one off and one on. Going from pointer to zoom reports
    // id 0 as unchecked and id 1 as checked, and only the second calls setMouseMode. Because
    // toggling is watched rather than clicking, checking a button from code changes the mode as
    // well.
    connect(buttonGroup1, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            setMouseMode(id);
    });
    strut(28);
    QToolButton *bfull = button("arabidopsis.gif", QString());
    bfull->setObjectName(QStringLiteral("fullrange"));
    connect(bfull, &QToolButton::clicked, this, [this] { fullRange(); });
}

// ---------------------------------------------------------------------------
// The protein list

bool ProteinGel::eventFilter(QObject *watched, QEvent *e)
{
    if (listViewport && watched == listViewport.data()) {
        // Qt reports the second press of a double click as a double-click event, so both types are
        // swallowed for the right button; handling only the press would let a quick second click
        // alter the selection. Right releases still pass through, and a release is what opens the
        // pop-up. The handler is called before the swallowing, so it sees right double clicks too.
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
    // The cast relies on the caller: eventFilter passes on only releases and double clicks, and
    // both are mouse events.
    auto *me = static_cast<QMouseEvent *>(e);
    // The pop-up needs a right release without Shift, Ctrl or other modifiers; with one held, only
    // the marking below is done.
    if (me->button() == Qt::RightButton && me->modifiers() == Qt::NoModifier &&
        e->type() == QEvent::MouseButtonRelease) {
        showProteinMenu(proteinList, me->position().toPoint());
    } else if (e->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton) {
        // The info window of the first selected protein.
        proteinInfo();
    }
    // This runs after every release and double click, also when neither branch above applied, so
    // that a plain left click brings the marked spots in the gel into line with the list. The
    // panel may have no gel yet, hence the test.
    if (gel *g = gel_panel->getGel())
        g->setMarkedProteins(getSelectedProteins());
}

void ProteinGel::proteinList_selectionChanged()
{
    // The selection model does not promise its rows in ascending order, so the smallest is
    // searched for. If row 7 is selected and then row 3 is added, the info panel shows row 3. The
    // row number indexes the sorted view, not the unsorted visible list. With nothing selected,
    // first stays at -1 and the null protein clears the panel.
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
    // One protein with a visible name is enough to check the item. With three selected and one
    // name showing, the item is checked, so choosing it switches the names off for all three;
    // choosing it again switches all of them on. An empty selection leaves it unchecked.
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
    // The selection comes in row order, so the front is the topmost selected row. Without a
    // selection the command does nothing.
    const std::vector<ProteinPtr> selected = getSelectedProteins();
    if (!selected.empty())
        ProteinInfoDialog::open(this, this, selected.front());
}

void ProteinGel::colorSelected(const QString &item)
{
    // An entry text that gives no valid colour leads to the colour dialog. The result is written
    // straight into the shared protein objects, so one repaint at the end shows it for every spot.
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
    // The dialog gets a list of its own, filled with the selection as it is now, so changing the
    // selection while the dialog is open does not alter which proteins go into the group. Shared
    // ownership keeps the list alive after this method returns.
    auto list = std::make_shared<CombiList>(getSelectedProteins());
    auto *d = new CreateGroupDialog(this, this, list);
    addDialog(d);
}

void ProteinGel::webImport()
{
    addDialog(new XMLImportDialog2(this, QStringLiteral("Talvenor XML-Import"), true));
}

void ProteinGel::removeSelected()
{
    // The loop runs over a separate vector, so it does not matter that each removal changes the
    // model and possibly the list's selection. The list and the visible proteins are refreshed
    // once after the loop instead of once per protein.
    for (const ProteinPtr &p : getSelectedProteins())
        allProteins->remove(p);
    gel_panel->repaint();
    Proteins->update();
    group->updateVisibleProteins();
}

void ProteinGel::setListField(int code)
{
    // The field is changed first and the list notified second, so that views reacting to the
    // update already read the new field.
    sProteins->setListField(code);
    Proteins->update();
}

void ProteinGel::fullRange()
{
    // The limits are not passed in the same order for both axes: pH goes from minimum to maximum,
    // MW from maximum to minimum.
    gel_panel->setPhMW(geldefaults::PH_MIN, geldefaults::PH_MAX, geldefaults::MW_MAX,
                       geldefaults::MW_MIN);
}

void ProteinGel::setMouseMode(int code) { event->setMDMode(code); }

void ProteinGel::time_slider_stateChanged(int v)
{
    time_label->setText(QStringLiteral("Running time: ") + QString::fromStdString(std::to_string(v)) + QStringLiteral(" %"));
    // The percentage becomes a factor: 250 gives 2.5 and the slider's minimum of 1 gives 0.01, so
    // the factor never reaches zero from here. The division has to be done in float, as integer
    // division would turn everything below 100 into 0.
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
        // QFile::copy does not create folders, so the target folder is made first.
        QDir().mkpath(QFileInfo(copy).absolutePath());
        // QFile::copy refuses to overwrite, so a copy from an earlier run is removed first;
        // otherwise it would stay in place and path would not be switched to it. When the copy
        // fails, path keeps its first value.
        QFile::remove(copy);
        if (QFile::copy(QStringLiteral(":/documentation/overlay.html"), copy))
            path = copy;
    }
    // The browser call can throw, and an exception must not leave a slot and travel through Qt's
    // event loop, so it ends here as a console message.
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
    about->resize(about->getImage().width(), about->getImage().height() + close->sizeHint().height());
    // The window is the context of the connection, so the connection ends with it. The height
    // above uses the button's size hint because the button has not been laid out yet: a picture of
    // 400 x 300 with a hint of 25 gives a window of 400 x 325.
    connect(close, &QPushButton::clicked, about, [about] { about->closeWindow(); });
    addDialog(about);
}

// ---------------------------------------------------------------------------
// File and project commands

void ProteinGel::clearProject()
{
    // The lists are emptied in place, not replaced, because menus, dialogs and views hold pointers
    // to these same objects.
    group->clearList();
    allProteins->clearList();
    Proteins->clearList();
    // The experimental gel belongs to the project, also when its window was closed.
    if (expgelframe) {
        // Deletion is left to the event loop, as events for the window may still be pending. The
        // guarded pointer would turn null only at that later time, so it is reset by hand; until
        // then a save could otherwise still pick up the old image.
        expgelframe->hide();
        expgelframe->deleteLater();
        expgelframe = nullptr;
    }
    // Emptying the list of groups took out "all proteins" as well. It is the one group that every
    // project has, so it goes back in before the visible proteins are worked out again.
    group->add(allProteins);
    group->updateVisibleProteins();
    allProteins->update();
    // The signal range is shared by all proteins and is widened as proteins are added. Without the
    // reset, the next project would be coloured against the range of the one just cleared.
    Protein::resetSignalRanges();
    gel_panel->repaint();
    if (windowList)
        windowList->clear();
}

void ProteinGel::newProject()
{
    if (Prompter::instance().question(this, QStringLiteral("Loose all data ?"), QStringLiteral("New Project"),
                                      Prompter::Buttons::YesNo,
                                      Prompter::Icon::Question) == Prompter::Answer::No)
        return;
    clearProject();
}

bool ProteinGel::refuseWhileBusy()
{
    // A positive lock means that a load or save is running. A return value of true tells the
    // caller to stop; openFile and saveFile ask before they show any chooser or touch the lists of
    // monitors and merges.
    if (lock <= 0)
        return false;
    Prompter::instance().message(this, QStringLiteral("Please wait until the running load or save has finished."),
                                 QStringLiteral("Warning"), Prompter::Icon::Warning);
    return true;
}

void ProteinGel::openFile()
{
    if (refuseWhileBusy())
        return;
    Prompter &prompter = Prompter::instance();
    // The current project is cleared only once the chosen file is known to
    // be one the program can read.
    bool replace = false;
    if (!allProteins->isEmpty()) {
        if (prompter.question(this, QStringLiteral("Loose all data ?"), QStringLiteral("New Project"),
                              Prompter::Buttons::YesNo, Prompter::Icon::Question) == Prompter::Answer::No)
            return;
        // Consent is only noted here. If the user then cancels the file chooser or picks an
        // unknown format, the current project is still complete. An empty project skips the
        // question and leaves replace false.
        replace = true;
    }
    // "all Pelnora files" comes first so that it is the selected filter.
    const QStringList filters = {
        QStringLiteral("all Pelnora files (*.pnr *.embl *.gbk *.fasta)"),
        QStringLiteral("*.pnr PNR-Data (*.pnr)"),
        QStringLiteral("*.embl EMBL-Data (*.embl)"),
        QStringLiteral("*.gbk GenBank-Data (*.gbk)"),
        QStringLiteral("*.fasta FASTA-Data (*.fasta)"),
    };
    const QString file = prompter.file(this, QStringLiteral("Open"), getRcIn(), filters,
                                       Prompter::FileMode::Open);
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // The folder is remembered even if the file turns out to be unusable, so the next chooser
    // opens in the same place.
    setRcIn(info.absolutePath());
    // Three ways lead on from the type. A project, or an unknown file that looks like one, goes to
    // the background loader; other unknown files end in an error message; a sequence file opens
    // the import dialog. A damaged "x.pnr" thus reaches the loader although its type is -1, while
    // an unrecognised text file does not.
    const int type = StandardImporter::getFileType(info);
    if (type == StandardImporter::PNR || (type == -1 && looksLikeProject(info))) {
        // A damaged project goes to the loader too, which reports it; the
        // project is replaced only when the load succeeds.
        merges.push_back(std::make_unique<ProjectReplacement>(this, replace));
        // The loader gets plain pointers to the merge and to the monitor and works on after this
        // method has returned, so the window keeps both. Each sits in its own heap object, so the
        // pointers stay valid when the vectors grow.
        monitors.push_back(std::make_unique<QtProgressMonitor>(this, QStringLiteral("Loading..."), QString(), 0, 100));
        auto load = std::make_shared<BinaryLoad>(merges.back().get(), this, info.absoluteFilePath(),
                                                 monitors.back().get());
        // The lock is taken before the worker starts, so that there is no moment in which a second
        // load or save could slip in. The load releases it with lockGUI(false) after its setSave.
        lockGUI(true);
        load->start();
        gel_panel->repaint();
    } else if (type == -1) {
        prompter.message(this,
                         QStringLiteral("Unknown file format: ") +
                             QDir::toNativeSeparators(info.absoluteFilePath()),
                         QStringLiteral("Error"), Prompter::Icon::Error);
    } else {
        // Here the project is cleared at once, because the import dialog adds to the current model
        // and has no deferred replacement. clearProject resets the signal range itself; an empty
        // project skips the clearing but still needs the reset, as the range can stem from
        // proteins that were removed since.
        if (replace)
            clearProject();
        else
            Protein::resetSignalRanges();
        auto *d = new ImportDialog(this, info.absoluteFilePath(), true);
        // The position is the screen's middle less half the dialog. On a 1920 x 1080 screen, a
        // dialog of 400 x 300 lands at 760, 390. The size hint stands in for the size, because the
        // dialog has not been shown yet.
        const QPoint c = center();
        const QSize s = d->sizeHint();
        d->move(c.x() - s.width() / 2, c.y() - s.height() / 2);
        d->show();
    }
}

void ProteinGel::saveFile()
{
    if (refuseWhileBusy())
        return;
    Prompter &prompter = Prompter::instance();
    const QString chosen = prompter.file(this, QStringLiteral("Save"), getRcOut(),
                                         {QStringLiteral("*.pnr PNR-Data (*.pnr)")}, Prompter::FileMode::Save);
    if (chosen.isEmpty())
        return;
    setRcOut(chosen);
    // The name is cut at the last "." of the file name itself, then ".pnr".
    const QFileInfo info(chosen);
    // Only the file name is cut, so dots in folder names do no harm. "my.data.txt" becomes
    // "my.data.pnr", "gel" becomes "gel.pnr", and a name that already ends in ".pnr" comes out
    // unchanged.
    QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    const QString dir = info.path();
    // For a bare file name the path is ".", and the prefix is dropped so that the name stays as
    // short as it was entered.
    const QString file = (dir.isEmpty() || dir == QLatin1String(".") ? QString() : dir + QLatin1Char('/')) +
                         name + QStringLiteral(".pnr");
    // The final name can differ from the chosen one, so its existence is tested here: after
    // choosing "gel.txt", the file at risk is "gel.pnr", which the chooser never asked about.
    if (QFileInfo::exists(file) &&
        prompter.question(this, QStringLiteral("Overwrite existing file ?"), QStringLiteral("Warning"),
                          Prompter::Buttons::YesNo, Prompter::Icon::Warning) == Prompter::Answer::No)
        return;
    // The lock comes after the last point at which the user can back out. An early return below
    // this line would leave the window locked with no save running to release it.
    lockGUI(true);
    // The experimental gel window's image and landmarks go with the project.
    QImage expImage;
    std::vector<Spot> expSpots;
    // The view is null when there is no experimental gel window; image and landmarks then stay
    // empty.
    if (expGelPanel *view = getExpGelPanel()) {
        expImage = view->getGelImage();
        const QList<Spot> spots = view->getSpots();
        expSpots.assign(spots.begin(), spots.end());
    }
    // The image decides whether landmarks are saved: without one, the spot pointer is null,
    // whatever the spot list holds.
    auto save = std::make_shared<BinarySave>(*group, *allProteins, *Proteins,
                                             expImage.isNull() ? nullptr : &expSpots, expImage,
                                             gel_panel->getGelSettings());
    // As with loading, the window owns the monitor because the export goes on using it after this
    // method has returned.
    monitors.push_back(std::make_unique<QtProgressMonitor>(this, QString(), QString(), 0, 100));
    save->startExport(monitors.back().get(), file, this);
}

void ProteinGel::matchGels()
{
    if (windowList) {
        // The search goes through the listed windows, not through expgelframe, so a window that
        // was closed and left the list is not brought back. It comes before the check for
        // proteins, which means that an open window can be raised even when the project is empty.
        for (DialogMenu *entry : windowList->getEntries()) {
            if (qobject_cast<expGelFrame *>(entry->getDialog())) {
                QWidget *w = entry->getDialog();
                // Only the minimised flag is taken out, so a maximised window comes back
                // maximised.
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                w->show();
                w->raise();
                w->activateWindow();
                return;
            }
        }
    }
    Prompter &prompter = Prompter::instance();
    if (allProteins->isEmpty()) {
        prompter.message(this,
                         QStringLiteral("Please import a proteome first !\nProteomes can be imported via the open "
                                        "menu (FASTA-, EMBL-, PNR-files) or via the XML-import function of "
                                        "Pelnora (computer icon on toolbar)."),
                         QStringLiteral("Error"), Prompter::Icon::Error);
        return;
    }
    QStringList patterns;
    // File patterns are case sensitive on some platforms, so each format is listed in both
    // spellings, such as "*.png" and "*.PNG".
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f).toLower()
                 << QStringLiteral("*.") + QString::fromLatin1(f).toUpper();
    const QString file =
        prompter.file(this, QStringLiteral("Open"), QString(),
                      {QStringLiteral("all supported image formats (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')')},
                      Prompter::FileMode::Open);
    // The image stays null when no file name was given and also when the file cannot be decoded.
    // The test below ends the command in either case, before an earlier window is touched.
    QImage image;
    if (!file.isEmpty())
        image = QImageReader(file).read();
    if (image.isNull()) {
        prompter.message(this, QStringLiteral("Error loading image !"), QStringLiteral("Error"),
                         Prompter::Icon::Error);
        return;
    }
    // A window of an earlier image that the user closed is replaced.
    if (expgelframe)
        expgelframe->deleteLater();
    auto *frame = new expGelFrame(this, image);
    frame->setWindowTitle(QFileInfo(file).fileName());
    // saveFile and clearProject reach the window through this pointer. The earlier window is
    // deleted only later by the event loop, but from this line on it is no longer the one that is
    // saved.
    expgelframe = frame;
    addDialog(frame);
}

void ProteinGel::printGel()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A false result is turned into an exception, so that a printer that cannot be used and an
    // error while drawing end in the same message.
    try {
        if (!gel_panel->print(printer))
            throw Error("the printer cannot be used");
    } catch (const std::exception &e) {
        Prompter::instance().message(
            this, QStringLiteral("An error occured during processing the print job:\n") + QString::fromLocal8Bit(e.what()),
            QStringLiteral("Printing Error"), Prompter::Icon::Error);
    }
}

} // namespace pelnora
