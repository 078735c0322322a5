// The main window's menus, tool bar, protein commands and file commands.

#include "app/ProteinGel.h"
#include "app/WindowList.h"
#include "base/Prompter.h"
#include "dialogs/Axis_Setting.h"
#include "dialogs/BrowserControl.h"
#include "dialogs/CreateGroupDialog.h"
#include "dialogs/ImportDialog.h"
#include "dialogs/LookAndFeelDialog.h"
#include "dialogs/NetworkSettings.h"
#include "dialogs/QtPrompter.h"
#include "dialogs/Settings_Dialog.h"
#include "dialogs/XMLImportDialog2.h"
#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "gel/GelPanelEvents.h"
#include "gel/PrintableGelPanel.h"
#include "gel/gel.h"
#include "io/ProjectFile.h"
#include "io/ProteinGelSettings.h"
#include "io/StandardImporter.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"
#include "model/ProteinImport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>
#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "common/HttpStub.h"
#include "common/MenuLookup.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/client/XMLImport.h"
#include <QComboBox>
#include <QTimer>
#include <memory>
#include "common/TestData.h"

using namespace pelnora;

namespace {

class MenusTest : public MainWindowFixture {
  protected:
    // Runs the event loop until the condition holds or the time is up, and returns false in the
    // latter case. A plain sleep would not do, as results of the workers are merged on the GUI
    // thread.
    bool waitFor(const std::function<bool()> &f, int ms = 30000) { return QTest::qWaitFor(f, ms); }
};

} // namespace

