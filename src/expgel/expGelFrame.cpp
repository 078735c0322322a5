#include "expgel/expGelFrame.h"

#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/ProteinInfoDialog.h"
#include "expgel/ExportDialog.h"
#include "expgel/GelSettingsDialog.h"
#include "expgel/RegressionPanel.h"
#include "expgel/SpotImportDialog.h"
#include "expgel/SpotPanel.h"
#include "expgel/Statusbar.h"
#include "expgel/ZoomPanel.h"
#include "expgel/expGelPanel.h"
#include "expgel/expGelPanelEvents.h"
#include "expgel/extendedGel.h"
#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "gel/MenuColors.h"
#include "gel/ProteinMenuItems.h"
#include "gel/dockingPanel.h"
#include "gel/extJList.h"
#include "model/CombiList.h"
#include "model/ProteinGroupElement.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pelnora
{

namespace
{

// landmarkGroup() finds the group by exact comparison with this name and creates it under the same
// name.
const QString kLandmarks = QStringLiteral("landmarks");

QIcon icon(const char *name)
{
    // A missing image leaves the button without an icon.
    return QIcon(QStringLiteral(":/icons/") + QLatin1String(name));
}

QLineEdit *readOnlyField(QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setReadOnly(true);
    return f;
}

} // namespace

void expGelFrame::allowGelScans()
{
    // Qt refuses to decode an image that needs more memory than this limit, so the call has to
    // come before a scan is read. The limit holds for the whole process, and a higher one already
    // in place is kept.
    if (QImageReader::allocationLimit() < IMAGE_ALLOCATION_LIMIT_MB)
        QImageReader::setAllocationLimit(IMAGE_ALLOCATION_LIMIT_MB);
}

expGelFrame::expGelFrame(GUIMaster *m, const QImage &gelImage, QWidget *parent)
    : QMainWindow(parent), master(m), image(gelImage)
{
    setWindowTitle(QStringLiteral("Experimental 2D-Gel"));

    // The protein list over all proteins of the main window, its first row
    // selected, so that a protein is at hand for placing landmarks.
    allproteins = master ? master->getAllProteins() : nullptr;
    sProteins = new CombiListSorter(allproteins, this);
    proteinList = new DragDropProtList();
    proteinListPanel = new extJList(allproteins, proteinList);
    proteinList->setModel(sProteins);
    if (sProteins->rowCount() > 0)
        proteinList->selectionModel()->select(sProteins->index(0, 0), QItemSelectionModel::Select);
    dock = new dockingPanel(proteinListPanel, QStringLiteral("Protein List"));

    if (image.isNull()) {
        const QString file = Prompter::instance().file(this, QStringLiteral("Open"), QString(), {},
                                                       Prompter::FileMode::Open);
        if (!file.isEmpty()) {
            QImageReader reader(file);
            image = reader.read();
        }
        if (image.isNull()) {
            Prompter::instance().message(this, QStringLiteral("Error loading image !"),
                                         QStringLiteral("Error"), Prompter::Icon::Error);
            deleteLater();
            return;
        }
    }

    statusbar = new Statusbar();
    RegressionStatusbar bar;
    bar.clear = [this] { statusbar->clear(); };
    bar.setCorrelations = [this](const QString &t) { statusbar->setCorrelations(t); };
    bar.correlationMode = [this] { statusbar->correlationMode(); };
    bar.addCenter = [this](QWidget *w) { statusbar->setCenterComponent(w); };
    bar.repaint = [this] { statusbar->update(); };
    regPanel = new RegressionPanel(this, &RegBean, std::move(bar));
    spotPanel = new SpotPanel(&RegBean);
    event = new expGelPanelEvents(
        this, RegBean, [this](QObject *source) { regPanel->regressButton_actionPerformed(source); },
        statusbar, this);
    expgel = new expGelPanel(event, this, RegBean, statusbar);
    regPanel->setGelView(expgel);
    // Landmarks of a reopened project: the regression tab shows their fit,
    // as the status bar does.
    connect(expgel, &expGelPanel::landmarksFitted, regPanel,
            [this] { regPanel->regressButton_actionPerformed(expgel); });

    pH = readOnlyField(nullptr);
    MW = readOnlyField(nullptr);
    event->setpHMWOutput(pH, MW);
    event->setZoominCursor(QCursor(QPixmap(QStringLiteral(":/icons/zoomin_cursor.gif")), 14, 12));
    event->setZoomoutCursor(QCursor(QPixmap(QStringLiteral(":/icons/zoomout_cursor.gif")), 14, 12));
    event->setZoomCursor(QCursor(Qt::CrossCursor));

    expgel->setGelImage(image);
    getPoltMinMax();
    jbInit();
    statusbar->setCorrelations(
        initialCorrelationText(RegBean.getPiCorrelation(), RegBean.getMwCorrelation()));
    resize(800, 600);
    loaded = true;
    setVisible(true);
}

expGelFrame::~expGelFrame()
{
    // Taking the widgets down can still send events to the viewport, and these must not reach a
    // half-destroyed frame.
    if (listViewport)
        listViewport->removeEventFilter(this);
    // The widgets go before the calibration state they show; the regression
    // tab first, which waits for a running calculation.
    delete settings;
    delete regPanel;
    regPanel = nullptr;
    // Left to the base class, the child widgets would be deleted only after the members of this
    // class, RegBean among them. takeCentralWidget() hands over ownership, so the delete here is
    // the only one.
    delete takeCentralWidget();
    expgel = nullptr;
    // The view was given this handler at construction, so the handler goes after it.
    delete event;
    event = nullptr;
    // Without an image the list was never laid out.
    if (!loaded)
        delete dock;
    // The menu was made without a parent, so nothing else deletes it.
    delete Protein_Menu;
    // The sorter is the model of the protein list and therefore goes after the list.
    delete sProteins;
}

// ---------------------------------------------------------------------------
// Master

CombiList *expGelFrame::getVisibleProteins()
{
    console::out(QStringLiteral("expGelFrame getVisibleProteins()"));
    return master ? master->getVisibleProteins() : nullptr;
}

ProteinGroup *expGelFrame::getGroups()
{
    return master ? master->getGroups() : nullptr;
}

ProteinGroupElement *expGelFrame::getAllProteins()
{
    return master ? master->getAllProteins() : nullptr;
}

void expGelFrame::gelRepaint()
{
    // Widgets may be painted only on the GUI thread, so a call from another thread is passed on.
    // The QPointer turns null if the frame is destroyed before the passed call runs.
    if (!isGuiThread()) {
        QPointer<expGelFrame> self(this);
        onGuiThread([self] {
            if (self)
                self->gelRepaint();
        });
        return;
    }
    // Without an image, and late in the destructor, there is no view to paint.
    if (expgel)
        expgel->repaint();
}

void expGelFrame::fireImport(ProteinImport *source, const QString &name)
{
    if (master)
        master->fireImport(source, name);
}

void expGelFrame::fireImport(ProteinImport *source)
{
    if (master)
        master->fireImport(source);
}

QObject *expGelFrame::getProteinList()
{
    return proteinList;
}

void expGelFrame::setProteinInfo(const ProteinPtr &protein)
{
    ProteinInfoFields{pinfo_name, pinfo_shortname, pinfo_iep, pinfo_mass, pinfo_organism}.show(
        protein);
}

// ---------------------------------------------------------------------------
// Plot ranges

expGelFrame::PlotRanges expGelFrame::plotRanges(const std::vector<ProteinPtr> &proteins,
                                                const PlotRanges &empty)
{
    // There is no first protein to start the search from, so the caller's fallback is returned
    // unchanged.
    if (proteins.empty())
        return empty;
    const ProteinPtr &first = proteins.front();
    float minPi = first->getIEP();
    float maxPi = minPi;
    float minMw = first->getMass();
    float maxMw = minMw;
    // A cleaved protein counts with the values of its cleaved form. A value of zero or less never
    // replaces a minimum: uncleaved proteins with pI 5.0, 0 and 7.2, in this order, give the range
    // 5.0 to 7.2.
    for (const ProteinPtr &p : proteins) {
        const bool cleaved = p->isCleaved();
        const float v = cleaved ? p->getCleavedIEP() : p->getIEP();
        const float w = cleaved ? p->getCleavedMW() : p->getMass();
        if (v < minPi && v > 0)
            minPi = v;
        if (v > maxPi)
            maxPi = v;
        if (w < minMw && w > 0)
            minMw = w;
        if (w > maxMw)
            maxMw = w;
    }
    return PlotRanges{minPi, maxPi, minMw, maxMw};
}

void expGelFrame::getPoltMinMax()
{
    PlotRanges empty;
    // The limits of the virtual gel serve as fallback when there are no proteins. Its two ends may
    // come in either order, so they are sorted: pH 10 and 3 become 3 to 10.
    if (extendedGel *g = expgel ? expgel->getVirtualGel() : nullptr) {
        empty.piMin = std::min(g->getPh1(), g->getPh2());
        empty.piMax = std::max(g->getPh1(), g->getPh2());
        empty.mwMin = std::min(g->getMass1(), g->getMass2());
        empty.mwMax = std::max(g->getMass1(), g->getMass2());
    }
    const PlotRanges r =
        plotRanges(allproteins ? allproteins->proteins() : std::vector<ProteinPtr>{}, empty);
    RegBean.setPiRegPlotMin(r.piMin);
    RegBean.setPiRegPlotMax(r.piMax);
    RegBean.setMwRegPlotMin(r.mwMin);
    RegBean.setMwRegPlotMax(r.mwMax);
    // The correlation plots are scaled in image pixels, from 1 to the width for pI and from 1 to
    // the height for MW.
    RegBean.setPiCorrPlotMin(1.0);
    RegBean.setPiCorrPlotMax(image.width());
    RegBean.setMwCorrPlotMin(1.0);
    RegBean.setMwCorrPlotMax(image.height());
}

QString expGelFrame::initialCorrelationText(double pi, double mw)
{
    return numtext::doubleToString(pi) + QStringLiteral(" / ") + numtext::doubleToString(mw);
}

// ---------------------------------------------------------------------------
// Layout

void expGelFrame::jbInit()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Creates toolBar, which the next step adds. The bar sits in the ordinary layout and not in a
    // dock area of the main window.
    buildToolBar();
    layout->addWidget(toolBar);

    splitPane = new QSplitter(Qt::Horizontal, central);
    splitPane->addWidget(buildLeftPanel());
    tabs = new QTabWidget(splitPane);
    tabs->addTab(buildGelTab(), QStringLiteral("Gel"));
    // The regression controls are taller than the tab of an 800 x 600
    // window: they scroll.
    auto *regScroll = new QScrollArea(tabs);
    regScroll->setWidgetResizable(true);
    regScroll->setFrameShape(QFrame::NoFrame);
    regScroll->setWidget(regPanel);
    tabs->addTab(regScroll, QStringLiteral("Regression"));
    tabs->addTab(spotPanel, QStringLiteral("Spots"));
    splitPane->addWidget(tabs);
    // When the window is resized, the extra width goes to the tabs and the left panel keeps its
    // size.
    splitPane->setStretchFactor(0, 0);
    splitPane->setStretchFactor(1, 1);
    splitPane->setSizes({200, 600});
    layout->addWidget(splitPane, 1);
    layout->addWidget(statusbar);
    setCentralWidget(central);

    buildProteinMenu();
    // An item view receives mouse events on its viewport, so the filter has to sit there and not
    // on the list itself.
    listViewport = proteinList->viewport();
    listViewport->installEventFilter(this);
}

