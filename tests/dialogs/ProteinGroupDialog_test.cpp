#include "base/AtomicFile.h"
#include "base/Prompter.h"
#include "common/MenuLookup.h"
#include "common/ReadFile.h"
#include "common/StubMaster.h"
#include "common/XlsReadBack.h"
#include "dialogs/DialogRegistry.h"
#include "dialogs/ExcelAdapter.h"
#include "dialogs/ProteinGroupDialog.h"
#include "dialogs/ProteinInfoDialog.h"
#include "gel/DragDropProtList.h"
#include "gel/TableSorter.h"
#include "io/CSVExport.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace pelnora;

namespace {

// The main window as the group window sees it, recording what it is asked.
class GroupWindowMaster : public StubMaster, public DialogRegistry {
  public:
    // Order matters to the tests: added[0] is the group window and added[1] the info window opened
    // from it.
    void addDialog(QWidget *w) override
    {
        added << w;
        w->show();
    }
    // Records the call without deleting anything, so when a closed window disappears, the window
    // itself has seen to it.
    void removeDialog(QWidget *w) override { removed << w; }
    void gelRepaint() override { ++repaints; }
    // Samples the window's enabled state at the moment of the call. This lets a test prove the
    // order: disable the window, lock, unlock, enable it again.
    void lockGUI(bool on) override
    {
        locks << on;
        if (window)
            enabledWhileLocked << window->isEnabled();
    }
    QString getRcOut() const override { return rcout; }

    QList<QWidget *> added, removed;
    int repaints = 0;
    QList<bool> locks;
    QList<bool> enabledWhileLocked;
    QString rcout;
    // Null until the fixture's open() has run, and lockGUI() takes no sample before that.
    QWidget *window = nullptr;
};

// The scripted prompter, also recording the folders, filters and starting
// colours of the choosers.
class ChooserPrompter : public ScriptedPrompter {
  public:
    // The lists grow by one entry per chooser, in call order, so last() belongs to the latest
    // chooser. Cursors are added when a watched widget is set.
    QStringList folders;
    QList<QStringList> filters;
    QList<QColor> initialColors;
    QList<QCursor> cursors;
    QWidget *watched = nullptr;

    std::optional<Rgba> chooseColor(QObject *parent, const QString &title,
                                    const std::optional<Rgba> &initial) override
    {
        initialColors << (initial ? initial->to<QColor>() : QColor());
        return ScriptedPrompter::chooseColor(parent, title, initial);
    }
    QString file(QObject *parent, const QString &title, const QString &folder,
                 const QStringList &f, FileMode mode) override
    {
        folders << folder;
        filters << f;
        if (watched)
            cursors << watched->cursor();
        return ScriptedPrompter::file(parent, title, folder, f, mode);
    }
};

// The long name is the short name plus " protein", which the FASTA test relies on. The value after
// pI is derived from it: a pI of 7.5 gives 20007.5.
ProteinPtr protein(const QString &shortName, float pI, const QString &acc)
{
    auto p = std::make_shared<Protein>(shortName + QStringLiteral(" protein"), shortName, "E. coli",
                                       "mkvlaag", pI, 20000.0f + pI, std::int16_t(0), acc);
    return p;
}

class GroupWindowTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Numbers are then formatted the same way on machines with different regional settings.
        QLocale::setDefault(QLocale::c());
        auto scripted = std::make_unique<ChooserPrompter>();
        // The raw pointer is taken before ownership moves to Prompter and stays usable until
        // TearDown() clears the instance.
        prompter = scripted.get();
        Prompter::setInstance(std::move(scripted));
        ASSERT_TRUE(dir.isValid());

        // This order is neither alphabetical nor by pI (7.5, 9.1, 4.2, 6.0, 5.3), so group order,
        // table order and name order can be told apart. Row numbers in the tests refer to it:
        // delta 0, alpha 1, echo 2, bravo 3, charlie 4.
        delta = protein("delta", 7.5f, "P4");
        alpha = protein("alpha", 9.1f, "P1");
        echo = protein("echo", 4.2f, "P5");
        bravo = protein("bravo", 6.0f, "P2");
        charlie = protein("charlie", 5.3f, "P3");
        all = std::make_shared<ProteinGroupElement>(
            "all proteins", std::vector<ProteinPtr>{delta, alpha, echo, bravo, charlie});
        first = std::make_shared<ProteinGroupElement>("first",
                                                      std::vector<ProteinPtr>{alpha, bravo});
        // Same members as "all proteins" but a separate element, so a removal here can be shown to
        // leave the other group alone.
        last = std::make_shared<ProteinGroupElement>(
            "last", std::vector<ProteinPtr>{delta, alpha, echo, bravo, charlie});
        master.groups.addAll({all, first, last});
    }
    void TearDown() override
    {
        // Must come before the members are destroyed, because the window works on master and its
        // groups. If a test has already closed the window, the QPointer is null and the delete
        // does nothing.
        delete window.data();
        // The loop runs over a returned copy of the widget list, so deleting inside it does not
        // disturb the iteration.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ProteinInfoDialog *>(w))
                delete w;
        Prompter::setInstance(nullptr);
    }

    // The window is kept in a QPointer so tests can watch it disappear, and is passed to the
    // master for the sampling in lockGUI().
    ProteinGroupDialog *open(const QString &title = "Protein Group Window")
    {
        window = ProteinGroupDialog::open(&master.groups, &master, &master, title);
        master.window = window;
        return window;
    }
    // Selects rows of a view (list or table), clearing the old selection.
    static void select(QAbstractItemView *view, const QList<int> &rows)
    {
        // Rows are counted in the view's own model. For the table that is the sorted row, which
        // can differ from the position in the group.
        QItemSelectionModel *sel = view->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(view->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static std::vector<ProteinPtr> members(const ProteinGroupElement &g) { return g.proteins(); }

    GroupWindowMaster master;
    ChooserPrompter *prompter = nullptr;
    QTemporaryDir dir;
    QPointer<ProteinGroupDialog> window;
    ProteinPtr delta, alpha, echo, bravo, charlie;
    ProteinGroup::GroupPtr all, first, last;
};

} // namespace

