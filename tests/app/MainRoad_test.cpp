// The main road through the desktop program, end to end on real data: import a
// genome with every prediction, make a group, export it, open an image of a
// gel, calibrate it with landmarks, save the project and open it again.
#include "app/ProteinGel.h"
#include "base/Prompter.h"
#include "calibration/RegressionBean.h"
#include "common/TestData.h"
#include "dialogs/ImportDialog.h"
#include "dialogs/ProteinGroupDialog.h"
#include "expgel/RegressionPanel.h"
#include "expgel/expGelFrame.h"
#include "expgel/expGelPanel.h"
#include "gel/CombiListSorter.h"
#include "io/ProjectFile.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"

#include "MainWindowTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace pelnora;

namespace
{

// The test gel: pI linear along x, MW logarithmic along y, inside what an
// 800 x 600 window shows of the image.
int columnOf(double pI)
{
    return static_cast<int>(std::floor(10.0 + 50.0 * pI + 0.5));
}
int rowOf(double mw)
{
    return static_cast<int>(std::floor(2500.0 - 200.0 * std::log(mw) + 0.5));
}

class MainRoadTest : public MainWindowFixture
{
  protected:
    bool waitFor(const std::function<bool()> &done, int ms = 60000)
    {
        return QTest::qWaitFor(done, ms);
    }
    ProteinGroup::GroupPtr group(const QString &name) const
    {
        for (const auto &g : *window->getGroups())
            if (g->getGroupName() == name)
                return g;
        return nullptr;
    }
    static ImportDialog *shownImportDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<ImportDialog *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    static ProteinGroupDialog *groupWindow(const QString &title)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<ProteinGroupDialog *>(w); d && d->windowTitle() == title)
                return d;
        return nullptr;
    }
};

} // namespace

