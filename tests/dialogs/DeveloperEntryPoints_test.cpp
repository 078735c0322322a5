// The forms of the dialogs that only a developer uses: the dialogs built
// without a main window and the test windows that show them.

#include "base/Prompter.h"
#include "dialogs/ArrayDataImportDialog.h"
#include "dialogs/ArrayDataPanel.h"
#include "dialogs/CodonUsagePanel.h"
#include "dialogs/MembraneDialog.h"
#include "dialogs/ProteinSettingDialog.h"
#include "dialogs/SignalDialog.h"
#include "dialogs/pKsMWSettings.h"
#include "dialogs/simpleBrowser.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace pelnora;

namespace
{

// An object given to deleteLater is destroyed only when the event loop gets to it. This delivers
// those events at once, for all objects, so a test can check right away that a window is gone.
void deleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(ArrayDataImportDialogForms, WithoutArgumentsHasNoOwnerAndIsNotModal)
{
    ArrayDataImportDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("ArrayDataImportDialog"));
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.parentWidget(), nullptr);
    // Built as the main window's dialog is: experiment 1 shown.
    EXPECT_EQ(d.cb_experiment->currentText(), QStringLiteral("Array Experiment 1"));
    ASSERT_TRUE(d.getModel1());
    // The table must show the very model that getModel1 returns, since a test fills in cells
    // through it.
    EXPECT_EQ(d.jTable1->model(), d.getModel1());
}

TEST(ArrayDataImportDialogForms, OverAnOwnerOkFindsNoProteinsAndEnds)
{
    QWidget owner;
    ArrayDataImportDialog d(&owner, QStringLiteral("Title"), true);
    EXPECT_EQ(d.parentWidget(), &owner);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Title"));
    EXPECT_TRUE(d.isModal());
    // One filled row gives the import something to look for, while a plain widget as owner offers
    // no proteins to match it.
    d.getModel1()->item(0, 0)->setText(QStringLiteral("geneA"));
    d.getModel1()->item(0, 1)->setText(QStringLiteral("1.5"));
    QSignalSpy done(&d, &ArrayDataImportDialog::importFinished);
    d.b_ok->click();
    // The event loop runs until the signal arrives, so the test holds whether the import ends
    // within the click or later. The 20 seconds are only an upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 1; }, 20000));
    EXPECT_EQ(done[0][1].toInt(), 0);
    EXPECT_EQ(done[0][2].toInt(), 1);
}

TEST(ArrayDataImportDialogForms, MainShowsTheDialogOverAFrameTitledTest)
{
    QPointer<QWidget> frame = ArrayDataImportDialog::main();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("test"));
    EXPECT_TRUE(frame->isVisible());
    QPointer<ArrayDataImportDialog> d = frame->findChild<ArrayDataImportDialog *>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    // Only the frame is closed. The dialog is its child and is destroyed with it, which is why
    // both pointers are null afterwards.
    frame->close();
    deleteLaterNow();
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(d.isNull());
}

TEST(ProteinSettingDialogForms, WithoutArgumentsBuildsTheTabsButLaysOutNothing)
{
    ScopedScriptedPrompter prompter;
    ProteinSettingDialog d;
    EXPECT_EQ(d.parentWidget(), nullptr);
    ASSERT_TRUE(d.membraneDialog1);
    ASSERT_TRUE(d.signalDialog1);
    ASSERT_TRUE(d.pKsMWSettings1);
    ASSERT_TRUE(d.panel_cai);
    ASSERT_TRUE(d.arrayData);
    EXPECT_EQ(d.jTabbedPane1, nullptr);
    EXPECT_EQ(d.b_ok, nullptr);
    EXPECT_EQ(d.layout(), nullptr);
    // The tabs are children of the dialog although no layout holds them, so they are deleted with
    // it. They stay hidden until something shows them.
    for (QWidget *tab : std::initializer_list<QWidget *>{
             d.membraneDialog1, d.signalDialog1, d.pKsMWSettings1, d.panel_cai, d.arrayData}) {
        EXPECT_EQ(tab->parentWidget(), &d);
        EXPECT_TRUE(tab->isHidden());
    }
    // Its commands reach no tab and do not fail.
    d.setActivePanel(ProteinSettingDialog::CAI);
    d.show();
    d.b_apply_actionPerformed();
    d.b_ok_actionPerformed();
    EXPECT_FALSE(d.isVisible());
    d.b_cancel_actionPerformed();
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST(CodonUsagePanelForms, WithoutArgumentsOnlyBuildsTheWidgets)
{
    ScopedScriptedPrompter prompter;
    CodonUsagePanel bare;
    // The texts as first built: nothing has counted or relabelled them.
    EXPECT_EQ(bare.tf_cai->text(), QStringLiteral("0.5"));
    EXPECT_EQ(bare.l_count->text(), QStringLiteral("0 proteins with CAI above"));
    EXPECT_EQ(bare.rb_above->text(), QStringLiteral("above CAI 0.50"));
    EXPECT_EQ(bare.getVismethodBackup(), 0);
    EXPECT_EQ(bare.getBasesizeBackup(), 0);
    // The form with a (missing) main window runs the slider handler once.
    CodonUsagePanel counted(nullptr);
    // The handler writes the value anew, which turns the "0.50" of the first label into "0.5". The
    // count text changes in the same run.
    EXPECT_EQ(counted.rb_above->text(), QStringLiteral("above CAI 0.5"));
    EXPECT_NE(counted.l_count->text(), bare.l_count->text());
    // Without a main window the commands change nothing and do not fail.
    bare.Apply();
    bare.Cancel();
    bare.OK();
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST(simpleBrowserMain, OpensTheWindowOnTheAddress)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("start.html"));
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>Start page</p></body></html>");
    // Closing writes the buffered text to disk, so the browser finds the whole page when it loads
    // the file.
    f.close();
    QPointer<simpleBrowser> b = simpleBrowser::main(QUrl::fromLocalFile(page));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isVisible());
    // One entry means the start page was opened once and is itself part of the history. A local
    // file keeps the test independent of a network.
    ASSERT_EQ(b->history().size(), 1);
    EXPECT_EQ(b->history()[0], QUrl::fromLocalFile(page));
    EXPECT_TRUE(b->view()->toPlainText().contains(QStringLiteral("Start page")));
    b->close();
    deleteLaterNow();
    EXPECT_TRUE(b.isNull());
}
