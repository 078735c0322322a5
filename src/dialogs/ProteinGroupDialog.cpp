#include "dialogs/ProteinGroupDialog.h"

#include "base/AtomicFile.h"
#include "base/Console.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/DialogRegistry.h"
#include "dialogs/ExcelAdapter.h"
#include "dialogs/ProteinInfoDialog.h"
#include "gel/DragDropProtList.h"
#include "gel/MenuColors.h"
#include "gel/TableSorter.h"
#include "io/BinExport.h"
#include "io/CSVExport.h"
#include "io/GroupFile.h"
#include "io/PNRFileFilter.h"
#include "io/xls/GroupExports.h"
#include "model/CombiList.h"
#include "model/Masters.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pelnora {

namespace {

QIcon icon(const char *name) { return QIcon(QStringLiteral(":/icons/") + QLatin1String(name)); }

// A cell value as the text the table shows: floats in their shortest form.
QString cellText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Float)
        return numtext::floatToString(v.toFloat());
    if (v.typeId() == QMetaType::Double)
        return numtext::doubleToString(v.toDouble());
    return v.toString();
}

// Reduces the text comparison results, which may be any integer, to -1, 0 or 1 for the sorter.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The order of two floats with -0.0 below 0.0 and NaN above every number.
int compareFloats(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    // Reached only when the two are equal or one is NaN. Read as signed integers, the bits of -0.0
    // are negative and so sort below 0.0, and the one pattern used for each NaN lies above that of
    // infinity, so two NaNs compare equal.
    auto bits = [](float f) {
        if (std::isnan(f))
            return std::int32_t{0x7fc00000};
        std::int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i;
    };
    const std::int32_t x = bits(a), y = bits(b);
    return x == y ? 0 : (x < y ? -1 : 1);
}

