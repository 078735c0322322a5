// The experimental gel from the main window: the matching command, a whole
// session (landmarks, regression, overlay, spot import, export) saved into a
// project and got back by opening it, and the window's place in the project.
#include "app/ProteinGel.h"
#include "app/WindowList.h"
#include "base/Prompter.h"
#include "calibration/RegressionBean.h"
#include "expgel/ExportDialog.h"
#include "expgel/RegressionPanel.h"
#include "expgel/SpotImportDialog.h"
#include "expgel/SpotPanel.h"
#include "expgel/Statusbar.h"
#include "expgel/expGelFrame.h"
#include "expgel/expGelPanel.h"
#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "io/ProjectFile.h"
#include "model/ProteinGroup.h"

#include "MainWindowTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "common/ModalDialog.h"
#include <cmath>
#include <memory>

using namespace pelnora;

namespace
{

// Where a protein lies on the test gel: pI linear along x, MW logarithmic
// along y, all within the part of the image an 800 x 600 window shows.
int columnOf(double pI)
{
    // Adding 0.5 before floor() rounds to the nearest pixel: pI 4.0 gives column 210, pI 9.1 gives
    // column 465.
    return static_cast<int>(std::floor(10.0 + 50.0 * pI + 0.5));
}
int rowOf(double mw)
{
    // Heavier proteins get smaller row numbers, so they lie higher on the gel: 180000 gives row 80
    // and 40000 gives row 381.
    return static_cast<int>(std::floor(2500.0 - 200.0 * std::log(mw) + 0.5));
}

// One test protein: pI and mw decide its place on the scan, and the name becomes the short name by
// which select() finds it.
struct Known {
    const char *name;
    float pI;
    float mw;
};
// Five landmark proteins, one more placed by the spot import, and two that
// only the overlay shows.
const Known kLandmarks[] = {{"lmA", 4.0f, 40000},
                            {"lmB", 5.5f, 60000},
                            {"lmC", 6.2f, 90000},
                            {"lmD", 7.8f, 130000},
                            {"lmE", 9.1f, 180000}};
const Known kImported = {"lmF", 5.0f, 110000};
const Known kOthers[] = {{"other1", 6.8f, 75000}, {"other2", 8.4f, 50000}};

ProteinPtr make(const Known &k)
{
    // The long name gets a prefix, so it cannot be mistaken for the short name the tests compare.
    auto p =
        std::make_shared<Protein>(QStringLiteral("protein ") + QLatin1String(k.name), k.pI, k.mw);
    p->setShortName(QLatin1String(k.name));
    return p;
}

// A scanned gel: dark discs where the landmark proteins ran.
QImage scannedGel()
{
    // Nothing here varies between calls, and the session test relies on that: it compares the
    // restored image with a freshly drawn one.
    QImage img(1000, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter g(&img);
    g.setBrush(QColor(90, 90, 90));
    g.setPen(Qt::NoPen);
    for (const Known &k : kLandmarks)
        g.drawEllipse(QPoint(columnOf(k.pI), rowOf(k.mw)), 4, 4);
    // The protein for the spot import has a disc as well. Those in kOthers have none, so their
    // places stay white until the overlay is drawn.
    g.drawEllipse(QPoint(columnOf(kImported.pI), rowOf(kImported.mw)), 4, 4);
    return img;
}

// Gives each test its own main window in a temporary working folder, with scripted answers to the
// prompts. The helpers below queue an answer first and then issue the command that asks for it.
class ExperimentalGelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The current folder belongs to the whole process, so the old one is kept and put back in
        // TearDown().
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // A terminator that does nothing is in place before the window is made and is taken off
        // only after the window is gone.
        ProteinGel::setTerminator([](int) {});
        window = std::make_unique<ProteinGel>();
        window->setListener(&listener);
        listener.window = window.get();
        window->resize(800, 600);
    }
    void TearDown() override
    {
        // The window was given a pointer to listener, so it goes first, while listener still
        // exists.
        window.reset();
        ProteinGel::setTerminator(nullptr);
        QDir::setCurrent(oldDir);
    }

