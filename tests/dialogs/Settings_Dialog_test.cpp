#include "base/Prompter.h"
#include "dialogs/CalibrateDialog.h"
#include "dialogs/ColorButton.h"
#include "dialogs/LabeledSlider.h"
#include "dialogs/MainFrame_Infodialog.h"
#include "dialogs/Settings_Dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "GelDialogTestSupport.h"

using namespace pelnora;

namespace
{

// A proxy tab with fixed answers.
class FakeProxyPanel : public ProxySettingsPanel
{
  public:
    using ProxySettingsPanel::ProxySettingsPanel;
    QString getProxy() const override { return host; }
    std::optional<std::int32_t> getProxyPort() const override { return port; }
    QString host;
    // -1 stands for no proxy in use, an empty optional for a port field without a usable number.
    std::optional<std::int32_t> port = -1;
};

// The prompter is declared before the host, so it is destroyed after it and outlives the host's
// widgets. TearDown runs while both still exist.
class SettingsDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Values a test can recognise, so that finding them in the dialog's widgets shows they
        // were loaded from the panel.
        host.panel->setSpotSize(7);
        host.panel->setSpotColor(Qt::blue);
        host.panel->setColor(QColor(10, 20, 30));
        host.panel->enableAntiAlias(false);
    }
    // The factory is static and would carry over into the next test. The lambda set by the proxy
    // test also refers to that test's locals, which are gone once it ends.
    void TearDown() override { Settings_Dialog::setProxyPanelFactory(nullptr); }

    // A shown dialog over the host's panel, at 96 dpi.
    QPointer<Settings_Dialog> open()
    {
        auto *d = new Settings_Dialog(&host, QStringLiteral("Gel Settings"), false, host.panel);
        d->setScreenResolution(96);
        d->show();
        return d;
    }
    void fillCalibration(Settings_Dialog *d, const QStringList &v)
    {
        // Same order as the lists in the tests: two masses in kDa, their two distances and the gel
        // length in cm. value(i) gives an empty string when a list is too short.
        QLineEdit *fields[] = {d->rgel_mass1, d->rgel_mass2, d->rgel_dist1, d->rgel_dist2,
                               d->rgel_length};
        for (int i = 0; i < 5; ++i)
            fields[i]->setText(v.value(i));
    }
    bool numberFormatShown()
    {
        return onlyError(*prompter, "Please enter valid numbers !", "Number-Format Error");
    }

    ScopedScriptedPrompter prompter;
    GelDialogHost host;
};

} // namespace

TEST_F(SettingsDialogTest, OpensWithThePanelsCurrentLook)
{
    QPointer<Settings_Dialog> d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Gel Settings"));
    EXPECT_EQ(d->parentWidget(), &host.frame);
    ASSERT_EQ(d->tabs->count(), 3);
    EXPECT_EQ(d->tabs->tabText(0), QStringLiteral("Settings"));
    EXPECT_EQ(d->tabs->tabText(1), QStringLiteral("Calibration"));
    EXPECT_EQ(d->tabs->tabText(2), QStringLiteral("Proxy Server"));
    ASSERT_EQ(d->unit->count(), 2);
    // The trailing blank belongs to the item's text. Code that selects a unit by text has to
    // include it, as the size test does with "cm ".
    EXPECT_EQ(d->unit->itemText(0), QStringLiteral("pixel "));
    EXPECT_EQ(d->unit->itemText(1), QStringLiteral("cm "));
    EXPECT_EQ(d->unit->currentText(), QStringLiteral("pixel "));
    EXPECT_FALSE(d->antialias->isChecked());
    EXPECT_EQ(d->antialias->text(), QStringLiteral("Smooth Gel"));
    EXPECT_EQ(d->spot_color->getColor(), QColor(Qt::blue));
    EXPECT_EQ(d->gel_color->getColor(), QColor(10, 20, 30));
    EXPECT_EQ(d->jSlider1->minimum(), 0);
    EXPECT_EQ(d->jSlider1->maximum(), 30);
    const auto *scale = qobject_cast<LabeledSlider *>(d->jSlider1->parentWidget());
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->labels().keys(), (QList<int>{0, 5, 10, 15, 20, 25, 30}));
    EXPECT_EQ(d->jSlider1->value(), 7);
    EXPECT_EQ(d->gel_x->text(), QString::number(host.panel->width()));
    EXPECT_EQ(d->gel_y->text(), QString::number(host.panel->height()));
    for (QLineEdit *f :
         {d->rgel_mass1, d->rgel_mass2, d->rgel_dist1, d->rgel_dist2, d->rgel_length})
        EXPECT_TRUE(f->text().isEmpty());
    // Loading the size counts as the first live change: it saves the size.
    EXPECT_EQ(d->getSpotSizeBackup(), 7);
    EXPECT_EQ(host.panel->getSpotSize(), 7);
    // This dialog was never closed, so it is deleted directly.
    delete d;
}

