// The windows beside the program: the start wizard and its standard page,
// the empty protein menu, the list and drawing test windows, and the two
// older entry points that frame the main window.

#include "app/ListTest.h"
#include "app/PNRStarter.h"
#include "app/Panel_Standard.h"
#include "app/ProteinGel.h"
#include "app/ProteinMenu.h"
#include "app/Start.h"
#include "app/StartWindow.h"
#include "app/StartWizzard.h"
#include "app/testGraphics.h"
#include "base/Prompter.h"
#include "gel/DragDropProtList.h"
#include "model/CombiList.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"

using namespace pelnora;

namespace
{

// Runs the deferred deletions now.
void deleteLaterNow()
{
    // deleteLater only posts an event, which would otherwise wait for an event loop that these
    // tests do not run. The null receiver means the deletions of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads the display text in row order from the column the view shows, so it gives what the user
// sees, not what the model holds elsewhere. The view must have a model.
QStringList shownTexts(const QListView *view)
{
    QStringList out;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, view->modelColumn()).data().toString();
    return out;
}

// A working folder of its own and scripted boxes, for tests that build the
// main window.
class MainWindowFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ProteinGel::setTerminator([](int) {});
    }
    void TearDown() override
    {
        // Windows closed by the test may still be waiting for deletion. They have to go while the
        // replaced terminator and the temporary folder are still in place.
        deleteLaterNow();
        ProteinGel::setTerminator(nullptr);
        QDir::setCurrent(oldDir);
    }
    QTemporaryDir dir;
    QString oldDir;
    ScopedScriptedPrompter prompter;
};

} // namespace

TEST(StartWizzard, ShowsTheWelcomeAndFourChoicesWithTheStandardGelChosen)
{
    StartWizzard w;
    EXPECT_EQ(w.l_title->text(), QStringLiteral("Welcome to the Pelnora Wizzard !"));
    // QFont gives back the family that was asked for, not the one the system found, so this check
    // holds on machines without that font.
    const QFont f = w.l_title->font();
    EXPECT_EQ(f.family(), QStringLiteral("Comic Sans MS"));
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(f.pointSize(), 24);
    EXPECT_FALSE(w.l_picture->pixmap().isNull());

    struct Choice {
        QRadioButton *button;
        const char *text;
    };
    // The rows stand in the order in which the buttons are expected in the group, because the loop
    // below compares them by position.
    const std::vector<Choice> choices = {
        {w.rb_stndard,
         "<html><p><font size=+1 color='blue'>Create standard virtual 2D gel</font></p><p>Choose "
         "this option for creating an interactive virtual 2D gel. Protein sequences can either "
         "be imported via the internet or be presented as FASTA or EMBL file.</p></html>"},
        {w.rb_overlay,
         "<html><p><font size=+1 color='blue'>Overlay an experimental 2D gel with a virtual "
         "one</font></p><p>Choose this option if you'd like to overlay an existing "
         "experimentally obtained 2D gel with a virtual one.You need a scanned experimental 2D "
         "gel and the sequence data of your examined organism. However Pelnora is able to "
         "import most sequence data via the internet. </p></html>"},
        {w.rb_subproteome,
         "<html><p><font size=+1 color='blue'>Visualise a subproteome </font></p><p>Import "
         "protein sequence data and predict the membrane subproteome or the secretome.Protein "
         "sequences can either be imported via the internet or be presented as FASTA or EMBL "
         "file.</p></html>"},
        {w.rb_signal,
         "<html><p><font size=+1 color='blue'>Visualise a proteome considering expression "
         "data</font></p><p>Choose this option if you'd like to simulate the spot size based on "
         "either microarraydata or on codon usage adaptation index.</p></html>"},
    };
    const QList<QAbstractButton *> group = w.buttonGroup->buttons();
    // Stops the test on a wrong count, since the loop then indexes the group by the rows of the
    // table.
    ASSERT_EQ(group.size(), 4);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        EXPECT_EQ(group[static_cast<int>(i)], choices[i].button);
        EXPECT_EQ(w.choiceText(choices[i].button), QString::fromUtf8(choices[i].text)) << i;
    }
    EXPECT_TRUE(w.rb_stndard->isChecked());
    EXPECT_TRUE(w.buttonGroup->exclusive());
    EXPECT_EQ(w.cb_dontshow->text(), QStringLiteral("Don't show this wizzard again."));
    EXPECT_FALSE(w.cb_dontshow->isChecked());
    EXPECT_EQ(w.b_next->text(), QStringLiteral("Next"));
    EXPECT_EQ(w.b_close->text(), QStringLiteral("Close"));
}