void expGelFrame::buildToolBar()
{
    toolBar = new QToolBar();
    toolBar->setMovable(false);
    toolBar->setContentsMargins(0, 5, 0, 5);
    // A null iconName makes a button without an icon, as the import button needs, which shows text
    // instead.
    auto button = [this](const char *iconName, const QString &tip, bool toggle) {
        auto *b = new QToolButton(toolBar);
        if (iconName)
            b->setIcon(icon(iconName));
        b->setToolTip(tip);
        b->setCheckable(toggle);
        toolBar->addWidget(b);
        return b;
    };
    auto gap = [this] {
        auto *w = new QWidget(toolBar);
        w->setFixedWidth(12);
        toolBar->addWidget(w);
    };
    tb_kavodra = button("arabidopsis.gif", QStringLiteral("Virtual gel"), true);
    connect(tb_kavodra, &QToolButton::toggled, this,
            [this](bool on) { expgel->paintVirtualGel(on); });
    tb_landmarks = button("spot.gif", QStringLiteral("Landmarks"), true);
    // Checked before the signal is connected, so the initial state does not call paintSpots().
    tb_landmarks->setChecked(true);
    connect(tb_landmarks, &QToolButton::toggled, this, [this](bool on) { expgel->paintSpots(on); });
    gap();
    tb_add_spot = button("Protein-ADD.ico.gif", QStringLiteral("add spot"), true);
    tb_delete_spot = button("eraser16.gif", QStringLiteral("delete Spot"), true);
    tb_zoom = button("zoom.gif", QString(), true);
    tb_zoomin = button("zoom_in.ico.gif", QString(), true);
    tb_zoomout = button("zoom_out.ico.gif", QString(), true);
    gap();
    button_settings = button("Tools.ico.gif", QString(), false);
    connect(button_settings, &QToolButton::clicked, this,
            [this] { button_settings_actionPerformed(); });
    gap();
    tb_ident = button("lamp.gif", QString(), true);
    tb_import = button(nullptr, QString(), false);
    tb_import->setText(QStringLiteral("import"));
    connect(tb_import, &QToolButton::clicked, this, [this] { tb_import_actionPerformed(); });
    button_export = button("save.ico.gif", QStringLiteral("Export screen file "), false);
    connect(button_export, &QToolButton::clicked, this, [this] { jButton1_actionPerformed(); });

    modeGroup = new QButtonGroup(this);
    // Exactly one mode button is down at a time. The ids are the handler's mode constants, so a
    // clicked id can go to setMode() without a lookup.
    modeGroup->setExclusive(true);
    modeGroup->addButton(tb_add_spot, expGelPanelEvents::ADDSPOTS);
    modeGroup->addButton(tb_delete_spot, expGelPanelEvents::DELSPOTS);
    modeGroup->addButton(tb_ident, expGelPanelEvents::IDENTIFY);
    modeGroup->addButton(tb_zoom, expGelPanelEvents::ZOOM);
    modeGroup->addButton(tb_zoomin, expGelPanelEvents::ZOOMIN);
    modeGroup->addButton(tb_zoomout, expGelPanelEvents::ZOOMOUT);
    // idClicked reports clicks and not setChecked(), so this preselection does not call setMode().
    tb_add_spot->setChecked(true);
    connect(modeGroup, &QButtonGroup::idClicked, this, [this](int mode) { event->setMode(mode); });
}