TEST_F(MenusTest, MenuBarItemsAndAccelerators)
{
    QMenuBar *bar = window->Main_Menu;
    QStringList top;
    for (QAction *a : bar->actions())
        top << shownTitle(a);
    // shownTitle() leaves out the mnemonic marks that the raw action texts of the menu bar carry.
    EXPECT_EQ(top, (QStringList{"File", "Protein", "Settings", "Tools", "Window", "Help"}));

    QMenu *file = findMenu(bar, "File");
    // texts() gives a separator as "-", so these lists fix the grouping of the entries as well as
    // their order.
    EXPECT_EQ(texts(file), (QStringList{"Load", "Save", "-", "Import", "Export", "-", "Print", "-", "Quit"}));
    QMenu *import = findAction(file, "Import")->menu();
    ASSERT_TRUE(import);
    EXPECT_EQ(texts(import), (QStringList{"TalvenorXML", "-", "Array-Data"}));
    EXPECT_EQ(texts(findMenu(bar, "Protein")),
              (QStringList{"Color", "-", "Remove", "Group", "-", "Show Name", "-", "Info"}));
    EXPECT_EQ(texts(findAction(findMenu(bar, "Protein"), "Color")->menu()),
              (QStringList{"RED", "BLUE", "GREEN", "BLACK", "Other"}));
    // Qt reads a single ampersand in an action text as a mnemonic mark. The doubled one stands for
    // a literal "&" and is part of the raw text compared here.
    EXPECT_EQ(texts(findMenu(bar, "Settings")), (QStringList{"Preferences...", "Set pH/MW", "Set Look&&Feel"}));
    EXPECT_EQ(texts(findMenu(bar, "Tools")),
              (QStringList{"Group-Window", "Membrane Proteins", "Signal Peptides", "Codon Usage",
                           "Protein Settings", "Matching Exp. and Virt. gel"}));
    EXPECT_EQ(texts(findMenu(bar, "Help")), (QStringList{"Pelnora-Tour", "About"}));
    // The Window menu is enabled only while dialogs are listed in it, and a fresh window has none.
    EXPECT_FALSE(findMenu(bar, "Window")->isEnabled());

    struct Accel {
        const char *menu, *item;
        Qt::Key key;
    };
    const Accel accels[] = {{"File", "Load", Qt::Key_L},    {"File", "Save", Qt::Key_S},
                            {"File", "Export", Qt::Key_E},  {"Protein", "Remove", Qt::Key_R},
                            {"Protein", "Group", Qt::Key_G}, {"Protein", "Info", Qt::Key_I}};
    for (const Accel &a : accels) {
        QAction *act = findAction(findMenu(bar, a.menu), a.item);
        ASSERT_TRUE(act) << a.item;
        // These are shortcuts with Alt, which work without opening a menu. They share the Alt key
        // with the mnemonics of the menu bar, so a new letter here must not be one that a menu
        // title uses.
        EXPECT_EQ(act->shortcut(), QKeySequence(Qt::ALT | a.key)) << a.item;
    }
    // Quit has no accelerator of its own, only the platform's standard key.
    EXPECT_EQ(findAction(file, "Quit")->shortcuts(), QKeySequence::keyBindings(QKeySequence::Quit));

    struct Tip {
        const char *menu, *item, *tip;
    };
    const Tip tips[] = {{"File", "Print", "Print created virtual 2D gel"},
                        {"Protein", "Color", "choose a color for the selected proteins"},
                        {"Protein", "Remove", "remove the selected proteins from the list"},
                        {"Protein", "Group", "group the selected proteins"},
                        {"Protein", "Info", "open the info window for the selected protein"},
                        {"Help", "Pelnora-Tour", "start the guided Pelnora-tour"}};
    for (const Tip &t : tips)
        EXPECT_EQ(findAction(findMenu(bar, t.menu), t.item)->toolTip(), QLatin1String(t.tip)) << t.item;

    // The commands whose windows this build does not have are shown disabled.
    EXPECT_TRUE(findAction(import, "TalvenorXML")->isEnabled());
    EXPECT_TRUE(findAction(import, "Array-Data")->isEnabled());
    EXPECT_TRUE(findAction(findMenu(bar, "Protein"), "Info")->isEnabled());
    for (QAction *a : findMenu(bar, "Tools")->actions()) {
        // An entry of the Tools menu that is missing from this list is expected to be disabled, so
        // a command that gets its window has to be added here too.
        const bool built = QStringList{"Group-Window", "Membrane Proteins", "Signal Peptides",
                                       "Codon Usage", "Protein Settings",
                                       "Matching Exp. and Virt. gel"}
                               .contains(a->text());
        EXPECT_EQ(a->isEnabled(), built) << a->text().toStdString();
    }
    for (const char *t : {"Load", "Save", "Export", "Print", "Quit"})
        EXPECT_TRUE(findAction(file, t)->isEnabled()) << t;
    for (QAction *a : findMenu(bar, "Settings")->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(MenusTest, PopupMenuItems)
{
    QMenu *m = window->Protein_Menu;
    // The pop-up repeats the entries of the Protein menu and adds View at the end.
    EXPECT_EQ(texts(m), (QStringList{"Color", "-", "Remove", "Group", "-", "Show Name", "-", "Info", "-", "View"}));
    EXPECT_EQ(texts(findAction(m, "View")->menu()), (QStringList{"short-name", "name", "accession", "locus-tag"}));
    EXPECT_TRUE(window->MenuProtein_showname->isCheckable());
    EXPECT_TRUE(window->Menu_showname->isCheckable());
    // The colour items' texts carry their colours.
    QMenu *color = findAction(m, "Color")->menu();
    // A plain action cannot have a text colour of its own. Each colour item is therefore a widget
    // action whose default widget is a label, and the colour sits in the label's palette.
    auto *red = qobject_cast<QWidgetAction *>(findAction(color, "RED"));
    ASSERT_TRUE(red);
    auto *label = qobject_cast<QLabel *>(red->defaultWidget());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    auto *black = qobject_cast<QWidgetAction *>(findAction(color, "BLACK"));
    EXPECT_NE(qobject_cast<QLabel *>(black->defaultWidget())->palette().color(QPalette::WindowText),
              QColor(Qt::red));

    // Clicking the coloured item colours the selected proteins.
    const auto ps = load({"c1", "c2"});
    selectRows({1});
    // The click goes straight to the label, without the menu being open: the label has to trigger
    // its action itself. Row 1 is c2, so only ps[1] turns red, while ps[0] keeps an invalid
    // colour, which means none was set.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(ps[1]->color, QColor(Qt::red));
    EXPECT_FALSE(ps[0]->color.isValid());
}

TEST_F(MenusTest, ToolBarButtonsAndModeToggles)
{
    struct Button {
        const char *name, *tip;
    };
    const Button buttons[] = {{"open", "Open PNR Data"},
                              {"save", "Save current data "},
                              {"webimport", "Import Protein data from Talvenor database"},
                              {"print", "Print created virtual 2D gel"},
                              {"info", "Info about selected Protein"},
                              {"group", "Create new group from selected proteins"},
                              {"remove", "Delete selected protein(s)"},
                              {"zoom", "Zoom in by dragging the cursor "},
                              {"zoomin", "Zoom in"},
                              {"zoomout", "Zoom out"},
                              {"select", "Select proteins by dragging the cursor"}};
    for (const Button &b : buttons) {
        auto *w = window->jToolBar1->findChild<QToolButton *>(QLatin1String(b.name));
        // The buttons are found by object name, so renaming one breaks this lookup. The check for
        // null has to come before the tool tip is read.
        ASSERT_TRUE(w) << b.name;
        EXPECT_EQ(w->toolTip(), QLatin1String(b.tip)) << b.name;
    }
    QButtonGroup *g = window->buttonGroup1;
    // The id of a button in this group is the code of its mouse mode: 0 pointer, 1 zoom, 2 select,
    // 3 zoom in, 4 zoom out, 5 move. The button group and the event handler have to agree on these
    // numbers.
    EXPECT_EQ(g->buttons().size(), 6);
    EXPECT_EQ(g->checkedId(), 0);
    EXPECT_EQ(window->getEvent()->getMDMode(), 0);
    struct Mode {
        const char *name;
        int code;
    };
    // The pointer comes last because it is the mode at the start; clicked first, it would change
    // nothing and prove nothing.
    for (const Mode m : {Mode{"zoomin", 3}, Mode{"move", 5}, Mode{"zoom", 1}, Mode{"zoomout", 4},
                         Mode{"select", 2}, Mode{"pointer", 0}}) {
        auto *b = window->jToolBar1->findChild<QToolButton *>(QLatin1String(m.name));
        b->click();
        EXPECT_EQ(window->getEvent()->getMDMode(), m.code) << m.name;
        EXPECT_EQ(g->checkedId(), m.code) << m.name;
    }
}

TEST_F(MenusTest, RunningTimeSliderAndFullRange)
{
    EXPECT_EQ(window->time_slider->value(), 100);
    EXPECT_EQ(window->time_slider->minimum(), 1);
    EXPECT_EQ(window->time_slider->maximum(), 500);
    EXPECT_EQ(window->time_slider->tickInterval(), 50);
    EXPECT_EQ(window->time_slider->toolTip(), QStringLiteral("runtime (minutes)"));
    EXPECT_EQ(window->time_label->text(), QStringLiteral("Running time: 100 %"));
    gel *g = window->getGelPanel()->getGel();
    struct Case {
        int value;
        const char *label;
        float correction;
    };
    // The slider holds per cent and the gel a factor, value / 100: 250 gives 2.5. The two other
    // cases are the ends of the slider, 500 for 5.0 and 1 for 0.01.
    for (const Case c : {Case{500, "Running time: 500 %", 5.0f}, Case{1, "Running time: 1 %", 0.01f},
                         Case{250, "Running time: 250 %", 2.5f}}) {
        window->setSlider(c.value);
        EXPECT_EQ(window->time_label->text(), QLatin1String(c.label));
        EXPECT_FLOAT_EQ(g->getCorrection(), c.correction);
    }
    // The full range resets the pH axis to 3 through 14, whatever was shown before.
    window->jToolBar1->findChild<QToolButton *>(QStringLiteral("fullrange"))->click();
    EXPECT_FLOAT_EQ(g->getPh1(), 3.0f);
    EXPECT_FLOAT_EQ(g->getPh2(), 14.0f);
}

TEST_F(MenusTest, ProteinCommandsActOnTheSelectedRowsOfTheSortedList)
{
    // Visible list order is insertion-sorted by short name; sort the view by
    // accession so that rows and list positions differ.
    const auto ps = load({"delta", "alpha", "charlie", "bravo"});
    const QStringList acc = {"A4", "A3", "A1", "A2"};
    for (int i = 0; i < 4; ++i)
        ps[static_cast<std::size_t>(i)]->setAccNo(acc[i]);
    window->setListField(CombiListSorter::acc_no);
    // Rows: A1 charlie, A2 bravo, A3 alpha, A4 delta.
    selectRows({0, 2});
    const std::vector<ProteinPtr> expected{ps[2], ps[1]};
    EXPECT_EQ(window->getSelectedProteins(), expected);
    // The info panel shows the first selected row.
    EXPECT_EQ(window->pinfo_shortname->text(), QStringLiteral("charlie"));

    window->colorSelected(QStringLiteral("RED"));
    EXPECT_EQ(ps[2]->color, QColor(Qt::red));
    EXPECT_EQ(ps[1]->color, QColor(Qt::red));
    EXPECT_FALSE(ps[0]->color.isValid());
    EXPECT_FALSE(ps[3]->color.isValid());

    // "Other" cancelled removes the colour.
    window->colorSelected(QStringLiteral("Other"));
    ASSERT_FALSE(prompter->shown.isEmpty());
    EXPECT_EQ(prompter->shown.last().title, QStringLiteral("Select Color"));
    EXPECT_FALSE(ps[2]->color.isValid());
    prompter->colors = {Prompter::Rgba::of(QColor(10, 20, 30))};
    window->colorSelected(QStringLiteral("Other"));
    EXPECT_EQ(ps[1]->color, QColor(10, 20, 30));

    window->showNames(true);
    EXPECT_TRUE(ps[2]->isPaintText());
    EXPECT_TRUE(ps[1]->isPaintText());
    EXPECT_FALSE(ps[0]->isPaintText());
    // The Show Name tick follows the selection when the menu opens.
    emit window->Protein_Menu->aboutToShow();
    EXPECT_TRUE(window->MenuProtein_showname->isChecked());
    selectRows({3});
    emit window->Protein_Menu->aboutToShow();
    EXPECT_FALSE(window->MenuProtein_showname->isChecked());

    // Remove takes the rows' proteins out of "all proteins".
    selectRows({0, 2});
    window->removeSelected();
    EXPECT_EQ(window->getAllProteins()->size(), 2);
    EXPECT_FALSE(window->getAllProteins()->contains(ps[2]));
    EXPECT_FALSE(window->getAllProteins()->contains(ps[1]));
    EXPECT_EQ(window->getVisibleProteins()->size(), 2);
}

TEST_F(MenusTest, RemovedProteinStaysOnTheGelThroughAnotherGroup)
{
    const auto ps = load({"one", "two"});
    // The second group holds only "one". Removing a protein takes it out of the group of all
    // proteins, but the visible list keeps it as long as another group still has it.
    window->newGroup(QStringLiteral("keep"), std::vector<ProteinPtr>{ps[0]});
    selectRows({0});
    ASSERT_EQ(window->getSelectedProteins().front(), ps[0]);
    window->removeSelected();
    EXPECT_FALSE(window->getAllProteins()->contains(ps[0]));
    EXPECT_TRUE(window->getVisibleProteins()->contains(ps[0]));
}

TEST_F(MenusTest, ListClicksOpenThePopupOnlyForAPlainRightClickAndMarkTheSelection)
{
    const auto ps = load({"a1", "b2", "c3"});
    window->show();
    selectRows({1});
    QWidget *vp = window->getList()->viewport();
    // The pop-up belongs to the release of the right button, and Shift suppresses it. The release
    // still passes the selection on to the gel, which is why b2 is marked although no menu opened.
    QTest::mouseRelease(vp, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_FALSE(window->Protein_Menu->isVisible());
    EXPECT_EQ(window->getGelPanel()->getGel()->getMarkedProteins(), std::vector<ProteinPtr>{ps[1]});
    QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // The menu is open while the test goes on, so it must be shown without blocking; a menu run
    // with exec() would hold the test here.
    EXPECT_TRUE(window->Protein_Menu->isVisible());
    window->Protein_Menu->hide();

    // A right click on another row keeps the whole selection for the pop-up.
    selectRows({0, 2});
    // Row 1 lies between the selected rows and is not selected itself. Selecting it on the press,
    // as an item view normally does, would lose rows 0 and 2 before the pop-up could act on them.
    const QPoint onRow1 = window->getList()->visualRect(window->getList()->model()->index(1, 0)).center();
    QTest::mouseClick(vp, Qt::RightButton, Qt::NoModifier, onRow1);
    EXPECT_TRUE(window->Protein_Menu->isVisible());
    EXPECT_EQ(window->getSelectedProteins(), (std::vector<ProteinPtr>{ps[0], ps[2]}));
    window->Protein_Menu->hide();
    window->hide();
}

TEST_F(MenusTest, ListFieldOfTheViewMenu)
{
    const auto ps = load({"zeta", "eta"});
    // The names sort the other way round than the short names: zeta is called "aaa" and eta "bbb".
    // The first row therefore shows which field is in use.
    ps[0]->setName(QStringLiteral("aaa"));
    ps[1]->setName(QStringLiteral("bbb"));
    QMenu *view = findAction(window->Protein_Menu, "View")->menu();
    findAction(view, "name")->trigger();
    // The field codes do not follow the order of the menu: 0 is the short name, 1 the accession, 2
    // the name and 3 the locus tag.
    EXPECT_EQ(window->getSorter()->getListField(), 2);
    EXPECT_EQ(window->getSorter()->getObjectAt(0), ps[0]);
    findAction(view, "short-name")->trigger();
    EXPECT_EQ(window->getSorter()->getListField(), 0);
    EXPECT_EQ(window->getSorter()->getObjectAt(0), ps[1]);
    findAction(view, "locus-tag")->trigger();
    EXPECT_EQ(window->getSorter()->getListField(), 3);
    findAction(view, "accession")->trigger();
    EXPECT_EQ(window->getSorter()->getListField(), 1);
}

TEST_F(MenusTest, NewProjectAsksAndClearsEverything)
{
    load({"p1", "p2"});
    window->newGroup(QStringLiteral("g"), std::vector<ProteinPtr>{});
    // With No the command stops after the question, so one box is shown and both proteins stay.
    prompter->answers = {Prompter::Answer::No};
    window->newProject();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, QStringLiteral("Loose all data ?"));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("New Project"));
    EXPECT_EQ(window->getAllProteins()->size(), 2);

    // The group window that newGroup opened and three registered frames are
    // disposed with the project.
    std::vector<QPointer<QWidget>> frames;
    for (int i = 0; i < 3; ++i) {
        auto *f = new QWidget(nullptr, Qt::Window);
        f->setWindowTitle(QStringLiteral("frame %1").arg(i));
        // The frames have no parent, and registering them leaves it to the window to dispose of
        // them with the project. The QPointers only watch for that and own nothing.
        window->addDialog(f);
        frames.emplace_back(f);
    }
    // Three frames and the window of group "g", which is listed even though the group is empty.
    EXPECT_EQ(window->getWindowList()->size(), 4);
    // A question box closed without an answer counts as consent here, the same as Yes.
    prompter->answers = {Prompter::Answer::Closed};
    window->newProject();
    EXPECT_TRUE(window->getAllProteins()->isEmpty());
    EXPECT_TRUE(window->getVisibleProteins()->isEmpty());
    ASSERT_EQ(window->getGroups()->size(), 1);
    // The group of all proteins is emptied but not dropped: it stays at index 0, and the same
    // object is used on.
    EXPECT_EQ(window->getGroups()->get(0).get(), window->getAllProteins());
    EXPECT_EQ(window->getWindowList()->size(), 0);
    EXPECT_FALSE(window->menuWindow->isEnabled());
    // The frames leave the window list at once but are destroyed later from the event loop, so the
    // test has to wait for the pointers to turn null.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (auto &f : frames)
            if (f)
                return false;
        return true;
    }, 2000));
}