TEST_F(SettingsDialogTest, SliderResizesSpotsAtOnceAndOneCancelClickRestoresThem)
{
    QPointer<Settings_Dialog> d = open();
    d->jSlider1->setValue(20);
    EXPECT_EQ(host.panel->getSpotSize(), 20);
    d->jSlider1->setValue(3);
    EXPECT_EQ(host.panel->getSpotSize(), 3);
    // The backup is taken once, before the first change. After 7, 20 and 3 it still holds 7, not
    // the 20 that came just before.
    EXPECT_EQ(d->getSpotSizeBackup(), 7);

    // One click runs the handler through both of the button's listeners.
    QTest::mouseClick(d->Cancel_Button, Qt::LeftButton);
    EXPECT_EQ(host.panel->getSpotSize(), 7);
    EXPECT_TRUE(prompter->shown.isEmpty());
    // Closing must not destroy the dialog at once, as the handler is called again below. That
    // second run has to leave the restored size alone.
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isVisible());
    d->Cancel_Button_actionPerformed();
    EXPECT_EQ(host.panel->getSpotSize(), 7);
    deleteClosed();
    EXPECT_TRUE(d.isNull());
}

TEST_F(SettingsDialogTest, SpotSizesTheSliderCannotShowAreNotChangedUntilItMoves)
{
    struct Case {
        int size;
        int shown;
    };
    // The slider ends at 30, so 35 is shown as 30 while the panel keeps 35. A backup of -1 means
    // that no size has been saved yet. Moving the slider to 10 saves the 35, not the 30 on
    // display, and Cancel brings the 35 back.
    for (const Case c : {Case{35, 30}, Case{0, 0}}) {
        host.panel->setSpotSize(c.size);
        QPointer<Settings_Dialog> d = open();
        EXPECT_EQ(d->jSlider1->value(), c.shown) << c.size;
        EXPECT_EQ(d->getSpotSizeBackup(), -1) << c.size;
        EXPECT_EQ(host.panel->getSpotSize(), c.size);
        d->jSlider1->setValue(10);
        EXPECT_EQ(d->getSpotSizeBackup(), c.size);
        EXPECT_EQ(host.panel->getSpotSize(), 10);
        d->Cancel_Button_actionPerformed();
        EXPECT_EQ(host.panel->getSpotSize(), c.size);
        deleteClosed();
    }
    // Cancel without a change leaves a size the slider could not show alone.
    host.panel->setSpotSize(40);
    // The backup is still -1 here, so Cancel has nothing to restore and must write neither -1 nor
    // the slider's 30 to the panel.
    QPointer<Settings_Dialog> d = open();
    d->Cancel_Button_actionPerformed();
    EXPECT_EQ(host.panel->getSpotSize(), 40);
    deleteClosed();
}