TEST(StartWizzard, ClickingAChoiceTextChoosesItsButton)
{
    StartWizzard w;
    w.show();
    QLabel *overlayText = nullptr;
    // The label has no member of its own to reach it by, so it is found by its text, which differs
    // between the choices.
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->text() == w.choiceText(w.rb_overlay))
            overlayText = l;
    ASSERT_TRUE(overlayText);
    // The click goes to the label, not to the radio button, so the label has to pass the choice
    // on. The exclusive group then unchecks the standard gel.
    QTest::mouseClick(overlayText, Qt::LeftButton);
    EXPECT_TRUE(w.rb_overlay->isChecked());
    EXPECT_FALSE(w.rb_stndard->isChecked());
}

TEST(StartWizzard, NextDoesNothingAndCloseDisposesTheFrame)
{
    // A QPointer turns null when its object is destroyed, which is how the test tells a disposed
    // frame from a hidden one.
    QPointer<QWidget> frame = StartWizzard::main();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("test"));
    EXPECT_TRUE(frame->isVisible());
    StartWizzard *w = frame->findChild<StartWizzard *>();
    ASSERT_TRUE(w);
    // A choice other than the default is made first, so that a Next which reset the page would be
    // noticed.
    w->rb_signal->setChecked(true);
    w->b_next->click();
    // Carried out here so that a deletion asked for by Next would show up in the next check
    // instead of staying pending.
    deleteLaterNow();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(w->rb_signal->isChecked());

    w->b_close->click();
    // The wizard is a child of the frame and is destroyed with it, so w must not be used from here
    // on.
    deleteLaterNow();
    EXPECT_TRUE(frame.isNull());
}

TEST(StartWizzard, CloseDisposesAWizardThatIsItsOwnWindow)
{
    // Without a parent the wizard is its own top-level window, and Close has to dispose the wizard
    // itself. It is made with new because that disposal deletes it; an object on the stack would
    // be destroyed twice.
    QPointer<StartWizzard> w = new StartWizzard;
    w->show();
    w->b_close->click();
    deleteLaterNow();
    EXPECT_TRUE(w.isNull());
}

TEST_F(MainWindowFolder, StandardPageRegistersAsListenerOnlyForTheFileImport)
{
    ProteinGel master;
    // Held by pointer so that the page can be destroyed while the main window lives on, which the
    // end of the test needs.
    auto page = std::make_unique<Panel_Standard>(&master);
    EXPECT_EQ(page->l_title->text(), QStringLiteral("Standard Virtual 2D Gel "));
    EXPECT_EQ(page->buttonText(page->b_file),
              QStringLiteral("<html><font size=+1 color='blue'><p>Import proteomic sequence data "
                             "from file</p></font>"));
    EXPECT_EQ(page->buttonText(page->b_xml),
              QStringLiteral("<html><font size=+1 color='blue'><p>Import proteomics sequence data "
                             "using XML-transport</p></font></html>"));
    for (QPushButton *b : {page->b_file, page->b_xml}) {
        // The buttons carry their picture and text as child labels, so the picture is looked for
        // there; one label with a pixmap is enough.
        const QList<QLabel *> labels = b->findChildren<QLabel *>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [](QLabel *l) { return !l->pixmap().isNull(); }));
    }
    EXPECT_FALSE(page->l_file->text().isEmpty());
    EXPECT_FALSE(page->l_xml->text().isEmpty());
    EXPECT_EQ(page->getMaster(), &master);

    page->show();
    // The XML button is tried first, while no listener is set, so that a registration by it could
    // not be hidden by that of the file button.
    QTest::mouseClick(page->b_xml, Qt::LeftButton);
    EXPECT_EQ(master.getListener(), nullptr);
    // A click on the text inside the button reaches the button.
    QLabel *text = page->b_file->findChild<QLabel *>(QStringLiteral("text"));
    ASSERT_TRUE(text);
    // geometry() is in the coordinates of the label's parent. They match the click position as
    // long as the label sits directly in the button.
    QTest::mouseClick(page->b_file, Qt::LeftButton, {}, text->geometry().center());
    EXPECT_EQ(master.getListener(), page.get());
    page->operationFinished(QStringLiteral("STDPROTEINIMPORT"));

    // Gone, the page is no longer told anything.
    page.reset();
    // The page's destructor has to take itself out, or the main window would keep a pointer to a
    // destroyed listener.
    EXPECT_EQ(master.getListener(), nullptr);
}