TEST_F(MenusTest, SaveNameRuleAndOverwriteQuestion)
{
    load({"s1"});
    // The dots in the folder name must not be taken for a file extension: "folder.with.dots/plain"
    // has none and gets ".pnr" appended.
    QDir(dir.path()).mkdir(QStringLiteral("folder.with.dots"));
    struct Case {
        const char *chosen;
        const char *written;
    };
    // Only the part after the last dot of the file name is replaced, so "result.final.dat" becomes
    // "result.final.pnr". A name without a dot gets the extension added.
    const Case cases[] = {{"result.final.dat", "result.final.pnr"},
                          {"data", "data.pnr"},
                          {"x.txt", "x.pnr"},
                          {"folder.with.dots/plain", "folder.with.dots/plain.pnr"}};
    for (const Case &c : cases) {
        const QString chosen = dir.filePath(QLatin1String(c.chosen));
        prompter->files = {chosen};
        window->saveFile();
        // The path is remembered as it was chosen, before the extension is changed, and already
        // when saveFile() returns. The file itself is written by a worker, so the test waits for
        // the counter before looking for it.
        EXPECT_EQ(window->getRcOut(), chosen);
        ASSERT_TRUE(waitFor([&] { return window->getLock() == 0; }));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QLatin1String(c.written)))) << c.written;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("result.final.dat")));

    // Over an existing file: No writes nothing and leaves the counter alone.
    const QString target = dir.filePath("data.pnr");
    const QDateTime before = QFileInfo(target).lastModified();
    // Cut to three bytes, the file serves as its own marker: a save that went on in spite of No
    // would change the size.
    QFile::resize(target, 3);
    prompter->shown.clear();
    // The name is given without its extension. The question must be asked for "data.pnr", the file
    // that would really be written, and not for "data", which does not exist.
    prompter->files = {dir.filePath("data")};
    prompter->answers = {Prompter::Answer::No};
    window->saveFile();
    // The first box is the file choice and the second the question, so index 1 is the one to look
    // at.
    ASSERT_EQ(prompter->shown.size(), 2);
    EXPECT_EQ(prompter->shown[1].text, QStringLiteral("Overwrite existing file ?"));
    EXPECT_EQ(prompter->shown[1].title, QStringLiteral("Warning"));
    EXPECT_EQ(prompter->shown[1].icon, Prompter::Icon::Warning);
    EXPECT_EQ(window->getLock(), 0);
    EXPECT_EQ(QFileInfo(target).size(), 3);
    (void)before;

    // Cancelled file choice: nothing at all.
    prompter->files.clear();
    window->saveFile();
    EXPECT_EQ(window->getLock(), 0);
    window->setRcOut(QString());
}

TEST_F(MenusTest, FailedSaveShowsTheIoError)
{
    load({"f1"});
    // The folder does not exist, so the write fails. The busy counter has to return to 0 on this
    // road too, or the window would refuse each later load and save.
    prompter->files = {dir.filePath("missing/folder/out.pnr")};
    window->saveFile();
    ASSERT_TRUE(waitFor([&] { return window->getLock() == 0; }));
    bool shown = false;
    for (const auto &s : prompter->shown)
        if (s.title == QLatin1String("I/O-Error"))
            shown = true;
    EXPECT_TRUE(shown);
    window->setRcOut(QString());
}

TEST_F(MenusTest, OpenAndSaveAreRefusedWhileBusy)
{
    load({"b1"});
    window->lockGUI(true);
    prompter->files = {dir.filePath("x.pnr")};
    window->saveFile();
    window->openFile();
    // Neither a file box nor a question: only the refusal.
    for (const auto &s : prompter->shown)
        EXPECT_EQ(s.kind, QStringLiteral("message"));
    EXPECT_EQ(prompter->shown.size(), 2);
    // The scripted file choice is still there, which shows that no file box took it.
    EXPECT_EQ(prompter->files.size(), 1);
    // A refused command must leave the counter alone. It stays at the 1 set above, and one
    // lockGUI(false) releases it again.
    EXPECT_EQ(window->getLock(), 1);
    EXPECT_EQ(window->getAllProteins()->size(), 1);
    window->lockGUI(false);
}

TEST_F(MenusTest, OpeningWithNothingLoadedAsksNothingAndCancelKeepsTheProject)
{
    prompter->files.clear();
    window->openFile();
    ASSERT_EQ(prompter->shown.size(), 1);
    // With no proteins loaded there is nothing to lose, so the file box is the first and only box.
    EXPECT_EQ(prompter->shown[0].kind, QStringLiteral("file"));

    load({"k1"});
    prompter->shown.clear();
    prompter->answers = {Prompter::Answer::No};
    window->openFile();
    // The question comes before the file choice; after No the file box must not appear at all.
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, QStringLiteral("Loose all data ?"));
    EXPECT_EQ(window->getAllProteins()->size(), 1);
}

TEST_F(MenusTest, GenBankFileOpensTheImportDialog)
{
    const QString file = testsupport::testDataFile(QStringLiteral("genbank/NC_005816.gb"));
    ASSERT_TRUE(QFileInfo::exists(file));
    prompter->files = {file};
    window->openFile();
    ImportDialog *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<ImportDialog *>(w))
            dialog = d;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(window->getLock(), 0);
    EXPECT_EQ(window->getRcIn(), QFileInfo(file).absolutePath());
    // Cancelled, the dialog goes before the next test looks for one.
    QPointer<ImportDialog> guard(dialog);
    dialog->button_cancel_actionPerformed();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
    window->setRcIn(QString());
}