TEST_F(GroupWindowTest, OpensOnTheLastGroupWithItsMenusAndWidgets)
{
    ProteinGroupDialog *w = open();
    ASSERT_EQ(master.added.size(), 1);
    EXPECT_EQ(master.added[0], w);
    EXPECT_EQ(w->windowTitle(), "Protein Group Window");
    EXPECT_EQ(w->getCurrentGroup(), last);
    EXPECT_EQ(w->groupList->currentIndex(), 2);
    EXPECT_EQ(w->groupList->count(), 3);
    EXPECT_EQ(w->groupList->itemText(1), "first");
    // The list uses the group itself as its model, while the table reaches the same group through
    // the sorter. Changing the group has to update both paths.
    EXPECT_EQ(w->proteinList->model(), last.get());
    EXPECT_EQ(w->sorter->getTableModel(), last.get());
    EXPECT_EQ(w->table->model(), w->sorter);
    EXPECT_EQ(w->sorter->getTableHeader(), w->table->horizontalHeader());
    EXPECT_FALSE(w->adapter->isPasteEnable());
    EXPECT_EQ(w->views->currentWidget(), w->proteinList);
    EXPECT_EQ(w->sizeLabel->text(), "5 Proteins:");
    EXPECT_EQ(w->c_visible->text(), "show whole group");
    EXPECT_TRUE(w->c_visible->isChecked());
    EXPECT_EQ(w->b_color->text(), "...");
    // Without a colour of its own the group shows as black, and the dots turn white to stay
    // readable.
    EXPECT_EQ(w->b_color->palette().color(QPalette::Button), QColor(Qt::black));
    EXPECT_EQ(w->b_color->palette().color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_FALSE(w->s_transparency->isEnabled());
    EXPECT_EQ(w->s_transparency->value(), 100);
    EXPECT_EQ(w->closeButton->text(), "Close");
    // A new window has no click source, so protein operations do nothing yet.
    EXPECT_EQ(w->getClickSource(), ProteinGroupDialog::ClickSource::None);

    QMenuBar *bar = w->menuBar();
    QMenu *file = findMenu(bar, "File");
    EXPECT_EQ(texts(file), (QStringList{"Load", "Save", "Export", "Delete", "Close"}));
    EXPECT_FALSE(findAction(file, "Load")->isEnabled());
    EXPECT_FALSE(findAction(file, "Save")->isEnabled());
    EXPECT_EQ(texts(findAction(file, "Export")->menu()),
              (QStringList{"MS-Excel (.xsl)", "CSV-Export", "FASTA", "PNR-Binary"}));
    QMenu *prot = findMenu(bar, "Protein");
    EXPECT_EQ(texts(prot), (QStringList{"Info", "Color", "Remove", "Show Name"}));
    EXPECT_TRUE(findAction(prot, "Show Name")->isCheckable());
    EXPECT_EQ(findAction(prot, "Info")->toolTip(), "open the info window for the selected protein");
    EXPECT_EQ(findAction(prot, "Remove")->toolTip(), "remove the selected proteins from the list");
    EXPECT_EQ(findAction(prot, "Color")->toolTip(), "choose a color for the selected proteins");
    EXPECT_EQ(texts(findAction(prot, "Color")->menu()),
              (QStringList{"RED", "BLUE", "GREEN", "BLACK", "Other"}));
    EXPECT_EQ(texts(findMenu(bar, "View")), (QStringList{"Normal", "Table"}));
    EXPECT_EQ(texts(w->popup), (QStringList{"Color", "Show", "Hide", "Remove", "Show Name", "Info"}));
    QMenu *popupColor = findAction(w->popup, "Color")->menu();
    for (const char *item : {"RED", "BLUE", "GREEN", "BLACK"})
        EXPECT_FALSE(findAction(popupColor, item)->icon().isNull()) << item;
    EXPECT_EQ(findAction(w->popup, "Color")->toolTip(), "choose a color for the selected proteins");
}

TEST_F(GroupWindowTest, WithoutGroupsBothViewsStartEmpty)
{
    // A list without any group. The window is built through its constructor here, so the test has
    // to show it itself.
    ProteinGroup none(std::make_shared<CombiList>());
    window = new ProteinGroupDialog(&none, &master, &master, "empty");
    window->show();
    EXPECT_EQ(window->getProteinList(), nullptr);
    // No model and an empty model are both accepted.
    EXPECT_EQ(window->proteinList->model() ? window->proteinList->model()->rowCount() : 0, 0);
    EXPECT_EQ(window->sorter->rowCount(), 0);
    // None of these handlers may open a prompt, neither the export chooser nor the notice about a
    // group that cannot be deleted.
    window->Menu_View_Normal_actionPerformed();
    window->Menu_Show_actionPerformed();
    window->Menu_Delete_actionPerformed();
    window->Menu_Export_actionPerformed();
    EXPECT_TRUE(prompter->shown.isEmpty());
    // The window must go before the local group list it refers to, and TearDown() would be too
    // late for that.
    delete window.data();
}

TEST_F(GroupWindowTest, ProteinOperationsNeedARightClickOrAViewSwitch)
{
    ProteinGroupDialog *w = open();
    // Two rows are selected, but the click source is still None, so the five calls below find no
    // target.
    select(w->proteinList, {0, 1});
    w->Menu_Hide_actionPerformed();
    w->Menu_remove_actionPerformed();
    w->Color_Choose_actionPerformed("RED");
    w->Menu_showname_actionPerformed(true);
    w->Menu_info_actionPerformed();
    EXPECT_EQ(last->size(), 5);
    for (const ProteinPtr &p : members(*last)) {
        EXPECT_TRUE(p->isVisible());
        EXPECT_FALSE(p->color.isValid());
        EXPECT_FALSE(p->isPaintText());
    }
    // The single entry is the group window itself, so no info window was opened.
    EXPECT_EQ(master.added.size(), 1);

    // A right click on the list makes it the source and opens the pop-up
    // menu without changing the selection.
    QTest::mouseClick(w->proteinList->viewport(), Qt::RightButton, Qt::NoModifier,
                      w->proteinList->visualRect(last->index(3, 1)).center());
    EXPECT_EQ(w->getClickSource(), ProteinGroupDialog::ClickSource::List);
    EXPECT_TRUE(w->popup->isVisible());
    w->popup->hide();
    // The click hit row 3, bravo, which is outside the selection. Rows 0 and 1 remain the target,
    // so delta and alpha turn green.
    EXPECT_EQ(w->getSelectedPositions(), (std::vector<int>{0, 1}));
    findAction(findAction(w->popup, "Color")->menu(), "GREEN")->trigger();
    EXPECT_EQ(delta->color, QColor(Qt::green));
    EXPECT_EQ(alpha->color, QColor(Qt::green));
    EXPECT_FALSE(echo->color.isValid());
}

TEST_F(GroupWindowTest, RightClickSelectsTheRowUnderThePointerUnlessSeveralAreSelected)
{
    // In both views: with nothing or one row selected, the right-clicked row
    // becomes the selection, so Info from the pop-up opens that protein.
    const struct {
        const char *what;
        bool table;
        QList<int> before;
        int clicked; // view row
        std::vector<int> after; // positions in the group
    } cases[] = {{"list, nothing selected", false, {}, 2, {2}},
                 {"list, another row selected", false, {0}, 3, {3}},
                 {"list, two rows selected", false, {0, 1}, 3, {0, 1}},
                 {"table sorted by pI, nothing selected", true, {}, 1, {4}},
                 {"table, two rows selected", true, {0, 2}, 4, {2, 3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProteinGroupDialog *w = open();
        QAbstractItemView *view = w->proteinList;
        if (c.table) {
            w->Menu_View_Table_actionPerformed();
            w->sorter->setSortingStatus(3, TableSorter::ASCENDING);
            view = w->table;
        }
        w->show();
        select(view, c.before);
        const QPoint at = view->visualRect(view->model()->index(c.clicked, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        EXPECT_TRUE(w->popup->isVisible());
        w->popup->hide();
        EXPECT_EQ(w->getSelectedPositions(), c.after);
        const int infos = master.added.size();
        findAction(w->popup, "Info")->trigger();
        ASSERT_EQ(master.added.size(), infos + 1);
        auto *info = qobject_cast<ProteinInfoDialog *>(master.added.back());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->getProtein(), last->get(c.after.front()));
        delete window.data();
        master.added.clear();
    }
}

TEST_F(GroupWindowTest, DeletingTheGroupTheWindowIsNamedAfterDropsTheName)
{
    const struct {
        const char *title;
        const char *after;
    } cases[] = {{"last", "Protein Group Window"}, {"Protein Group Window", "Protein Group Window"},
                 {"first", "first"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        master.groups.clearList();
        master.groups.addAll({all, first, last});
        ProteinGroupDialog *w = open(c.title);
        ASSERT_EQ(w->getCurrentGroup(), last);
        w->Menu_Delete_actionPerformed();
        EXPECT_EQ(w->getCurrentGroup(), all);
        EXPECT_EQ(w->windowTitle(), c.after);
        delete window.data();
    }
}

TEST_F(GroupWindowTest, RemoveTakesExactlyTheSelectedProteinsFromThisGroupOnly)
{
    ProteinGroupDialog *w = open();
    w->Menu_View_Normal_actionPerformed();
    // Rows 0, 2 and 3 are delta, echo and bravo. Removing by position from the front would shift
    // the later rows, so a gap and two neighbours are both covered.
    select(w->proteinList, {0, 2, 3});
    const int before = master.repaints;
    findAction(findMenu(w->menuBar(), "Protein"), "Remove")->trigger();
    EXPECT_EQ(members(*last), (std::vector<ProteinPtr>{alpha, charlie}));
    EXPECT_EQ(members(*first), (std::vector<ProteinPtr>{alpha, bravo}));
    EXPECT_EQ(all->size(), 5);
    EXPECT_GT(master.repaints, before);
    EXPECT_EQ(w->sizeLabel->text(), "2 Proteins:");
    EXPECT_EQ(w->proteinList->model()->rowCount(), 2);
}

TEST_F(GroupWindowTest, TableOperationsActOnTheProteinsShownInTheSelectedRows)
{
    ProteinGroupDialog *w = open();
    findAction(findMenu(w->menuBar(), "View"), "Table")->trigger();
    EXPECT_EQ(w->views->currentWidget(), w->table);
    EXPECT_EQ(w->getClickSource(), ProteinGroupDialog::ClickSource::Table);
    // Sorted by pI: echo 4.2, charlie 5.3, bravo 6.0, delta 7.5, alpha 9.1.
    w->sorter->setSortingStatus(3, TableSorter::ASCENDING);
    // Table rows 1 and 3 show charlie and delta, which stand at positions 4 and 0 of the group.
    // The positions come back in the order of the table rows, hence {4, 0}.
    select(w->table, {1, 3});
    EXPECT_EQ(w->getSelectedPositions(), (std::vector<int>{4, 0}));
    w->Menu_Hide_actionPerformed();
    EXPECT_FALSE(charlie->isVisible());
    EXPECT_FALSE(delta->isVisible());
    EXPECT_TRUE(echo->isVisible() && bravo->isVisible() && alpha->isVisible());
    // Two hidden members are enough to clear the box for the whole group.
    EXPECT_FALSE(w->c_visible->isChecked());

    // Info opens the protein of the first selected row.
    w->Menu_info_actionPerformed();
    ASSERT_EQ(master.added.size(), 2);
    auto *info = qobject_cast<ProteinInfoDialog *>(master.added[1]);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getProtein(), charlie);
    EXPECT_EQ(info->windowTitle(), "charlie");
    EXPECT_EQ(info->parentWidget(), &master.frame);

    // The same two proteins as before. Their positions 4 and 0 lie at both ends of the group, and
    // the three left over keep their group order.
    select(w->table, {1, 3});
    w->Menu_remove_actionPerformed();
    EXPECT_EQ(members(*last), (std::vector<ProteinPtr>{alpha, echo, bravo}));
}

TEST_F(GroupWindowTest, ShowHideAndTheWholeGroupBox)
{
    ProteinGroupDialog *w = open();
    w->Menu_View_Normal_actionPerformed();
    select(w->proteinList, {2});
    w->Menu_Hide_actionPerformed();
    EXPECT_FALSE(echo->isVisible());
    EXPECT_FALSE(w->c_visible->isChecked());
    // Hiding echo also takes it off the plot. The 4 proteins left are counted once each, although
    // several visible groups contain them.
    EXPECT_FALSE(master.visible->contains(echo));
    EXPECT_EQ(master.visible->size(), 4);

    // Ticking the box shows every protein of the group and rebuilds the plot.
    w->c_visible->click();
    EXPECT_TRUE(w->c_visible->isChecked());
    EXPECT_TRUE(echo->isVisible());
    EXPECT_TRUE(last->isVisible());
    // The plotted list runs from alpha to echo although the group starts with delta, so it does
    // not follow the group's order.
    EXPECT_EQ(master.visible->proteins(),
              (std::vector<ProteinPtr>{alpha, bravo, charlie, delta, echo}));

    // Unticking hides the group and its proteins; another visible group
    // keeps nothing because its members are hidden too.
    w->c_visible->click();
    EXPECT_FALSE(last->isVisible());
    EXPECT_FALSE(alpha->isVisible());
    EXPECT_TRUE(master.visible->isEmpty());

    // Rows 1 and 3 are alpha and bravo. Show makes the proteins visible but leaves the hidden
    // group "last" as it is.
    select(w->proteinList, {1, 3});
    w->Menu_Show_actionPerformed();
    EXPECT_TRUE(alpha->isVisible() && bravo->isVisible());
    // "last" is hidden, but "first" and "all proteins" are visible groups.
    EXPECT_EQ(master.visible->proteins(), (std::vector<ProteinPtr>{alpha, bravo}));
}

TEST_F(GroupWindowTest, PlottedListCollectsVisibleMembersOfVisibleGroupsOnce)
{
    ProteinGroupDialog *w = open();
    all->setVisible(false);
    first->setVisible(true);
    last->setVisible(false);
    // echo belongs to no visible group at this point. Its disappearance proves that the list is
    // rebuilt and not merely extended.
    master.visible->addAll({echo});
    w->updateVisibleProteins();
    EXPECT_EQ(master.visible->proteins(), (std::vector<ProteinPtr>{alpha, bravo}));
    // With alpha hidden, "first" contributes bravo, and "last" contributes delta, echo, bravo and
    // charlie. bravo comes from both groups but must appear once.
    alpha->setVisible(false);
    last->setVisible(true);
    w->updateVisibleProteins();
    EXPECT_EQ(master.visible->proteins(),
              (std::vector<ProteinPtr>{bravo, charlie, delta, echo}));
}

TEST_F(GroupWindowTest, TransparencyIsStoredInWholePercent)
{
    first->setTransparency(0.567f);
    ProteinGroupDialog *w = open();
    // Showing the group is enough to change its stored value. 0.567 is cut to 56 on the slider,
    // not rounded to 57, and the group ends up with 0.56.
    w->groupList->setCurrentIndex(1);
    EXPECT_EQ(w->getCurrentGroup(), first);
    EXPECT_EQ(w->s_transparency->value(), 56);
    EXPECT_FLOAT_EQ(first->getTransparency(), 0.56f);
    EXPECT_EQ(w->sizeLabel->text(), "2 Proteins:");
    EXPECT_EQ(w->proteinList->model(), first.get());
}

TEST_F(GroupWindowTest, ColourChoosers)
{
    ProteinGroupDialog *w = open();
    last->setColor(QColor(Qt::yellow));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    EXPECT_EQ(w->b_color->palette().color(QPalette::Button), QColor(Qt::yellow));
    EXPECT_EQ(w->b_color->palette().color(QPalette::ButtonText), QColor(Qt::black));

    // Cancelled: nothing changes.
    w->b_color->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "Spot color");
    EXPECT_EQ(prompter->initialColors[0], QColor(Qt::yellow));
    EXPECT_EQ(last->getColor(), QColor(Qt::yellow));
    EXPECT_FALSE(alpha->color.isValid());

    prompter->colors = {Prompter::Rgba::of(QColor(10, 20, 30))};
    w->b_color->click();
    EXPECT_EQ(last->getColor(), QColor(10, 20, 30));
    EXPECT_EQ(w->b_color->palette().color(QPalette::Button), QColor(10, 20, 30));
    for (const ProteinPtr &p : members(*last))
        EXPECT_EQ(p->color, QColor(10, 20, 30));

    w->Menu_View_Normal_actionPerformed();
    select(w->proteinList, {0});
    w->Color_Choose_actionPerformed("Other");
    EXPECT_EQ(prompter->shown.last().title, "Select Color");
    EXPECT_EQ(prompter->initialColors.last(), QColor(Qt::black));
    EXPECT_EQ(delta->color, QColor(10, 20, 30));
    prompter->colors = {Prompter::Rgba::of(QColor(Qt::magenta))};
    w->Color_Choose_actionPerformed("Other");
    EXPECT_EQ(delta->color, QColor(Qt::magenta));
    for (const auto &[item, colour] : {std::pair{"RED", Qt::red}, std::pair{"BLUE", Qt::blue},
                                       std::pair{"GREEN", Qt::green}, std::pair{"BLACK", Qt::black}}) {
        w->Color_Choose_actionPerformed(item);
        EXPECT_EQ(delta->color, QColor(colour)) << item;
    }
    EXPECT_EQ(alpha->color, QColor(10, 20, 30));
}

TEST_F(GroupWindowTest, ShowNameAndMarks)
{
    ProteinGroupDialog *w = open();
    w->Menu_View_Normal_actionPerformed();
    select(w->proteinList, {1, 4});
    // Triggering the checkable action ticks it, so the names are switched on. The later direct
    // call with false switches them off again.
    findAction(findMenu(w->menuBar(), "Protein"), "Show Name")->trigger();
    EXPECT_TRUE(alpha->isPaintText());
    EXPECT_TRUE(charlie->isPaintText());
    EXPECT_FALSE(delta->isPaintText());
    w->Menu_showname_actionPerformed(false);
    EXPECT_FALSE(alpha->isPaintText());

    // Marking works on the same selection, rows 1 and 4, which are alpha and charlie.
    w->Menu_mark_actionPerformed();
    EXPECT_TRUE(alpha->isMarked && charlie->isMarked);
    EXPECT_FALSE(delta->isMarked);
    w->Menu_unmark_actionPerformed();
    EXPECT_FALSE(alpha->isMarked || charlie->isMarked);
}

TEST_F(GroupWindowTest, DeleteRules)
{
    ProteinGroupDialog *w = open();
    // Index 0 is "all proteins", which is protected: the user gets a notice and the list keeps its
    // 3 groups.
    w->groupList->setCurrentIndex(0);
    w->Menu_Delete_actionPerformed();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, "Can not delete this group !");
    EXPECT_EQ(prompter->shown[0].title, "Info");
    EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Information);
    EXPECT_EQ(master.groups.size(), 3);

    // A hidden group: its proteins that are not plotted become visible again.
    w->groupList->setCurrentIndex(2);
    w->c_visible->click(); // hides "last" and all its proteins
    ASSERT_FALSE(echo->isVisible());
    // The plotted list (the main window's visible list) holds alpha only.
    master.visible->clearList();
    master.visible->addAll({alpha});
    // alpha is now hidden but plotted, while echo and delta are hidden and not plotted. That
    // difference decides which of them the deletion brings back.
    alpha->setVisible(false);
    findAction(findMenu(w->menuBar(), "File"), "Delete")->trigger();
    EXPECT_EQ(master.groups.groups(), (std::vector<ProteinGroup::GroupPtr>{all, first}));
    EXPECT_TRUE(echo->isVisible() && delta->isVisible());
    EXPECT_FALSE(alpha->isVisible()); // it was plotted
    // After the deletion the window falls back to the first group in the list.
    EXPECT_EQ(w->getCurrentGroup(), all);
    EXPECT_EQ(w->groupList->currentIndex(), 0);

    // Deleting the last group that is left closes the window.
    ProteinGroup two(std::make_shared<CombiList>());
    auto g = std::make_shared<ProteinGroupElement>("only", std::vector<ProteinPtr>{alpha});
    two.add(g);
    QPointer<ProteinGroupDialog> single = ProteinGroupDialog::open(&two, &master, &master, "only");
    // This group is also at index 0 but can be deleted, so the position alone does not protect a
    // group.
    single->Menu_Delete_actionPerformed();
    EXPECT_TRUE(two.isEmpty());
    EXPECT_TRUE(master.removed.contains(single.data()));
    // Unregistering happens at once, but the deletion needs the event loop, so the test processes
    // events for up to 2 seconds. The window also has to be gone before the local list it uses.
    EXPECT_TRUE(QTest::qWaitFor([&] { return single.isNull(); }, 2000));
}

TEST_F(GroupWindowTest, EachWindowKeepsItsGroupWhenTheGroupListChanges)
{
    ProteinGroupDialog *w = open();
    w->groupList->setCurrentIndex(1);
    auto extra = std::make_shared<ProteinGroupElement>("extra");
    master.groups.add(extra);
    // The new group is appended, and the window neither jumps to it nor loses its place, though
    // its selector now has 4 entries.
    EXPECT_EQ(w->getCurrentGroup(), first);
    EXPECT_EQ(w->groupList->currentIndex(), 1);
    EXPECT_EQ(w->groupList->count(), 4);

    // A second window opens on the newest group; the first keeps its own.
    QPointer<ProteinGroupDialog> other =
        ProteinGroupDialog::open(&master.groups, &master, &master, "Protein Group Window");
    // This window was not opened through the fixture's open(), because that would repoint the
    // fixture at it and keep the first window out of TearDown().
    EXPECT_EQ(other->getCurrentGroup(), extra);
    EXPECT_EQ(w->getCurrentGroup(), first);

    // The group shown is removed elsewhere: the first group is shown.
    master.groups.remove(first);
    // The fallback concerns the window whose group vanished. The list view must change its model
    // as well, or it would go on showing the removed group.
    EXPECT_EQ(w->getCurrentGroup(), all);
    EXPECT_EQ(w->proteinList->model(), all.get());
    EXPECT_EQ(other->getCurrentGroup(), extra);
    // TearDown() deletes just the fixture's own window, so the second one is deleted here.
    delete other.data();
}

TEST_F(GroupWindowTest, CloseUnregistersTheWindow)
{
    ProteinGroupDialog *w = open();
    w->closeButton->click();
    EXPECT_EQ(master.removed, QList<QWidget *>{w});
    // The window is deleted after the click has returned, so events must run before the QPointer
    // turns null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
}

TEST_F(GroupWindowTest, ExportsWriteTheWholeGroupUnderTheNameRule)
{
    master.rcout = dir.filePath("last-output.pnr");
    alpha->setAAsequence("mkvlaag");
    // The chosen name is what the user picks, and the written name is the file that must appear.
    // The folder flag tells whether the chooser starts at getRcOut(). A null filter means that
    // none is passed, and the last field tells whether the main window is locked during the
    // export.
    struct Case {
        const char *item;
        const char *chosen;
        const char *written;
        bool inOutputFolder;
        const char *filter;
        bool locks;
    };
    // The last extension gives way to that of the format: genes.txt becomes genes.xls, a.b.c
    // becomes a.b.csv, and seqs gains .fasta. The binary export leaves list.bin as it is.
    const Case cases[] = {
        {"MS-Excel (.xsl)", "genes.txt", "genes.xls", true, "*.xls Microsoft Excel-File (*.xls)", true},
        {"CSV-Export", "a.b.c", "a.b.csv", false, nullptr, false},
        {"FASTA", "seqs", "seqs.fasta", true, "*.fasta FASTA Protein Sequence-File (*.fasta)", true},
        {"PNR-Binary", "list.bin", "list.bin", false, nullptr, false},
    };
    ProteinGroupDialog *w = open();
    // Makes the prompter record this window's cursor while a chooser is open.
    prompter->watched = w;
    // Selections do not matter: the whole group is written, in group order.
    w->Menu_View_Normal_actionPerformed();
    select(w->proteinList, {1});
    QMenu *exports = findAction(findMenu(w->menuBar(), "File"), "Export")->menu();
    for (const Case &c : cases) {
        prompter->files = {dir.filePath(QLatin1String(c.chosen))};
        master.locks.clear();
        master.enabledWhileLocked.clear();
        findAction(exports, c.item)->trigger();
        const QString written = dir.filePath(QLatin1String(c.written));
        EXPECT_TRUE(QFileInfo::exists(written)) << c.item;
        // The comparison works both ways: where the flag is false, the chooser must not start at
        // the output path.
        EXPECT_EQ(prompter->folders.last() == master.rcout, c.inOutputFolder) << c.item;
        EXPECT_EQ(prompter->filters.last(),
                  c.filter ? QStringList{QLatin1String(c.filter)} : QStringList()) << c.item;
        // The wait cursor is already set while the chooser is open and must be back to the arrow
        // after the export.
        EXPECT_EQ(prompter->cursors.last().shape(), Qt::WaitCursor) << c.item;
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor) << c.item;
        const QList<bool> locks = c.locks ? QList<bool>{true, false} : QList<bool>();
        // Both samples are false because the window is disabled before the lock and enabled again
        // after the unlock.
        const QList<bool> enabled = c.locks ? QList<bool>{false, false} : QList<bool>();
        EXPECT_EQ(master.locks, locks) << c.item;
        EXPECT_EQ(master.enabledWhileLocked, enabled) << c.item;
        EXPECT_TRUE(w->isEnabled());
    }
    EXPECT_TRUE(prompter->shown.size() == 4); // the four choosers, nothing else

    const XlsSheetContent sheet = readXls(dir.filePath("genes.xls"));
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_EQ(sheet.sheets, QStringList{"Pelnora - last"});
    // One row stands ahead of the five proteins, so protein i is found in row i + 1.
    ASSERT_EQ(sheet.rows.size(), 6u);
    const QStringList shortNames = {"delta", "alpha", "echo", "bravo", "charlie"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sheet.rows[i + 1][1].value.toString(), shortNames[i]);
        // The float is widened to double for the comparison, as 4.2f widened is not exactly 4.2.
        EXPECT_EQ(sheet.rows[i + 1][3].value.toDouble(), double(last->get(i)->getIEP()));
    }

    // The expected text comes from CSVExport itself. This checks that the window exports the whole
    // group in local 8-bit text, not the CSV format as such.
    CSVExport expected(last->proteins(), nullptr);
    QByteArray csv;
    while (expected.hasNext())
        csv += expected.next().toLocal8Bit();
    EXPECT_EQ(readFile(dir.filePath("a.b.csv")), csv);

    const QByteArray fasta = readFile(dir.filePath("seqs.fasta"));
    EXPECT_TRUE(fasta.startsWith(">delta|delta protein|P4\nmkvlaag\n>alpha|alpha protein|P1\n"));
    // Five proteins with two lines each, a header and a sequence, give 10 line ends.
    EXPECT_EQ(fasta.count('\n'), 10);

    const QByteArray bin = readFile(dir.filePath("list.bin"));
    EXPECT_EQ(bin.left(5), QByteArray::fromHex("C000000005"));
}

