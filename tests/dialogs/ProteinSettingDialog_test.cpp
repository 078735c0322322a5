// The protein settings dialog and its membrane-protein and signal-peptide
// tabs.

#include "base/Prompter.h"
#include "dialogs/ArrayDataPanel.h"
#include "dialogs/CodonUsagePanel.h"
#include "dialogs/LabeledSlider.h"
#include "dialogs/MembraneDialog.h"
#include "dialogs/ProteinSettingDialog.h"
#include "dialogs/SignalDialog.h"
#include "dialogs/pKsMWSettings.h"
#include "gel/ColorBar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include "SettingsStub.h"

using namespace pelnora;

namespace
{

// Tests run against a stub main window, which supplies the proteins and logs the calls made to it
// as short strings such as "membrane:0". Protein carries class-wide state, so it is reset on both
// sides of each test and nothing leaks into another suite.
class SettingsTest : public ::testing::Test
{
  protected:
    void SetUp() override { Protein::resetClassState(1); }
    void TearDown() override { Protein::resetClassState(1); }

    // A protein with that many helices.
    ProteinPtr withHelices(const QString &name, int helices)
    {
        ProteinPtr p = master.add(name);
        p->setTMhelices(static_cast<std::int16_t>(helices));
        return p;
    }
    // A protein with that cleavage probability and mature pI and MW.
    ProteinPtr withSignal(const QString &name, float probability, float ciep = 5.0f,
                          float cmw = 9000.0f)
    {
        ProteinPtr p = master.add(name);
        // Position 3 is a fixed filler; the tests vary the probability and the cleaved pI and MW,
        // where -1 serves as the undefined value.
        p->setCleavagePosition(3, probability);
        p->setCleavedIEP(ciep);
        p->setCleavedMW(cmw);
        return p;
    }
    // Keeps the order of the list, so comparisons also check the order in which proteins were
    // selected.
    static QStringList shortNames(const std::vector<ProteinPtr> &l)
    {
        QStringList out;
        for (const ProteinPtr &p : l)
            out << p->getShortName();
        return out;
    }

    ScopedScriptedPrompter prompter;
    SettingsStub master;
};

} // namespace

TEST_F(SettingsTest, DialogHasFiveTabsAndThreeButtons)
{
    ProteinSettingDialog d(QStringLiteral("Protein Settings"), false, &master);
    EXPECT_EQ(d.windowTitle(), "Protein Settings");
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.parentWidget(), &master.frame);
    QStringList tabs;
    for (int i = 0; i < d.jTabbedPane1->count(); ++i)
        tabs << d.jTabbedPane1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Membrane Proteins", "Signal Peptides", "Codon Usage",
                                 "Array Data", "pKs- / MW-Settings"}));
    EXPECT_EQ(d.b_ok->text(), "OK");
    EXPECT_EQ(d.b_cancel->text(), "Cancel");
    EXPECT_EQ(d.b_apply->text(), "Apply");
    EXPECT_FALSE(d.b_ok->icon().isNull());
    EXPECT_FALSE(d.b_cancel->icon().isNull());
    EXPECT_TRUE(d.b_apply->icon().isNull());
}

TEST_F(SettingsTest, OpensWideEnoughForEveryTabTitle)
{
    ProteinSettingDialog d(QStringLiteral("Protein Settings"), false, &master);
    d.show();
    QCoreApplication::processEvents();
    QTabBar *bar = d.jTabbedPane1->tabBar();
    EXPECT_GE(bar->width(), bar->sizeHint().width()) << "no title behind the scroll arrows";
    const QRect last = bar->tabRect(bar->count() - 1);
    EXPECT_LE(last.right(), bar->width());
    for (QToolButton *arrow : bar->findChildren<QToolButton *>())
        EXPECT_FALSE(arrow->isVisible());
    d.hide();
}