TEST_F(MenusTest, FastaImportSaveClearAndReopen)
{
    const QString fasta = testsupport::testDataFile(QStringLiteral("fasta/NC_005816.faa"));
    ASSERT_TRUE(QFileInfo::exists(fasta));
    prompter->files = {fasta};
    window->openFile();
    ImportDialog *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<ImportDialog *>(w); d && d->isVisible())
            dialog = d;
    ASSERT_TRUE(dialog);
    dialog->cb_spp->setChecked(false);
    dialog->cb_tmhp->setChecked(false);
    dialog->cb_codonbias->setChecked(false);
    dialog->button_OK_actionPerformed();
    // The listener is told after the proteins have been merged into the model, so from here on the
    // groups can be read.
    ASSERT_TRUE(waitFor([&] { return listener.texts.contains(QStringLiteral("STDPROTEINIMPORT")); }));
    const std::vector<ProteinPtr> loaded = window->getAllProteins()->proteins();
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(window->getVisibleProteins()->size(), static_cast<int>(loaded.size()));
    window->newGroup(QStringLiteral("first two"), std::vector<ProteinPtr>{loaded[0], loaded[1]});

    // Save.
    const QString project = dir.filePath(QStringLiteral("plasmid.pnr"));
    prompter->files = {project};
    window->saveFile();
    // saveFile() returns while its worker still holds the counter. It goes back to 0 when the file
    // is finished, so the file must not be checked earlier.
    EXPECT_EQ(window->getLock(), 1);
    ASSERT_TRUE(waitFor([&] { return window->getLock() == 0; }));
    ASSERT_TRUE(QFileInfo::exists(project));

    // Clear, then open the project again (the project is cleared after "Yes").
    prompter->answers = {Prompter::Answer::Yes};
    prompter->files = {project};
    // Both records are emptied, so that what is checked below comes from the opening alone and not
    // from the import before it.
    listener.texts.clear();
    listener.locks.clear();
    window->openFile();
    EXPECT_EQ(window->getGroups()->size() >= 1, true);
    ASSERT_TRUE(waitFor([&] { return listener.texts.contains(QStringLiteral("PNRIMPORT")) && window->getLock() == 0; }));
    EXPECT_EQ(window->getRcIn(), dir.path());
    // The merge ran on the GUI thread before the worker released the counter.
    EXPECT_FALSE(listener.offGuiThread);
    ASSERT_EQ(listener.locks.size(), 1);
    EXPECT_EQ(listener.locks[0], 1);

    const std::vector<ProteinPtr> back = window->getAllProteins()->proteins();
    ASSERT_EQ(back.size(), loaded.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        // The pointers have to differ: the proteins were built anew from the file. Otherwise the
        // comparisons below would only hold the old objects against themselves.
        EXPECT_NE(back[i], loaded[i]);
        EXPECT_EQ(back[i]->getName(), loaded[i]->getName());
        EXPECT_EQ(back[i]->getShortName(), loaded[i]->getShortName());
        EXPECT_EQ(back[i]->getAAsequence(), loaded[i]->getAAsequence());
        EXPECT_FLOAT_EQ(back[i]->getIEP(), loaded[i]->getIEP());
        EXPECT_FLOAT_EQ(back[i]->getMass(), loaded[i]->getMass());
    }
    ProteinGroup::GroupPtr two;
    for (const auto &g : *window->getGroups())
        if (g->getGroupName() == QLatin1String("first two"))
            two = g;
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2);
    EXPECT_EQ(two->get(0)->getName(), loaded[0]->getName());
    EXPECT_EQ(window->getGroups()->get(0).get(), window->getAllProteins());
    EXPECT_EQ(window->getVisibleProteins()->size(), static_cast<int>(loaded.size()));
    window->setRcIn(QString());
    window->setRcOut(QString());
}

TEST_F(MenusTest, AboutShowsTheSplashWithACloseButton)
{
    window->showAbout();
    QWidget *about = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("pelnora::StartWindow") && w->isVisible())
            about = w;
    ASSERT_TRUE(about);
    QPushButton *close = nullptr;
    for (auto *b : about->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Close"))
            close = b;
    ASSERT_TRUE(close);
    // The whole picture shows, with the button below it.
    const QSize picture = QPixmap(QStringLiteral(":/icons/PNRtoppic.png")).size();
    EXPECT_GE(about->width(), picture.width());
    EXPECT_GE(about->height(), picture.height() + close->height());
    // Not a frame: the Window menu stays empty.
    EXPECT_EQ(window->getWindowList()->size(), 0);
    // The splash has to destroy itself when closed, not just hide, and only a guarded pointer can
    // show that.
    QPointer<QWidget> guard(about);
    close->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 2000));
}

TEST_F(MenusTest, GroupCommandHandsTheSelectionToTheGroupDialog)
{
    const auto ps = load({"g1", "g2", "g3"});
    selectRows({0, 2});
    window->createGroup();
    CreateGroupDialog *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<CreateGroupDialog *>(w); d && d->isVisible())
            dialog = d;
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->getProteins().size(), 2);
    // The dialog gets the proteins in the order of the rows, here g1 and g3.
    EXPECT_EQ(dialog->getProteins().get(0), ps[0]);
    EXPECT_EQ(dialog->getProteins().get(1), ps[2]);
    dialog->tf_groupname->setText(QStringLiteral("picked"));
    dialog->Button_OK_actionPerformed();
    ProteinGroup::GroupPtr picked;
    for (const auto &g : *window->getGroups())
        if (g->getGroupName() == QLatin1String("picked"))
            picked = g;
    // The new group is in the model as soon as the OK handler returns. Its colour was not chosen
    // in the dialog, so it is the default, black.
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->size(), 2);
    EXPECT_EQ(picked->getColor(), QColor(Qt::black));
}

TEST_F(MenusTest, WebImportOpensTheModalImportDialogWithTheProxy)
{
    HttpStub service;
    talvenorxml::XMLOrganismTransport organisms;
    organisms.setOrganismList({{"Bacillus subtilis", 4100}});
    // The service answers with compressed XML, so the import has to unpack the list before it can
    // read the one organism in it.
    service.setAnswer(200, gzip::compress(talvenorxml::toXML(organisms)));
    // The service address is shared by the whole program and not tied to this window, so it is
    // saved here and put back at the end for the tests that follow.
    const QUrl saved = XMLImport::serviceAddress();
    // Names under ".invalid" never resolve. A request can reach the stub only through the proxy
    // set below, so the test cannot pass over a direct connection.
    const QUrl address(QStringLiteral("http://talvenor.invalid/PNRRequest.jsp"));
    XMLImport::setServiceAddress(address);
    // The stub is also the proxy through which the service is reached.
    window->setProxy(QStringLiteral("127.0.0.1"), service.port());

    QMenu *import = findAction(findMenu(window->Main_Menu, "File"), "Import")->menu();
    QAction *item = findAction(import, "TalvenorXML");
    auto *button = window->jToolBar1->findChild<QToolButton *>(QStringLiteral("webimport"));
    ASSERT_TRUE(item && button);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    for (const std::function<void()> &trigger :
         {std::function<void()>([&] { item->trigger(); }), std::function<void()>([&] { button->click(); })}) {
        QString title, organism;
        bool modal = false, proxied = false;
        // The dialog runs modally: look at it from inside its event loop.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<XMLImportDialog2 *>(QApplication::activeModalWidget());
            if (!d)
                return;
            title = d->windowTitle();
            modal = d->isModal();
            proxied = d->getXMLImport()->usingProxy();
            // The box has one entry before the list arrives, so more than one means that the
            // organisms are in, starting at index 1. A timeout is only noted and does not leave
            // the lambda, because without the close() below trigger() would never return.
            if (!QTest::qWaitFor([&] { return d->combo_organism->count() > 1; }, 10000))
                ADD_FAILURE() << "no organism list";
            organism = d->combo_organism->itemText(1);
            d->close();
        });
        trigger();
        EXPECT_EQ(title, QStringLiteral("Talvenor XML-Import"));
        EXPECT_TRUE(modal);
        EXPECT_TRUE(proxied);
        EXPECT_EQ(organism, QStringLiteral("Bacillus subtilis"));
        ASSERT_FALSE(service.requests.isEmpty());
        // A client sends the full address as the request target only when it talks to a proxy; a
        // direct request would carry just the path. The match therefore proves the road taken.
        EXPECT_EQ(service.requests.back().target, address.toEncoded());
    }
    XMLImport::setServiceAddress(saved);
}