// The wait cursor on the window for the lifetime of the object.
class WaitCursor {
  public:
    explicit WaitCursor(QWidget *w) : w(w) { w->setCursor(Qt::WaitCursor); }
    // Drops the window's own cursor instead of restoring an earlier one, so these objects should
    // not be nested on one window.
    ~WaitCursor() { w->unsetCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

  private:
    QWidget *w;
};

// The main window locked and the group window disabled while a file is written.
class Busy {
  public:
    Busy(QWidget *w, GUIMaster *m) : w(w), m(m)
    {
        w->setEnabled(false);
        if (m)
            m->lockGUI(true);
    }
    // Undoes the constructor's steps in reverse order. As a destructor it also runs when the write
    // throws, so an exception cannot leave the windows locked.
    ~Busy()
    {
        if (m)
            m->lockGUI(false);
        w->setEnabled(true);
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

  private:
    QWidget *w;
    GUIMaster *m;
};

} // namespace

ProteinGroupDialog::ProteinGroupDialog(ProteinGroup *g, GUIMaster *m, DialogRegistry *w,
                                       const QString &title)
    : QMainWindow(m ? qobject_cast<QWidget *>(m->getFrame()) : nullptr, Qt::Window), group(g),
      master(m), windows(w)
{
    setWindowTitle(title);
    // Closing also deletes the window, so pointers to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    jbInit();
    // The window opens on the last group: with three groups it starts at index 2, although the
    // selector first settles on the first entry when it gets its model.
    if (group && !group->isEmpty())
        showGroup(group->groups().back());
    adjustSize();
}

ProteinGroupDialog::~ProteinGroupDialog() = default;

// The caller does not own the returned window, which deletes itself when it is closed.
ProteinGroupDialog *ProteinGroupDialog::open(ProteinGroup *group, GUIMaster *master,
                                             DialogRegistry *windows, const QString &title)
{
    auto *d = new ProteinGroupDialog(group, master, windows, title);
    showWindow(windows, d);
    return d;
}

// ---------------------------------------------------------------------------
// Layout

void ProteinGroupDialog::jbInit()
{
    auto *tools = addToolBar(QStringLiteral("Group"));
    tools->setMovable(false);
    c_visible = new QCheckBox(QStringLiteral("show whole group"), tools);
    tools->addWidget(c_visible);
    auto spacer = [tools] {
        auto *s = new QWidget(tools);
        s->setFixedWidth(12);
        tools->addWidget(s);
    };
    spacer();
    b_color = new QPushButton(QStringLiteral("..."), tools);
    b_color->setAutoFillBackground(true);
    tools->addWidget(b_color);
    spacer();
    s_transparency = new QSlider(Qt::Horizontal, tools);
    s_transparency->setRange(0, 100);
    s_transparency->setEnabled(false);
    tools->addWidget(s_transparency);

    auto *content = new QWidget(this);
    auto *grid = new QGridLayout(content);
    grid->addWidget(new QLabel(QStringLiteral("Group:"), content), 0, 0);
    groupList = new QComboBox(content);
    // The list of groups is itself the selector's model, so added or removed groups appear without
    // copying names.
    if (group)
        groupList->setModel(group);
    grid->addWidget(groupList, 0, 1);
    sizeLabel = new QLabel(content);
    grid->addWidget(sizeLabel, 1, 0, 1, 2);

    views = new QStackedWidget(content);
    proteinList = new DragDropProtList(views);
    table = new QTableView(views);
    sorter = new TableSorter(this);
    // The table sees the group through the sorter, so a table row need not equal the position in
    // the group. getSelectedPositions() translates between them.
    table->setModel(sorter);
    sorter->setTableHeader(table->horizontalHeader());
    // Comparators are chosen by the value type of a column, one for int and one for float.
    sorter->setColumnComparator(QMetaType::fromType<int>(), &ProteinGroupDialog::compareIntegers);
    sorter->setColumnComparator(QMetaType::fromType<float>(), &ProteinGroupDialog::compareDecimals);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setShowGrid(true);
    adapter = new ExcelAdapter(table);
    adapter->setPasteEnable(false);
    views->addWidget(proteinList);
    views->addWidget(table);
    views->setCurrentWidget(proteinList);
    grid->addWidget(views, 2, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    closeButton = new QPushButton(icon("Protein-REMOVE.ico.gif"), QStringLiteral("Close"), content);
    grid->addWidget(closeButton, 3, 1, Qt::AlignRight);
    setCentralWidget(content);

    buildMenus();

    // Right clicks: the selection stays as it is, so the pop-up menu acts on
    // every selected row.
    proteinList->viewport()->installEventFilter(this);
    table->viewport()->installEventFilter(this);

    // Connected after the model is set, so the selector's initial choice does not call showGroup()
    // on a half-built window.
    connect(groupList, &QComboBox::currentIndexChanged, this,
            [this] { groupList_actionPerformed(); });
    if (group) {
        // These two signals bracket a reset of the group list. The selector connected to the model
        // earlier, in setModel(), so it has dealt with the reset by the time groupsChanged() runs.
        connect(group, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { groupsAboutToChange(); });
        connect(group, &QAbstractItemModel::modelReset, this, [this] { groupsChanged(); });
    }
    // clicked() reports user clicks only, so refreshDialog() can set the box without changing the
    // visibility of any protein.
    connect(c_visible, &QCheckBox::clicked, this, [this] { c_visible_actionPerformed(); });
    connect(b_color, &QPushButton::clicked, this, [this] { b_color_actionPerformed(); });
    connect(s_transparency, &QSlider::valueChanged, this,
            [this] { s_transparency_stateChanged(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { Close_Button_actionPerformed(); });
}

// Called once for the menu bar and once for the pop-up menu, and each call creates its own
// actions. Only the pop-up menu asks for icons, and "Other" has none.
QMenu *ProteinGroupDialog::colorMenu(QWidget *parent, bool icons)
{
    auto *menu = new QMenu(QStringLiteral("Color"), parent);
    menu->setIcon(icon("Protein-COLOUR.ico.gif"));
    menu->menuAction()->setToolTip(QStringLiteral("choose a color for the selected proteins"));
    const std::pair<const char *, const char *> items[] = {{"RED", "red.ico.gif"},
                                                           {"BLUE", "blau.gif"},
                                                           {"GREEN", "gruen.gif"},
                                                           {"BLACK", "black.ico.gif"},
                                                           {"Other", nullptr}};
    for (const auto &[text, iconName] : items) {
        QAction *a = menu->addAction(QLatin1String(text));
        if (icons && iconName)
            a->setIcon(icon(iconName));
        // The text is copied into the handler because it is what Color_Choose_actionPerformed()
        // uses to find the colour.
        const QString t = a->text();
        connect(a, &QAction::triggered, this, [this, t] { Color_Choose_actionPerformed(t); });
    }
    return menu;
}

void ProteinGroupDialog::buildMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("File"));
    // The group-file items are shown disabled.
    Menu_Load = file->addAction(icon("File-LOAD.ico.gif"), QStringLiteral("Load"));
    Menu_Load->setEnabled(false);
    connect(Menu_Load, &QAction::triggered, this, [this] { Menu_Load_actionPerformed(); });
    Menu_Save = file->addAction(icon("File-SAVE.ico.gif"), QStringLiteral("Save"));
    Menu_Save->setEnabled(false);
    connect(Menu_Save, &QAction::triggered, this, [this] { Menu_Save_actionPerformed(); });
    QMenu *exports = file->addMenu(QStringLiteral("Export"));
    connect(exports->addAction(QStringLiteral("MS-Excel (.xsl)")), &QAction::triggered, this,
            [this] { Menu_Export_Excel_actionPerformed(); });
    connect(exports->addAction(QStringLiteral("CSV-Export")), &QAction::triggered, this,
            [this] { Menu_Export_actionPerformed(); });
    connect(exports->addAction(QStringLiteral("FASTA")), &QAction::triggered, this,
            [this] { Menu_Export_FASTA_actionPerformed(); });
    connect(exports->addAction(QStringLiteral("PNR-Binary")), &QAction::triggered, this,
            [this] { Menu_Export_Bin_actionPerformed(); });
    connect(file->addAction(icon("cancel.ico.gif"), QStringLiteral("Delete")), &QAction::triggered,
            this, [this] { Menu_Delete_actionPerformed(); });
    connect(file->addAction(icon("Protein-REMOVE.ico.gif"), QStringLiteral("Close")),
            &QAction::triggered, this, [this] { Close_Button_actionPerformed(); });

    // Items that the Protein menu and the pop-up menu share.
    auto addInfo = [this](QMenu *m, const QIcon &i) {
        QAction *a = m->addAction(i, QStringLiteral("Info"));
        a->setToolTip(QStringLiteral("open the info window for the selected protein"));
        connect(a, &QAction::triggered, this, [this] { Menu_info_actionPerformed(); });
    };
    auto addRemove = [this](QMenu *m, const QIcon &i) {
        QAction *a = m->addAction(i, QStringLiteral("Remove"));
        a->setToolTip(QStringLiteral("remove the selected proteins from the list"));
        connect(a, &QAction::triggered, this, [this] { Menu_remove_actionPerformed(); });
    };
    auto addShowName = [this](QMenu *m) {
        QAction *a = m->addAction(QStringLiteral("Show Name"));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this,
                [this](bool on) { Menu_showname_actionPerformed(on); });
        return a;
    };

    QMenu *protein = bar->addMenu(QStringLiteral("Protein"));
    protein->setToolTipsVisible(true);
    addInfo(protein, icon("Protein-INFO.ico.gif"));
    protein->addMenu(colorMenu(protein, false));
    addRemove(protein, icon("cancel.ico.gif"));
    Menu_showname = addShowName(protein);

    QMenu *view = bar->addMenu(QStringLiteral("View"));
    connect(view->addAction(QStringLiteral("Normal")), &QAction::triggered, this,
            [this] { Menu_View_Normal_actionPerformed(); });
    connect(view->addAction(QStringLiteral("Table")), &QAction::triggered, this,
            [this] { Menu_View_Table_actionPerformed(); });

    popup = new QMenu(this);
    popup->setToolTipsVisible(true);
    popup->addMenu(colorMenu(popup, true));
    connect(popup->addAction(QStringLiteral("Show")), &QAction::triggered, this,
            [this] { Menu_Show_actionPerformed(); });
    connect(popup->addAction(QStringLiteral("Hide")), &QAction::triggered, this,
            [this] { Menu_Hide_actionPerformed(); });
    addRemove(popup, QIcon());
    Popup_showname = addShowName(popup);
    addInfo(popup, QIcon());
}

// ---------------------------------------------------------------------------
// Events

bool ProteinGroupDialog::event(QEvent *e)
{
    // Proteins and groups can change while another window is active, so the controls are read
    // afresh on each activation and show.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        refreshDialog();
    return QMainWindow::event(e);
}

bool ProteinGroupDialog::eventFilter(QObject *watched, QEvent *e)
{
    // Mouse events of an item view arrive at its viewport, so the filter compares with the
    // viewports and not with the views.
    const bool onList = watched == proteinList->viewport();
    const bool onTable = watched == table->viewport();
    if (onList || onTable) {
        const QEvent::Type type = e->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            auto *me = static_cast<QMouseEvent *>(e);
            // Press, release and double click of the right button are all swallowed, because
            // passing on the press would let the view change the selection. The menu opens on
            // release only.
            if (me->button() == Qt::RightButton) {
                if (type == QEvent::MouseButtonRelease)
                    proteinList_mouseClicked(onList ? ClickSource::List : ClickSource::Table,
                                             me->button(), me->position().toPoint());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void ProteinGroupDialog::proteinList_mouseClicked(ClickSource view, Qt::MouseButton button,
                                                  const QPoint &pos)
{
    if (button != Qt::RightButton || view == ClickSource::None)
        return;
    clicksource = view;
    QAbstractItemView *v = view == ClickSource::List ? static_cast<QAbstractItemView *>(proteinList)
                                                     : static_cast<QAbstractItemView *>(table);
    // As on the gel: with at most one row selected, the row under the
    // pointer becomes the selection, so that the menu acts on what was
    // clicked; a selection of several rows stays as it is.
    const QModelIndex at = v->indexAt(pos);
    if (QItemSelectionModel *sel = v->selectionModel(); sel && at.isValid()) {
        QList<int> rows;
        for (const QModelIndex &i : sel->selectedIndexes())
            if (!rows.contains(i.row()))
                rows << i.row();
        if (rows.size() <= 1)
            sel->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    popup->popup(v->viewport()->mapToGlobal(pos));
}

// ---------------------------------------------------------------------------
// The current group

void ProteinGroupDialog::showGroup(const ProteinGroup::GroupPtr &g)
{
    // Rebinding is skipped for the group already shown, which keeps the selection and scroll
    // position of the views. The refresh at the end runs in either case.
    if (g != current) {
        current = g;
        proteinList->setModel(g.get());
        sorter->setTableModel(g.get());
        // The size label follows the group's changes.
        disconnect(sizeUpdates);
        if (g)
            sizeUpdates = connect(g.get(), &QAbstractItemModel::modelReset, sizeLabel, [this] {
                if (current)
                    sizeLabel->setText(QString::number(current->getSize()) +
                                       QStringLiteral(" Proteins:"));
            });
    }
    if (group && g) {
        // Moving the selector would otherwise emit currentIndexChanged and enter showGroup()
        // again.
        const QSignalBlocker block(groupList);
        groupList->setCurrentIndex(group->indexOf(g));
    }
    refreshDialog();
}

void ProteinGroupDialog::groupsAboutToChange()
{
    // While this flag is set, groupList_actionPerformed() ignores the index changes that the
    // selector makes during the reset.
    groupsResetting = true;
    // The shared pointer keeps the group alive through the reset, even if the reset takes it out
    // of the list.
    shownBeforeReset = current;
}

void ProteinGroupDialog::groupsChanged()
{
    groupsResetting = false;
    // Taken into a local so that the member no longer holds the group once this call ends.
    const ProteinGroup::GroupPtr shown = std::move(shownBeforeReset);
    shownBeforeReset.reset();
    if (!group)
        return;
    // A group that survived stays on display and only its index is corrected: if A is removed from
    // A, B, C while C is shown, the selector moves to index 1. If the shown group is gone, the
    // first one left takes its place, or none when the list is empty.
    if (shown && group->contains(shown)) {
        const QSignalBlocker block(groupList);
        groupList->setCurrentIndex(group->indexOf(shown));
    } else if (!group->isEmpty()) {
        showGroup(group->get(0));
    } else {
        showGroup(nullptr);
    }
}

void ProteinGroupDialog::groupList_actionPerformed()
{
    if (groupsResetting || !group)
        return;
    const int i = groupList->currentIndex();
    // The selector reports -1 when nothing is selected, which must not reach get().
    if (i < 0 || i >= group->size())
        return;
    showGroup(group->get(i));
}

void ProteinGroupDialog::setButtonColor(const QColor &c)
{
    QPalette pal = b_color->palette();
    // Both background roles and both text roles are set, because styles differ in which pair they
    // paint a button with.
    pal.setColor(QPalette::Button, c);
    pal.setColor(QPalette::Window, c);
    // Text turns white on pure black only; every other colour, however dark, gets black text.
    const QColor text = c == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::WindowText, text);
    b_color->setPalette(pal);
}

void ProteinGroupDialog::refreshDialog()
{
    if (!group || group->isEmpty() || !current)
        return;
    if (proteinList->model() != current.get())
        proteinList->setModel(current.get());
    if (sorter->getTableModel() != current.get())
        sorter->setTableModel(current.get());
    const QColor c = current->getColor().isValid() ? current->getColor() : QColor(Qt::black);
    setButtonColor(c);
    s_transparency->setValue(numtext::toInt(current->getTransparency() * 100.0f));
    sizeLabel->setText(QString::number(current->getSize()) + QStringLiteral(" Proteins:"));
    bool all = current->isVisible();
    for (const ProteinPtr &p : *current)
        if (!p->isVisible()) {
            all = false;
            break;
        }
    c_visible->setChecked(all);
}

void ProteinGroupDialog::updateVisibleProteins()
{
    if (!group || !master)
        return;
    if (CombiList *plot = master->getVisibleProteins()) {
        // The visible members come from all groups, not only the current one. They are collected
        // before the plot list is cleared, so the result cannot depend on the emptied list.
        const std::vector<ProteinPtr> plotted = group->visibleMembers();
        plot->clearList();
        plot->addAll(plotted);
    }
    master->gelRepaint();
}

// ---------------------------------------------------------------------------
// Group operations

void ProteinGroupDialog::c_visible_actionPerformed()
{
    if (current) {
        const bool on = c_visible->isChecked();
        // The group's flag and the flags of its members are set together, since refreshDialog()
        // needs both to tick the box.
        current->setVisible(on);
        for (const ProteinPtr &p : *current)
            p->setVisible(on);
    }
    updateVisibleProteins();
}

void ProteinGroupDialog::b_color_actionPerformed()
{
    const QColor shown = b_color->palette().color(QPalette::Button);
    const QColor c = Prompter::instance().color(this, QStringLiteral("Spot color"), shown);
    // A cancelled choice gives an invalid colour and leaves the button, the group and the proteins
    // untouched.
    if (!c.isValid())
        return;
    setButtonColor(c);
    if (current) {
        current->setColor(c);
        // This overwrites colours given to single proteins earlier through the Color menu.
        for (const ProteinPtr &p : *current)
            p->color = c;
    }
    if (master)
        master->gelRepaint();
}

void ProteinGroupDialog::s_transparency_stateChanged()
{
    // Slider steps from 0 to 100 become 0.0 to 1.0, so 25 gives 0.25. The slot also runs when
    // refreshDialog() moves the slider, so current must already be the group whose value is being
    // shown.
    if (current)
        current->setTransparency(static_cast<float>(s_transparency->value()) / 100.0f);
    if (master)
        master->gelRepaint();
}

void ProteinGroupDialog::Menu_Delete_actionPerformed()
{
    if (!group || !current)
        return;
    if (current->getGroupName() == QLatin1String("all proteins")) {
        Prompter::instance().message(this, QStringLiteral("Can not delete this group !"),
                                     QStringLiteral("Info"), Prompter::Icon::Information);
        return;
    }
    const ProteinGroup::GroupPtr doomed = current;
    if (!doomed->isVisible()) {
        const std::shared_ptr<CombiList> &plot = group->getProteinPlot();
        for (const ProteinPtr &p : *doomed)
            if (!plot || !plot->contains(p))
                p->setVisible(true);
    }
    updateVisibleProteins();
    // The list of groups tells its views; this window then shows the first
    // group that is left.
    group->remove(doomed);
    // A window opened on a new group carries its name; the name goes with it.
    if (windowTitle() == doomed->getGroupName())
        setWindowTitle(QStringLiteral("Protein Group Window"));
    if (master)
        master->gelRepaint();
    if (group->isEmpty()) {
        if (windows)
            windows->removeDialog(this);
        close();
    } else {
        showGroup(group->get(0));
    }
}

void ProteinGroupDialog::Close_Button_actionPerformed()
{
    // Taken off the window list first, because close() leads to the deletion of this object.
    if (windows)
        windows->removeDialog(this);
    close();
}

// ---------------------------------------------------------------------------
// Protein operations

std::vector<int> ProteinGroupDialog::getSelectedPositions() const
{
    std::vector<int> rows;
    if (!current)
        return rows;
    // The selection comes from the view last right-clicked or chosen in the View menu. If
    // clicksource names neither view, the result is empty.
    const QAbstractItemView *view = nullptr;
    if (clicksource == ClickSource::List)
        view = proteinList;
    else if (clicksource == ClickSource::Table)
        view = table;
    if (!view || !view->selectionModel())
        return rows;
    // The selection model lists cells, not rows: a selected row 4 in a table of three columns
    // yields 4, 4, 4. Sorting and removing duplicates leaves a single 4.
    for (const QModelIndex &i : view->selectionModel()->selectedIndexes())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<int> positions;
    for (int r : rows) {
        // Table rows pass through the sorter, so rows 0 and 1 may become positions 7 and 2. The
        // result therefore follows the order on screen and is not always ascending.
        const int pos = clicksource == ClickSource::Table ? sorter->modelIndex(r) : r;
        // Positions outside the group are dropped, so callers can pass each result to
        // current->get() unchecked.
        if (pos >= 0 && pos < current->size())
            positions.push_back(pos);
    }
    return positions;
}

// Returns the proteins in display order. Because these are pointers collected beforehand, callers
// can change the proteins without disturbing the selection they walk through.
std::vector<ProteinPtr> ProteinGroupDialog::selectedProteins() const
{
    std::vector<ProteinPtr> out;
    for (int pos : getSelectedPositions())
        out.push_back(current->get(pos));
    return out;
}

void ProteinGroupDialog::Color_Choose_actionPerformed(const QString &item)
{
    QColor c = menuItemColor(item);
    // A menu text without a fixed colour opens the colour chooser. The second test catches a
    // cancelled choice.
    if (!c.isValid())
        c = Prompter::instance().color(this, QStringLiteral("Select Color"), QColor(Qt::black));
    if (!c.isValid())
        return;
    for (const ProteinPtr &p : selectedProteins())
        p->color = c;
    if (master)
        master->gelRepaint();
}

void ProteinGroupDialog::Menu_Show_actionPerformed()
{
    for (const ProteinPtr &p : selectedProteins())
        p->setVisible(true);
    // The plot list is rebuilt before the refresh; the refresh then brings the "show whole group"
    // box in line with the new flags.
    updateVisibleProteins();
    refreshDialog();
}

void ProteinGroupDialog::Menu_Hide_actionPerformed()
{
    for (const ProteinPtr &p : selectedProteins())
        p->setVisible(false);
    updateVisibleProteins();
    refreshDialog();
}

void ProteinGroupDialog::Menu_remove_actionPerformed()
{
    std::vector<int> positions = getSelectedPositions();
    if (positions.empty())
        return;
    // A sorted table can deliver positions out of order, and the index correction in the loop
    // below works only on ascending ones.
    std::sort(positions.begin(), positions.end());
    const ProteinGroup::GroupPtr g = current;
    {
        // One change event for the whole removal, not one per protein.
        const QSignalBlocker quiet(g.get());
        // Each removal moves the later proteins down by one, so the i-th position is lowered by i:
        // positions 2, 5 and 6 are removed as 2, 4 and 4.
        for (std::size_t i = 0; i < positions.size(); ++i)
            g->remove(positions[i] - static_cast<int>(i));
    }
    if (master)
        master->gelRepaint();
    // Runs after the signal blocker has gone out of scope. Inside the block the change signal
    // would be lost and the views would keep showing removed rows.
    g->update();
}

void ProteinGroupDialog::Menu_showname_actionPerformed(bool on)
{
    for (const ProteinPtr &p : selectedProteins())
        p->paintText(on);
    if (master)
        master->gelRepaint();
}

void ProteinGroupDialog::Menu_info_actionPerformed()
{
    const std::vector<ProteinPtr> selected = selectedProteins();
    if (selected.empty())
        return;
    // The main window is passed as owner, not this group window.
    QWidget *owner = master ? qobject_cast<QWidget *>(master->getFrame()) : nullptr;
    // With several proteins selected only the first in display order is opened.
    ProteinInfoDialog::open(owner, windows, selected.front());
}

void ProteinGroupDialog::Menu_View_Normal_actionPerformed()
{
    if (current)
        current->update();
    views->setCurrentWidget(proteinList);
    // Naming the view here lets the commands of the menu bar act on its selection without a right
    // click first.
    clicksource = ClickSource::List;
}

void ProteinGroupDialog::Menu_View_Table_actionPerformed()
{
    if (current)
        current->update();
    views->setCurrentWidget(table);
    clicksource = ClickSource::Table;
}

void ProteinGroupDialog::Menu_mark_actionPerformed()
{
    // Reads the list's own selection whatever clicksource says, so rows selected in the table do
    // not count here.
    for (const ProteinPtr &p : proteinList->getSelectedProteins())
        p->isMarked = true;
    if (master)
        master->gelRepaint();
}

void ProteinGroupDialog::Menu_unmark_actionPerformed()
{
    for (const ProteinPtr &p : proteinList->getSelectedProteins())
        p->isMarked = false;
    if (master)
        master->gelRepaint();
}

// ---------------------------------------------------------------------------
// Group files

void ProteinGroupDialog::Menu_Save_actionPerformed()
{
    if (!current)
        return;
    const QString folder = master ? master->getRcOut() : QString();
    const QString file = Prompter::instance().file(this, QStringLiteral("Save"), folder, {},
                                                   Prompter::FileMode::Save);
    if (file.isEmpty())
        return;
    QString error;
    if (!saveGroupFile(file, current->getGroupName(), current->proteins(), &error))
        console::err(error);
}

void ProteinGroupDialog::Menu_Load_actionPerformed()
{
    if (!group)
        return;
    const QString folder = master ? master->getRcIn() : QString();
    const QString file = Prompter::instance().file(this, QStringLiteral("Open"), folder, {},
                                                   Prompter::FileMode::Open);
    if (file.isEmpty())
        return;
    QString error;
    const std::optional<GroupFile> read = loadGroupFile(file, &error);
    if (!read) {
        console::err(error);
        return;
    }
    // A new group of the records read (black, opaque, visible), each made
    // visible; they are not matched with the model's proteins.
    auto loaded = std::make_shared<ProteinGroupElement>(read->name);
    loaded->addAll(read->proteins);
    group->add(loaded);
    group->setSelectedItem(loaded);
    showGroup(loaded);
}

// ---------------------------------------------------------------------------
// Exports

QString ProteinGroupDialog::exportTarget(const QString &folder, const QString &extension,
                                         const QString &filterEnding,
                                         const QString &filterDescription)
{
    QStringList filters;
    // An empty ending gives no filter at all. Otherwise the entry is the description followed by
    // the pattern in brackets, so an ending of ".fasta" reads "(*.fasta)".
    if (!filterEnding.isEmpty()) {
        const PNRFileFilter f(filterEnding, filterDescription);
        filters << f.getDescription() + QStringLiteral(" (*") + f.getFilter().front() +
                       QLatin1Char(')');
    }
    return ProteinExport::chooseTarget(this, folder, filters, extension);
}

void ProteinGroupDialog::Menu_Export_Excel_actionPerformed()
{
    if (!current)
        return;
    const WaitCursor wait(this);
    const QString file = exportTarget(master ? master->getRcOut() : QString(), QStringLiteral(".xls"),
                                      QStringLiteral(".xls"),
                                      QStringLiteral("*.xls Microsoft Excel-File"));
    if (file.isEmpty())
        return;
    QString error;
    bool ok = false;
    {
        const Busy busy(this, master);
        try {
            ok = groupSpreadsheet(current->getGroupName(), current->proteins()).save(file, &error);
        } catch (const XlsLimitError &e) {
            error = file + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    if (!ok) {
        console::err(error);
        Prompter::instance().message(this, QStringLiteral("Error writing Excel-file !\n") + error,
                                     QStringLiteral("Error"), Prompter::Icon::Error);
    }
}

void ProteinGroupDialog::Menu_Export_actionPerformed()
{
    if (!current)
        return;
    const WaitCursor wait(this);
    // Character 9 is the tab, so columns are separated by tabs and not by commas.
    CSVExport exporter(current->proteins(), this, QChar(9));
    const QString file = exporter.getFile();
    if (!file.isEmpty())
        exporter.writeData(file);
}

void ProteinGroupDialog::Menu_Export_FASTA_actionPerformed()
{
    if (!current)
        return;
    const WaitCursor wait(this);
    const QString file = exportTarget(master ? master->getRcOut() : QString(),
                                      QStringLiteral(".fasta"), QStringLiteral(".fasta"),
                                      QStringLiteral("*.fasta FASTA Protein Sequence-File"));
    if (file.isEmpty())
        return;
    QString error;
    bool ok = false;
    {
        const Busy busy(this, master);
        ok = writeFileAtomically(file, groupFasta(current->proteins()).toLocal8Bit(), &error);
    }
    if (!ok) {
        console::err(error);
        Prompter::instance().message(this, QStringLiteral("Error writing FASTA-file !"),
                                     QStringLiteral("I/O-Error"), Prompter::Icon::Error);
    }
}

void ProteinGroupDialog::Menu_Export_Bin_actionPerformed()
{
    if (!current)
        return;
    const WaitCursor wait(this);
    // The exporter both asks for the file and writes it; an empty name skips the writing.
    BinExport exporter(current->proteins(), this);
    const QString file = exporter.getFile();
    if (!file.isEmpty())
        exporter.writeData(file);
}

// ---------------------------------------------------------------------------
// Table orders

int ProteinGroupDialog::compareIntegers(const QVariant &a, const QVariant &b)
{
    const QString ta = cellText(a), tb = cellText(b);
    int x = 0, y = 0;
    if (numtext::parseInt(ta, &x) && numtext::parseInt(tb, &y))
        return x < y ? -1 : (x > y ? 1 : 0);
    return sign(ta.compare(tb));
}

int ProteinGroupDialog::compareDecimals(const QVariant &a, const QVariant &b)
{
    const QString ta = cellText(a), tb = cellText(b);
    float x = 0, y = 0;
    if (numtext::parseFloat(ta, &x) && numtext::parseFloat(tb, &y))
        return compareFloats(x, y);
    return sign(ta.compare(tb));
}

} // namespace pelnora
