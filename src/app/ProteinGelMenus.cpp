// The main window's menus and tool bar, as tables of rows; ActionTable
// builds them.

#include "app/ActionTable.h"
#include "app/FileCommands.h"
#include "app/PredictionCommands.h"
#include "app/ProteinGel.h"
#include "app/ProteinModel.h"
#include "app/WindowList.h"
#include "dialogs/Axis_Setting.h"
#include "dialogs/LookAndFeelDialog.h"
#include "dialogs/NetworkSettings.h"
#include "dialogs/ProteinGroupDialog.h"
#include "dialogs/ProteinSettingDialog.h"
#include "dialogs/Settings_Dialog.h"
#include "gel/PrintableGelPanel.h"
#include "gel/ProteinMenuItems.h"

#include <QButtonGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace pelnora
{

namespace
{

QKeySequence alt(Qt::Key key)
{
    return QKeySequence(Qt::ALT | key);
}

} // namespace

// ---------------------------------------------------------------------------
// The menu bar

std::vector<MenuRow> ProteinGel::fileRows()
{
    using R = MenuRow;
    return {
        R::command(QStringLiteral("Load"), QStringLiteral("File-LOAD.ico.gif"),
                   [this] { openFile(); })
            .withShortcut(alt(Qt::Key_L))
            .withStandardKey(QKeySequence::Open),
        R::command(QStringLiteral("Save"), QStringLiteral("File-SAVE.ico.gif"),
                   [this] { saveFile(); })
            .withShortcut(alt(Qt::Key_S))
            .withStandardKey(QKeySequence::Save),
        R::separator(),
        R::submenu(QStringLiteral("Import"), QStringLiteral("import.ico.gif"),
                   std::vector<MenuRow>{
                       R::command(QStringLiteral("TalvenorXML"), QStringLiteral("network.ico.gif"),
                                  [this] { webImport(); }),
                       R::separator(),
                       R::command(QStringLiteral("Array-Data"), QStringLiteral("microarray.gif"),
                                  [this] { importArrayData(); }),
                   }),
        R::command(QStringLiteral("Export"), QStringLiteral("File-EXPORT.ico.gif"),
                   [this] { files->exportImage(); })
            .withShortcut(alt(Qt::Key_E)),
        R::separator(),
        R::command(QStringLiteral("Print"), QStringLiteral("printer.png"), [this] { printGel(); })
            .withTip(QStringLiteral("Print created virtual 2D gel"))
            .withStandardKey(QKeySequence::Print),
        R::separator(),
        R::command(QStringLiteral("Quit"), QStringLiteral("Protein-REMOVE.ico.gif"),
                   [this] { exit(); })
            .withStandardKey(QKeySequence::Quit),
    };
}

std::vector<MenuRow> ProteinGel::proteinRows()
{
    using R = MenuRow;
    auto colours = [this](QMenu *m) {
        fillColorMenu(m, this, [this](const QString &text) { colorSelected(text); });
    };
    return {
        R::submenu(QStringLiteral("Color"), QStringLiteral("Protein-COLOUR.ico.gif"), colours)
            .withTip(QStringLiteral("choose a color for the selected proteins")),
        R::separator(),
        R::command(QStringLiteral("Remove"), QStringLiteral("cancel.ico.gif"),
                   [this] { removeSelected(); })
            .withShortcut(alt(Qt::Key_R))
            .withTip(QStringLiteral("remove the selected proteins from the list")),
        R::command(QStringLiteral("Group"), QStringLiteral("Window-GROUP.ico.gif"),
                   [this] { createGroup(); })
            .withShortcut(alt(Qt::Key_G))
            .withTip(QStringLiteral("group the selected proteins")),
        R::separator(),
        R::check(QStringLiteral("Show Name"), QStringLiteral("showname.ico.gif"),
                 [this](bool on) { showNames(on); })
            .keptIn(&Menu_showname),
        R::separator(),
        R::command(QStringLiteral("Info"), QStringLiteral("Protein-INFO.ico.gif"),
                   [this] { proteinInfo(); })
            .withShortcut(alt(Qt::Key_I))
            .withTip(QStringLiteral("open the info window for the selected protein")),
    };
}

std::vector<MenuRow> ProteinGel::settingsRows()
{
    using R = MenuRow;
    return {
        R::command(QStringLiteral("Preferences..."), QStringLiteral("Settings-GEL.ico.gif"),
                   [this] {
                       addDialog(new Settings_Dialog(this, QStringLiteral("Gel Settings"), true,
                                                     gel_panel));
                   }),
        R::command(QStringLiteral("Set pH/MW"), QStringLiteral("Tools.ico.gif"),
                   [this] {
                       addDialog(new Axis_Setting(this, QStringLiteral("Format Axis"), true,
                                                  gel_panel, this));
                   }),
        R::command(QStringLiteral("Set Look&&Feel"), QStringLiteral("setlookandfeel.ico.gif"),
                   [this] {
                       addDialog(
                           new LookAndFeelDialog(this, QStringLiteral("Look & Feel"), true, this));
                   }),
    };
}

std::vector<MenuRow> ProteinGel::toolsRows()
{
    using R = MenuRow;
    auto settings = [this](int code) { return [this, code] { proteinSettings(code); }; };
    return {
        R::command(QStringLiteral("Group-Window"), QStringLiteral("Window-GROUP.ico.gif"),
                   [this] {
                       ProteinGroupDialog::open(model->groups(), this, this,
                                                QStringLiteral("Protein Group Window"));
                   }),
        R::command(QStringLiteral("Membrane Proteins"), QStringLiteral("membrane.gif"),
                   settings(ProteinSettingDialog::MEMBRANE)),
        R::command(QStringLiteral("Signal Peptides"), QStringLiteral("scissor-icon.gif"),
                   settings(ProteinSettingDialog::SIGNAL)),
        R::command(QStringLiteral("Codon Usage"), QStringLiteral("codon.gif"),
                   settings(ProteinSettingDialog::CAI)),
        R::command(QStringLiteral("Protein Settings"), QStringLiteral("protein.gif"),
                   settings(ProteinSettingDialog::SIGNAL)),
        R::command(QStringLiteral("Matching Exp. and Virt. gel"), QStringLiteral("matching.gif"),
                   [this] { matchGels(); }),
    };
}

std::vector<MenuRow> ProteinGel::helpRows()
{
    using R = MenuRow;
    return {
        R::command(QStringLiteral("Pelnora-Tour"), QString(), [this] { startTour(); })
            .withTip(QStringLiteral("start the guided Pelnora-tour")),
        R::command(QStringLiteral("About"), QString(), [this] { showAbout(); }),
    };
}

// The menus of the bar. Their mnemonics use letters that no Alt accelerator
// uses; Load, Save, Print and Quit also get the platform's standard keys.
std::vector<MenuBarRow> ProteinGel::menuBarRows()
{
    return {
        {QStringLiteral("&File"), fileRows(), true, true, &menuFile},
        {QStringLiteral("&Protein"), proteinRows(), true, true, &menuProtein},
        {QStringLiteral("Setti&ngs"), settingsRows(), true, true, &menuSettings},
        {QStringLiteral("&Tools"), toolsRows(), true, true, &menuTools},
        // The window list fills it; it starts disabled.
        {QStringLiteral("&Window"), {}, false, false, &menuWindow},
        {QStringLiteral("&Help"), helpRows(), true, true, &menuHelp},
    };
}

// The protein pop-up menu of the list.
std::vector<MenuRow> ProteinGel::popupRows()
{
    using R = MenuRow;
    auto colours = [this](QMenu *m) {
        fillColorMenu(m, this, [this](const QString &text) { colorSelected(text); });
    };
    auto field = [this](int code) { return [this, code] { setListField(code); }; };
    return {
        R::submenu(QStringLiteral("Color"), QStringLiteral("Protein-COLOUR.ico.gif"), colours)
            .withTip(QStringLiteral("choose a color for the selected proteins")),
        R::separator(),
        R::command(QStringLiteral("Remove"), QStringLiteral("cancel.ico.gif"),
                   [this] { removeSelected(); })
            .withTip(QStringLiteral("remove the selected proteins from the list")),
        R::command(QStringLiteral("Group"), QStringLiteral("group.gif"), [this] { createGroup(); })
            .withTip(QStringLiteral("group the selected proteins")),
        R::separator(),
        R::check(QStringLiteral("Show Name"), QString(), [this](bool on) { showNames(on); })
            .keptIn(&MenuProtein_showname),
        R::separator(),
        R::command(QStringLiteral("Info"), QStringLiteral("Protein-INFO.ico.gif"),
                   [this] { proteinInfo(); })
            .withTip(QStringLiteral("open the info window for the selected protein")),
        R::separator(),
        R::submenu(QStringLiteral("View"), QString(),
                   std::vector<MenuRow>{
                       R::command(QStringLiteral("short-name"), QString(), field(0)),
                       R::command(QStringLiteral("name"), QString(), field(2)),
                       R::command(QStringLiteral("accession"), QString(), field(1)),
                       R::command(QStringLiteral("locus-tag"), QString(), field(3)),
                   }),
    };
}

void ProteinGel::buildMenus()
{
    // The proxy tab of the gel settings is the network settings panel.
    Settings_Dialog::setProxyPanelFactory(
        [](GUINETMaster *m, QWidget *parent) { return new NetworkSettings(m, parent); });
    Main_Menu = menuBar();
    actiontable::fillMenuBar(Main_Menu, menuBarRows(), this, this);
    windowList = new WindowList(menuWindow, this);
    menuWindow->setEnabled(false);
    connect(menuProtein, &QMenu::aboutToShow, this, [this] { updateShowNameItem(Menu_showname); });

    Protein_Menu = new QMenu();
    Protein_Menu->setToolTipsVisible(true);
    actiontable::fillMenu(Protein_Menu, popupRows(), this);
    connect(Protein_Menu, &QMenu::aboutToShow, this,
            [this] { updateShowNameItem(MenuProtein_showname); });
}

// ---------------------------------------------------------------------------
// The tool bar

std::vector<ToolRow> ProteinGel::toolRows()
{
    using T = ToolRow;
    return {
        T::button(QStringLiteral("new"), QStringLiteral("new.ico.gif"), QString(),
                  [this] { newProject(); }),
        T::button(QStringLiteral("open"), QStringLiteral("File-LOAD.ico.gif"),
                  QStringLiteral("Open PNR Data"), [this] { openFile(); }),
        T::button(QStringLiteral("save"), QStringLiteral("save.ico.gif"),
                  QStringLiteral("Save current data "), [this] { saveFile(); }),
        T::button(QStringLiteral("webimport"), QStringLiteral("network.ico.gif"),
                  QStringLiteral("Import Protein data from Talvenor database"),
                  [this] { webImport(); }),
        T::button(QStringLiteral("print"), QStringLiteral("printer.png"),
                  QStringLiteral("Print created virtual 2D gel"), [this] { printGel(); }),
        T::gap(29),
        T::button(QStringLiteral("info"), QStringLiteral("Protein-INFO.ico.gif"),
                  QStringLiteral("Info about selected Protein"), [this] { proteinInfo(); }),
        T::button(QStringLiteral("group"), QStringLiteral("Window-GROUP.ico.gif"),
                  QStringLiteral("Create new group from selected proteins"),
                  [this] { createGroup(); }),
        T::button(QStringLiteral("remove"), QStringLiteral("cancel.ico.gif"),
                  QStringLiteral("Delete selected protein(s)"), [this] { removeSelected(); }),
        T::gap(28),
        // The six mouse modes; the pointer is selected at start.
        T::toggle(QStringLiteral("pointer"), QStringLiteral("pointer.gif"), QStringLiteral(""), 0),
        T::toggle(QStringLiteral("move"), QStringLiteral("move-icon.gif"), QString(), 5),
        T::toggle(QStringLiteral("zoom"), QStringLiteral("zoom.gif"),
                  QStringLiteral("Zoom in by dragging the cursor "), 1),
        T::toggle(QStringLiteral("zoomin"), QStringLiteral("zoom_in.ico.gif"),
                  QStringLiteral("Zoom in"), 3),
        T::toggle(QStringLiteral("zoomout"), QStringLiteral("zoom_out.ico.gif"),
                  QStringLiteral("Zoom out"), 4),
        T::toggle(QStringLiteral("select"), QStringLiteral("select.ico.gif"),
                  QStringLiteral("Select proteins by dragging the cursor"), 2),
        T::gap(28),
        T::button(QStringLiteral("fullrange"), QStringLiteral("arabidopsis.gif"), QString(),
                  [this] { fullRange(); }),
    };
}

void ProteinGel::buildToolBar()
{
    jToolBar1 = new QToolBar();
    jToolBar1->setMovable(false);
    jToolBar1->setContentsMargins(0, 5, 0, 5);
    buttonGroup1 = new QButtonGroup(this);
    buttonGroup1->setExclusive(true);
    actiontable::fillToolBar(jToolBar1, buttonGroup1, toolRows(), this,
                             [this](int mode) { setMouseMode(mode); });
}

} // namespace pelnora