TEST_F(GroupWindowTest, ExportIntoAnExistingFileAsksFirst)
{
    master.rcout = dir.path();
    ProteinGroupDialog *w = open();
    struct Case {
        void (ProteinGroupDialog::*handler)();
        const char *file;
    };
    // The names already carry the right extension, so the file written is the existing one and the
    // question must appear.
    const Case cases[] = {{&ProteinGroupDialog::Menu_Export_Excel_actionPerformed, "x.xls"},
                          {&ProteinGroupDialog::Menu_Export_actionPerformed, "x.csv"},
                          {&ProteinGroupDialog::Menu_Export_FASTA_actionPerformed, "x.fasta"},
                          {&ProteinGroupDialog::Menu_Export_Bin_actionPerformed, "x.bin"}};
    for (const Case &c : cases) {
        const QString target = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(writeFileAtomically(target, "old content"));
        prompter->shown.clear();
        prompter->files = {target};
        prompter->answers = {Prompter::Answer::No};
        (w->*c.handler)();
        // The first prompt is the file chooser and the second the question about overwriting.
        ASSERT_EQ(prompter->shown.size(), 2) << c.file;
        EXPECT_EQ(prompter->shown[1].text, "Overwrite existing file ?");
        EXPECT_EQ(prompter->shown[1].title, "Warning");
        EXPECT_EQ(prompter->shown[1].icon, Prompter::Icon::Warning);
        EXPECT_EQ(readFile(target), "old content") << c.file;

        prompter->files = {target};
        prompter->answers = {Prompter::Answer::Yes};
        (w->*c.handler)();
        EXPECT_NE(readFile(target), "old content") << c.file;

        // A cancelled chooser does nothing.
        prompter->shown.clear();
        (w->*c.handler)();
        // The queued file has been used up, so the chooser returns nothing and no question follows
        // it.
        EXPECT_EQ(prompter->shown.size(), 1) << c.file;
    }
}

