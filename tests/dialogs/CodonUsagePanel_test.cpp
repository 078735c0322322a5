// The codon usage tab: threshold, counts, the hidden "CAI-group", spot
// sizes and the CAI colour range.

#include "base/Prompter.h"
#include "dialogs/CodonUsagePanel.h"
#include "dialogs/LabeledSlider.h"
#include "gel/ColorBar.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

#include "SettingsStub.h"

using namespace pelnora;

namespace
{

// Every test gets an empty master and a prompter that records messages in its shown list, so an
// error box can be checked without anyone having to close it.
class CodonTest : public ::testing::Test
{
  protected:
    // Protein keeps class-wide state, so it is reset before a test, against what earlier tests
    // left, and again after it, for those that follow.
    void SetUp() override { Protein::resetClassState(1); }
    void TearDown() override { Protein::resetClassState(1); }

    // Proteins with these CAI values, named c0, c1, ...
    void load(const std::vector<float> &cais)
    {
        // The index becomes the short name, so a test can name its expected proteins by position:
        // with {0.2, 0.6} the value 0.6 belongs to c1. The CAI value is stored as the protein's
        // signal.
        for (std::size_t i = 0; i < cais.size(); ++i)
            master.add(QStringLiteral("c%1").arg(i))->setSignal(cais[i]);
    }
    static QStringList shortNames(const std::vector<ProteinPtr> &l)
    {
        QStringList out;
        for (const ProteinPtr &p : l)
            out << p->getShortName();
        return out;
    }
    // QLineEdit::setText emits no returnPressed, so the handler is called directly after the text
    // is set.
    void enter(CodonUsagePanel &panel, const QString &text)
    {
        panel.tf_cai->setText(text);
        panel.tf_cai_actionPerformed();
    }
    // Counts by walking the whole list, because a lookup by name would return one group and not
    // reveal a second one with the same name.
    int caiGroups()
    {
        int n = 0;
        for (const auto &g : master.groups.getSystemGroups())
            if (g->getGroupName() == CodonUsagePanel::CAI_GROUP)
                ++n;
        return n;
    }

    ScopedScriptedPrompter prompter;
    SettingsStub master;
};

} // namespace

TEST_F(CodonTest, StartsAtHalfWithCountsAndBackups)
{
    load({0.2f, 0.6f, 0.7f});
    CodonUsagePanel panel(&master);
    EXPECT_EQ(panel.tf_cai->text(), "0.5");
    // The slider works in hundredths of a CAI unit, so 50 stands for the 0.5 in the text field.
    EXPECT_EQ(panel.sl_cai->value(), 50);
    EXPECT_EQ(panel.rb_above->text(), "above CAI 0.5");
    EXPECT_EQ(panel.rb_below->text(), "below CAI 0.5");
    EXPECT_TRUE(panel.rb_above->isChecked());
    // Of 0.2, 0.6 and 0.7 the last two exceed 0.5.
    EXPECT_EQ(panel.l_count->text(), "2 proteins with CAI above 0.5");
    EXPECT_TRUE(panel.l_count->font().bold());
    EXPECT_EQ(panel.sl_cai->labels(),
              (QMap<int, QString>{
                  {0, "0.0"}, {20, "0.2"}, {40, "0.4"}, {60, "0.6"}, {80, "0.8"}, {100, "1"}}));
    EXPECT_TRUE(panel.sl_cai->ticks().isEmpty());
    EXPECT_EQ(panel.sl_basesize->value(), 5);
    EXPECT_EQ(panel.sl_basesize->labels().keys(), (QList<int>{0, 5, 10, 15, 20}));
    EXPECT_EQ(panel.sl_basesize->ticks().size(), 21);
    EXPECT_TRUE(panel.cb_spot->isChecked());
    EXPECT_TRUE(panel.combo_method->isEnabled());
    EXPECT_EQ(panel.combo_method->currentText(), "Linear");
    EXPECT_FALSE(panel.tf_color_string->isEnabled());
    EXPECT_EQ(panel.tf_color_string->text(), "byr");
    // The backups are what Cancel goes back to. The size backup is 3 although the slider starts at
    // 5, so the two must not be mixed up.
    EXPECT_EQ(panel.getVismethodBackup(), 2);
    EXPECT_EQ(panel.getBasesizeBackup(), 3);
    ASSERT_TRUE(panel.getMap());
    EXPECT_EQ(panel.getMap()->size(), 1000);
    // Relabelling does not change the radio buttons' size.
    const QSize size = panel.rb_above->size();
    panel.sl_cai->setValue(7);
    EXPECT_EQ(panel.rb_above->size(), size);
}