TEST_F(SettingsDialogTest, GelSizeInPixelsOrWholeCentimetres)
{
    struct Case {
        const char *unit;
        const char *x;
        const char *y;
        int dpi;
        QSize expected; // invalid: the number-format message
    };
    // Centimetres become pixels as cm / 2.54 * dpi, rounded to the nearest: 10 cm at 96 dpi is
    // 377.95, so 378, and 8 cm is 302.36, so 302. Both numbers must be whole and above zero, and a
    // leading blank is refused. 2000000000 cm would be about 7.6e10 pixels, more than an int can
    // hold.
    const Case cases[] = {
        {"pixel ", "500", "300", 96, QSize(500, 300)},
        {"cm ", "10", "8", 96, QSize(378, 302)},
        {"cm ", "10", "8", 120, QSize(472, 378)},
        {"cm ", "10.5", "8", 96, QSize()},
        {"pixel ", "", "300", 96, QSize()},
        {"pixel ", "abc", "300", 96, QSize()},
        {"pixel ", " 500", "300", 96, QSize()},
        {"pixel ", "0", "300", 96, QSize()},
        {"pixel ", "500", "-3", 96, QSize()},
        {"cm ", "2000000000", "8", 96, QSize()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.unit) + c.x + " x " + c.y);
        prompter->shown.clear();
        // Back to an invalid size, so that a failing case can show that nothing was set, instead
        // of finding the size of the case before.
        host.panel->setPreferredSize(QSize());
        QPointer<Settings_Dialog> d = open();
        d->setScreenResolution(c.dpi);
        d->unit->setCurrentText(QLatin1String(c.unit));
        d->gel_x->setText(QLatin1String(c.x));
        d->gel_y->setText(QLatin1String(c.y));
        d->spot_color->setColor(Qt::green);
        d->OK_Button_actionPerformed();
        // The colours come first, also when the size fails.
        EXPECT_EQ(host.panel->getSpotColor(), QColor(Qt::green));
        if (c.expected.isValid()) {
            EXPECT_TRUE(prompter->shown.isEmpty());
            EXPECT_EQ(host.panel->getPreferredSize(), c.expected);
            EXPECT_EQ(host.panel->sizeHint(), c.expected);
            EXPECT_FALSE(d->isVisible());
        } else {
            EXPECT_TRUE(numberFormatShown());
            EXPECT_FALSE(host.panel->getPreferredSize().isValid());
            EXPECT_TRUE(d->isVisible());
            // After a failed OK the dialog is still open; it has to be closed before deleteClosed
            // can remove it and the next case opens its own.
            d->Cancel_Button_actionPerformed();
        }
        deleteClosed();
    }
}

TEST_F(SettingsDialogTest, OkAppliesColoursAndSmoothingApplyAlsoPaintsTheContainer)
{
    QPointer<Settings_Dialog> d = open();
    prompter->colors = {Prompter::Rgba::of(QColor(Qt::red)),
                        Prompter::Rgba::of(QColor(200, 100, 50))};
    QTest::mouseClick(d->spot_color, Qt::LeftButton);
    QTest::mouseClick(d->gel_color, Qt::LeftButton);
    ASSERT_EQ(prompter->shown.size(), 2);
    EXPECT_EQ(prompter->shown[0].kind, QStringLiteral("color"));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Spot color"));
    EXPECT_EQ(prompter->shown[1].title, QStringLiteral("Gel color"));
    EXPECT_EQ(d->spot_color->getColor(), QColor(Qt::red));
    EXPECT_EQ(d->gel_color->getColor(), QColor(200, 100, 50));
    // Nothing is applied before OK or Apply.
    EXPECT_EQ(host.panel->getSpotColor(), QColor(Qt::blue));
    EXPECT_EQ(host.gel()->getGelColor(), QColor(10, 20, 30));

    // A cancelled chooser keeps the swatch.
    QTest::mouseClick(d->spot_color, Qt::LeftButton);
    EXPECT_EQ(d->spot_color->getColor(), QColor(Qt::red));

    d->antialias->setChecked(true);
    d->Apply_Button_actionPerformed();
    EXPECT_EQ(host.panel->getSpotColor(), QColor(Qt::red));
    EXPECT_EQ(host.gel()->getGelColor(), QColor(200, 100, 50));
    EXPECT_EQ(host.panel->getColor(), QColor(200, 100, 50));
    EXPECT_TRUE(host.panel->getAntiAliasStatus());
    EXPECT_EQ(host.container.palette().color(QPalette::Window), QColor(200, 100, 50));
    EXPECT_TRUE(d->isVisible());

    d->gel_color->setColor(QColor(1, 2, 3));
    d->antialias->setChecked(false);
    d->OK_Button_actionPerformed();
    EXPECT_EQ(host.gel()->getGelColor(), QColor(1, 2, 3));
    EXPECT_FALSE(host.panel->getAntiAliasStatus());
    // OK leaves the container as it was.
    EXPECT_EQ(host.container.palette().color(QPalette::Window), QColor(200, 100, 50));
    EXPECT_FALSE(d->isVisible());
    deleteClosed();
    EXPECT_TRUE(d.isNull());
}