TEST_F(GroupWindowTest, ExportFailuresAreReportedAndUndoTheLock)
{
    master.rcout = dir.path();
    ProteinGroupDialog *w = open();
    struct Case {
        void (ProteinGroupDialog::*handler)();
        const char *file, *text, *title;
    };
    const Case cases[] = {
        {&ProteinGroupDialog::Menu_Export_Excel_actionPerformed, "f.xls",
         "Error writing Excel-file !", "Error"},
        {&ProteinGroupDialog::Menu_Export_actionPerformed, "f.csv", "Error saving data !", "Error"},
        {&ProteinGroupDialog::Menu_Export_FASTA_actionPerformed, "f.fasta",
         "Error writing FASTA-file !", "I/O-Error"},
        {&ProteinGroupDialog::Menu_Export_Bin_actionPerformed, "f.bin", "Error saving data !",
         "Error"},
    };
    for (const Case &c : cases) {
        const QString target = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(writeFileAtomically(target, "kept"));
        prompter->shown.clear();
        // No answer is queued for the overwrite question. The export still goes ahead, as the
        // third prompt below shows.
        prompter->files = {target};
        master.locks.clear();
        {
            // The limit ends with this block, so it cannot affect the checks that follow or the
            // file prepared in the next round.
            ScopedWriteLimit full(10);
            (w->*c.handler)();
        }
        ASSERT_EQ(prompter->shown.size(), 3) << c.file; // chooser, overwrite, error
        // Just the beginning is compared, which leaves room for details of the error after it.
        EXPECT_TRUE(prompter->shown[2].text.startsWith(QLatin1String(c.text))) << c.file;
        EXPECT_EQ(prompter->shown[2].title, QLatin1String(c.title)) << c.file;
        EXPECT_EQ(prompter->shown[2].icon, Prompter::Icon::Error) << c.file;
        // The old content must survive a failed write, so a half-written export may not replace
        // the target.
        EXPECT_EQ(readFile(target), "kept") << c.file;
        EXPECT_TRUE(w->isEnabled());
        // Equal counts cover the exports that lock and unlock as well as those that do neither,
        // where both counts are 0.
        EXPECT_EQ(master.locks.count(true), master.locks.count(false));
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    }

    // A value or a text the spreadsheet cannot hold is reported, not written.
    last->get(0)->setAAsequence(QString(40000, QLatin1Char('w')));
    prompter->shown.clear();
    prompter->files = {dir.filePath("long.xls")};
    w->Menu_Export_Excel_actionPerformed();
    // The chooser and the error are the two prompts. No file of that name exists, so there is no
    // question about overwriting. The 40000 letters exceed the cell limit of 32767 named in the
    // message.
    ASSERT_EQ(prompter->shown.size(), 2);
    EXPECT_TRUE(prompter->shown[1].text.startsWith("Error writing Excel-file !"));
    EXPECT_TRUE(prompter->shown[1].text.contains("32767"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("long.xls")));
}