TEST_F(MainWindowFolder, StandardPageLeavesAnotherListenerInPlace)
{
    ProteinGel master;
    RecordingListener other;
    {
        Panel_Standard page(&master);
        // The page is alive but is not the listener. When the block ends, its destructor may clear
        // the listener only if that is the page itself, so the other one has to survive.
        master.setListener(&other);
    }
    EXPECT_EQ(master.getListener(), &other);
    // Without a main window the file import does nothing.
    Panel_Standard alone(nullptr);
    // Called directly, without a click, to reach the path with a null main window; the call has to
    // return without touching it.
    alone.b_file_actionPerformed();
    EXPECT_EQ(alone.getMaster(), nullptr);
}

TEST(Panel_Standard, MainShowsThePageInAFrameTitledTest)
{
    QPointer<QWidget> frame = Panel_Standard::main();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("test"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->findChild<Panel_Standard *>());
    frame->close();
    // Closing the frame deletes it through a deferred deletion, so the pointer is checked only
    // after that has been carried out.
    deleteLaterNow();
    EXPECT_TRUE(frame.isNull());
}

TEST(ProteinMenu, ConstructorsOnlyPassTheirArguments)
{
    QWidget parent;
    ProteinMenu plain(&parent);
    EXPECT_EQ(plain.parentWidget(), &parent);
    EXPECT_TRUE(plain.title().isEmpty());
    ProteinMenu titled(QStringLiteral("Protein"));
    EXPECT_EQ(titled.title(), QStringLiteral("Protein"));
    EXPECT_FALSE(titled.isTearOffEnabled());
    ProteinMenu tearOff(QStringLiteral("Tear"), true);
    EXPECT_EQ(tearOff.title(), QStringLiteral("Tear"));
    EXPECT_TRUE(tearOff.isTearOffEnabled());
    QAction action(QIcon(QStringLiteral(":/icons/protein.gif")), QStringLiteral("From action"));
    // An action without a tooltip of its own reports its text instead. A different tip shows that
    // the menu took over the tooltip and not just the title.
    action.setToolTip(QStringLiteral("tip"));
    ProteinMenu fromAction(&action);
    EXPECT_EQ(fromAction.title(), QStringLiteral("From action"));
    EXPECT_EQ(fromAction.toolTip(), QStringLiteral("tip"));
    EXPECT_FALSE(fromAction.icon().isNull());
    for (const ProteinMenu *m : {&plain, &titled, &tearOff, &fromAction})
        EXPECT_TRUE(m->actions().isEmpty());
}

TEST(ListTest, BothListsShowTheShortNamesOfTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("test.fasta"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two headers have the form with bars and one is a plain word, so the short names are formed
    // from both kinds.
    f.write(">sp|P1|ONE_TEST first\nMKVLA\n>sp|P2|TWO_TEST second\nMQQQ\n>third\nMAA\n");
    // Closing writes out the buffered bytes; the window reads the file by its path right
    // afterwards.
    f.close();
    QString error;
    QPointer<QWidget> window = test::main(file, &error);
    ASSERT_TRUE(window) << error.toStdString();
    auto *w = qobject_cast<test *>(window.data());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->test1->objectName(), QStringLiteral("test1"));
    EXPECT_EQ(w->test2->objectName(), QStringLiteral("test2"));
    // The expected names come from the records themselves, so the test does not depend on how a
    // short name is formed.
    QStringList expected;
    for (const ProteinPtr &p : *w->getModel1())
        expected << p->getShortName();
    ASSERT_EQ(expected.size(), 3);
    // Guards the comparisons below: without it, lists full of blank rows would count as equal. An
    // empty string in the list matches the null QString used here.
    EXPECT_FALSE(expected.contains(QString()));
    EXPECT_EQ(shownTexts(w->test1), expected);
    EXPECT_EQ(shownTexts(w->test2), expected);
    // The two lists share the records, not the list.
    EXPECT_NE(w->getModel1(), w->getModel2());
    // The same pointer in both models: a change to a protein made through one list is seen through
    // the other.
    EXPECT_EQ(w->getModel1()->get(0), w->getModel2()->get(0));
    window->close();
    deleteLaterNow();
    EXPECT_TRUE(window.isNull());
}