TEST_F(SettingsDialogTest, CalibrationFromTwoBandsOnOkOnly)
{
    QPointer<Settings_Dialog> d = open();
    host.panel->setPhMW(3.0f, 10.0f, 300000.0f, 2000.0f);
    // mass2 is the mass at the top edge and mass1 the one at the bottom. Both are read back from
    // the gel rather than repeated from the call, so the comparison after Apply can be exact.
    const float top = host.gel()->getMass2();
    const float bottom = host.gel()->getMass1();
    fillCalibration(d, {"94", "43", "3", "9", "17.7"});
    d->Apply_Button_actionPerformed();
    EXPECT_EQ(host.gel()->getMass2(), top);
    EXPECT_EQ(host.gel()->getMass1(), bottom);

    d->OK_Button_actionPerformed();
    EXPECT_TRUE(prompter->shown.isEmpty());
    // The logarithm of the mass falls evenly with the distance: ln(94 / 43) over 9 - 3 cm is about
    // 0.130 per cm. The top edge lies 3 cm above the first band, giving 94 * e^0.391, about 139
    // kDa. The bottom edge lies 14.7 cm below it, giving 94 * e^-1.916, about 13.8 kDa. The fields
    // take kDa, the gel keeps daltons.
    EXPECT_NEAR(host.gel()->getMass2(), 139000.0f, 1000.0f);
    EXPECT_NEAR(host.gel()->getMass1(), 13800.0f, 100.0f);
    // The pH range stays.
    EXPECT_FLOAT_EQ(host.gel()->getPh1(), 3.0f);
    EXPECT_FLOAT_EQ(host.gel()->getPh2(), 10.0f);
    EXPECT_FALSE(d->isVisible());
    deleteClosed();
}

TEST_F(SettingsDialogTest, CalibrationWithoutAFiniteRangeKeepsTheAxisAndTheDialog)
{
    // mass1, mass2 (kDa), dist1, dist2, length (cm)
    const QStringList cases[] = {
        {"94", "", "", "", ""},          // one filled, four empty
        {"94", "43", "3", "x", "17.7"},  // not a number
        {"94", "43", "3", "3", "17.7"},  // equal distances
        {"94", "94", "3", "9", "17.7"},  // equal masses
        {"0", "43", "3", "9", "17.7"},   // a mass of 0
        {"-94", "43", "3", "9", "17.7"}, // a negative mass
        {"94", "43", "3", "9", "0"},     // no gel length
        {"94", "43", "3", "9", "-5"},    // a negative gel length
        {"NaN", "43", "3", "9", "17.7"}, // not finite
        {"94", "43", "3", "Infinity", "17.7"},
        {"1e38", "43", "3", "9", "17.7"}, // beyond a float in daltons
    };
    for (const QStringList &c : cases) {
        SCOPED_TRACE(c.join(QLatin1Char(' ')).toStdString());
        prompter->shown.clear();
        // Sets the axis anew for each case, so that one case cannot influence the comparison in
        // the next.
        host.panel->setPhMW(3.0f, 10.0f, 300000.0f, 2000.0f);
        const float top = host.gel()->getMass2();
        const float bottom = host.gel()->getMass1();
        QPointer<Settings_Dialog> d = open();
        fillCalibration(d, c);
        d->OK_Button_actionPerformed();
        EXPECT_TRUE(numberFormatShown());
        EXPECT_EQ(host.gel()->getMass2(), top);
        EXPECT_EQ(host.gel()->getMass1(), bottom);
        EXPECT_TRUE(d->isVisible());
        d->Cancel_Button_actionPerformed();
        deleteClosed();
    }
}