TEST_F(MenusTest, GelSettingsProxyTabIsTheNetworkSettings)
{
    // The tab takes its values from the window when the dialog is built. A proxy that is already
    // set has to show as a ticked box.
    window->setProxy(QStringLiteral("old.example.org"), 3128);
    QAction *prefs = findAction(findMenu(window->Main_Menu, "Settings"), "Preferences...");
    ASSERT_TRUE(prefs);
    bool shown = false, ticked = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<Settings_Dialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        auto *net = qobject_cast<NetworkSettings *>(d->networkSettings1);
        shown = net != nullptr;
        if (net) {
            ticked = net->cb_useproxy->isChecked();
            net->tf_proxy->setText(QStringLiteral("cache.example.org"));
            net->tf_port->setText(QStringLiteral("8081"));
        }
        // Accepting the dialog writes the fields to the window, the port changed from text to a
        // number, and ends the event loop so that trigger() returns.
        d->OK_Button_actionPerformed();
    });
    prefs->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(window->getProxy(), QStringLiteral("cache.example.org"));
    EXPECT_EQ(window->getProxyPort(), 8081);
}

TEST_F(MenusTest, TourOpensTheLocalPageInTheBrowser)
{
    // Takes the place of the process runner and only notes the command line. It reports a start
    // and an end with exit code 0, so the caller sees a success and no browser is started.
    struct Recorder : ProcessRunner {
        QStringList calls;
        Result run(const QString &program, const QStringList &arguments, bool) override
        {
            calls << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
            Result r;
            r.started = true;
            r.finished = true;
            r.exitCode = 0;
            return r;
        }
    };
    auto openTour = [&] {
        auto rec = std::make_shared<Recorder>();
        // The runner is set for the whole program, so it is taken out again right after the
        // command. The shared pointer keeps the record readable after that.
        BrowserControl::setProcessRunner(rec);
        findAction(findMenu(window->Main_Menu, "Help"), "Pelnora-Tour")->trigger();
        BrowserControl::setProcessRunner(nullptr);
        return rec->calls.join(QLatin1Char('\n'));
    };
    // Without a page in the working folder, the copy inside the program is opened.
    const QString copy = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                             .absoluteFilePath("documentation/overlay.html");
    const QString shipped = openTour();
    EXPECT_TRUE(shipped.contains(QUrl::fromLocalFile(copy).toString())) << shipped.toStdString();
    QFile written(copy), resource(":/documentation/overlay.html");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    // The page has to be a real file, as a browser cannot read Qt resources. The copy is compared
    // byte for byte with the resource it was made from.
    EXPECT_EQ(written.readAll(), resource.readAll());

    // A page in the working folder is the one opened.
    const QString local = QDir(dir.path()).absoluteFilePath("documentation/overlay.html");
    QDir().mkpath(QFileInfo(local).absolutePath());
    QFile page(local);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html>local</html>");
    page.close();
    const QString opened = openTour();
    EXPECT_TRUE(opened.contains(QUrl::fromLocalFile(local).toString())) << opened.toStdString();
}

TEST(MainWindowResources, EveryMenuAndToolBarImageLoads)
{
    const char *names[] = {
        "File-LOAD.ico.gif", "File-SAVE.ico.gif", "import.ico.gif", "network.ico.gif", "microarray.gif",
        "File-EXPORT.ico.gif", "printer.png", "Protein-REMOVE.ico.gif", "Protein-COLOUR.ico.gif",
        "red.ico.gif", "blau.gif", "gruen.gif", "black.ico.gif", "cancel.ico.gif", "Window-GROUP.ico.gif",
        "showname.ico.gif", "Protein-INFO.ico.gif", "Settings-GEL.ico.gif", "Tools.ico.gif",
        "setlookandfeel.ico.gif", "membrane.gif", "scissor-icon.gif", "codon.gif", "protein.gif",
        "matching.gif", "group.gif", "new.ico.gif", "save.ico.gif", "pointer.gif", "move-icon.gif",
        "zoom.gif", "zoom_in.ico.gif", "zoom_out.ico.gif", "select.ico.gif", "arabidopsis.gif",
        "PNRtoppic.png"};
    // A pixmap is null when the resource is missing, but also when no plugin can read its format.
    // The GIF files therefore need the GIF image plugin to be present as well.
    for (const char *n : names)
        EXPECT_FALSE(QPixmap(QStringLiteral(":/icons/") + QLatin1String(n)).isNull()) << n;
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/documentation/overlay.html")));
}

TEST_F(MenusTest, GelCursorsOfTheMouseModes)
{
    GelPanelEvents *e = window->getEvent();
    const auto zoomIn = e->cursorForMode(GelPanelEvents::ZOOMIN);
    const auto zoomOut = e->cursorForMode(GelPanelEvents::ZOOMOUT);
    ASSERT_TRUE(zoomIn && zoomOut);
    // The hot spot is the pixel that counts as the position of the click. If it moves, zooming
    // centres beside the point the user aims at.
    EXPECT_EQ(zoomIn->hotSpot(), QPoint(14, 12));
    EXPECT_EQ(zoomOut->hotSpot(), QPoint(14, 12));
    EXPECT_FALSE(zoomIn->pixmap().isNull());
    const auto zoom = e->cursorForMode(GelPanelEvents::ZOOM);
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->shape(), Qt::CrossCursor);
}

namespace {

// The first visible import dialog, or null.
ImportDialog *visibleImportDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<ImportDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Runs act on the next modal box (a message box, a file or print dialog)
// once it is shown; records the kind of box.
void whenModalShown(std::function<void(QWidget *)> act)
{
    // The timer has no parent and frees itself once a box has been found. Until then it looks
    // every 10 ms, because the box opens only after this function has returned.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        // Stopped before act runs: act may spin the event loop while the box is still up, and a
        // running timer would then call it a second time.
        timer->stop();
        timer->deleteLater();
        act(box);
    });
    timer->start(10);
}

// Real question boxes (to be closed by the test), scripted file choices.
struct RealQuestions : ScriptedPrompter {
    QtPrompter boxes;
    Answer question(QObject *parent, const QString &text, const QString &title, Buttons buttons,
                    Icon icon) override
    {
        // Recorded before the real box is shown, because the call below blocks until that box is
        // closed.
        shown.append({QStringLiteral("question"), text, title, icon, parent});
        return boxes.question(parent, text, title, buttons, icon);
    }
};

} // namespace

TEST_F(MenusTest, OpeningAFileThatCannotBeReadKeepsTheProject)
{
    const QString png = dir.filePath("picture.png");
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(png));
    // A gel picture whose comment holds a line that starts like a FASTA header.
    const QString gelPicture = dir.filePath("gel.png");
    QImage gel(16, 16, QImage::Format_RGB32);
    gel.fill(Qt::gray);
    gel.setText("Comment", "gel of run 4\n>spot 1 at pH 5\n");
    ASSERT_TRUE(gel.save(gelPicture));
    auto write = [&](const char *name, const QByteArray &content) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    };
    // A project archive whose main entry is damaged, and the same archive cut short.
    const QString damaged = dir.filePath("damaged.pnr");
    projectformat::writeArchive(damaged, {{QStringLiteral("PNR.bin"), QByteArray(300, '\x7f')}});
    QFile whole(damaged);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray archive = whole.readAll();
    whole.close();
    const struct {
        const char *what;
        QString file;
        bool project;
    } cases[] = {
        {"picture", png, false},
        {"picture with a line like a FASTA header", gelPicture, false},
        {"empty file", write("empty.txt", ""), false},
        {"text of no known kind", write("notes.dat", "just some notes\nwithout any header\n"),
         false},
        {"damaged project", damaged, true},
        {"project cut short", write("short.pnr", archive.left(archive.size() / 2)), true},
        {"archive without a project",
         write("other.zip", QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0')), true},
    };
    const auto ps = load({"keep1", "keep2"});
    window->newGroup(QStringLiteral("kept group"), std::vector<ProteinPtr>{ps[0]});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompter->shown.clear();
        prompter->answers = {Prompter::Answer::Yes};
        prompter->files = {c.file};
        window->openFile();
        ASSERT_TRUE(waitFor([&] {
            return window->getLock() == 0 && !prompter->shown.isEmpty() &&
                   prompter->shown.last().kind == QLatin1String("message");
        }));
        const auto &box = prompter->shown.last();
        if (c.project) {
            EXPECT_EQ(box.title, QStringLiteral("I/O-Error"));
            EXPECT_EQ(box.text,
                      QStringLiteral("Error reading File: ") + QFileInfo(c.file).fileName());
        } else {
            EXPECT_EQ(box.title, QStringLiteral("Error"));
            EXPECT_EQ(box.text,
                      QStringLiteral("Unknown file format: ") + QDir::toNativeSeparators(c.file));
        }
        EXPECT_EQ(window->getAllProteins()->proteins(), ps);
        EXPECT_EQ(window->getVisibleProteins()->size(), 2);
        EXPECT_EQ(window->getGroups()->size(), 2);
        EXPECT_FALSE(visibleImportDialog());
    }
}

