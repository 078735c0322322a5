// The main window's model, master interfaces, settings file, exit and the
// start-up with its splash.

#include "gel/DragDropProtList.h"
#include "app/PNRStarter.h"
#include "app/ProteinGel.h"
#include "app/StartWindow.h"
#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "gel/ColorBar.h"
#include "gel/PrintableGelPanel.h"
#include "gel/gel.h"
#include "io/PNRSave.h"
#include "io/ProteinGelSettings.h"
#include "model/ProteinImport.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressDialog>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <QLocale>
#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace pelnora;

namespace {

// Builds a record with a fixed sequence and the lower-cased name as short name. A negative
// cleavage score leaves the cleavage position unset, while the helix count is stored even at its
// default of -1.
ProteinPtr protein(const QString &name, float cleavage = -1.0f, int helices = -1)
{
    auto p = std::make_shared<Protein>(name, name.toLower(), QStringLiteral("mkvlaagiiglllssaqa"));
    if (cleavage >= 0.0f)
        p->setCleavagePosition(5, cleavage);
    p->setTMhelices(static_cast<std::int16_t>(helices));
    return p;
}

// Compares exact names in list order and hands back the first match. Without a match the result is
// a null pointer, so a test has to assert it before using the group.
ProteinGroup::GroupPtr findGroup(ProteinGroup *g, const QString &name)
{
    for (const auto &e : *g)
        if (e->getGroupName() == name)
            return e;
    return nullptr;
}

// A window in an empty working folder, with scripted boxes and an exit that
// only records its code.
class MainWindowTest : public ::testing::Test {
  protected:
    // The order matters here: the window reads pnr.conf from the current folder while it is being
    // built, so the empty folder must be current by then, or a settings file lying about elsewhere
    // would change the starting state.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Replaces the real process end, so exit() comes back to the test and its code can be
        // checked. The lambda holds this fixture, which is why TearDown takes it out again.
        ProteinGel::setTerminator([this](int code) { exitCodes << code; });
        window = std::make_unique<ProteinGel>();
        listener.window = window.get();
        // The listener can be set only on a finished window, so its texts cover what happens after
        // construction.
        window->setListener(&listener);
    }
    void TearDown() override
    {
        // Destroys the window while its folder, listener and prompter still exist. The other
        // members go later, with the fixture itself.
        window.reset();
        ProteinGel::setTerminator(nullptr);
        // Leaves the temporary folder before the destructor of dir removes it; otherwise the
        // process would stand in a deleted folder, and some platforms refuse to delete a current
        // one.
        QDir::setCurrent(oldDir);
    }

    QTemporaryDir dir;
    QString oldDir;
    // As a member it is in place before SetUp builds the window, so a box opened during
    // construction is scripted as well and cannot block the run.
    ScopedScriptedPrompter prompter;
    QList<int> exitCodes;
    RecordingListener listener;
    std::unique_ptr<ProteinGel> window;
};

} // namespace

TEST_F(MainWindowTest, StartsWithAnEmptyModelAndAllProteinsFirst)
{
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Pelnora - ")));
    // The prefix "Pelnora - " is exactly 10 characters long, so a larger size proves that
    // something follows it.
    EXPECT_GT(window->windowTitle().size(), 10);
    ASSERT_EQ(window->getGroups()->size(), 1);
    // Compares addresses: the first entry of the group list must be the very object that
    // getAllProteins() returns, not an equal copy.
    EXPECT_EQ(window->getGroups()->get(0).get(), window->getAllProteins());
    EXPECT_EQ(window->getAllProteins()->getGroupName(), QStringLiteral("all proteins"));
    EXPECT_FALSE(window->getAllProteins()->getColor().isValid());
    EXPECT_FLOAT_EQ(window->getAllProteins()->getTransparency(), 1.0f);
    EXPECT_EQ(window->getGroups()->getProteinPlot().get(), window->getVisibleProteins());
    EXPECT_TRUE(window->getVisibleProteins()->isEmpty());
    EXPECT_EQ(window->getLock(), 0);
    // The window has not been shown, so isVisible() would be false for every child. isVisibleTo()
    // asks whether the bar would appear together with its window.
    EXPECT_FALSE(window->getColorbar()->isVisibleTo(window.get()));
    EXPECT_EQ(window->getFrame(), window.get());
    EXPECT_EQ(window->getProteinList(), static_cast<QObject *>(window->getList()));
    EXPECT_EQ(ProteinGel::gel_Color, QColor(236, 233, 178));
    EXPECT_EQ(window->getAppletInfo(), QStringLiteral("Applet-Information"));
    // No settings file: reported, defaults kept.
    EXPECT_FALSE(window->getGelSetting().has_value());
}