// Both comparisons are static and need no window, so this test does without the fixture.
TEST(GroupWindowOrders, IntegerAndDecimalColumns)
{
    struct Case {
        QVariant a, b;
        // The expected sign from each comparison: -1 when a sorts before b, 0 when they are equal,
        // 1 when a sorts after b.
        int integer, decimal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparing as text would put "10" before "2" and "12" before "9". Integers and strings of
    // digits must therefore be compared by value, giving -1 for 2 and 10 and 1 for "12" and "9". A
    // string that is no number, such as "abc", falls back to text and sorts after 1. Negative zero
    // sorts before zero, although == calls them equal.
    const Case cases[] = {
        {2, 10, -1, -1},
        {-1, -1, 0, 0},
        {7, -3, 1, 1},
        {5.5f, 10.25f, 1, -1},    // not integers: "5.5" and "10.25" compared as text
        {nan, 3.0f, 1, 1},        // "NaN" after "3.0" as text; NaN after every number
        {3.0f, nan, -1, -1},
        {-0.0f, 0.0f, -1, -1},
        {0.0f, 0.0f, 0, 0},
        {QString("abc"), 1, 1, 1},
        {QString("12"), QString("9"), 1, 1},
    };
    for (const Case &c : cases) {
        // Just the sign of compareIntegers() matters, so its result is reduced to -1, 0 or 1.
        // compareDecimals() is compared directly and has to return exactly these values.
        EXPECT_EQ(ProteinGroupDialog::compareIntegers(c.a, c.b) == 0 ? 0
                      : (ProteinGroupDialog::compareIntegers(c.a, c.b) < 0 ? -1 : 1),
                  c.integer)
            << c.a.toString().toStdString() << " " << c.b.toString().toStdString();
        EXPECT_EQ(ProteinGroupDialog::compareDecimals(c.a, c.b), c.decimal)
            << c.a.toString().toStdString() << " " << c.b.toString().toStdString();
    }
}