    void loadProteins()
    {
        // Eight proteins in all: five landmarks, one for the spot import and two others. The
        // source lives only for this call, so the import must be done with it on return.
        ListSource src;
        for (const Known &k : kLandmarks)
            src.list.push_back(make(k));
        src.list.push_back(make(kImported));
        for (const Known &k : kOthers)
            src.list.push_back(make(k));
        window->fireImport(&src);
    }
    QString gelFile()
    {
        const QString png = dir.filePath(QStringLiteral("gel.png"));
        // Drawn once for each test folder; opening the gel again uses the same file.
        if (!QFileInfo::exists(png)) {
            // EXPECT_TRUE, because the ASSERT macros do not compile in a function that returns a
            // value.
            EXPECT_TRUE(scannedGel().save(png));
        }
        return png;
    }
    expGelFrame *openGel()
    {
        // The file choice must be queued before matchGels(), which asks for it during the call.
        prompter->files = {gelFile()};
        window->matchGels();
        return window->getExpGelFrame();
    }
    static void select(expGelFrame *frame, const QString &shortName)
    {
        // Clearing first leaves just the matching rows selected; an unknown name leaves nothing
        // selected. Rows are looked up through the sorter, so the current sort order does not
        // matter.
        auto *sel = frame->getList()->selectionModel();
        sel->clearSelection();
        for (int r = 0; r < frame->getSorter()->rowCount(); ++r)
            if (frame->getSorter()->getObjectAt(r)->getShortName() == shortName)
                sel->select(frame->getSorter()->index(r, 0), QItemSelectionModel::Select);
    }
    static bool calculationEnds(expGelFrame *frame)
    {
        // qWaitFor() handles events while it waits, so the calculation can report its end. False
        // means it was still running after 30 seconds.
        return QTest::qWaitFor([frame] { return !frame->getRegressionPanel()->isCalculating(); },
                               30000);
    }
    // Saves the project to file through the Save command.
    bool save(const QString &file)
    {
        prompter->files = {file};
        window->saveFile();
        // Waits with events running until the window's lock is back to 0; false means that 30
        // seconds were not enough.
        return QTest::qWaitFor([&] { return window->getLock() == 0; }, 30000);
    }
    // Opens the project file through the Open command, dropping the loaded one.
    bool reopen(const QString &file)
    {
        prompter->answers = {Prompter::Answer::Yes};
        prompter->files = {file};
        // Messages from before are dropped, or an older PNRIMPORT could end the wait below too
        // early.
        listener.texts.clear();
        window->openFile();
        const bool done = QTest::qWaitFor(
            [&] {
                // Both conditions are needed: the message shows that the import took place, and
                // the lock shows that no work is left. The lock alone could also be 0 before the
                // work began.
                return listener.texts.contains(QStringLiteral("PNRIMPORT")) &&
                       window->getLock() == 0;
            },
            30000);
        // An object given to deleteLater() goes away only when its event is handled. Sending these
        // events here lets the tests check that a QPointer has become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done;
    }
    ProteinGroup::GroupPtr group(const QString &name) const
    {
        // Gives the first group of that name, or null, which the callers assert against.
        for (const auto &g : *window->getGroups())
            if (g->getGroupName() == name)
                return g;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the folder outlives the objects declared below
    // it.
    QTemporaryDir dir;
    QString oldDir;
    ScopedScriptedPrompter prompter;
    RecordingListener listener;
    std::unique_ptr<ProteinGel> window;
};

} // namespace

// Takes the command through its outcomes in turn: no proteins, no usable image, a first window, a
// window already there, and a new one after closing. Each step starts from the state the one
// before it left.
TEST_F(ExperimentalGelTest, MatchingAsksForAProteomeFirstThenForAnImage)
{
    window->matchGels();
    // Asserted, not just expected, because the lines below index the list.
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].kind, QStringLiteral("message"));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Error"));
    EXPECT_EQ(
        prompter->shown[0].text,
        QStringLiteral("Please import a proteome first !\nProteomes can be imported via the open "
                       "menu (FASTA-, EMBL-, PNR-files) or via the XML-import function of Pelnora "
                       "(computer icon on toolbar)."));
    EXPECT_FALSE(window->getExpGelFrame());

    loadProteins();
    // The first round offers no file and the second a file that does not exist. Both must end in
    // the same error and leave no window.
    for (const QStringList &files :
         {QStringList{}, QStringList{dir.filePath(QStringLiteral("none.png"))}}) {
        // Cleared in each round, so the count of 2 covers just this round's file prompt and error
        // message.
        prompter->shown.clear();
        prompter->files = files;
        window->matchGels();
        ASSERT_EQ(prompter->shown.size(), 2);
        EXPECT_EQ(prompter->shown[0].kind, QStringLiteral("file"));
        EXPECT_EQ(prompter->shown[1].text, QStringLiteral("Error loading image !"));
        EXPECT_FALSE(window->getExpGelFrame());
    }

    prompter->shown.clear();
    expGelFrame *frame = openGel();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("gel.png"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(window->getExpGelPanel(), frame->getExpGelPanel());
    ASSERT_EQ(window->getWindowList()->size(), 1);
    EXPECT_EQ(window->getWindowList()->getEntries()[0]->getDialog(), frame);
    // While it is listed, the command only brings it forward.
    prompter->shown.clear();
    // Hiding keeps the window in the list, unlike closing, so the command must show this same
    // window again without a prompt.
    frame->hide();
    window->matchGels();
    EXPECT_TRUE(prompter->shown.isEmpty());
    EXPECT_EQ(window->getExpGelFrame(), frame);
    EXPECT_TRUE(frame->isVisible());

    // Once the user has closed it, the command opens a new window in its place.
    QPointer<expGelFrame> closed = frame;
    frame->close();
    EXPECT_EQ(window->getWindowList()->size(), 0);
    expGelFrame *second = openGel();
    ASSERT_TRUE(second);
    // The closed window is deleted through a posted event, so that event has to be handled before
    // the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(window->getExpGelFrame(), second);
    EXPECT_EQ(window->getWindowList()->size(), 1);
}