TEST_F(MainWindowTest, ImportBuildsSecretomeAndMembraneGroupsOnce)
{
    struct Case {
        const char *name;
        float cleavage;
        int helices;
        bool secretome;
        bool membrane;
    };
    // Both limits are exclusive: a score of 0.5 and one helix join nothing, while 0.51 and two
    // helices join both groups. SIG and MEM each pass one limit, which shows that the two tests
    // are independent.
    const Case cases[] = {
        {"EDGE", 0.5f, 1, false, false}, {"BOTH", 0.51f, 2, true, true},
        {"SIG", 0.9f, 0, true, false},   {"MEM", 0.1f, 7, false, true},
        {"NONE", -1.0f, -1, false, false},
    };
    // The records go in with the same index as their case, which the checking loop below relies
    // on.
    ListSource first;
    for (const Case &c : cases)
        first.list.push_back(protein(QLatin1String(c.name), c.cleavage, c.helices));
    window->fireImport(&first);

    auto secretome = findGroup(window->getGroups(), QStringLiteral("secretome"));
    auto membrane = findGroup(window->getGroups(), QStringLiteral("membrane sub proteome"));
    ASSERT_TRUE(secretome);
    ASSERT_TRUE(membrane);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(secretome->contains(first.list[i]), cases[i].secretome);
        EXPECT_EQ(membrane->contains(first.list[i]), cases[i].membrane);
    }
    EXPECT_EQ(secretome->getColor(), QColor(Qt::black));
    EXPECT_TRUE(secretome->isVisible());
    // The two groups made by the import count as ordinary groups and do not appear among the
    // system groups.
    EXPECT_TRUE(window->getGroups()->getSystemGroups().empty());
    EXPECT_EQ(window->getAllProteins()->size(), 5);
    EXPECT_EQ(window->getVisibleProteins()->size(), 5);
    EXPECT_EQ(listener.texts, QStringList{QStringLiteral("STDPROTEINIMPORT")});

    // A second import holding an already loaded record and a new one: the
    // record is not loaded twice and the groups gain only the new protein.
    ListSource second;
    // The repeated entry is the same shared object as BOTH, and NEWSIG passes both limits with 0.8
    // and 3 helices.
    second.list = {first.list[1], protein(QStringLiteral("NEWSIG"), 0.8f, 3)};
    window->fireImport(&second);
    // Five records plus NEWSIG give 6. Secretome held BOTH and SIG, membrane held BOTH and MEM, so
    // each grows from 2 to 3. The group count stays at 3 because the existing groups are extended
    // instead of being made again.
    EXPECT_EQ(window->getAllProteins()->size(), 6);
    EXPECT_EQ(secretome->size(), 3);
    EXPECT_EQ(membrane->size(), 3);
    EXPECT_EQ(window->getGroups()->size(), 3);
    EXPECT_EQ(window->getVisibleProteins()->size(), 6);
}

TEST_F(MainWindowTest, ImportWithoutQualifyingProteinsMakesNoGroupsAndShowsHiddenOnes)
{
    ListSource src;
    // A score of 0.2 and a single helix miss both limits, and B has no prediction at all, so no
    // group has a first member and none is created.
    src.list = {protein(QStringLiteral("A"), 0.2f, 1), protein(QStringLiteral("B"))};
    // Hidden beforehand, so the later check shows that the import itself switches the record on.
    src.list[1]->setVisible(false);
    window->fireImport(&src);
    EXPECT_EQ(window->getGroups()->size(), 1);
    EXPECT_TRUE(src.list[1]->isVisible());
    EXPECT_EQ(window->getVisibleProteins()->size(), 2);
}