QWidget *expGelFrame::buildLeftPanel()
{
    auto *left = new QWidget();
    auto *layout = new QVBoxLayout(left);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(dock, 1);

    infoPanel = new QGroupBox(QStringLiteral("protein info"), left);
    infoPanel->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px groove rgb(156,156,158); border-top-color: rgb(156,156,158);"
        " margin-top: 8px; padding-top: 4px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
    auto *grid = new QGridLayout(infoPanel);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(2);
    pinfo_organism = readOnlyField(infoPanel);
    pinfo_name = readOnlyField(infoPanel);
    pinfo_shortname = readOnlyField(infoPanel);
    pinfo_iep = readOnlyField(infoPanel);
    pinfo_mass = readOnlyField(infoPanel);
    const std::pair<const char *, QLineEdit *> rows[] = {{"organism:", pinfo_organism},
                                                         {"name:", pinfo_name},
                                                         {"short name:", pinfo_shortname},
                                                         {"pI:", pinfo_iep},
                                                         {"MW:", pinfo_mass}};
    int r = 0;
    for (const auto &[text, field] : rows) {
        grid->addWidget(new QLabel(QLatin1String(text), infoPanel), r, 0);
        grid->addWidget(field, r, 1);
        ++r;
    }
    layout->addWidget(infoPanel);
    return left;
}

