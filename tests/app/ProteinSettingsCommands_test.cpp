// The main window's commands for the protein settings dialog and the
// microarray import dialog.

#include "app/ProteinGel.h"
#include "base/Prompter.h"
#include "dialogs/ArrayDataImportDialog.h"
#include "dialogs/CodonUsagePanel.h"
#include "dialogs/MembraneDialog.h"
#include "dialogs/ProteinSettingDialog.h"
#include "dialogs/SignalDialog.h"
#include "dialogs/pKsMWSettings.h"
#include "gel/PrintableGelPanel.h"
#include "gel/gel.h"
#include "io/PNRSave.h"
#include "model/IEPMWCalculator.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include <memory>

using namespace pelnora;

namespace
{

// A main window of its own for the test, started in an empty temporary folder. The static state of
// Protein and IEPMWCalculator is reset before the window is built and again after it is gone, so
// that what one test sets cannot leak into the next.
class SettingsCommandsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Protein::resetClassState(1);
        IEPMWCalculator::resetTable();
        // The do-nothing terminator is in place before the window exists, and TearDown gives it up
        // only after the window is destroyed.
        ProteinGel::setTerminator([](int) {});
        window = std::make_unique<ProteinGel>();
    }
    void TearDown() override
    {
        window.reset();
        ProteinGel::setTerminator(nullptr);
        IEPMWCalculator::resetTable();
        Protein::resetClassState(1);
        // Leave the temporary folder before the destructor of dir removes it; some platforms
        // refuse to delete the current directory.
        QDir::setCurrent(oldDir);
    }
    // Looks in the menu itself and in one level of submenus. The first match wins and a failed
    // search gives nullptr, so callers assert the result before they trigger it.
    QAction *item(const QString &menu, const QString &text)
    {
        for (QAction *m : window->Main_Menu->actions())
            if (shownTitle(m) == menu)
                for (QAction *a : m->menu()->actions()) {
                    if (a->text() == text)
                        return a;
                    if (a->menu())
                        for (QAction *s : a->menu()->actions())
                            if (s->text() == text)
                                return s;
                }
        return nullptr;
    }
    // Imports one protein per number, all with the same sequence, so that only the helix count
    // differs. The source is a local object, so the import must be finished with it when
    // fireImport returns.
    void load(const std::vector<int> &helices)
    {
        ListSource src;
        for (std::size_t i = 0; i < helices.size(); ++i) {
            auto p = std::make_shared<Protein>(QStringLiteral("p%1").arg(i),
                                               QStringLiteral("mkvlaagiig"));
            p->setTMhelices(static_cast<std::int16_t>(helices[i]));
            src.list.push_back(p);
        }
        window->fireImport(&src);
    }

    QTemporaryDir dir;
    QString oldDir;
    ScopedScriptedPrompter prompter;
    std::unique_ptr<ProteinGel> window;
};

} // namespace

TEST_F(SettingsCommandsTest, ToolsItemsShowTheOneDialogAtTheirTab)
{
    EXPECT_FALSE(window->getProteinSettingDialog());
    // The first three rows want different tabs, so a dialog stuck on one tab would fail. The last
    // wants tab 1 straight after tab 1, which holds whether the item picks that tab or keeps the
    // current one.
    const struct {
        const char *item;
        int tab;
    } cases[] = {{"Membrane Proteins", 0},
                 {"Codon Usage", 2},
                 {"Signal Peptides", 1},
                 {"Protein Settings", 1}};
    ProteinSettingDialog *first = nullptr;
    for (const auto &c : cases) {
        QAction *a = item("Tools", QString::fromLatin1(c.item));
        ASSERT_TRUE(a) << c.item;
        a->trigger();
        ProteinSettingDialog *d = window->getProteinSettingDialog();
        ASSERT_TRUE(d);
        if (!first)
            first = d;
        EXPECT_EQ(d, first);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isModal());
        EXPECT_EQ(d->windowTitle(), "Protein Settings");
        EXPECT_EQ(d->jTabbedPane1->currentIndex(), c.tab) << c.item;
    }
    // Not a window of the Window menu.
    EXPECT_FALSE(window->menuWindow->isEnabled());
}