TEST_F(MainWindowTest, ImportSetsColourBarMaximumWhileMembraneColouringIsOn)
{
    // The colouring has to be on before the import, since the maximum is taken from the helix
    // counts while the records are merged.
    window->setMembraneColorBarEnabled(true);
    ListSource src;
    // The largest count, 9, sits in the middle, so taking the first or the last record's value
    // would fail the test.
    src.list = {protein(QStringLiteral("A"), -1, 4), protein(QStringLiteral("B"), -1, 9),
                protein(QStringLiteral("C"), -1, 1)};
    window->fireImport(&src);
    EXPECT_FLOAT_EQ(window->getColorbar()->getColorMap()->getMax(), 9.0f);
}

TEST_F(MainWindowTest, GroupImportMakesANamedGroupOrAsksForTheName)
{
    ListSource src;
    // X would qualify for both predicted groups in a plain import. That makes the missing
    // secretome group below a real sign that a group import skips this sorting.
    src.list = {protein(QStringLiteral("X"), 0.9f, 3), protein(QStringLiteral("Y"))};
    src.list[1]->setVisible(false);
    window->fireImport(&src, QStringLiteral("mine"));
    auto mine = findGroup(window->getGroups(), QStringLiteral("mine"));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->size(), 2);
    EXPECT_TRUE(src.list[1]->isVisible());
    EXPECT_EQ(window->getAllProteins()->size(), 2);
    // No system-like groups on this road.
    EXPECT_FALSE(findGroup(window->getGroups(), QStringLiteral("secretome")));
    EXPECT_EQ(listener.texts.last(), QStringLiteral("GROUPPROTEINIMPORT"));

    // Without a name the user is asked; an empty answer is a name too.
    prompter->inputs = {QString("")};
    // A null name is what triggers the question; the call above passed one and showed no box.
    window->fireImport(&src, QString());
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].kind, QStringLiteral("input"));
    EXPECT_EQ(prompter->shown[0].text, QStringLiteral("Please enter a group name:"));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Group name"));
    // All proteins, "mine" and the newly named group make 3. Importing the same records again does
    // not stop a further group from being made.
    EXPECT_EQ(window->getGroups()->size(), 3);
    EXPECT_TRUE(findGroup(window->getGroups(), QString("")));

    // Cancelled: nothing is created, the listener still hears of it.
    window->fireImport(&src, QString());
    EXPECT_EQ(window->getGroups()->size(), 3);
    // One text for each of the three imports, the cancelled one included.
    EXPECT_EQ(listener.texts.size(), 3);
    EXPECT_EQ(listener.texts.last(), QStringLiteral("GROUPPROTEINIMPORT"));
}

TEST_F(MainWindowTest, BusyCounterIsClampedAndDrivesTheCursor)
{
    // Releasing an idle window must leave the counter at 0. If it fell to -1, the two locks below
    // would give 1 instead of 2.
    window->lockGUI(false);
    EXPECT_EQ(window->getLock(), 0);
    EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
    window->lockGUI(true);
    window->lockGUI(true);
    EXPECT_EQ(window->getLock(), 2);
    EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
    // Locks nest: one of two holders has let go, so the wait cursor has to stay until the second
    // release.
    window->lockGUI(false);
    EXPECT_EQ(window->getLock(), 1);
    EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
    window->lockGUI(false);
    // One release too many after the counter has reached 0, checking the clamp again after real
    // use.
    window->lockGUI(false);
    EXPECT_EQ(window->getLock(), 0);
    EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
}

