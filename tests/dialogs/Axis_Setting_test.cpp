/*
 * Tests the dialog that edits the pH and mass ranges of a gel. Each test opens it on a panel that
 * records the ranges it receives, types into the four fields, triggers a button and then looks at
 * the panel, the host's slider and window lists and the scripted prompter. Masses are typed in kDa
 * and handed on a thousand times larger, so 200 arrives as 200000. OK with valid fields gets the
 * dialog deleted, while Apply, Cancel and rejected input leave it alive, and the test must then
 * delete it.
 */
#include "dialogs/Axis_Setting.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "GelDialogTestSupport.h"

using namespace pelnora;

namespace
{

// A gel panel that records the ranges it is given.
class RecordingPanel : public GelPanel
{
  public:
    using GelPanel::GelPanel;
    struct Call {
        float ph1, ph2, top, bottom;
    };
    // Records the call first and then passes it on, so a test can check both the exact arguments
    // and the gel that results.
    void setPhMW(float ph1, float ph2, float top, float bottom) override
    {
        calls.push_back({ph1, ph2, top, bottom});
        GelPanel::setPhMW(ph1, ph2, top, bottom);
    }
    std::vector<Call> calls;
};

class AxisSettingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        panel = new RecordingPanel(&host, &host.container);
        panel->resize(400, 300);
        // The starting ranges. The test for rejected input expects to find 3.0 and 300000 still in
        // place afterwards.
        panel->getGel()->setGel(2000.0f, 300000.0f, 3.0f, 10.0f);
    }
    // The guarded pointer turns null when the dialog is destroyed, which lets a test tell a
    // deleted dialog from one that is just hidden.
    QPointer<Axis_Setting> open()
    {
        auto *d = new Axis_Setting(&host.frame, QStringLiteral("Format Axis"), false, panel, &host);
        d->show();
        return d;
    }
    // Takes the masses first and the pH values second, the reverse of setPhMW. It fills in the
    // fields and triggers nothing.
    void type(Axis_Setting *d, const char *m1, const char *m2, const char *p1, const char *p2)
    {
        d->mass1->setText(QLatin1String(m1));
        d->mass2->setText(QLatin1String(m2));
        d->ph1->setText(QLatin1String(p1));
        d->ph2->setText(QLatin1String(p2));
    }

    ScopedScriptedPrompter prompter;
    GelDialogHost host;
    RecordingPanel *panel = nullptr;
};

} // namespace

TEST_F(AxisSettingTest, OpensWithTheGelsRangesInWholeKdaAndTwoDecimals)
{
    struct Case {
        float bottom, top, ph1, ph2;
        const char *mass1, *mass2, *p1, *p2;
    };
    // Masses round to the nearest kDa with halves going up: 2499 shows 2, 2500 shows 3 and 10500
    // shows 11. The pH value 4.125 shows as 4.12. The ranges appear in the order the gel holds
    // them, even when they run downwards.
    const Case cases[] = {
        {300000.0f, 2000.0f, 3.0f, 10.0f, "300", "2", "3.00", "10.00"},
        {2499.0f, 2500.0f, 4.125f, 9.5f, "2", "3", "4.12", "9.50"},
        {10500.0f, 199499.0f, 10.0f, 3.0f, "11", "199", "10.00", "3.00"},
    };
    for (const Case &c : cases) {
        panel->getGel()->setGel(c.bottom, c.top, c.ph1, c.ph2);
        QPointer<Axis_Setting> d = open();
        EXPECT_EQ(d->mass1->text(), QLatin1String(c.mass1));
        EXPECT_EQ(d->mass2->text(), QLatin1String(c.mass2));
        EXPECT_EQ(d->ph1->text(), QLatin1String(c.p1));
        EXPECT_EQ(d->ph2->text(), QLatin1String(c.p2));
        delete d;
    }
    QPointer<Axis_Setting> d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Format Axis"));
    EXPECT_EQ(d->parentWidget(), &host.frame);
    EXPECT_EQ(d->ph1->toolTip(), QStringLiteral("enter the first pH-Value here"));
    QStringList frames;
    for (QGroupBox *b : d->findChildren<QGroupBox *>())
        frames << b->title();
    EXPECT_EQ(frames, (QStringList{"pH-range", "protein mass"}));
    delete d;
}

TEST_F(AxisSettingTest, MassesInEitherOrderGiveTheSameGelAndPhStaysAsTyped)
{
    struct Case {
        const char *m1, *m2, *p1, *p2;
        float ph1, ph2;
    };
    // Swapped masses must give the same gel, and blanks around a number are ignored. Swapped pH
    // values are kept as typed, so 10 to 3 gives a reversed axis.
    const Case cases[] = {{"200", "10", "3", "10", 3.0f, 10.0f},
                          {"10", "200", "3", "10", 3.0f, 10.0f},
                          {" 10 ", "200", "10", "3", 10.0f, 3.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.m1) + "/" + c.m2);
        panel->calls.clear();
        QPointer<Axis_Setting> d = open();
        type(d, c.m1, c.m2, c.p1, c.p2);
        d->OK_Button_actionPerformed();
        ASSERT_EQ(panel->calls.size(), 1u);
        // The larger mass becomes the top and the smaller the bottom, whichever field it was typed
        // in.
        EXPECT_EQ(panel->calls[0].top, 200000.0f);
        EXPECT_EQ(panel->calls[0].bottom, 10000.0f);
        EXPECT_EQ(panel->calls[0].ph1, c.ph1);
        EXPECT_EQ(panel->calls[0].ph2, c.ph2);
        EXPECT_EQ(panel->getGel()->getPh1(), c.ph1);
        EXPECT_NEAR(panel->getGel()->getMass2(), 200000.0f, 5.0f);
        EXPECT_NEAR(panel->getGel()->getMass1(), 10000.0f, 1.0f);
        EXPECT_TRUE(prompter->shown.isEmpty());
        // Removes the dialog closed by OK before the next case opens its own.
        deleteClosed();
    }
}