TEST_F(SettingsDialogTest, OkAndApplyHandTheProxyTabsSettingsToTheMainWindow)
{
    FakeProxyPanel *fake = nullptr;
    GUINETMaster *seen = nullptr;
    // The dialog calls this while it is being built, so fake and seen are filled once open()
    // returns. The panel gets a parent and is destroyed along with the dialog's widgets, so fake
    // must not be used after deleteClosed.
    Settings_Dialog::setProxyPanelFactory([&](GUINETMaster *m, QWidget *parent) {
        seen = m;
        fake = new FakeProxyPanel(parent);
        return fake;
    });
    QPointer<Settings_Dialog> d = open();
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(seen, &host);
    EXPECT_EQ(d->networkSettings1, fake);
    EXPECT_EQ(d->tabs->widget(2), fake);

    fake->host = QStringLiteral("proxy.example.org");
    fake->port = 3128;
    d->Apply_Button_actionPerformed();
    EXPECT_EQ(host.proxy, QStringLiteral("proxy.example.org"));
    EXPECT_EQ(host.proxyPort, 3128);

    // A port without digits: the message, the proxy stays, the dialog too.
    fake->host = QStringLiteral("other.example.org");
    // Name and port are taken over together or not at all: the new name is fine by itself, yet the
    // host keeps the old one because the port is missing.
    fake->port.reset();
    d->OK_Button_actionPerformed();
    EXPECT_TRUE(numberFormatShown());
    EXPECT_EQ(host.proxy, QStringLiteral("proxy.example.org"));
    EXPECT_TRUE(d->isVisible());

    // No proxy in use.
    prompter->shown.clear();
    // A null string, not just an empty one, has to reach the host, as isNull() checks below.
    // Together with port -1 it switches the proxy off.
    fake->host = QString();
    fake->port = -1;
    d->OK_Button_actionPerformed();
    EXPECT_TRUE(prompter->shown.isEmpty());
    EXPECT_TRUE(host.proxy.isNull());
    EXPECT_EQ(host.proxyPort, -1);
    EXPECT_FALSE(d->isVisible());
    deleteClosed();
}

TEST_F(SettingsDialogTest, WithoutAProxyPanelTheProxyStaysAsItIs)
{
    host.setProxy(QStringLiteral("kept.example.org"), 8080);
    QPointer<Settings_Dialog> d = open();
    // With no factory set there is no panel to ask, so OK has to leave the host's proxy alone
    // instead of clearing it. The tab itself is still there, which keeps the tab positions the
    // same.
    EXPECT_EQ(d->networkSettings1, nullptr);
    EXPECT_EQ(d->tabs->tabText(2), QStringLiteral("Proxy Server"));
    d->OK_Button_actionPerformed();
    EXPECT_EQ(host.proxy, QStringLiteral("kept.example.org"));
    EXPECT_EQ(host.proxyPort, 8080);
    deleteClosed();
}

TEST_F(SettingsDialogTest, EscapeCancelsTheLivePreview)
{
    QPointer<Settings_Dialog> d = open();
    d->jSlider1->setValue(25);
    // Escape does not go through the Cancel button, yet it must undo the preview, from 25 back to
    // 7, and lead to the dialog's deletion in the same way.
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_EQ(host.panel->getSpotSize(), 7);
    EXPECT_FALSE(d->isVisible());
    deleteClosed();
    EXPECT_TRUE(d.isNull());
}

TEST(InfoDialogs, InfoBoxClosesOnOkAndCalibrationDialogIsAnEmptyPanel)
{
    QWidget owner;
    QPointer<MainFrame_Infodialog> info = new MainFrame_Infodialog(&owner);
    EXPECT_EQ(info->windowTitle(), QStringLiteral("Info"));
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(info->label2->text(), QStringLiteral("1.0"));
    EXPECT_TRUE(info->label1->text().isEmpty());
    EXPECT_TRUE(info->label4->text().isEmpty());
    EXPECT_EQ(info->button1->text(), QStringLiteral("OK"));
    info->show();
    // The handler gets the source of the event, and a source other than its own button must not
    // close the box.
    info->actionPerformed(&owner);
    EXPECT_TRUE(info->isVisible());
    QTest::mouseClick(info->button1, Qt::LeftButton);
    EXPECT_FALSE(info->isVisible());
    deleteClosed();
    EXPECT_TRUE(info.isNull());

    // On the stack although it has a parent. It is declared after owner and so destroyed first,
    // which takes it off owner's list of children before owner would delete them.
    CalibrateDialog withOwner(&owner, QStringLiteral("Calibrate"), true);
    EXPECT_EQ(withOwner.windowTitle(), QStringLiteral("Calibrate"));
    EXPECT_TRUE(withOwner.isModal());
    ASSERT_NE(withOwner.panel1, nullptr);
    EXPECT_TRUE(withOwner.panel1->children().isEmpty());
    CalibrateDialog plain;
    EXPECT_TRUE(plain.windowTitle().isEmpty());
    EXPECT_FALSE(plain.isModal());
    EXPECT_EQ(plain.parentWidget(), nullptr);
}