// A number text with the decimal sign of the default locale, as the info
// panel writes it.
static QString localNumber(const char *text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

TEST_F(MainWindowTest, InfoPanelShowsPlainOrMatureValues)
{
    auto plain = std::make_shared<Protein>(QStringLiteral("Long protein name"), QStringLiteral("lpn"),
                                           QStringLiteral("Bug"), QStringLiteral("mkk"), 6.125f,
                                           23456.0f, 0, QStringLiteral("P1"));
    window->setProteinInfo(plain, nullptr);
    EXPECT_EQ(window->pinfo_name->text(), QStringLiteral("Long protein name"));
    EXPECT_EQ(window->pinfo_name->toolTip(), QStringLiteral("Long protein name"));
    EXPECT_EQ(window->pinfo_name->cursorPosition(), 0);
    EXPECT_EQ(window->pinfo_shortname->text(), QStringLiteral("lpn"));
    EXPECT_EQ(window->pinfo_iep->text(), localNumber("6.12"));
    EXPECT_EQ(window->pinfo_iep->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(window->pinfo_mass->text(), localNumber("23.46"));
    EXPECT_EQ(window->pinfo_organism->text(), QStringLiteral("Bug"));

    auto cleaved = std::make_shared<Protein>(QStringLiteral("Secreted"), QStringLiteral("sec"),
                                             QStringLiteral("Bug"), QStringLiteral("mkk"), 5.0f,
                                             30000.0f, 0, QStringLiteral("P2"));
    cleaved->setCleavagePosition(2, 0.9f);
    cleaved->setCleavedIEP(8.5f);
    cleaved->setCleavedMW(28000.0f);
    cleaved->setUseCleavedIEPWW(true);
    ASSERT_TRUE(cleaved->isCleaved());
    window->setProteinInfo(cleaved);
    EXPECT_EQ(window->pinfo_iep->text(), localNumber("8.50"));
    EXPECT_EQ(window->pinfo_iep->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(window->pinfo_mass->text(), localNumber("30.00"));

    window->setProteinInfo(nullptr);
    for (QLineEdit *f : {window->pinfo_name, window->pinfo_shortname, window->pinfo_iep,
                         window->pinfo_mass, window->pinfo_organism})
        EXPECT_TRUE(f->text().isEmpty());
    EXPECT_TRUE(window->pinfo_name->toolTip().isEmpty());
}

TEST_F(MainWindowTest, ColourBarSwitchesKeepAtMostOneFeatureOn)
{
    gel *g = window->getGelPanel()->getGel();
    window->setMembraneColorBarEnabled(true);
    EXPECT_TRUE(window->isMembraneFunctionsActive());
    EXPECT_TRUE(window->getColorbar()->isVisibleTo(window.get()));
    EXPECT_TRUE(g->isColorMembrane());

    window->setSignalColorBarEnabled(true);
    EXPECT_TRUE(window->isSignalFunctionsActive());
    EXPECT_FALSE(window->isMembraneFunctionsActive());
    EXPECT_FALSE(window->isCAIFunctionsActive());
    EXPECT_TRUE(window->getColorbar()->isVisibleTo(window.get()));
    EXPECT_TRUE(g->isColorSignal());
    // The gel's other colouring is not changed by the switch.
    EXPECT_TRUE(g->isColorMembrane());

    // Switching off the active feature hides the bar. It does not fall back to membrane, although
    // the gel is still coloured by it.
    window->setSignalColorBarEnabled(false);
    EXPECT_FALSE(window->isSignalFunctionsActive());
    EXPECT_FALSE(window->getColorbar()->isVisibleTo(window.get()));
    EXPECT_FALSE(g->isColorSignal());

    window->setCAIColorBarEnabled(true);
    EXPECT_TRUE(window->isCAIFunctionsActive());
    EXPECT_TRUE(g->isColorCAI());

    auto map = std::make_shared<ColorMap>(QStringLiteral("rg"), 10);
    window->setColorMap(map);
    // Bar and gel must hold the same map object, not equal copies, so that the scale shown matches
    // the colours drawn.
    EXPECT_EQ(window->getColorbar()->getColorMap(), map);
    EXPECT_EQ(g->getMembraneColorMap(), map);
}

TEST_F(MainWindowTest, MastersStoreFoldersAndProxy)
{
    window->setRcIn(QStringLiteral("/data/in"));
    window->setRcOut(QStringLiteral("/data/out.pnr"));
    window->setProxy(QStringLiteral("proxy.example"), 3128);
    // Reads back through the interface that other parts are given, so the values set on the window
    // must be the ones seen there.
    GUINETMaster *m = window.get();
    EXPECT_EQ(m->getRcIn(), QStringLiteral("/data/in"));
    EXPECT_EQ(m->getRcOut(), QStringLiteral("/data/out.pnr"));
    EXPECT_EQ(m->getProxy(), QStringLiteral("proxy.example"));
    EXPECT_EQ(m->getProxyPort(), 3128);
    window->setRcIn(QString());
    window->setRcOut(QString());
}

TEST_F(MainWindowTest, ExitWarnsWhileBusyAsksAndWritesTheSettings)
{
    window->setRcIn(QStringLiteral("/in/folder"));
    window->setRcOut(QStringLiteral("/out/file.pnr"));
    window->lockGUI(true);

    // Busy: the warning first; No keeps the program running.
    prompter->answers = {Prompter::Answer::No};
    window->exit();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Attention"));
    EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Warning);
    EXPECT_TRUE(prompter->shown[0].text.contains(QStringLiteral("Pelnora is still processing data.")));
    EXPECT_TRUE(exitCodes.isEmpty());

    // Warning closed (goes on), then No to the plain question.
    prompter->shown.clear();
    prompter->answers = {Prompter::Answer::Closed, Prompter::Answer::No};
    window->exit();
    ASSERT_EQ(prompter->shown.size(), 2);
    EXPECT_EQ(prompter->shown[1].text, QStringLiteral("Do you really want to quit ?"));
    EXPECT_EQ(prompter->shown[1].title, QStringLiteral("Exit"));
    EXPECT_TRUE(exitCodes.isEmpty());

    // Closing the plain question does not quit either.
    window->lockGUI(false);
    prompter->shown.clear();
    // Closed has opposite meanings in the two boxes: it went on past the warning, but here it
    // counts as a refusal.
    prompter->answers = {Prompter::Answer::Closed};
    window->exit();
    EXPECT_EQ(prompter->shown.size(), 1);
    EXPECT_TRUE(exitCodes.isEmpty());
    // The settings are written only after the quit is confirmed, so three refused attempts must
    // have left no file.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pnr.conf")));

    // The counter is back at 0, so there is no warning and a single Yes is enough.
    prompter->answers = {Prompter::Answer::Yes};
    window->exit();
    EXPECT_EQ(exitCodes, QList<int>{0});
    const ProteinGelSettings s = ProteinGelSettings::readXML(QStringLiteral("pnr.conf"));
    // A missing entry turns into a null string here and fails the comparison, instead of reading
    // an empty optional.
    EXPECT_EQ(s.getRcin().value_or(QString()), QStringLiteral("/in/folder"));
    EXPECT_EQ(s.getRcout().value_or(QString()), QStringLiteral("/out/file.pnr"));
    ASSERT_TRUE(s.getGelsetting().has_value());
    EXPECT_EQ(*s.getGelsetting(), window->getGelPanel()->getGelSettings());
    EXPECT_EQ(s.getLaf().value_or(QString()), QApplication::style()->name());
    window->setRcIn(QString());
    window->setRcOut(QString());
}

TEST_F(MainWindowTest, ClosingTheWindowGoesThroughExit)
{
    // The window system's close request must reach exit() and its question. After a No the close
    // event is refused and the window stays open.
    prompter->answers = {Prompter::Answer::No};
    window->show();
    window->close();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Exit"));
    EXPECT_TRUE(exitCodes.isEmpty());
    // Hiding sends no close event, so the window goes away without asking a second time.
    window->hide();
}

// These tests do without the fixture because the settings file must exist before the window is
// built, and the fixture builds its window in an empty folder.
TEST(MainWindowSettings, UnknownStyleIsSkippedAndTheGelSettingsStillApply)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    GelSetting gs = GelSetting::getInstance();
    gs.setpH1(4.0f);
    gs.setpH2(9.0f);
    // Both colourings are saved as on, to show below that start-up drops them while it keeps the
    // pH range and the colour string.
    gs.setColorMembraneStatus(true);
    gs.setColorSignalStatus(true);
    gs.setColorString(QStringLiteral("rb"));
    ProteinGelSettings s(QStringLiteral("/from/here"), QStringLiteral("/to/there.pnr"), gs);
    s.setLaf(QStringLiteral("com.example.NoSuchLookAndFeel"));
    s.writeXML(QStringLiteral("pnr.conf"));
    // Noted before the window is built, since applying a style changes the whole application, not
    // just this window.
    const QString styleBefore = QApplication::style()->name();
    {
        // The inner block destroys the window, then the prompter, before the working folder is
        // changed back and removed.
        ScopedScriptedPrompter prompter;
        ProteinGel window;
        EXPECT_EQ(window.getRcIn(), QStringLiteral("/from/here"));
        EXPECT_EQ(window.getRcOut(), QStringLiteral("/to/there.pnr"));
        ASSERT_TRUE(window.getGelSetting().has_value());
        EXPECT_FALSE(window.getGelSetting()->getColorMembraneStatus());
        EXPECT_FALSE(window.getGelSetting()->getColorSignalStatus());
        EXPECT_FLOAT_EQ(window.getGelPanel()->getGel()->getPh1(), 4.0f);
        EXPECT_FLOAT_EQ(window.getGelPanel()->getGel()->getPh2(), 9.0f);
        EXPECT_EQ(window.getColorbar()->getColorMap()->getColorString(), QStringLiteral("rb"));
        EXPECT_EQ(QApplication::style()->name(), styleBefore);

        // The window works: imported proteins reach the gel's list.
        ListSource src;
        src.list = {protein(QStringLiteral("A"))};
        window.fireImport(&src);
        EXPECT_EQ(window.getVisibleProteins()->size(), 1);
        window.setRcIn(QString());
        window.setRcOut(QString());
    }
    QDir::setCurrent(old);
}

TEST(MainWindowSettings, DamagedSettingsFileGivesDefaults)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QFile f(QStringLiteral("pnr.conf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<not a settings file");
    // Closing flushes the text to disk, so the window reads the broken content and not a still
    // empty file.
    f.close();
    {
        ScopedScriptedPrompter prompter;
        ProteinGel window;
        // The unclosed tag makes reading fail. The window must still come up, with no setting and
        // just the group of all proteins.
        EXPECT_FALSE(window.getGelSetting().has_value());
        EXPECT_EQ(window.getGroups()->size(), 1);
    }
    QDir::setCurrent(old);
}

TEST_F(MainWindowTest, ProjectMergeRebuildsGroupsAndTheVisibleList)
{
    // Listed as beta, alpha, gamma by short name, so neither the order of this list nor that of
    // the shown group, gamma before alpha, is the sorted one.
    auto a = protein(QStringLiteral("Beta"));
    auto b = protein(QStringLiteral("Alpha"));
    auto c = protein(QStringLiteral("Gamma"));
    c->isMarked = true;
    std::vector<ProteinPtr> all{a, b, c};
    ProteinGroupElement hidden(QStringLiteral("hidden group"), {a});
    hidden.setVisible(false);
    ProteinGroupElement shown(QStringLiteral("shown group"), {c, b});
    // Both lists are built against the same vector that the save later receives as its proteins,
    // which lets the window put the groups together again.
    IDList ih(all, hidden);
    ih.setGroupName(QStringLiteral("hidden group"));
    ih.setVisible(false);
    IDList is(all, shown);
    is.setGroupName(QStringLiteral("shown group"));
    PNRSave save;
    save.setAllProteins(all);
    save.setGroups({ih, is});
    // With the overall group visible all three records would show, and the effect of the two
    // smaller groups could not be seen.
    save.setAllProteinsVisible(false);
    GelSetting gs = GelSetting::getInstance();
    gs.setColorSignalStatus(true);
    save.setGelSetting(gs);

    window->setSave(save);
    EXPECT_EQ(listener.texts, QStringList{QStringLiteral("PNRIMPORT")});
    EXPECT_EQ(window->getAllProteins()->size(), 3);
    EXPECT_FALSE(window->getAllProteins()->isVisible());
    // All proteins comes first, then the saved groups in their saved order, hidden ones included.
    ASSERT_EQ(window->getGroups()->size(), 3);
    EXPECT_EQ(window->getGroups()->get(1)->getGroupName(), QStringLiteral("hidden group"));
    EXPECT_FALSE(window->getGroups()->get(1)->isVisible());
    // Only the visible group shows its proteins, sorted by short name.
    const CombiList *visible = window->getVisibleProteins();
    // Beta belongs to the hidden group and the hidden overall group, so it drops out; alpha and
    // gamma remain, in that order.
    ASSERT_EQ(visible->size(), 2);
    EXPECT_EQ(visible->get(0), b);
    EXPECT_EQ(visible->get(1), c);
    // A loaded project switches its saved signal colouring on, unlike the settings file at
    // start-up, whose colour flags are cleared.
    EXPECT_TRUE(window->isSignalFunctionsActive());
}

// ---------------------------------------------------------------------------
// Threads

TEST_F(MainWindowTest, WorkerDeliveriesRunOnTheGuiThreadInOrder)
{
    ListSource src;
    src.list = {protein(QStringLiteral("W1"), 0.9f, 2), protein(QStringLiteral("W2"))};
    std::atomic<bool> done{false};
    std::atomic<int> lockSeen{-1};
    // Raised before the worker starts, so the worker's own release is what brings the counter back
    // to 0.
    window->lockGUI(true);
    // The lambda takes the local variables by reference, so the thread has to be joined before
    // they go out of scope.
    std::thread worker([&] {
        window->fireImport(&src);
        window->gelRepaint();
        lockSeen = window->getLock();
        window->lockGUI(false);
        done = true;
    });
    QElapsedTimer t;
    t.start();
    // The worker waits for the GUI thread to carry out its calls, so this thread must keep
    // handling events. Joining straight away would leave both waiting for each other.
    while (!done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_FALSE(listener.offGuiThread);
    EXPECT_EQ(listener.texts, QStringList{QStringLiteral("STDPROTEINIMPORT")});
    // The import was merged before the worker went on.
    EXPECT_EQ(lockSeen, 1);
    EXPECT_EQ(listener.locks, QList<int>{1});
    EXPECT_EQ(window->getLock(), 0);
    EXPECT_EQ(window->getAllProteins()->size(), 2);
}

TEST_F(MainWindowTest, ProgressMonitorAndRepaintAskedForByAWorkerRunOnTheGuiThread)
{
    std::atomic<bool> done{false};
    ProgressMonitor *monitor = nullptr;
    std::thread worker([&] {
        // A plain pointer is enough: it is read only after join(), which makes the worker's write
        // visible here.
        monitor = window->getProgressMonitor();
        window->repaint();
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(monitor);
    // The monitor's dialog belongs to the window and lives on the GUI thread.
    const auto dialogs = window->findChildren<QProgressDialog *>();
    ASSERT_EQ(dialogs.size(), 1);
    // A QObject belongs to the thread that creates it, so a dialog built directly in the worker
    // would report the worker's thread.
    EXPECT_EQ(dialogs[0]->thread(), qApp->thread());
    EXPECT_EQ(dialogs[0]->minimum(), 0);
    EXPECT_EQ(dialogs[0]->maximum(), 100);
}

TEST_F(MainWindowTest, GroupNameQuestionOfAWorkerIsAskedOnTheGuiThread)
{
    // A prompter that notes the thread each box is shown on.
    struct ThreadPrompter : ScriptedPrompter {
        // Atomic because a box opened on the wrong thread would set it there while the test runs
        // on the GUI thread.
        std::atomic<bool> offGui{false};
        bool input(QObject *parent, const QString &text, const QString &title, const QString &initial,
                   QString *result) override
        {
            if (QThread::currentThread() != qApp->thread())
                offGui = true;
            // The check only observes; the scripted answer still comes from the base class, so the
            // import goes on as usual.
            return ScriptedPrompter::input(parent, text, title, initial, result);
        }
    };
    // The raw pointer stays usable for reading offGui, but setInstance() takes ownership, so p
    // must not be touched once another prompter is set.
    auto *p = new ThreadPrompter;
    p->inputs = {QStringLiteral("from worker")};
    Prompter::setInstance(std::unique_ptr<Prompter>(p));
    ListSource src;
    src.list = {protein(QStringLiteral("G1"))};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        window->fireImport(&src, QString());
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_FALSE(p->offGui);
    EXPECT_TRUE(findGroup(window->getGroups(), QStringLiteral("from worker")));
    EXPECT_FALSE(listener.offGuiThread);
    Prompter::setInstance(nullptr);
}

// ---------------------------------------------------------------------------
// Start-up

TEST(StartUp, CentredPositionClipsTheWindowToTheScreen)
{
    struct Case {
        QSize screen, window;
        QPoint expected;
    };
    // Each offset is half the free space: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. One
    // spare pixel halves to 0. A window larger than the screen is first cut to it, so 640 against
    // 800 gives 0 and not -80, and each axis is treated on its own.
    const Case cases[] = {
        {{1920, 1080}, {800, 600}, {560, 240}},
        {{801, 601}, {800, 600}, {0, 0}},
        {{640, 480}, {800, 600}, {0, 0}},
        {{1024, 480}, {800, 600}, {112, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PNRStarter::centredPosition(c.screen, c.window), c.expected);
}

TEST(StartUp, SplashFirstThenTheCentredMainWindowAfterOneSecond)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    ScopedScriptedPrompter prompter;
    QElapsedTimer t;
    t.start();
    PNRStarter starter;
    // The GUI thread was not put to sleep: the constructor came back before
    // the start-up's second ran out, which only the event loop can end, and
    // the loop serves other events during that second.
    EXPECT_FALSE(starter.isStarted());
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    ASSERT_TRUE(starter.getSplash());
    ASSERT_TRUE(starter.getMainWindow());
    EXPECT_TRUE(starter.getSplash()->isVisible());
    EXPECT_EQ(starter.getSplash()->size(), QPixmap(QStringLiteral(":/icons/PNRtoppic.png")).size());
    EXPECT_EQ(starter.getSplash()->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(starter.getMainWindow()->isVisible());
    EXPECT_EQ(starter.getMainWindow()->size(), QSize(800, 600));

    QPointer<StartWindow> splash = starter.getSplash();
    EXPECT_TRUE(QTest::qWaitFor([&] { return starter.isStarted(); }, 5000));
    ticker.stop();
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(starter.getMainWindow()->isVisible());
    // Shown, the window keeps its size: the layout fits into it.
    EXPECT_EQ(starter.getMainWindow()->size(), QSize(800, 600));
    // The splash goes with the main window's arrival.
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull() || !splash->isVisible(); }, 5000));
    QDir::setCurrent(old);
}

TEST(StartUp, SplashWithoutImageIsEmpty)
{
    // Created with new and not deleted here, because closeWindow() also sees to the deletion.
    auto *w = new StartWindow(QStringLiteral(":/icons/no-such-picture.png"), false);
    EXPECT_TRUE(w->getImage().isNull());
    // With the flag false the splash counts as timed out before it has run, and it shows no wait
    // cursor.
    EXPECT_TRUE(w->isTimeout());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
    w->run();
    EXPECT_TRUE(w->isVisible());
    // Must be set while the widget is still alive, since a guard made after the deletion would
    // have nothing to follow.
    QPointer<StartWindow> guard(w);
    w->closeWindow();
    // Hiding happens at once but the deletion waits for the event loop, so w can still be read
    // here.
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 1000));
    EXPECT_TRUE(guard.isNull());
}

namespace {
// Quits with a worker thread still running and the counter raised.
void quitWithLiveWorker()
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    ScopedScriptedPrompter prompter;
    // The raised counter brings the warning first and the plain question second, so two
    // confirmations are needed.
    prompter->answers = {Prompter::Answer::Yes, Prompter::Answer::Yes};
    auto *window = new ProteinGel();
    // The loop has no end, so a quit that waited for its threads would hang here.
    auto *worker = new FunctionThread([] {
        for (;;)
            QThread::msleep(50);
    });
    worker->start();
    window->lockGUI(true);
    // No terminator is set in this function, so this call is expected to end the process for real.
    window->exit();
    std::fprintf(stderr, "exit returned\n");
    // Reached only if exit() came back; aborting then gives a status other than a normal exit with
    // 0, which fails the test.
    std::abort();
}
} // namespace

TEST(MainWindowExit, EndsTheProcessWhileAWorkerThreadStillRuns)
{
    // This style runs the test program anew for the child process instead of going on from a bare
    // fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWithLiveWorker(), ::testing::ExitedWithCode(0), "");
}