TEST_F(MenusTest, NewAndOpenStartFromFreshSignalRanges)
{
    // A codon-usage import left CAI and microarray ranges behind.
    const auto ps = load({"c1", "c2"});
    ps[0]->setSignal(0.2f);
    ps[1]->setSignal(0.9f);
    ps[1]->setSignal(QStringLiteral("Array Experiment 1"), 4.0f);
    prompter->answers = {Prompter::Answer::Yes};
    window->newProject();
    EXPECT_EQ(Protein::getMinSignal(), -1.0f);
    EXPECT_EQ(Protein::getMaxSignal(), -1.0f);
    EXPECT_EQ(Protein::getMaxSignal(QStringLiteral("Array Experiment 1")), -1.0f);

    // A project carries the ranges of its own proteins only.
    const auto saved = load({"s1", "s2"});
    saved[0]->setSignal(0.4f);
    saved[1]->setSignal(0.6f);
    const QString project = dir.filePath("cai.pnr");
    prompter->files = {project};
    window->saveFile();
    ASSERT_TRUE(waitFor([&] { return window->getLock() == 0; }));
    auto stray = std::make_shared<Protein>(QStringLiteral("stray"), QStringLiteral("mkv"));
    stray->setSignal(0.01f);
    stray->setSignal(QStringLiteral("Array Experiment 2"), 7.0f);
    prompter->answers = {Prompter::Answer::Yes};
    prompter->files = {project};
    listener.texts.clear();
    window->openFile();
    ASSERT_TRUE(waitFor([&] {
        return listener.texts.contains(QStringLiteral("PNRIMPORT")) && window->getLock() == 0;
    }));
    EXPECT_FLOAT_EQ(Protein::getMinSignal(), 0.4f);
    EXPECT_FLOAT_EQ(Protein::getMaxSignal(), 0.6f);
    EXPECT_EQ(Protein::getMaxSignal(QStringLiteral("Array Experiment 2")), -1.0f);

    // A sequence file: the project keeps its ranges while the import dialog
    // is open; the imported proteins come with fresh ones.
    QFile fasta(dir.filePath("plain.fasta"));
    ASSERT_TRUE(fasta.open(QIODevice::WriteOnly));
    fasta.write(">p1 plain\nMKVLAAGIIGLLL\n");
    fasta.close();
    prompter->answers = {Prompter::Answer::Yes};
    prompter->files = {fasta.fileName()};
    window->openFile();
    ImportDialog *d = visibleImportDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(window->getAllProteins()->size(), 2);
    EXPECT_FLOAT_EQ(Protein::getMinSignal(), 0.4f);
    EXPECT_FLOAT_EQ(Protein::getMaxSignal(), 0.6f);
    d->cb_spp->setChecked(false);
    listener.texts.clear();
    d->button_OK_actionPerformed();
    ASSERT_TRUE(
        waitFor([&] { return listener.texts.contains(QStringLiteral("STDPROTEINIMPORT")); }));
    ASSERT_EQ(window->getAllProteins()->size(), 1);
    EXPECT_NE(window->getAllProteins()->get(0), saved[0]);
    EXPECT_NE(window->getAllProteins()->get(0), saved[1]);
    EXPECT_EQ(Protein::getMinSignal(), -1.0f);
    EXPECT_EQ(Protein::getMaxSignal(), -1.0f);
    window->setRcIn(QString());
    window->setRcOut(QString());
}