// One long test, because each stage feeds the next: the landmarks give the regression, the
// regression places the overlay, and the saved project must bring back all that was set before.
TEST_F(ExperimentalGelTest, ASessionIsSavedWithTheProjectAndComesBackWhenOpened)
{
    loadProteins();
    QPointer<expGelFrame> frame = openGel();
    ASSERT_TRUE(frame);
    expGelPanel *view = frame->getExpGelPanel();
    // Lets pending layout work finish, since the sizes and click positions below depend on it.
    QApplication::processEvents();
    // The rightmost landmark (column 465) and the lowest one (row 381) must lie inside the view,
    // or the clicks would miss it.
    ASSERT_GT(view->width(), columnOf(9.1));
    ASSERT_GT(view->height(), rowOf(40000));

    // Five landmarks, each set by a click in "add spot" mode on the
    // protein selected in the window's list.
    ASSERT_TRUE(frame->tb_add_spot->isChecked());
    for (const Known &k : kLandmarks) {
        select(frame, QLatin1String(k.name));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                          QPoint(columnOf(k.pI), rowOf(k.mw)));
    }
    ASSERT_TRUE(calculationEnds(frame));
    RegressionBean &bean = frame->getRegressionBean();
    ASSERT_EQ(bean.getLandmarks().size(), 5);
    // The test never makes this group itself: it must have come from the clicks, with the same
    // five proteins.
    ProteinGroup::GroupPtr landmarks = group(QStringLiteral("landmarks"));
    ASSERT_TRUE(landmarks);
    EXPECT_EQ(landmarks->size(), 5);

    // Regress from the tab.
    frame->getRegressionPanel()->regressionButton->click();
    ASSERT_TRUE(calculationEnds(frame));
    ASSERT_TRUE(bean.piRegression());
    ASSERT_TRUE(bean.mwRegression());
    // The discs lie exactly on a line in pI and in log MW, apart from rounding to whole pixels, so
    // both correlations must be close to 1.
    EXPECT_GT(bean.getPiCorrelation(), 0.999);
    EXPECT_GT(bean.getMwCorrelation(), 0.999);
    EXPECT_NE(frame->getStatusbar()->getCorrelations(), QStringLiteral("NaN / NaN"));
    EXPECT_TRUE(frame->getRegressionPanel()->getPiChart());
    // No landmark has pI 6.8, so this value is interpolated. One column is 1/50 = 0.02 pI, so the
    // tolerance of 0.05 allows an error of two and a half columns.
    EXPECT_NEAR(view->getpH(columnOf(6.8)), 6.8, 0.05);

    // The virtual gel over the image: the proteins without a spot on the
    // scan appear where the calibration puts them.
    const QPoint other(columnOf(kOthers[0].pI), rowOf(kOthers[0].mw));
    // The point is column 350, row 255, where the scan has no disc. White before the click shows
    // that the colour after it comes from the overlay.
    EXPECT_EQ(QColor(view->grab().toImage().pixel(other)), QColor(Qt::white));
    frame->tb_kavodra->click();
    EXPECT_NE(QColor(view->grab().toImage().pixel(other)), QColor(Qt::white));

    // A pasted spot table adds the sixth landmark.
    const QPoint imported(columnOf(kImported.pI), rowOf(kImported.mw));
    // One line with tabs between name, x and y; lmF lies at column 260, row 178.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("spot of lmF\t%1\t%2\n").arg(imported.x()).arg(imported.y()));
    // A modal dialog holds up the click that opens it, so the steps to take inside it are handed
    // over as a function.
    ASSERT_TRUE(withModal<SpotImportDialog>([&] { frame->tb_import->click(); },
                                            [](SpotImportDialog *d) {
                                                // The pasted text has one line, so row 0 is the spot
                                                // of lmF.
                                                d->jTable1->selectionModel()->select(
                                                    d->getModel()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect);
                                                d->jMenuItem2->trigger();
                                                d->jButton1->click();
                                            }));
    ASSERT_EQ(bean.getLandmarks().size(), 6);
    // The same group object as before must have grown; the group is not looked up again.
    EXPECT_EQ(landmarks->size(), 6);
    frame->tabs->setCurrentIndex(2);
    EXPECT_EQ(frame->getSpotPanel()->getTable()->model()->rowCount(), 6);
    frame->tabs->setCurrentIndex(0);

    // Export the overlay with axes.
    const QString picture = dir.filePath(QStringLiteral("overlay"));
    ASSERT_TRUE(withModal<ExportDialog>([&] { frame->button_export->click(); },
                                        [&](ExportDialog *d) {
                                            EXPECT_LT(d->getPh1(), d->getPh2());
                                            d->path->setText(picture);
                                            d->Export_Button->click();
                                            EXPECT_EQ(d->result(), QDialog::Accepted);
                                        }));
    // The path was given without an ending, so the export must have added ".png" itself. A null
    // image means that the file is missing or unreadable.
    const QImage shot(picture + QStringLiteral(".png"));
    ASSERT_FALSE(shot.isNull());
    // The axes need room beside the gel, so the picture must exceed the view by more than 20
    // pixels each way.
    EXPECT_GT(shot.width(), view->width() + 20);
    EXPECT_GT(shot.height(), view->height() + 20);

    // Save the project: the image and the six landmarks go with it.
    const QList<Spot> saved = bean.getLandmarks();
    const QString project = dir.filePath(QStringLiteral("session.pnr"));
    ASSERT_TRUE(save(project));
    QStringList entries;
    for (const auto &e : projectformat::readArchive(project))
        entries << e.first;
    // Compares the order of the archive's entries as well as their names.
    EXPECT_EQ(entries, (QStringList{"PNR.bin", "image.png", "spots.bin"}));

    // Open it again: a new window with the same image and landmarks, calibrated.
    ASSERT_TRUE(reopen(project));
    EXPECT_TRUE(frame.isNull());
    expGelFrame *back = window->getExpGelFrame();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isVisible());
    ASSERT_EQ(window->getWindowList()->size(), 1);
    EXPECT_EQ(window->getWindowList()->getEntries()[0]->getDialog(), back);
    // QImage also compares the pixel format, and a loaded picture may have another one than RGB32,
    // so it is converted first.
    EXPECT_EQ(back->getExpGelPanel()->getGelImage().convertToFormat(QImage::Format_RGB32),
              scannedGel());
    const QList<Spot> restored = back->getRegressionBean().getLandmarks();
    // Asserted, so that the loop cannot index past the end of restored. The landmarks must also
    // come back in their old order, since they are compared by index.
    ASSERT_EQ(restored.size(), saved.size());
    for (int i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(QPoint(restored[i].x(), restored[i].y()), QPoint(saved[i].x(), saved[i].y()))
            << i;
        // Compared by name, because opening a project makes the proteins anew.
        EXPECT_EQ(restored[i].getProtein()->getShortName(), saved[i].getProtein()->getShortName())
            << i;
        // The landmark must refer to a protein of the opened project, not to one left over from
        // before.
        EXPECT_TRUE(window->getAllProteins()->contains(restored[i].getProtein())) << i;
    }
    // The test does not start a regression here, so a result shows that opening the project
    // calibrated the window.
    EXPECT_TRUE(back->getRegressionBean().piRegression());
    EXPECT_NEAR(back->getExpGelPanel()->getpH(columnOf(6.8)), 6.8, 0.05);
    EXPECT_NE(back->getStatusbar()->getCorrelations(), QStringLiteral("NaN / NaN"));
    // Looked up again, because the earlier pointer is to a group of the project that was dropped.
    ProteinGroup::GroupPtr landmarksBack = group(QStringLiteral("landmarks"));
    ASSERT_TRUE(landmarksBack);
    EXPECT_EQ(landmarksBack->size(), 6);
}

// Opening a project without a gel and starting a new project must both delete the window, not
// merely hide it.
TEST_F(ExperimentalGelTest, AProjectWithoutImageOrANewProjectTakesTheWindowAway)
{
    loadProteins();
    // A project of the same proteins without an experimental gel.
    const QString plain = dir.filePath(QStringLiteral("plain.pnr"));
    // Saved before a gel is opened, so the project has no image to bring back.
    ASSERT_TRUE(save(plain));

    QPointer<expGelFrame> frame = openGel();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(reopen(plain));
    EXPECT_TRUE(frame.isNull());
    EXPECT_FALSE(window->getExpGelFrame());
    EXPECT_EQ(window->getWindowList()->size(), 0);

    // A window the user closed still belongs to the project until it is cleared.
    frame = openGel();
    ASSERT_TRUE(frame);
    frame->close();
    EXPECT_EQ(window->getExpGelFrame(), frame.data());
    // Queued first, because newProject() asks before it drops the loaded project.
    prompter->answers = {Prompter::Answer::Yes};
    window->newProject();
    // No event loop runs between newProject() and the checks, so the posted delete is handled by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_FALSE(window->getExpGelFrame());
}