TEST_F(SettingsTest, ActivePanelByCode)
{
    ProteinSettingDialog d(QStringLiteral("Protein Settings"), false, &master);
    // Codes 0 and 2 both select the membrane tab, and the unknown codes 7 and -1 fall back to it.
    // Codes 2 and 7 each follow a case that selected the signal tab, so a call that left the
    // selection unchanged would be noticed.
    const struct {
        int code;
        QWidget *tab;
    } cases[] = {{4, d.panel_cai},       {0, d.membraneDialog1}, {1, d.signalDialog1},
                 {2, d.membraneDialog1}, {3, d.pKsMWSettings1},  {1, d.signalDialog1},
                 {7, d.membraneDialog1}, {-1, d.membraneDialog1}};
    for (const auto &c : cases) {
        d.setActivePanel(c.code);
        EXPECT_EQ(d.jTabbedPane1->currentWidget(), c.tab) << c.code;
    }
}

TEST_F(SettingsTest, ButtonsReachEveryTabInTabOrder)
{
    ProteinSettingDialog d(QStringLiteral("Protein Settings"), false, &master);
    // One tab is in front while the buttons are expected to reach the others as well.
    d.setActivePanel(ProteinSettingDialog::SIGNAL);
    d.show();
    // Must come after show(): showing sets the array tab's state from the proteins, and with no
    // array values here it would be disabled again and its Apply would log nothing.
    d.arrayData->setEnabled(true);
    d.panel_cai->cb_spot->setChecked(false);

    // Drops what construction and showing have logged, so the log holds the effect of the button
    // alone.
    master.log.clear();
    d.b_apply->click();
    EXPECT_TRUE(d.isVisible());
    const QStringList applied = master.log;
    // Membrane, signal, codon usage and array tab, in that order; the table
    // editor has nothing to do without edits.
    auto at = [&applied](const QString &s) { return applied.indexOf(s); };
    // indexOf gives -1 for an absent entry, which would pass a "less than" check. Once the first
    // index is known to be at least 0, the chain of comparisons proves that the later entries
    // exist too.
    ASSERT_GE(at("membrane:0"), 0);
    EXPECT_LT(at("membrane:0"), at("signal:0"));
    EXPECT_LT(at("signal:0"), at("cai:0"));
    EXPECT_LT(at("cai:0"), at("e1on:1"));
    EXPECT_LT(at("e1on:1"), at("e2on:1"));

    master.log.clear();
    d.b_ok->click();
    // OK must do exactly what Apply did, entry for entry, and then close the dialog.
    EXPECT_EQ(master.log, applied);
    EXPECT_FALSE(d.isVisible());

    // Cancel: only the codon tab has something to undo (its base size).
    d.show();
    d.panel_cai->cb_spot->setChecked(true);
    d.panel_cai->sl_basesize->setValue(9);
    // Cleared after the slider was moved, so that the "size:0,3" found below can come only from
    // the undo.
    master.log.clear();
    d.b_cancel->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.panel_cai->sl_basesize->value(), 3);
    EXPECT_TRUE(master.log.contains("size:0,3")) << master.log.join(' ').toStdString();
    // An entry here would mean that Cancel had applied the membrane tab instead of discarding it.
    EXPECT_FALSE(master.log.contains("membrane:0"));
}

TEST_F(SettingsTest, ShowingEnablesTheArrayTabOnlyWithArrayValues)
{
    ProteinSettingDialog d(QStringLiteral("Protein Settings"), false, &master);
    d.show();
    EXPECT_FALSE(d.arrayData->isEnabled());
    // Disabling a Qt widget disables its children, so the colour button follows the tab without
    // code of its own.
    EXPECT_FALSE(d.arrayData->b_color_e1->isEnabled());
    // Disabled, the tab's Apply changes nothing.
    master.log.clear();
    d.arrayData->Apply();
    EXPECT_TRUE(master.log.isEmpty());

    // The check for array values runs on showing, and show() on a visible dialog would not trigger
    // it, hence the hide first.
    d.hide();
    // A single protein with a value for one of the two experiments is enough to enable the tab.
    master.add("a")->setSignal(QStringLiteral("Array Experiment 2"), 4.0f);
    d.show();
    EXPECT_TRUE(d.arrayData->isEnabled());
    EXPECT_TRUE(d.arrayData->b_color_e1->isEnabled());
}