TEST_F(MenusTest, OpenKeepsTheProjectOnEveryCancelAndReplacesItOnceTheFileIsTaken)
{
    const QString fasta = testsupport::testDataFile(QStringLiteral("fasta/NC_005816.faa"));
    const QString embl = testsupport::testDataFile(QStringLiteral("embl/AE017046.embl"));
    ASSERT_TRUE(QFileInfo::exists(fasta));
    ASSERT_TRUE(QFileInfo::exists(embl));
    QFile notes(dir.filePath("notes.dat"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("just some notes\nwithout any header\n");
    notes.close();

    // The project: two proteins with CAI values, a group with its window and
    // another registered window.
    const auto ps = load({"keep1", "keep2"});
    ps[0]->setSignal(0.0001f);
    ps[1]->setSignal(0.9999f);
    ps[1]->setSignal(QStringLiteral("Array Experiment 1"), 4.0f);
    window->newGroup(QStringLiteral("kept group"), std::vector<ProteinPtr>{ps[0]});
    window->addDialog(new QWidget(nullptr, Qt::Window));
    ASSERT_EQ(window->getWindowList()->size(), 2);
    const QString project = dir.filePath("kept.pnr");
    prompter->files = {project};
    window->saveFile();
    ASSERT_TRUE(waitFor([&] { return window->getLock() == 0; }));
    ASSERT_TRUE(QFileInfo::exists(project));

    auto expectProjectKept = [&] {
        EXPECT_EQ(window->getAllProteins()->proteins(), ps);
        EXPECT_EQ(window->getVisibleProteins()->size(), 2);
        ASSERT_EQ(window->getGroups()->size(), 2);
        EXPECT_EQ(window->getGroups()->get(0).get(), window->getAllProteins());
        const auto kept = window->getGroups()->get(1);
        EXPECT_EQ(kept->getGroupName(), QStringLiteral("kept group"));
        EXPECT_EQ(kept->proteins(), std::vector<ProteinPtr>{ps[0]});
        EXPECT_EQ(window->getWindowList()->size(), 2);
        EXPECT_FLOAT_EQ(Protein::getMinSignal(), 0.0001f);
        EXPECT_FLOAT_EQ(Protein::getMaxSignal(), 0.9999f);
        EXPECT_FLOAT_EQ(Protein::getMaxSignal(QStringLiteral("Array Experiment 1")), 4.0f);
    };

    // What the user does in the import dialog.
    enum class InDialog { Nothing, Cancel, Close, CancelWhileImporting, CloseWhileImporting };
    const struct {
        const char *what;
        Prompter::Answer lose;
        QString file;
        InDialog act;
        QStringList boxes; // kind and title of each box, in order
    } cases[] = {
        {"No to losing the data", Prompter::Answer::No, fasta, InDialog::Nothing,
         {"question New Project"}},
        {"file choice cancelled", Prompter::Answer::Yes, QString(), InDialog::Nothing,
         {"question New Project", "file Open"}},
        {"unknown file type", Prompter::Answer::Yes, notes.fileName(), InDialog::Nothing,
         {"question New Project", "file Open", "message Error"}},
        {"import dialog cancelled", Prompter::Answer::Yes, fasta, InDialog::Cancel,
         {"question New Project", "file Open", "question Cancel protein import"}},
        {"import dialog closed", Prompter::Answer::Yes, fasta, InDialog::Close,
         {"question New Project", "file Open"}},
        {"import cancelled while running", Prompter::Answer::Yes, fasta,
         InDialog::CancelWhileImporting,
         {"question New Project", "file Open", "question Cancel protein import"}},
        {"import dialog closed while running", Prompter::Answer::Yes, fasta,
         InDialog::CloseWhileImporting, {"question New Project", "file Open"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompter->shown.clear();
        prompter->answers = {c.lose, Prompter::Answer::Yes};
        prompter->files.clear();
        if (!c.file.isEmpty())
            prompter->files = {c.file};
        window->openFile();
        ImportDialog *d = visibleImportDialog();
        ASSERT_EQ(d != nullptr, c.act != InDialog::Nothing);
        if (d) {
            // The project is still there while the user decides.
            expectProjectKept();
            QPointer<StandardImporter> running;
            if (c.act == InDialog::CancelWhileImporting || c.act == InDialog::CloseWhileImporting) {
                d->cb_spp->setChecked(false);
                d->button_OK_actionPerformed();
                running = d->getStandardImporter();
                ASSERT_TRUE(running);
            }
            if (c.act == InDialog::Cancel || c.act == InDialog::CancelWhileImporting)
                d->button_cancel_actionPerformed();
            else
                d->close();
            // A running import ends and its proteins are dropped.
            ASSERT_TRUE(waitFor([&] { return running.isNull() && !visibleImportDialog(); }));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QStringList boxes;
        for (const auto &b : prompter->shown)
            boxes << b.kind + QLatin1Char(' ') + b.title;
        EXPECT_EQ(boxes, c.boxes);
        expectProjectKept();
    }

    // An accepted import replaces the project: its groups and windows go, and
    // the signal ranges are those of the imported proteins alone.
    prompter->shown.clear();
    prompter->answers = {Prompter::Answer::Yes};
    prompter->files = {embl};
    listener.texts.clear();
    window->openFile();
    ImportDialog *d = visibleImportDialog();
    ASSERT_TRUE(d);
    ASSERT_TRUE(waitFor([&] { return d->combo_group->currentIndex() == 2; }));
    expectProjectKept();
    d->cb_spp->setChecked(false);
    d->cb_codonbias->setChecked(true);
    d->button_OK_actionPerformed();
    ASSERT_TRUE(
        waitFor([&] { return listener.texts.contains(QStringLiteral("STDPROTEINIMPORT")); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<ProteinPtr> imported = window->getAllProteins()->proteins();
    ASSERT_EQ(imported.size(), 10u);
    float lowest = 2.0f, highest = -2.0f;
    for (const ProteinPtr &p : imported) {
        EXPECT_EQ(std::find(ps.begin(), ps.end(), p), ps.end());
        const float cai = p->getSignal();
        ASSERT_GT(cai, 0.0001f);
        ASSERT_LT(cai, 0.9999f);
        lowest = std::min(lowest, cai);
        highest = std::max(highest, cai);
    }
    EXPECT_FLOAT_EQ(Protein::getMinSignal(), lowest);
    EXPECT_FLOAT_EQ(Protein::getMaxSignal(), highest);
    EXPECT_EQ(Protein::getMaxSignal(QStringLiteral("Array Experiment 1")), -1.0f);
    EXPECT_EQ(window->getVisibleProteins()->size(), 10);
    ASSERT_EQ(window->getGroups()->size(), 1);
    EXPECT_EQ(window->getGroups()->get(0).get(), window->getAllProteins());
    EXPECT_EQ(window->getWindowList()->size(), 0);

    // A project file chosen replaces the imported proteins with its own.
    prompter->answers = {Prompter::Answer::Yes};
    prompter->files = {project};
    listener.texts.clear();
    window->openFile();
    ASSERT_TRUE(waitFor([&] {
        return listener.texts.contains(QStringLiteral("PNRIMPORT")) && window->getLock() == 0;
    }));
    QStringList names;
    for (const ProteinPtr &p : window->getAllProteins()->proteins())
        names << p->getShortName();
    EXPECT_EQ(names, (QStringList{"keep1", "keep2"}));
    QStringList groups;
    for (const auto &g : *window->getGroups())
        groups << g->getGroupName();
    EXPECT_TRUE(groups.contains(QStringLiteral("kept group")));
    EXPECT_FLOAT_EQ(Protein::getMinSignal(), 0.0001f);
    EXPECT_FLOAT_EQ(Protein::getMaxSignal(), 0.9999f);
    window->setRcIn(QString());
    window->setRcOut(QString());
}

TEST_F(MenusTest, InfoPanelForgetsAProteinThatLeavesTheModel)
{
    const QString project = dir.filePath("info.pnr");
    const struct {
        const char *what;
        bool inOtherGroup;
        std::function<void()> act;
        bool stays;
    } cases[] = {
        {"Remove", false, [&] { window->removeSelected(); }, false},
        {"Remove, kept by another group", true, [&] { window->removeSelected(); }, true},
        {"New", false,
         [&] {
             prompter->answers = {Prompter::Answer::Yes};
             window->newProject();
         },
         false},
        {"Open", false,
         [&] {
             prompter->answers = {Prompter::Answer::Yes};
             prompter->files = {project};
             listener.texts.clear();
             window->openFile();
             // The loader's last step, releasing the busy counter, comes after
             // the merge; the window must outlive it.
             ASSERT_TRUE(waitFor([&] {
                 return listener.texts.contains(QStringLiteral("PNRIMPORT")) && window->getLock() == 0;
             }));
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        window->clearProject();
        const auto ps = load({"shown", "other"});
        if (!QFileInfo::exists(project)) {
            prompter->files = {project};
            window->saveFile();
            ASSERT_TRUE(waitFor([&] { return window->getLock() == 0; }));
        }
        if (c.inOtherGroup)
            window->newGroup(QStringLiteral("holder"), std::vector<ProteinPtr>{ps[1], ps[0]});
        for (int row = 0; row < 2; ++row)
            if (window->getSorter()->getObjectAt(row) == ps[0])
                selectRows({row});
        ASSERT_EQ(window->pinfo_shortname->text(), QStringLiteral("shown"));
        c.act();
        EXPECT_EQ(window->pinfo_shortname->text().isEmpty(), !c.stays);
        EXPECT_EQ(window->pinfo_name->text().isEmpty(), !c.stays);
    }
    window->setRcIn(QString());
    window->setRcOut(QString());
}

TEST_F(MenusTest, ClosingAQuestionBoxGoesOnWhereTheCommandSaysSo)
{
    // The scripted prompter of the fixture is replaced here; the test uses
    // its own from now on.
    auto own = std::make_unique<RealQuestions>();
    // Ownership passes to the Prompter with the next call. The plain pointer is kept for reading
    // the record and is good only while this instance is installed.
    RealQuestions *boxes = own.get();
    Prompter::setInstance(std::move(own));
    int ended = 0;
    ProteinGel::setTerminator([&](int) { ++ended; });
    const QString existing = dir.filePath("there.pnr");
    // Each case has its own proof that the command went on: the model is empty, a file box
    // followed, the save has raised the counter, or the exit question came after the warning.
    const struct {
        const char *what;
        std::function<void()> command;
        std::function<bool()> wentOn;
    } cases[] = {
        {"New", [&] { window->newProject(); }, [&] { return window->getAllProteins()->isEmpty(); }},
        {"Open", [&] { window->openFile(); },
         [&] { return boxes->shown.size() == 2 && boxes->shown[1].kind == QLatin1String("file"); }},
        {"Overwrite",
         [&] {
             boxes->files = {existing};
             window->saveFile();
         },
         [&] { return window->getLock() == 1; }},
        {"exit warning",
         [&] {
             window->lockGUI(true);
             window->exit();
         },
         [&] {
             return boxes->shown.size() == 2 && boxes->shown[1].title == QLatin1String("Exit");
         }},
    };
    // An empty file is enough: the overwrite question depends only on the file being there.
    QFile(existing).open(QIODevice::WriteOnly);
    // Every question box is closed with the window's close button.
    QTimer closer;
    // A question box blocks inside the command, so it has to be closed from a timer that runs in
    // the box's own event loop. The same timer serves every box that comes up, including the
    // second one of the exit case.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            box && box->isVisible())
            box->close();
    });
    closer.start(10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // New and Open ask only when there is something to lose, so a protein is loaded in each
        // round.
        load({"q1"});
        boxes->shown.clear();
        c.command();
        // Has to be checked straight after the command. The save ends by itself, and after the
        // wait below the counter would be 0 again.
        EXPECT_TRUE(c.wentOn());
        // The test's own busy mark goes; a save that went on ends by itself.
        if (window->getLock() > 0 && QLatin1String(c.what) == QLatin1String("exit warning"))
            window->lockGUI(false);
        ASSERT_TRUE(waitFor([&] { return window->getLock() == 0; }));
        bool asked = false;
        for (const auto &b : boxes->shown)
            asked = asked || b.kind == QLatin1String("question");
        EXPECT_TRUE(asked);
    }
    // Closing the plain exit question does not end the program.
    EXPECT_EQ(ended, 0);
    QApplication::processEvents();
    window->setRcOut(QString());
}

TEST_F(MenusTest, MenuMnemonicsAndStandardKeysBesideTheAccelerators)
{
    window->show();
    window->activateWindow();
    // Shortcuts and mnemonics reach only the active window, so the key events below would be lost
    // without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // No mnemonic uses the letter of an Alt accelerator.
    QList<QKeySequence> accelerators;
    // Collects the shortcuts of all the actions in the window, the standard keys included, so a
    // new accelerator is checked here without being listed.
    for (QAction *a : window->findChildren<QAction *>())
        accelerators += a->shortcuts();
    for (QAction *m : window->Main_Menu->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(m->text());
        ASSERT_FALSE(mnemonic.isEmpty()) << shownTitle(m).toStdString();
        EXPECT_FALSE(accelerators.contains(mnemonic)) << shownTitle(m).toStdString();
    }

    // Settings opens with N because Alt+S already saves. The other menus use their first letter,
    // none of which is an accelerator.
    const struct {
        const char *what;
        Qt::Key key;
        QMenu *menu;
    } menus[] = {{"File", Qt::Key_F, window->menuFile},
                 {"Protein", Qt::Key_P, window->menuProtein},
                 {"Settings", Qt::Key_N, window->menuSettings},
                 {"Tools", Qt::Key_T, window->menuTools},
                 {"Help", Qt::Key_H, window->menuHelp}};
    for (const auto &m : menus) {
        SCOPED_TRACE(m.what);
        QTest::keyClick(window.get(), m.key, Qt::AltModifier);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activePopupWidget() == m.menu; }, 2000));
        // Escape closes the menu, a second one leaves the menu bar.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTest::keyClick(window->Main_Menu, Qt::Key_Escape);
        // The menu has to be gone before the next round, as an open pop-up would take the next key
        // itself.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, 2000));
    }

    const struct {
        const char *what;
        QKeySequence key;
        const char *kind;
        const char *title;
    } keys[] = {{"Alt+L", QKeySequence(Qt::ALT | Qt::Key_L), "file", "Open"},
                {"Alt+S", QKeySequence(Qt::ALT | Qt::Key_S), "file", "Save"},
                {"Open", QKeySequence(QKeySequence::Open), "file", "Open"},
                {"Save", QKeySequence(QKeySequence::Save), "file", "Save"},
                {"Quit", QKeySequence(QKeySequence::Quit), "question", "Exit"}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.what);
        // Some platforms have no standard key for a command (Quit on the
        // Windows scheme of the off-screen platform).
        if (k.key.isEmpty())
            continue;
        prompter->shown.clear();
        // No is scripted for the Quit question. Nothing is loaded and no file is scripted, so Open
        // and Save show only their file box and end as cancelled.
        prompter->answers = {Prompter::Answer::No};
        QTest::keySequence(window.get(), k.key);
        // Exactly one box also proves that the key is not shared: Qt treats a shortcut held by two
        // actions as ambiguous and triggers neither, which would leave this at 0.
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].kind, QLatin1String(k.kind));
        EXPECT_EQ(prompter->shown[0].title, QLatin1String(k.title));
    }

    // Print opens the print dialog.
    bool printDialog = false;
    // Has to be armed before the key is sent, as the print dialog blocks until it is closed. It is
    // rejected, so nothing is printed.
    whenModalShown([&](QWidget *box) {
        printDialog = qobject_cast<QPrintDialog *>(box) != nullptr;
        if (auto *d = qobject_cast<QDialog *>(box))
            d->reject();
    });
    QTest::keySequence(window.get(), QKeySequence(QKeySequence::Print));
    EXPECT_TRUE(printDialog);
}

namespace
{

// Runs action, whose command shows a modal dialog, and hands that dialog to
// inspect once it shows; returns whether a dialog showed.
bool withModalDialog(QAction *action, const std::function<void(QDialog *)> &inspect)
{
    bool shown = false;
    // Queued first and run from within the dialog's event loop, since trigger() returns only after
    // the dialog has closed. It follows that inspect has to close the dialog it is given.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        shown = true;
        inspect(d);
    });
    action->trigger();
    // Dialogs marked for deletion are destroyed now, so that the next call does not find the old
    // one still among the widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shown;
}

} // namespace