TEST(ListTest, AMissingFileGivesNoWindow)
{
    QString error;
    // Failure is reported in two ways that belong together: a null window, and a message in the
    // caller's string that names the path.
    EXPECT_EQ(test::main(QStringLiteral("/nonexistent/test.fasta"), &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Cannot read /nonexistent/test.fasta"));
}

TEST(testGraphics, PaintsThreeRectanglesOneSeeThrough)
{
    QPointer<QWidget> frame = testGraphics::main();
    ASSERT_TRUE(frame);
    testGraphics *panel = frame->findChild<testGraphics *>();
    ASSERT_TRUE(panel);
    const QImage image = panel->grab().toImage();
    ASSERT_GE(image.width(), 150);
    ASSERT_GE(image.height(), 150);
    const QColor background = image.pixelColor(180, 180);
    // The colour expected where a rectangle of 30 percent opacity lies over another colour. For
    // blue over red, red is 0.7 * 255 = 178.5, green is 0 and blue is 0.3 * 255 = 76.5.
    auto blend = [](const QColor &over, const QColor &under) {
        auto mix = [](int a, int b) { return 0.3 * a + 0.7 * b; };
        return std::array<double, 3>{mix(over.red(), under.red()), mix(over.green(), under.green()),
                                     mix(over.blue(), under.blue())};
    };
    // A difference of up to 2 per channel is let through, because the painter works in whole
    // numbers: 178.5 may come out as 178 or 179.
    auto near = [](const QColor &c, const std::array<double, 3> &e) {
        return std::abs(c.red() - e[0]) <= 2 && std::abs(c.green() - e[1]) <= 2 &&
               std::abs(c.blue() - e[2]) <= 2;
    };
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, 90), QColor(Qt::green));
    // Together with the next check this fixes the right edge of the red rectangle: column 99 is
    // the last red one and column 100 is already background.
    EXPECT_EQ(image.pixelColor(99, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(100, 10), background);
    // At (90, 90) the blue lies over the red rectangle, at (120, 120) over the bare background.
    // Two different results from one blue show that it is really blended.
    EXPECT_TRUE(near(image.pixelColor(90, 90), blend(Qt::blue, Qt::red)));
    EXPECT_TRUE(near(image.pixelColor(120, 120), blend(Qt::blue, background)));
    EXPECT_EQ(image.pixelColor(131, 131), background);
    delete frame.data();
}

TEST_F(MainWindowFolder, OlderStartFramesAStandaloneMainWindowAfterItsSplash)
{
    // A main window built directly is not standalone; the temporary is destroyed at the end of
    // this statement, before the framed one is made.
    EXPECT_FALSE(ProteinGel().standalone());
    QPointer<QWidget> frame = Start::main();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->size(), QSize(800, 600));
    ProteinGel *window = frame->findChild<ProteinGel *>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->standalone());
    // The main window sits inside the frame as a child widget, so it is not a top-level window
    // itself.
    EXPECT_FALSE(window->isWindow());
    // The splash showed the program logo and is gone.
    QList<StartWindow *> splashes;
    // Nothing hands out the splash, so it is searched for among the top-level widgets. It may
    // still exist here, waiting for deletion, but must already be hidden.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<StartWindow *>(w))
            splashes << s;
    for (StartWindow *s : splashes)
        EXPECT_FALSE(s->isVisible());
    deleteLaterNow();
    // The widgets are listed afresh, because the pointers collected above may belong to splashes
    // that have just been deleted.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<StartWindow *>(w));
    EXPECT_FALSE(QPixmap(QStringLiteral(":/icons/pelnoralogo.png")).isNull());
    frame->close();
    deleteLaterNow();
    EXPECT_TRUE(frame.isNull());
}

TEST_F(MainWindowFolder, MainWindowsOwnOlderEntryPointCentresItsFrame)
{
    QPointer<QWidget> frame = ProteinGel::main();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->size(), QSize(800, 600));
    ProteinGel *window = frame->findChild<ProteinGel *>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->standalone());
    // Built whole: the menus are there.
    EXPECT_TRUE(window->menuFile);
    // The whole screen is measured, not the area left free by task bars, and the position is
    // worked out from it, so the test holds for different screen sizes.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(frame->pos(), PNRStarter::centredPosition(screen, QSize(800, 600)));
    frame->close();
    deleteLaterNow();
    EXPECT_TRUE(frame.isNull());
}