TEST_F(SettingsTest, ShowingTakesTheLargestHelixCountAgain)
{
    withHelices("a", 3);
    ProteinSettingDialog d(QStringLiteral("Protein Settings"), false, &master);
    EXPECT_EQ(d.membraneDialog1->getMaxTMHelices(), 3);
    // Added after the dialog was built, so the 7 can appear only if showing reads the proteins
    // again; the constructor saw 3.
    withHelices("b", 7);
    d.show();
    EXPECT_EQ(d.membraneDialog1->getMaxTMHelices(), 7);
}

TEST_F(SettingsTest, MembraneListByRequiredHelices)
{
    // -1 marks a protein without a prediction. It differs from 0 helices: a requirement of 0 lists
    // "zero" but not "none".
    withHelices("none", -1);
    withHelices("zero", 0);
    withHelices("two", 2);
    withHelices("five", 5);
    MembraneDialog tab(&master);
    EXPECT_EQ(tab.nr_helices->text(), "2");
    EXPECT_EQ(tab.getMaxTMHelices(), 5);
    // Text that is not an integer brings the message and the list for 2 helices, the start value.
    // The case before "two" is "6" with an empty list, so the fallback is not the last valid
    // entry. A leading blank, as in " 2", counts as bad format too.
    const struct {
        const char *text;
        QStringList expected;
        bool message;
    } cases[] = {{"2", {"two", "five"}, false},  {"0", {"zero", "two", "five"}, false},
                 {"5", {"five"}, false},         {"6", {}, false},
                 {"two", {"two", "five"}, true}, {" 2", {"two", "five"}, true}};
    for (const auto &c : cases) {
        // Each case counts its own messages, so those of the previous one are removed.
        prompter->shown.clear();
        tab.nr_helices->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(shortNames(tab.getMembraneProteins()), c.expected) << c.text;
        ASSERT_EQ(prompter->shown.size(), c.message ? 1 : 0) << c.text;
        if (c.message) {
            EXPECT_EQ(prompter->shown[0].text,
                      "Bad number format !\n Please enter an integer value");
            EXPECT_EQ(prompter->shown[0].title, "Error");
            EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Error);
        }
    }
}

TEST_F(SettingsTest, MembraneApplyWithoutOperationTurnsTheBarOffAndRepaints)
{
    withHelices("two", 2);
    MembraneDialog tab(&master);
    master.log.clear();
    tab.Apply();
    // Compared with the log of a colour range, a second switch-off takes the place of "map" and
    // "membrane:1", and a repaint ends the sequence.
    EXPECT_EQ(master.log, (QStringList{"membrane:0", "membrane:0", "update", "repaint"}));
    EXPECT_EQ(tab.getList().size(), 1u);
}

TEST_F(SettingsTest, MembraneHideThenColourShowsTheProteinsAgain)
{
    ProteinPtr a = withHelices("a", 3);
    ProteinPtr b = withHelices("b", 1);
    MembraneDialog tab(&master);
    tab.button_hide_membrane->click();
    tab.OK();
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(tab.isHidden());

    prompter->colors << Prompter::Rgba::of(QColor(Qt::red));
    tab.button_setColor->click();
    EXPECT_FALSE(tab.button_hide_membrane->isChecked());
    tab.button_color_choose->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "Spot color");
    tab.Apply();
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->color, QColor(Qt::red));
    EXPECT_FALSE(b->color.isValid());
    EXPECT_FALSE(tab.isHidden());

    // Cancel changes nothing; a cancelled chooser keeps the colour.
    tab.Cancel();
    EXPECT_EQ(a->color, QColor(Qt::red));
    tab.button_color_choose->click();
    EXPECT_EQ(tab.getSwatchColor(), QColor(Qt::red));
}