TEST_F(MenusTest, SettingsAndExportEntriesOpenTheirDialogsOverTheWindow)
{
    struct Case {
        const char *menu;
        const char *item;
        const char *title;
        const char *type;
    };
    const Case cases[] = {{"File", "Export", "Export", "pelnora::Export_Dialog"},
                          {"Settings", "Preferences...", "Gel Settings", "pelnora::Settings_Dialog"},
                          {"Settings", "Set pH/MW", "Format Axis", "pelnora::Axis_Setting"},
                          {"Settings", "Set Look&&Feel", "Look & Feel", "pelnora::LookAndFeelDialog"}};
    const QString styleBefore = QApplication::style()->name();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *a = findAction(findMenu(window->Main_Menu, QLatin1String(c.menu)), QLatin1String(c.item));
        ASSERT_NE(a, nullptr);
        const bool shown = withModalDialog(a, [&](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), QLatin1String(c.title));
            // The name in the meta-object includes the namespace, hence the "pelnora::" in the
            // table.
            EXPECT_STREQ(d->metaObject()->className(), c.type);
            EXPECT_EQ(d->parentWidget(), window.get());
            EXPECT_TRUE(d->isModal());
            // Each of the dialogs has to offer a button with exactly the text "Cancel". Clicking
            // it is what ends the modal loop.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("Cancel"))
                    b->click();
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // The style belongs to the whole application, so a cancelled theme dialog must leave it as it
    // was.
    EXPECT_EQ(QApplication::style()->name(), styleBefore);
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST_F(MenusTest, AxisDialogOfTheWindowResetsTheRunningTime)
{
    // A running time other than 100 is set first, otherwise the reset by the dialog could not be
    // seen.
    window->setSlider(250);
    QAction *a = findAction(findMenu(window->Main_Menu, QStringLiteral("Settings")), QStringLiteral("Set pH/MW"));
    const bool shown = withModalDialog(a, [](QDialog *d) {
        auto *axis = qobject_cast<Axis_Setting *>(d);
        ASSERT_NE(axis, nullptr);
        axis->ph1->setText(QStringLiteral("4"));
        axis->ph2->setText(QStringLiteral("9"));
        axis->mass1->setText(QStringLiteral("10"));
        axis->mass2->setText(QStringLiteral("200"));
        axis->OK_Button->click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(window->time_slider->value(), 100);
    EXPECT_EQ(window->time_label->text(), QStringLiteral("Running time: 100 %"));
    gel *g = window->getGelPanel()->getGel();
    EXPECT_FLOAT_EQ(g->getPh1(), 4.0f);
    EXPECT_FLOAT_EQ(g->getPh2(), 9.0f);
    // The dialog takes masses in thousands: 200 in the field is 200000 in the gel. The small
    // tolerance allows for rounding on the way.
    EXPECT_NEAR(g->getMass2(), 200000.0f, 5.0f);
    EXPECT_FLOAT_EQ(g->getCorrection(), 1.0f);
}

TEST_F(MenusTest, TheChosenThemeIsStoredAtExit)
{
    // Choosing a theme changes the style and the palette of the whole application. Both are kept
    // here and put back at the end, so that later tests run with the usual look.
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    QAction *a = findAction(findMenu(window->Main_Menu, QStringLiteral("Settings")), QStringLiteral("Set Look&&Feel"));
    const bool shown = withModalDialog(a, [](QDialog *d) {
        auto *laf = qobject_cast<LookAndFeelDialog *>(d);
        ASSERT_NE(laf, nullptr);
        laf->Selector->setCurrentText(QStringLiteral("Liquid"));
        laf->OK_Button->click();
    });
    EXPECT_TRUE(shown);
    prompter->answers = {Prompter::Answer::Yes};
    // The fixture's terminator does nothing, so exit() saves the settings and returns. The
    // relative name "pnr.conf" then leads to the temporary folder that the fixture made the
    // working one.
    window->exit();
    EXPECT_EQ(ProteinGelSettings::readXML(QStringLiteral("pnr.conf")).getLaf().value_or(QString()),
              QStringLiteral("Liquid"));
    QApplication::setStyle(QStyleFactory::create(styleBefore));
    QApplication::setPalette(paletteBefore);
}

TEST_F(MenusTest, GelSizeOfThePreferencesMakesTheGelViewScroll)
{
    window->show();
    QAction *a = findAction(findMenu(window->Main_Menu, QStringLiteral("Settings")), QStringLiteral("Preferences..."));
    const bool shown = withModalDialog(a, [](QDialog *d) {
        auto *s = qobject_cast<Settings_Dialog *>(d);
        ASSERT_NE(s, nullptr);
        s->gel_x->setText(QStringLiteral("1500"));
        s->gel_y->setText(QStringLiteral("1200"));
        s->OK_Button->click();
    });
    EXPECT_TRUE(shown);
    // The new size reaches the panel through posted layout events, so they have to run before its
    // width and height are read.
    QCoreApplication::processEvents();
    PrintableGelPanel *panel = window->getGelPanel();
    EXPECT_EQ(panel->sizeHint(), QSize(1500, 1200));
    EXPECT_GE(panel->width(), 1500);
    EXPECT_GE(panel->height(), 1200);
    // The window is 800 wide, so a panel of 1500 cannot fit. The view has to stay small and
    // scroll; it must neither grow with the panel nor squeeze it.
    EXPECT_LT(window->gel_scroll->viewport()->width(), 1500);
    // The gel inside has to grow with its panel. The limit lies well below 1500 because the gel
    // need not fill the panel's whole width.
    EXPECT_GT(window->getGelPanel()->getGel()->width(), 1000);
    window->hide();
}