TEST_F(CodonTest, SliderShowsTheValueAndCountsOnRelease)
{
    load({0.2f, 0.72f, 0.8f, 0.9f});
    CodonUsagePanel panel(&master);
    // While the handle is held down the field and the radio buttons follow it, but the count stays
    // at the old threshold: 0.72, 0.8 and 0.9 are above 0.5, hence 3.
    panel.sl_cai->slider()->setSliderDown(true);
    panel.sl_cai->setValue(73);
    EXPECT_EQ(panel.tf_cai->text(), "0.73");
    EXPECT_EQ(panel.rb_above->text(), "above CAI 0.73");
    EXPECT_EQ(panel.rb_below->text(), "below CAI 0.73");
    EXPECT_EQ(panel.l_count->text(), "3 proteins with CAI above 0.5");
    // Letting go triggers the recount. 0.72 is not above 0.73, so 2 proteins remain.
    panel.sl_cai->slider()->setSliderDown(false);
    EXPECT_EQ(panel.l_count->text(), "2 proteins with CAI above 0.73");

    // The ends of the range keep one decimal, and values below 10 need a zero after the point: 7
    // is 0.07, not 0.7.
    const struct {
        int value;
        const char *text;
    } cases[] = {{100, "1.0"}, {0, "0.0"}, {29, "0.29"}, {7, "0.07"}};
    for (const auto &c : cases) {
        panel.sl_cai->setValue(c.value);
        EXPECT_EQ(panel.tf_cai->text(), QString::fromLatin1(c.text));
    }
}

TEST_F(CodonTest, TypedThresholdMovesTheSliderAndIsKept)
{
    // 0.7335 lies between the slider's 0.73 and the typed 0.734, so a count taken from the slider
    // position would give 3 instead of 2.
    load({0.7335f, 0.735f, 0.9f});
    CodonUsagePanel panel(&master);
    enter(panel, QStringLiteral("0.734"));
    EXPECT_EQ(panel.sl_cai->value(), 73);
    EXPECT_EQ(panel.tf_cai->text(), "0.734");
    // The radio buttons are labelled from the slider, with its two decimals, while the count and
    // the selection use the exact text.
    EXPECT_EQ(panel.rb_above->text(), "above CAI 0.73");
    EXPECT_EQ(panel.l_count->text(), "2 proteins with CAI above 0.734");
    EXPECT_EQ(shortNames(panel.selectedProteins()), (QStringList{"c1", "c2"}));

    // The same slider position again still recounts with the new text.
    enter(panel, QStringLiteral("0.7349"));
    EXPECT_EQ(panel.l_count->text(), "2 proteins with CAI above 0.7349");
    // 0.7349 still rounds to position 73, but 0.7351 rounds to 74. It also passes the 0.735 of c1,
    // which leaves c2 alone.
    enter(panel, QStringLiteral("0.7351"));
    EXPECT_EQ(panel.l_count->text(), "1 proteins with CAI above 0.7351");

    // Not a number: back to 0.5, the slider stays.
    enter(panel, QStringLiteral("high"));
    EXPECT_EQ(panel.tf_cai->text(), "0.5");
    EXPECT_EQ(panel.tf_cai->selectedText(), "0.5");
    // 74 is the position left by 0.7351. The reset changes the text only, so field and slider
    // disagree here.
    EXPECT_EQ(panel.sl_cai->value(), 74);
}

TEST_F(CodonTest, UnreadableThresholdIsResetWhenCounting)
{
    load({0.2f, 0.6f});
    CodonUsagePanel panel(&master);
    // The decimal comma makes this unreadable as a number. Nothing has handled the text yet when
    // the click on the radio button asks for a count, so counting itself has to repair the field.
    panel.tf_cai->setText(QStringLiteral("0,6"));
    panel.rb_below->click();
    EXPECT_EQ(panel.tf_cai->text(), "0.5");
    EXPECT_EQ(panel.l_count->text(), "1 proteins with CAI below 0.5");
    panel.tf_cai->setText(QString());
    // Asking for the selection also resets an empty field, so this call can change the panel and
    // is not a plain read.
    EXPECT_EQ(shortNames(panel.selectedProteins()), QStringList{"c0"});
    EXPECT_EQ(panel.tf_cai->text(), "0.5");
}

