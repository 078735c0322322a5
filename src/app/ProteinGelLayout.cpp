// The main window's construction and layout.

#include "app/FileCommands.h"
#include "app/PredictionCommands.h"
#include "app/ProteinGel.h"
#include "app/ProteinModel.h"
#include "base/ProgressMonitor.h"
#include "gel/ColorBar.h"
#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "gel/GelPanelEvents.h"
#include "gel/PrintableGelPanel.h"
#include "gel/dockingPanel.h"
#include "gel/extJList.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace pelnora
{

namespace
{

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

// A label and its field in the next row of a grid.
void addRow(QGridLayout *grid, int row, const QString &label, QWidget *field, QWidget *parent)
{
    grid->addWidget(new QLabel(label, parent), row, 0);
    grid->addWidget(field, row, 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

ProteinGel::ProteinGel(bool standalone) : QMainWindow(nullptr), isStandalone(standalone)
{
    // The model objects first: the gel reads the visible list and the groups
    // while it is built.
    model = std::make_unique<ProteinModel>();
    sProteins = new CombiListSorter(model->visible(), this);
    event = new GelPanelEvents(this, this);
    gel_panel = new PrintableGelPanel(this, event);
    colorbar = new ColorBar(std::make_shared<ColorMap>(QStringLiteral("0bgr"), 100));
    proteinList = new DragDropProtList();
    proteinlist_panel = new extJList(model->visible(), proteinList);
    dock = new dockingPanel(proteinlist_panel, QStringLiteral("Protein List"));
    init();
}

ProteinGel::~ProteinGel()
{
    listener = nullptr;
    infoShown = false;
    // The experimental gel window reaches the model through this window.
    if (files)
        files->deleteExperimentalGel();
    if (listViewport)
        listViewport->removeEventFilter(this);
    listViewport = nullptr;
    // The widgets go before the model they show; the gel must not reach the
    // model on the way.
    if (gel_panel)
        gel_panel->disposeAll();
    delete takeCentralWidget();
    gel_panel = nullptr;
    delete Protein_Menu;
    Protein_Menu = nullptr;
    delete sProteins;
    sProteins = nullptr;
}

void ProteinGel::makeRooms()
{
    PredictionCommands::Parts p;
    p.master = this;
    p.gel = gel_panel;
    p.colorbar = colorbar;
    p.askForGroup = [this](QObject *parent, const std::vector<ProteinPtr> &list) {
        newGroup(parent, list);
    };
    p.repaint = [this] { repaint(); };
    predictions = std::make_unique<PredictionCommands>(std::move(p));

    FileCommands::Parts f;
    f.window = this;
    f.master = this;
    f.merger = this;
    f.gelDialogs = this;
    f.dialogs = this;
    f.windows = windowList;
    f.model = model.get();
    f.gel = gel_panel;
    f.busy = [this] { return lock > 0; };
    files = std::make_unique<FileCommands>(std::move(f));
}

void ProteinGel::init()
{
    proteinList->setModel(sProteins);
    jbInit();
    makeRooms();
    readSettings();
    model->init();
    connect(model.get(), &ProteinModel::membersReset, this, [this] { dropGoneProteinInfo(); });
    event->setZoominCursor(QCursor(QPixmap(QStringLiteral(":/icons/zoomin_cursor.gif")), 14, 12));
    event->setZoomoutCursor(QCursor(QPixmap(QStringLiteral(":/icons/zoomout_cursor.gif")), 14, 12));
    event->setZoomCursor(QCursor(Qt::CrossCursor));
    if (gelsetting)
        gel_panel->setGel(*gelsetting);
}

// ---------------------------------------------------------------------------
// Layout

void ProteinGel::jbInit()
{
    setWindowTitle(QStringLiteral("Pelnora - ") + productTitle);

    buildMenus();

    auto *content = new QWidget(this);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);

    // Row 1: the tool bar at the top of its panel.
    auto *toolPanel = new QWidget(content);
    auto *toolLayout = new QVBoxLayout(toolPanel);
    toolLayout->setContentsMargins(0, 0, 0, 0);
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
    gel_scroll->setWidget(buildGelView());
    splitPane->addWidget(gel_scroll);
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
    listViewport->installEventFilter(this);
    connect(proteinList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { proteinList_selectionChanged(); });
    connect(proteinList, &QAbstractItemView::doubleClicked, this, [] {});
}

QWidget *ProteinGel::buildGelView()
{
    // The gel panel with the colour bar beside it, on the gel colour.
    auto *gelView = new QWidget();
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
    barCell->setContentsMargins(0, GelPanel::INSET, 0, 10);
    barCell->addWidget(colorbar);
    gelGrid->addLayout(barCell, 0, 1, Qt::AlignLeft);
    gelGrid->setColumnStretch(0, 1);
    colorbar->setVisible(false);
    return gelView;
}

QWidget *ProteinGel::buildSidePanel()
{
    auto *left = new QWidget();
    auto *layout = new QGridLayout(left);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(dock, 0, 0);
    layout->setRowStretch(0, 1);
    layout->addWidget(buildPiMwPanel(left), 1, 0);
    layout->addWidget(buildRunningTimePanel(left), 2, 0);
    layout->addWidget(buildInfoPanel(left), 3, 0);
    return left;
}

QWidget *ProteinGel::buildPiMwPanel(QWidget *parent)
{
    QGroupBox *pimw = titledPanel(QStringLiteral("pI / MW"), parent);
    auto *pl = new QGridLayout(pimw);
    compact(pl);
    PH = readOnlyField(pimw);
    MW = readOnlyField(pimw);
    addRow(pl, 0, QStringLiteral("pH:"), PH, pimw);
    addRow(pl, 1, QStringLiteral("MW:"), MW, pimw);
    event->setpHMWOutput(PH, MW);
    return pimw;
}

QWidget *ProteinGel::buildRunningTimePanel(QWidget *parent)
{
    QGroupBox *rt = titledPanel(QStringLiteral("Running Time"), parent);
    auto *rl = new QVBoxLayout(rt);
    compact(rl);
    time_label = new QLabel(QStringLiteral("Running time: 100 %"), rt);
    time_slider = new QSlider(Qt::Vertical, rt);
    time_slider->setMinimum(1);
    time_slider->setMaximum(500);
    time_slider->setTickInterval(50);
    time_slider->setTickPosition(QSlider::TicksBothSides);
    time_slider->setToolTip(QStringLiteral("runtime (minutes)"));
    time_slider->setValue(100);
    time_slider->setMinimumHeight(40);
    connect(time_slider, &QSlider::valueChanged, this,
            [this](int v) { time_slider_stateChanged(v); });
    event->setTimeSlider(time_slider);
    rl->addWidget(time_label);
    rl->addWidget(time_slider, 0, Qt::AlignHCenter);
    return rt;
}

QWidget *ProteinGel::buildInfoPanel(QWidget *parent)
{
    QGroupBox *pi = titledPanel(QStringLiteral("Protein Info"), parent);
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
    addRow(il, 0, QStringLiteral("Name:"), pinfo_name, pi);
    addRow(il, 1, QStringLiteral("Short-name:"), pinfo_shortname, pi);
    addRow(il, 2, QStringLiteral("Organism:"), pinfo_organism, pi);
    addRow(il, 3, QStringLiteral("pI:"), pinfo_iep, pi);
    addRow(il, 4, QStringLiteral("MW:"), pinfo_mass, pi);
    return pi;
}

} // namespace pelnora