TEST_F(SettingsTest, MembraneColourRangeOverTheHelixCounts)
{
    withHelices("a", 2);
    withHelices("b", 6);
    MembraneDialog tab(&master);
    tab.button_setrange->click();
    EXPECT_TRUE(tab.color_string->isEnabled());
    tab.color_string->setText(QStringLiteral("gb"));
    tab.nr_helices->setText(QStringLiteral("3"));
    master.log.clear();
    tab.Apply();
    ASSERT_TRUE(master.map);
    // Size and maximum both come from the largest helix count, 6, while the minimum is the typed
    // 3. Protein a, with 2 helices, lies below the range.
    EXPECT_EQ(master.map->size(), 6);
    EXPECT_EQ(master.map->getColorString(), "gb");
    EXPECT_FLOAT_EQ(master.map->getMin(), 3.0f);
    EXPECT_FLOAT_EQ(master.map->getMax(), 6.0f);
    // Compares pointers: the preview bar and the main window share one map object, not two equal
    // ones.
    EXPECT_EQ(tab.colorBar->getColorMap(), master.map);
    // The order matters: the bar is switched off, the map replaced, and only then is the bar
    // switched on with the new map.
    EXPECT_EQ(master.log, (QStringList{"membrane:0", "map", "membrane:1", "update"}));
}