QWidget *expGelFrame::buildGelTab()
{
    auto *tab = new QWidget();
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("pH:"), tab));
    row->addWidget(pH);
    row->addWidget(new QLabel(QStringLiteral("MW:"), tab));
    row->addWidget(MW);
    row->addStretch(1);
    layout->addLayout(row);
    auto *grid = new QGridLayout();
    grid->setSpacing(0);
    // The scroll bars belong to the view but are laid out beside and below it, which leaves the
    // view's whole area to the gel.
    grid->addWidget(expgel, 0, 0);
    grid->addWidget(expgel->getVerticalScrollBar(), 0, 1);
    grid->addWidget(expgel->getHorizontalScrollBar(), 1, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    layout->addLayout(grid, 1);
    // The view takes whatever room the tab has, not the image's size.
    expgel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return tab;
}

void expGelFrame::buildProteinMenu()
{
    Protein_Menu = new QMenu();
    Protein_Menu->setToolTipsVisible(true);
    QMenu *color = Protein_Menu->addMenu(icon("Protein-COLOUR.ico.gif"), QStringLiteral("Color"));
    color->menuAction()->setToolTip(QStringLiteral("choose a color for the selected proteins"));
    fillColorMenu(color, this, [this](const QString &item) { color_actionPerformed(item); });
    showNameItem = Protein_Menu->addAction(QStringLiteral("Show Name"));
    showNameItem->setCheckable(true);
    connect(showNameItem, &QAction::triggered, this,
            [this](bool on) { showName_actionPerformed(on); });
    infoItem = Protein_Menu->addAction(icon("Protein-INFO.ico.gif"), QStringLiteral("Info"));
    infoItem->setToolTip(QStringLiteral("open the info window for the selected protein"));
    connect(infoItem, &QAction::triggered, this, [this] { info_actionPerformed(); });
    QMenu *view = Protein_Menu->addMenu(QStringLiteral("View"));
    const std::pair<const char *, int> fields[] = {{"short-name", CombiListSorter::short_name},
                                                   {"name", CombiListSorter::name},
                                                   {"accession", CombiListSorter::acc_no},
                                                   {"locus-tag", CombiListSorter::locus_tag}};
    for (const auto &[text, code] : fields) {
        QAction *a = view->addAction(QLatin1String(text));
        // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
        const int c = code;
        connect(a, &QAction::triggered, this, [this, c] { view_actionPerformed(c); });
    }
    // aboutToShow comes before the menu is drawn, in time to bring the check mark of the name item
    // up to date.
    connect(Protein_Menu, &QMenu::aboutToShow, this,
            [this] { Protein_Menu_popupMenuWillBecomeVisible(); });
}