TEST_F(MainRoadTest, ImportGroupExportCalibrateSaveAndReopen)
{
    // 1. Import a Gram-negative plasmid with signal peptides, helices and codon usage.
    const QString genome = testsupport::testDataFile(QStringLiteral("embl/AE017046.embl"));
    prompter->files = {genome};
    window->openFile();
    ImportDialog *import = shownImportDialog();
    ASSERT_TRUE(import);
    // The pre-scan finds the organism group (Gram-negative) in the file.
    ASSERT_TRUE(waitFor([&] { return import->combo_group->currentIndex() == 2; }));
    import->cb_spp->setChecked(true);
    import->cb_tmhp->setChecked(true);
    import->cb_codonbias->setChecked(true);
    import->button_OK_actionPerformed();
    ASSERT_TRUE(waitFor([&] { return listener.texts.contains(QStringLiteral("STDPROTEINIMPORT")); }))
        << [&] {
               std::string boxes;
               for (const auto &b : prompter->shown)
                   boxes += b.title.toStdString() + ": " + b.text.toStdString() + "\n";
               return boxes;
           }();
    const std::vector<ProteinPtr> proteins = window->getAllProteins()->proteins();
    ASSERT_EQ(proteins.size(), 10u);
    int withCai = 0;
    for (const ProteinPtr &p : proteins) {
        EXPECT_GT(p->getIEP(), 3.0f) << p->getShortName().toStdString();
        EXPECT_LT(p->getIEP(), 14.0f);
        EXPECT_GT(p->getMass(), 1000.0f);
        EXPECT_GE(p->getCleavageProbability(), 0.0f); // predicted: never the -1 of "not run"
        EXPECT_GE(p->getTMhelices(), 0);
        const float cai = p->getSignal(QStringLiteral("CAI"));
        if (cai > 0.0f && cai <= 1.0f)
            ++withCai;
    }
    EXPECT_EQ(withCai, 10);
    EXPECT_EQ(window->getVisibleProteins()->size(), 10);

    // 2. A group of five proteins; its window opens.
    const std::vector<ProteinPtr> five(proteins.begin(), proteins.begin() + 5);
    window->newGroup(QStringLiteral("road"), five);
    ASSERT_TRUE(group(QStringLiteral("road")));
    ProteinGroupDialog *groupDialog = groupWindow(QStringLiteral("road"));
    ASSERT_TRUE(groupDialog);

    // 3. Export the group as a spreadsheet and as FASTA.
    prompter->answers.clear();
    prompter->files = {dir.filePath(QStringLiteral("road.xls"))};
    groupDialog->Menu_Export_Excel_actionPerformed();
    prompter->files = {dir.filePath(QStringLiteral("road.fasta"))};
    groupDialog->Menu_Export_FASTA_actionPerformed();
    ASSERT_TRUE(waitFor([&] {
        return window->getLock() == 0 && QFileInfo::exists(dir.filePath(QStringLiteral("road.xls"))) &&
               QFileInfo::exists(dir.filePath(QStringLiteral("road.fasta")));
    }));
    QFile fasta(dir.filePath(QStringLiteral("road.fasta")));
    ASSERT_TRUE(fasta.open(QIODevice::ReadOnly));
    EXPECT_EQ(fasta.readAll().count('>'), 5);
    QFile xls(dir.filePath(QStringLiteral("road.xls")));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xls.read(8).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))); // OLE2 file

    // 4. An image of a gel on which the five proteins of the group ran.
    QImage scan(1000, 800, QImage::Format_RGB32);
    scan.fill(Qt::white);
    {
        QPainter g(&scan);
        g.setBrush(QColor(80, 80, 80));
        g.setPen(Qt::NoPen);
        for (const ProteinPtr &p : five)
            g.drawEllipse(QPoint(columnOf(p->getIEP()), rowOf(p->getMass())), 4, 4);
    }
    const QString image = dir.filePath(QStringLiteral("scan.png"));
    ASSERT_TRUE(scan.save(image));
    prompter->files = {image};
    window->matchGels();
    QPointer<expGelFrame> frame = window->getExpGelFrame();
    ASSERT_TRUE(frame);
    expGelPanel *view = frame->getExpGelPanel();
    QApplication::processEvents();

    // 5. Five landmarks by clicks on the spots, each on the protein selected
    //    in the window's list; then regress.
    ASSERT_TRUE(frame->tb_add_spot->isChecked());
    for (const ProteinPtr &p : five) {
        auto *sel = frame->getList()->selectionModel();
        sel->clearSelection();
        for (int r = 0; r < frame->getSorter()->rowCount(); ++r)
            if (frame->getSorter()->getObjectAt(r) == p)
                sel->select(frame->getSorter()->index(r, 0), QItemSelectionModel::Select);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                          QPoint(columnOf(p->getIEP()), rowOf(p->getMass())));
    }
    auto calculated = [&] { return !frame->getRegressionPanel()->isCalculating(); };
    ASSERT_TRUE(waitFor(calculated));
    frame->getRegressionPanel()->regressionButton->click();
    ASSERT_TRUE(waitFor(calculated));
    RegressionBean &bean = frame->getRegressionBean();
    ASSERT_EQ(bean.getLandmarks().size(), 5);
    ASSERT_TRUE(bean.piRegression());
    ASSERT_TRUE(bean.mwRegression());
    // The calibration reads the image back as pI: at the column of pH 7 the
    // fitted model gives about 7.
    EXPECT_NEAR(view->getpH(columnOf(7.0)), 7.0, 0.1);

    // 6. Save the project, then open it again.
    const QString project = dir.filePath(QStringLiteral("road.pnr"));
    prompter->files = {project};
    window->saveFile();
    ASSERT_TRUE(waitFor([&] { return window->getLock() == 0 && QFileInfo::exists(project); }));

    prompter->answers = {Prompter::Answer::Yes};
    prompter->files = {project};
    listener.texts.clear();
    window->openFile();
    ASSERT_TRUE(waitFor([&] {
        return listener.texts.contains(QStringLiteral("PNRIMPORT")) && window->getLock() == 0;
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const std::vector<ProteinPtr> back = window->getAllProteins()->proteins();
    ASSERT_EQ(back.size(), proteins.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i]->getShortName(), proteins[i]->getShortName());
        EXPECT_EQ(back[i]->getAAsequence(), proteins[i]->getAAsequence());
        EXPECT_FLOAT_EQ(back[i]->getIEP(), proteins[i]->getIEP());
        EXPECT_FLOAT_EQ(back[i]->getMass(), proteins[i]->getMass());
        EXPECT_EQ(back[i]->getCleavagePosition(), proteins[i]->getCleavagePosition());
        EXPECT_EQ(back[i]->getTMhelices(), proteins[i]->getTMhelices());
    }
    ProteinGroup::GroupPtr road = group(QStringLiteral("road"));
    ASSERT_TRUE(road);
    EXPECT_EQ(road->size(), 5);
    expGelFrame *reopened = window->getExpGelFrame();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->getExpGelPanel()->getGelImage().convertToFormat(QImage::Format_RGB32), scan);
    ASSERT_EQ(reopened->getRegressionBean().getLandmarks().size(), 5);
    EXPECT_TRUE(reopened->getRegressionBean().piRegression());
    EXPECT_NEAR(reopened->getExpGelPanel()->getpH(columnOf(7.0)), 7.0, 0.1);
}