TEST_F(SettingsCommandsTest, MembraneRangeColoursTheGel)
{
    // The largest count is 4, and the colour map is expected to have 4 entries; the -1 adds none.
    load({1, 4, -1});
    window->proteinSettings(ProteinSettingDialog::MEMBRANE);
    ProteinSettingDialog *d = window->getProteinSettingDialog();
    d->membraneDialog1->button_setrange->click();
    d->b_apply->click();
    EXPECT_TRUE(window->isMembraneFunctionsActive());
    gel *g = window->getGelPanel()->getGel();
    ASSERT_TRUE(g && g->getMembraneColorMap());
    EXPECT_EQ(g->getMembraneColorMap()->size(), 4);
    EXPECT_TRUE(prompter->shown.isEmpty());

    // The signal range then takes over the colour bar.
    d->signalDialog1->button_setrange->click();
    // This is the second click on the membrane button, after the one applied above. Coming last
    // does not make it win: after OK the signal colours are active.
    d->membraneDialog1->button_setrange->click();
    d->b_ok->click();
    EXPECT_TRUE(window->isSignalFunctionsActive());
    EXPECT_FALSE(window->isMembraneFunctionsActive());
    EXPECT_EQ(g->getMembraneColorMap()->size(), 100);
}

TEST_F(SettingsCommandsTest, MembraneRangeWithoutHelicesKeepsTheGelMap)
{
    // Neither value is a positive helix count, so Apply has to report an error and leave the map
    // alone.
    load({-1, 0});
    window->proteinSettings(ProteinSettingDialog::MEMBRANE);
    ProteinSettingDialog *d = window->getProteinSettingDialog();
    gel *g = window->getGelPanel()->getGel();
    ASSERT_TRUE(g);
    const ColorMapPtr before = g->getMembraneColorMap();
    d->membraneDialog1->button_setrange->click();
    d->b_apply->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "Error");
    EXPECT_FALSE(window->isMembraneFunctionsActive());
    EXPECT_EQ(g->getMembraneColorMap(), before);
    // Painting the gel afterwards is safe.
    window->getGelPanel()->grab();
}

TEST_F(SettingsCommandsTest, ArrayDataWarnsOnceAndKeepsItsDialog)
{
    QAction *a = item("File", "Array-Data");
    ASSERT_TRUE(a);
    a->trigger();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text,
              "<html><b>Attention:</b> This feature is in beta stage !</html>");
    EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Information);
    ArrayDataImportDialog *d = window->getArrayDialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->windowTitle(), "Array-Data Import");
    // A mark in the model: finding it after the second opening shows that the dialog was kept with
    // its contents, not rebuilt.
    d->getModel1()->item(0, 0)->setText(QStringLiteral("kept"));
    d->jButton2->click();
    a->trigger();
    EXPECT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(window->getArrayDialog(), d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->getModel1()->item(0, 0)->text(), "kept");
    d->hide();
}

TEST_F(SettingsCommandsTest, ProjectLoadRefreshesTheAminoAcidTable)
{
    // The dialog has to exist before the values change, or it would simply be built with the new
    // ones.
    window->proteinSettings(ProteinSettingDialog::SIGNAL);
    pKsMWSettings *table = window->getProteinSettingDialog()->pKsMWSettings1;
    IEPMWCalculator::Table t = IEPMWCalculator::getpKsMW();
    t[0][0] = 99.5f;
    IEPMWCalculator::setpKsMW(t);
    EXPECT_NE(table->getTableContent()[0][0], "99.5");
    // Setting the calculator's table alone does not reach the dialog; setSave does. The save is
    // empty and must leave the 99.5 in the calculator.
    window->setSave(PNRSave());
    EXPECT_EQ(table->getTableContent()[0][0], "99.5");
}