QPoint expGelFrame::centred(const QSize &size)
{
    QSize screen(0, 0);
    if (QScreen *s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    // A 400 x 300 dialog on a 1920 x 1080 screen goes to (760, 390).
    return QPoint(screen.width() / 2 - size.width() / 2, screen.height() / 2 - size.height() / 2);
}

// ---------------------------------------------------------------------------
// Protein list

bool expGelFrame::eventFilter(QObject *watched, QEvent *e)
{
    if (listViewport && watched == listViewport.data()) {
        // The release is handled here and still passed on to the list, unlike the plain right
        // press below, which the list never sees.
        if (e->type() == QEvent::MouseButtonRelease)
            proteinList_mouseClicked(e);
        // A plain right press leaves the selection alone, so that the menu
        // acts on every selected row.
        if (e->type() == QEvent::MouseButtonPress) {
            const auto *me = static_cast<QMouseEvent *>(e);
            if (me->button() == Qt::RightButton && me->modifiers() == Qt::NoModifier)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void expGelFrame::proteinList_mouseClicked(QEvent *e)
{
    const auto *me = static_cast<QMouseEvent *>(e);
    if (me->button() == Qt::RightButton && me->modifiers() == Qt::NoModifier) {
        // popup() returns at once; the chosen action arrives later through its own signal.
        Protein_Menu->popup(proteinList->viewport()->mapToGlobal(me->position().toPoint()));
        return;
    }
    const std::vector<ProteinPtr> selected = getSelectedProteins();
    // With nothing selected a null protein goes to the info fields and an empty list to the view,
    // so the marks follow the selection down to none. With several selected, the fields get the
    // first.
    setProteinInfo(selected.empty() ? ProteinPtr() : selected.front());
    expgel->setMarkedProteins(selected);
    expgel->repaint();
}

std::vector<ProteinPtr> expGelFrame::getSelectedProteins() const
{
    return proteinList->getSelectedProteins();
}

void expGelFrame::Protein_Menu_popupMenuWillBecomeVisible()
{
    const std::vector<ProteinPtr> selected = getSelectedProteins();
    // The check mark shows the state of the first selected protein only. setChecked() does not
    // emit triggered, so setting it here leaves the proteins alone.
    showNameItem->setChecked(!selected.empty() && selected.front()->isPaintText());
}

void expGelFrame::showName_actionPerformed(bool on)
{
    // All selected proteins take the new state, even where they differed before.
    for (const ProteinPtr &p : getSelectedProteins())
        p->paintText(on);
    expgel->repaint();
}

void expGelFrame::color_actionPerformed(const QString &item)
{
    const std::vector<ProteinPtr> selected = getSelectedProteins();
    if (selected.empty())
        return;
    QColor c = menuItemColor(item);
    if (!c.isValid())
        c = Prompter::instance().color(this, QStringLiteral("Select Color"), QColor(Qt::white));
    // A cancelled chooser leaves every colour as it was.
    if (!c.isValid())
        return;
    for (const ProteinPtr &p : selected)
        p->color = c;
    expgel->repaint();
}

void expGelFrame::info_actionPerformed()
{
    const std::vector<ProteinPtr> selected = getSelectedProteins();
    if (!selected.empty())
        ProteinInfoDialog::open(this, nullptr, selected.front());
}

void expGelFrame::view_actionPerformed(int code)
{
    sProteins->setListField(code);
    if (allproteins)
        allproteins->update();
}

// ---------------------------------------------------------------------------
// Tool bar

void expGelFrame::button_settings_actionPerformed()
{
    // The dialog is made on first use and then kept. It is centred only at that moment, so later
    // clicks bring it back where the user left it.
    if (!settings) {
        settings = new GelSettingsDialog(expgel->getVirtualGel(), this);
        settings->adjustSize();
        settings->move(centred(settings->size()));
    }
    settings->show();
    settings->raise();
    settings->activateWindow();
}

void expGelFrame::jButton1_actionPerformed()
{
    ExportDialog d(this, QStringLiteral("Export"), true, expgel);
    // The export limits are preset from what the view shows. Without a zoom image there is nothing
    // to map, and the dialog keeps its own values.
    if (ZoomPanel *z = expgel->getZoomImage()) {
        const int w = expgel->width();
        const int h = expgel->height();
        // Corners of the view are first mapped to image pixels and then to calibrated values. At
        // magnification 2 with the image at its origin, the right edge of a 600 pixel view is
        // image column 300. The lower edge supplies the first MW value and the upper edge the
        // second.
        d.setpH(static_cast<float>(expgel->getpH(z->getImageCoordinates(QPoint(0, 0)).x())),
                static_cast<float>(expgel->getpH(z->getImageCoordinates(QPoint(w, 0)).x())));
        d.setMW(static_cast<float>(expgel->getMW(z->getImageCoordinates(QPoint(0, h)).y())),
                static_cast<float>(expgel->getMW(z->getImageCoordinates(QPoint(0, 0)).y())));
    }
    d.adjustSize();
    d.move(centred(d.size()));
    d.exec();
}

ProteinGroup::GroupPtr expGelFrame::landmarkGroup()
{
    ProteinGroup *groups = getGroups();
    if (!groups)
        return nullptr;
    ProteinGroup::GroupPtr found;
    // The loop runs to the end, so of several groups with this name the last is used; null entries
    // are skipped.
    for (const ProteinGroup::GroupPtr &g : *groups)
        if (g && g->getGroupName() == kLandmarks)
            found = g;
    if (!found) {
        found = std::make_shared<ProteinGroupElement>(kLandmarks);
        found->setColor(QColor(Qt::black));
        found->setTransparency(1.0f);
        found->setVisible(true);
        // The new group is added to the shared groups, so the next call finds it and makes no
        // second one. The pointer returned here shares ownership with them.
        groups->add(found);
    }
    return found;
}

void expGelFrame::tb_import_actionPerformed()
{
    // Fetched before the dialog opens, so a missing landmark group is created even if the import
    // is then cancelled. It is null when the master has no groups.
    const ProteinGroup::GroupPtr group = landmarkGroup();
    SpotImportDialog d(this, QStringLiteral("Spot-Import"), true, getAllProteins(), &RegBean);
    d.setLandmarks(group);
    d.adjustSize();
    d.move(centred(d.size()));
    d.exec();
    // exec() blocks until the dialog closes, so this repaint already shows the imported spots.
    repaint();
}

void expGelFrame::repaint()
{
    update();
    if (expgel)
        expgel->repaint();
    // A hidden spot tab is skipped. Both members are tested because they stay unset when no image
    // was loaded.
    if (spotPanel && spotPanel->isVisible())
        spotPanel->repaint();
}

} // namespace pelnora