TEST_F(CodonTest, LeavingTheFieldWithTextThatIsNoNumber)
{
    CodonUsagePanel panel(&master);
    QLineEdit other;
    panel.show();
    other.show();
    QApplication::setActiveWindow(&panel);
    panel.tf_cai->setFocus();
    panel.tf_cai->setText(QStringLiteral("x"));
    // The focus event is sent by hand, so the result does not depend on the window system really
    // moving the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(panel.tf_cai, &out);
    EXPECT_EQ(panel.tf_cai->text(), "0.5");
    panel.tf_cai->setText(QStringLiteral("0.8"));
    QApplication::sendEvent(panel.tf_cai, &out);
    EXPECT_EQ(panel.tf_cai->text(), "0.8");

    // A click in the field selects all of it.
    panel.tf_cai->deselect();
    // The selection was cleared just before, so the selected text can only come from this click.
    QTest::mouseClick(panel.tf_cai, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(panel.tf_cai->selectedText(), "0.8");
}

TEST_F(CodonTest, CountsAndSelectionAtTheThreshold)
{
    // Equal values and undefined values are never selected, but the "below"
    // count is everything not above.
    load({0.5f, 0.4f, 0.6f, std::nanf("")});
    CodonUsagePanel panel(&master);
    EXPECT_EQ(panel.l_count->text(), "1 proteins with CAI above 0.5");
    EXPECT_EQ(shortNames(panel.selectedProteins()), QStringList{"c2"});
    panel.rb_below->click();
    // The count is 4 proteins minus the 1 above, so 3. The selection compares strictly: 0.5 is not
    // below 0.5 and NaN compares false with everything, which leaves 0.4.
    EXPECT_EQ(panel.l_count->text(), "3 proteins with CAI below 0.5");
    EXPECT_EQ(shortNames(panel.selectedProteins()), QStringList{"c1"});
}

TEST_F(CodonTest, HideMakesOneHiddenSystemGroup)
{
    load({0.9f, 0.1f, 0.8f});
    CodonUsagePanel panel(&master);
    panel.cb_spot->setChecked(false);
    panel.cb_hide->setChecked(true);
    panel.Apply();
    // Applying a second time must not leave a second group behind, which is what the count of 1
    // checks.
    panel.Apply();
    EXPECT_EQ(caiGroups(), 1);
    auto g = master.groups.getSystemGroup(CodonUsagePanel::CAI_GROUP);
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(shortNames(g->proteins()), (QStringList{"c0", "c2"}));
    EXPECT_FLOAT_EQ(g->getMaxSignal(), 0.9f);
    // System groups are kept apart from the ordinary ones, so the size of the list stays 0.
    EXPECT_EQ(master.groups.size(), 0);

    // Hiding takes the members off the plot list.
    auto allGroup =
        std::make_shared<ProteinGroupElement>(QStringLiteral("all"), master.all.proteins());
    master.groups.add(allGroup);
    master.groups.updateVisibleProteins();
    EXPECT_EQ(master.visible->size(), 1);

    // Off again: the group is gone and its members are visible.
    g->get(0)->setVisible(false);
    panel.cb_hide->setChecked(false);
    panel.OK();
    EXPECT_EQ(caiGroups(), 0);
    EXPECT_TRUE(g->get(0)->isVisible());
    master.groups.updateVisibleProteins();
    EXPECT_EQ(master.visible->size(), 3);
}

TEST_F(CodonTest, NewGroupTakesTheSelection)
{
    load({0.9f, 0.1f});
    CodonUsagePanel panel(&master);
    panel.b_ngroup->click();
    ASSERT_EQ(master.newGroups.size(), 1u);
    EXPECT_EQ(shortNames(master.newGroups[0]), QStringList{"c0"});
}

TEST_F(CodonTest, SpotSizeFollowsTheSliderAtOnceAndCancelRestoresIt)
{
    CodonUsagePanel panel(&master);
    panel.combo_method->setCurrentText(QStringLiteral("Square"));
    // Choosing a method may log calls of its own, so the log is emptied to leave those of the
    // slider.
    master.log.clear();
    panel.sl_basesize->setValue(12);
    // The size entry holds the index of the method and then the slider value: Square is 1, and
    // Exponential below is 2.
    EXPECT_EQ(master.log, (QStringList{"arrayvis:1", "size:1,12", "repaint"}));
    panel.combo_method->setCurrentText(QStringLiteral("Exponential"));
    panel.sl_basesize->setValue(13);
    EXPECT_TRUE(master.log.contains("size:2,13"));

    panel.Cancel();
    EXPECT_EQ(panel.sl_basesize->value(), 3);
    EXPECT_EQ(master.log.last(), "repaint");
    // Cancel applies the backups again, method 2 with size 3, and does not just move the slider.
    EXPECT_TRUE(master.log.contains("size:2,3"));

    // Without "Spot size" the slider does nothing.
    panel.cb_spot->click();
    EXPECT_FALSE(panel.sl_basesize->isEnabled());
    EXPECT_FALSE(panel.combo_method->isEnabled());
    master.log.clear();
    // Setting the value in code works on a disabled slider too, so the empty log shows that the
    // handler itself ignores the change.
    panel.sl_basesize->setValue(4);
    EXPECT_TRUE(master.log.isEmpty());
}

TEST_F(CodonTest, SpotSizeAndColourRangeExcludeEachOther)
{
    CodonUsagePanel panel(&master);
    // Click is used because it toggles the box and runs the handlers as a user would. The method
    // list belongs to the spot size and the colour string to the colour range, so each is enabled
    // with its own box.
    panel.cb_color->click();
    EXPECT_TRUE(panel.cb_color->isChecked());
    EXPECT_FALSE(panel.cb_spot->isChecked());
    EXPECT_TRUE(panel.tf_color_string->isEnabled());
    EXPECT_FALSE(panel.combo_method->isEnabled());
    panel.cb_spot->click();
    EXPECT_TRUE(panel.cb_spot->isChecked());
    EXPECT_FALSE(panel.cb_color->isChecked());
    EXPECT_FALSE(panel.tf_color_string->isEnabled());
    EXPECT_TRUE(panel.combo_method->isEnabled());
}

TEST_F(CodonTest, ApplyWithSpotSizeAndWithColourRange)
{
    CodonUsagePanel panel(&master);
    master.log.clear();
    panel.Apply();
    // Both displays are switched off before the chosen one is switched on, so a change of mode
    // leaves no trace of the other. The first repaint belongs to the size, the second ends Apply.
    EXPECT_EQ(master.log,
              (QStringList{"arrayvis:0", "cai:0", "arrayvis:1", "size:0,5", "repaint", "repaint"}));

    panel.cb_color->click();
    panel.tf_color_string->setText(QStringLiteral("gr"));
    master.log.clear();
    panel.Apply();
    // The map is handed over before the CAI colours are switched on, so they are not drawn with an
    // old map.
    EXPECT_EQ(master.log,
              (QStringList{"arrayvis:0", "cai:0", "map", "cai:1", "update", "repaint"}));
    ASSERT_TRUE(master.map);
    EXPECT_EQ(master.map->getColorString(), "gr");
    EXPECT_EQ(master.map->size(), 1000);
    EXPECT_FLOAT_EQ(master.map->getMin(), 0.0f);
    EXPECT_FLOAT_EQ(master.map->getMax(), 1.0f);
    EXPECT_EQ(panel.color_bar->getColorMap(), master.map);

    // A colour string the map does not accept: a message, the map stays.
    const ColorMapPtr before = master.map;
    panel.tf_color_string->setText(QStringLiteral("gq"));
    master.log.clear();
    panel.Apply();
    EXPECT_EQ(master.map, before);
    EXPECT_EQ(panel.color_bar->getColorMap(), before);
    // Apply stops short of switching the colours on when the string is refused.
    EXPECT_FALSE(master.log.contains("cai:1"));
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "Error");
}

TEST_F(CodonTest, CountFollowsANewProteome)
{
    // Another proteome is loaded while the dialog is closed, or while the
    // tab shows: the count is that of the proteins now loaded.
    load({0.2f, 0.6f, 0.7f});
    CodonUsagePanel panel(&master);
    ASSERT_EQ(panel.l_count->text(), "2 proteins with CAI above 0.5");

    master.all.clearList();
    load({0.9f, 0.8f, 0.7f, 0.6f});
    panel.show();
    EXPECT_EQ(panel.l_count->text(), "4 proteins with CAI above 0.5");

    master.all.clearList();
    load({0.9f});
    master.all.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.l_count->text(), "1 proteins with CAI above 0.5");
    panel.rb_below->click();
    EXPECT_EQ(panel.l_count->text(), "0 proteins with CAI below 0.5");
    panel.hide();
}