TEST_F(SettingsTest, MembraneColourRangeThatCannotBeBuiltKeepsTheOldMap)
{
    // Without any predicted helix, or with letters the map does not know,
    // the range is refused with a message and the old map stays.
    const struct {
        // The first two cases fail for lack of helices and the last two on the letters: "rx" holds
        // an unknown one, and "r" is a single letter where a range needs two.
        int helices;
        const char *letters;
        const char *message;
    } cases[] = {
        {-1, "rg",
         "No protein with predicted transmembrane helices !\n A color range needs at least one "
         "helix."},
        {0, "rg",
         "No protein with predicted transmembrane helices !\n A color range needs at least one "
         "helix."},
        {4, "rx",
         "Bad color string !\n Please enter at least two of the letters r, g, b, y, c, m, 0 and 1"},
        {4, "r",
         "Bad color string !\n Please enter at least two of the letters r, g, b, y, c, m, 0 and "
         "1"}};
    for (const auto &c : cases) {
        SettingsStub m;
        m.add("a")->setTMhelices(static_cast<std::int16_t>(c.helices));
        // A map that is already in place, so the test can tell "kept" from "never set".
        auto old = std::make_shared<ColorMap>(QStringLiteral("rb"), 10);
        m.map = old;
        MembraneDialog tab(&m);
        // Taken before any input, since the preview has a map of its own that a refused range must
        // not replace either.
        const ColorMapPtr preview = tab.colorBar->getColorMap();
        tab.button_setrange->click();
        tab.color_string->setText(QString::fromLatin1(c.letters));
        // With 0 required, the protein with 0 helices is on the list, so its refusal comes from
        // the helix maximum and not from an empty list.
        tab.nr_helices->setText(QStringLiteral("0"));
        prompter->shown.clear();
        m.log.clear();
        tab.Apply();
        ASSERT_EQ(prompter->shown.size(), 1) << c.letters;
        EXPECT_EQ(prompter->shown[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(m.map, old);
        EXPECT_EQ(tab.colorBar->getColorMap(), preview);
        EXPECT_FALSE(m.log.contains("membrane:1"));
        // A refusal ends in a repaint with the bar left off, as the absent "membrane:1" shows.
        EXPECT_TRUE(m.log.contains("repaint"));
    }
}

TEST_F(SettingsTest, MembraneNewGroupHoldsTheCurrentList)
{
    withHelices("a", 4);
    withHelices("b", 0);
    MembraneDialog tab(&master);
    // The group is made by the click itself, without Apply, from the proteins that meet the
    // current requirement: a with 4 helices, but not b with 0.
    tab.button_group->click();
    ASSERT_EQ(master.newGroups.size(), 1u);
    EXPECT_EQ(shortNames(master.newGroups[0]), QStringList{"a"});
}

TEST_F(SettingsTest, OperationCheckBoxesExcludeEachOther)
{
    // Clicks on the hide (H), colour (C) and range (R) boxes; "start" is the
    // state before the click, "after" the state of H, C, R afterwards.
    struct Case {
        bool signalTab;
        const char *start;
        char click;
        const char *after;
    };
    // Checking a box clears the other two on both tabs. Unchecking differs: on the membrane tab,
    // hide and range also clear the rest, so "HCR" with a click on H gives "---", while colour
    // leaves them, giving "H-R". On the signal tab the other boxes stay as they are, so the same
    // click on H gives "-CR".
    const Case cases[] = {
        {false, "-C-", 'H', "H--"}, {false, "--R", 'C', "-C-"}, {false, "H--", 'R', "--R"},
        {false, "HC-", 'R', "--R"}, {false, "H-R", 'R', "---"}, {false, "HCR", 'H', "---"},
        {false, "HCR", 'C', "H-R"}, {true, "-C-", 'H', "H--"},  {true, "--R", 'C', "-C-"},
        {true, "H--", 'R', "--R"},  {true, "HCR", 'H', "-CR"},  {true, "HCR", 'R', "HC-"},
        {true, "HCR", 'C', "H-R"},
    };
    for (const Case &c : cases) {
        // Both tabs are driven through their common base class, which holds the three boxes and
        // the colour controls.
        std::unique_ptr<FeatureSelectionTab> tab;
        if (c.signalTab)
            tab = std::make_unique<SignalDialog>(&master);
        else
            tab = std::make_unique<MembraneDialog>(&master);
        QCheckBox *boxes[3] = {tab->button_hide_membrane, tab->button_setColor,
                               tab->button_setrange};
        // setChecked() emits no clicked signal, so start states such as "HCR" can be set up
        // although clicking would not reach them.
        for (int i = 0; i < 3; ++i)
            boxes[i]->setChecked(c.start[i] != '-');
        boxes[QByteArray("HCR").indexOf(c.click)]->click();
        QString after;
        for (int i = 0; i < 3; ++i)
            after += boxes[i]->isChecked() ? QChar(QLatin1Char("HCR"[i])) : QChar(QLatin1Char('-'));
        EXPECT_EQ(after, QString::fromLatin1(c.after))
            << (c.signalTab ? "signal " : "membrane ") << c.start << " click " << c.click;
        // The colour controls follow "Set color", the colour string "Set color-range".
        EXPECT_EQ(tab->button_color_choose->isEnabled(), tab->button_setColor->isChecked());
        EXPECT_EQ(tab->color_string->isEnabled(), tab->button_setrange->isChecked());
        EXPECT_EQ(tab->label_colorstring->isEnabled(), tab->button_setrange->isChecked());
        // label_color is checked on the membrane tab alone; for the signal tab the cast gives
        // null.
        if (auto *m = dynamic_cast<MembraneDialog *>(tab.get())) {
            EXPECT_EQ(m->label_color->isEnabled(), m->button_setColor->isChecked());
        }
    }
}

TEST_F(SettingsTest, SignalListFromProbabilityHalfOrMore)
{
    // 0.5 is exact in a float, so this tests the inclusive limit itself. The NaN protein stays out
    // because comparisons with NaN are false.
    withSignal("half", 0.5f);
    withSignal("below", 0.49f);
    withSignal("high", 0.97f);
    withSignal("undefined", std::numeric_limits<float>::quiet_NaN());
    master.add("none");
    SignalDialog tab(&master);
    EXPECT_EQ(shortNames(tab.getSignalProteins()), (QStringList{"half", "high"}));
}

TEST_F(SettingsTest, SignalStartStateFollowsTheMainWindow)
{
    {
        SignalDialog tab(&master);
        EXPECT_FALSE(tab.button_setrange->isChecked());
        EXPECT_FALSE(tab.button_recalculate->isChecked());
        EXPECT_TRUE(tab.button_recalculate->isEnabled());
        EXPECT_EQ(tab.button_hide_membrane->text(), "Hide signal-proteins");
        EXPECT_EQ(tab.button_group->text(), "Create Group");
    }
    // The start state is read when a tab is built, so the flag and the protein are set before the
    // second tab is created. The first tab, in its own scope, covers the state with neither.
    master.signalActive = true;
    // One protein already placed by its cleaved values is enough to start with the correction box
    // checked.
    withSignal("a", 0.9f)->setUseCleavedIEPWW(true);
    SignalDialog tab(&master);
    EXPECT_TRUE(tab.button_setrange->isChecked());
    EXPECT_TRUE(tab.color_string->isEnabled());
    EXPECT_TRUE(tab.button_recalculate->isChecked());
    tab.setButtonsEnabled(false);
    EXPECT_FALSE(tab.button_recalculate->isEnabled());
    EXPECT_FALSE(tab.button_setrange->isEnabled());
}

TEST_F(SettingsTest, SignalColourRangeOverTheProbability)
{
    withSignal("a", 0.8f);
    SignalDialog tab(&master);
    tab.button_setrange->click();
    master.log.clear();
    tab.Apply();
    ASSERT_TRUE(master.map);
    EXPECT_EQ(master.map->size(), 100);
    // The limits are fixed at 0.5 and 1.0, matching the selection limit, and do not follow the
    // data: the one protein has 0.8.
    EXPECT_FLOAT_EQ(master.map->getMin(), 0.5f);
    EXPECT_FLOAT_EQ(master.map->getMax(), 1.0f);
    EXPECT_EQ(master.log, (QStringList{"signal:0", "map", "signal:1", "update"}));

    // A colour string the map does not accept keeps the map.
    const ColorMapPtr before = master.map;
    // Apply runs again with the range box still checked; '?' is not a colour letter, so one
    // message appears and the map pointer stays the same.
    tab.color_string->setText(QStringLiteral("r?"));
    tab.Apply();
    EXPECT_EQ(master.map, before);
    EXPECT_EQ(prompter->shown.size(), 1);
}

TEST_F(SettingsTest, SignalPositionCorrectionAndItsUndo)
{
    ProteinPtr ok = withSignal("ok", 0.9f);
    // Each of the next proteins fails one condition for the move: no cleaved pI, no cleaved MW, no
    // sequence, and last a probability of 0.1, below the limit.
    ProteinPtr noIep = withSignal("noiep", 0.9f, -1.0f);
    ProteinPtr noMw = withSignal("nomw", 0.9f, 5.0f, -1.0f);
    ProteinPtr noSeq = withSignal("noseq", 0.9f);
    noSeq->setAAsequence(QString());
    ProteinPtr other = withSignal("other", 0.1f);
    SignalDialog tab(&master);
    tab.button_recalculate->setChecked(true);
    tab.Apply();
    EXPECT_TRUE(ok->isCleaved());
    EXPECT_FALSE(noIep->isCleaved());
    EXPECT_FALSE(noMw->isCleaved());
    EXPECT_FALSE(noSeq->isCleaved());
    EXPECT_FALSE(other->isCleaved());
    EXPECT_TRUE(tab.isHidden());
    EXPECT_EQ(master.log.last(), "repaint");

    // Unchecked, the next Apply moves every protein back.
    other->setUseCleavedIEPWW(true);
    tab.button_recalculate->setChecked(false);
    tab.Apply();
    EXPECT_FALSE(ok->isCleaved());
    EXPECT_FALSE(other->isCleaved());
}

TEST_F(SettingsTest, SignalHideAndGroup)
{
    ProteinPtr a = withSignal("a", 0.6f);
    ProteinPtr b = withSignal("b", 0.2f);
    SignalDialog tab(&master);
    tab.button_hide_membrane->click();
    tab.Apply();
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    tab.button_group->click();
    EXPECT_TRUE(a->isVisible());
    ASSERT_EQ(master.newGroups.size(), 1u);
    EXPECT_EQ(shortNames(master.newGroups[0]), QStringList{"a"});

    prompter->colors << Prompter::Rgba::of(QColor(Qt::green));
    tab.button_setColor->click();
    tab.button_color_choose->click();
    EXPECT_EQ(tab.getSwatchColor(), QColor(Qt::green));
    EXPECT_EQ(tab.button_color_choose->palette().color(QPalette::Button), QColor(Qt::green));
    tab.OK();
    EXPECT_EQ(a->color, QColor(Qt::green));
}