TEST_F(AxisSettingTest, OkSetsTheRangesResetsTheSliderAndLeavesTheWindowList)
{
    QPointer<Axis_Setting> d = open();
    // Unchanged: the rounded masses are set again.
    d->OK_Button_actionPerformed();
    ASSERT_EQ(panel->calls.size(), 1u);
    EXPECT_EQ(panel->calls[0].top, 300000.0f);
    EXPECT_EQ(panel->calls[0].bottom, 2000.0f);
    EXPECT_EQ(host.sliders, QList<int>{100});
    // Has to be compared before deleteClosed(), after which d is null and no longer gives the
    // address.
    EXPECT_EQ(host.removed, QList<QWidget *>{d.data()});
    EXPECT_FALSE(d->isVisible());
    deleteClosed();
    EXPECT_TRUE(d.isNull());
}

// Apply resets the slider before it reads the fields, so even unreadable ones leave a second 100
// in the list while the panel gets no second call. OK differs: with bad fields it leaves the
// slider alone.
TEST_F(AxisSettingTest, ApplyResetsTheSliderFirstAndStaysOpen)
{
    QPointer<Axis_Setting> d = open();
    type(d, "100", "5", "4", "9");
    d->Apply_Button_actionPerformed();
    EXPECT_EQ(host.sliders, QList<int>{100});
    ASSERT_EQ(panel->calls.size(), 1u);
    EXPECT_EQ(panel->calls[0].ph1, 4.0f);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(host.removed.isEmpty());
    EXPECT_EQ(d->mass1->text(), QStringLiteral("100"));

    // Also before fields that do not parse.
    type(d, "100", "", "4", "9");
    d->Apply_Button_actionPerformed();
    EXPECT_EQ(host.sliders, (QList<int>{100, 100}));
    EXPECT_EQ(panel->calls.size(), 1u);
    delete d;
}

TEST_F(AxisSettingTest, FieldsWithoutARangeChangeNothingAndKeepTheDialogOpen)
{
    // Refused are empty or non-numeric fields, a pH range of zero width, masses that are zero,
    // negative or equal, and values that are not finite. 1e36 parses, but a thousand times that is
    // 1e39, above the largest float of about 3.4e38.
    const char *const cases[][4] = {
        {"", "2", "3", "10"},      {"300", "2", "abc", "10"}, {"300", "2", "7", "7"},
        {"0", "2", "3", "10"},     {"300", "-2", "3", "10"},  {"50", "50", "3", "10"},
        {"300", "2", "NaN", "10"}, {"1e36", "2", "3", "10"},  {"300", "2", "3", "Infinity"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c[0]) + " " + c[1] + " " + c[2] + " " + c[3]);
        // The prompter serves all cases, so old messages are dropped to let onlyError() see just
        // this one. The panel and slider lists are not cleared and must stay empty throughout.
        prompter->shown.clear();
        QPointer<Axis_Setting> d = open();
        type(d, c[0], c[1], c[2], c[3]);
        d->OK_Button_actionPerformed();
        EXPECT_TRUE(onlyError(*prompter, "Please enter valid numbers !", "Number-Format Error"));
        EXPECT_TRUE(panel->calls.empty());
        EXPECT_TRUE(host.sliders.isEmpty());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(panel->getGel()->getPh1(), 3.0f);
        EXPECT_EQ(panel->getGel()->getMass2(), 300000.0f);
        delete d;
    }
}

TEST_F(AxisSettingTest, ReadsBackWhatItWritesInALocaleWithADecimalComma)
{
    // A default-made QLocale takes the current default, which is kept here to be put back.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    panel->getGel()->setGel(2000.0f, 300000.0f, 3.5f, 10.25f);
    QPointer<Axis_Setting> d = open();
    EXPECT_EQ(d->ph1->text(), QStringLiteral("3,50"));
    EXPECT_EQ(d->ph2->text(), QStringLiteral("10,25"));
    d->OK_Button_actionPerformed();
    // The default locale holds for the whole process. It is restored before the assertion, which
    // could leave the test early and pass the German one on to later tests.
    QLocale::setDefault(old);
    ASSERT_EQ(panel->calls.size(), 1u);
    EXPECT_EQ(panel->calls[0].ph1, 3.5f);
    EXPECT_EQ(panel->calls[0].ph2, 10.25f);
    EXPECT_TRUE(prompter->shown.isEmpty());
    deleteClosed();
}

// A cancelled dialog stays in the window list and is not deleted: it survives deleteClosed(), so
// the test deletes it itself.
TEST_F(AxisSettingTest, CancelOnlyHides)
{
    QPointer<Axis_Setting> d = open();
    type(d, "100", "5", "4", "9");
    QTest::mouseClick(d->Cancel_Button, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(panel->calls.empty());
    EXPECT_TRUE(host.sliders.isEmpty());
    EXPECT_TRUE(host.removed.isEmpty());
    deleteClosed();
    EXPECT_FALSE(d.isNull());
    delete d;
}
