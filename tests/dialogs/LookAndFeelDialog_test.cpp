/*
 * Runs a real look-and-feel dialog against the live QApplication and checks the style, palette and
 * theme id that result. Style and palette are process-wide, so the fixture saves them before a
 * test and restores them afterwards. A test opens the dialog with a list of installed styles,
 * picks an entry by its text and calls the button handlers directly. A dialog that was closed
 * stays alive until deleteClosed() runs, which the QPointer then shows by turning null.
 */
#include "dialogs/LookAndFeel.h"
#include "dialogs/LookAndFeelDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include "GelDialogTestSupport.h"

using namespace pelnora;

namespace
{

class LookAndFeelTest : public ::testing::Test
{
  protected:
    // Keeps the style's name rather than its pointer, because QApplication deletes the old style
    // object when a new one is set.
    void SetUp() override
    {
        styleBefore = QApplication::style()->name();
        paletteBefore = QApplication::palette();
    }
    void TearDown() override
    {
        // The style goes first: installing one can reset the palette, which would undo a palette
        // restored earlier.
        QApplication::setStyle(QStyleFactory::create(styleBefore));
        QApplication::setPalette(paletteBefore);
    }
    QPointer<LookAndFeelDialog> open(const QStringList &installed)
    {
        auto *d = new LookAndFeelDialog(&host.frame, QStringLiteral("Look & Feel"), false, &host,
                                        installed);
        d->show();
        return d;
    }
    void choose(LookAndFeelDialog *d, const QString &name) { d->Selector->setCurrentText(name); }
    QColor window() const { return QApplication::palette().color(QPalette::Window); }

    QString styleBefore;
    QPalette paletteBefore;
    ScopedScriptedPrompter prompter;
    GelDialogHost host;
};

} // namespace

TEST_F(LookAndFeelTest, OwnThemesComeFirstThenTheToolkits)
{
    QPointer<LookAndFeelDialog> d = open({"Alpha", "Beta", "Gamma"});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Look & Feel"));
    QStringList entries;
    for (int i = 0; i < d->Selector->count(); ++i)
        entries << d->Selector->itemText(i);
    EXPECT_EQ(entries, (QStringList{"Plastic3D", "PlasticXP", "Windows-JGoodies", "Liquid", "Alpha",
                                    "Beta", "Gamma"}));
    EXPECT_EQ(d->Selector->currentIndex(), 0);
    // Four own themes plus the three passed in make 7, so index 6 is the last entry, Gamma.
    ASSERT_EQ(d->getThemes().size(), 7);
    EXPECT_EQ(d->getThemes()[6].id, QStringLiteral("Gamma"));
    QStringList labels;
    for (QLabel *l : d->findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Select Look & Feel:")));
    delete d;

    // The toolkit's own list by default.
    auto *plain = new LookAndFeelDialog(&host.frame, QStringLiteral("Look & Feel"), false, &host);
    // The number of toolkit styles depends on the platform, so the expected count is computed.
    EXPECT_EQ(plain->Selector->count(), 4 + QStyleFactory::keys().size());
    delete plain;
}

TEST_F(LookAndFeelTest, CancelAfterApplyGoesBackToTheThemeOfTheOpening)
{
    const QString idBefore = LookAndFeel::currentId();
    QPointer<LookAndFeelDialog> d = open(QStyleFactory::keys());
    choose(d, QStringLiteral("Liquid"));
    d->Apply_Button_actionPerformed();
    EXPECT_EQ(LookAndFeel::currentId(), QStringLiteral("Liquid"));
    // Liquid is drawn by the Fusion style, so its window colour is needed to recognise it.
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(window(), QColor(246, 246, 246));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(host.removed.isEmpty());

    d->Cancel_Button_actionPerformed();
    EXPECT_EQ(QApplication::style()->name(), styleBefore);
    EXPECT_EQ(window(), paletteBefore.color(QPalette::Window));
    EXPECT_EQ(LookAndFeel::currentId(), idBefore);
    // The pointer is still valid here, since closing hides and unregisters the dialog but leaves
    // the deletion to deleteClosed().
    EXPECT_EQ(host.removed, QList<QWidget *>{d.data()});
    EXPECT_FALSE(d->isVisible());
    deleteClosed();
    EXPECT_TRUE(d.isNull());
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST_F(LookAndFeelTest, OkSwitchesAndCloses)
{
    struct Case {
        const char *entry;
        const char *style;
        QColor window;
    };
    // Both Plastic entries use Fusion and differ by palette. An invalid colour marks a plain
    // toolkit style, which must show its own standard palette. As Fusion runs after
    // Windows-JGoodies, it also proves that the previous theme's 212, 208, 200 does not linger.
    const Case cases[] = {{"Plastic3D", "fusion", QColor(214, 217, 223)},
                          {"PlasticXP", "fusion", QColor(236, 233, 216)},
                          {"Windows-JGoodies", "windows", QColor(212, 208, 200)},
                          {"Fusion", "fusion", QColor()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        QPointer<LookAndFeelDialog> d = open({"Fusion"});
        choose(d, QLatin1String(c.entry));
        d->OK_Button_actionPerformed();
        EXPECT_EQ(LookAndFeel::currentId(), QLatin1String(c.entry));
        EXPECT_EQ(QApplication::style()->name(), QLatin1String(c.style));
        if (c.window.isValid())
            EXPECT_EQ(window(), c.window);
        else
            EXPECT_EQ(window(), QApplication::style()->standardPalette().color(QPalette::Window));
        EXPECT_FALSE(d->isVisible());
        deleteClosed();
        EXPECT_TRUE(d.isNull());
    }
}

TEST_F(LookAndFeelTest, AThemeThatCannotBeInstalledChangesNothingSilently)
{
    LookAndFeel::install(LookAndFeel::PLASTIC_XP);
    // Comparing pointers also catches a reinstall of the same style, which a comparison of names
    // would miss.
    QStyle *style = QApplication::style();
    QPointer<LookAndFeelDialog> d = open({"NoSuchStyle"});
    choose(d, QStringLiteral("NoSuchStyle"));
    d->Apply_Button_actionPerformed();
    EXPECT_TRUE(d->isVisible());
    // OK closes the dialog even though the installation failed.
    d->OK_Button_actionPerformed();
    EXPECT_EQ(QApplication::style(), style);
    EXPECT_EQ(LookAndFeel::currentId(), QStringLiteral("PlasticXP"));
    EXPECT_TRUE(prompter->shown.isEmpty());
    EXPECT_FALSE(d->isVisible());
    deleteClosed();
    EXPECT_TRUE(d.isNull());

    EXPECT_FALSE(LookAndFeel::install(QString()));
    EXPECT_EQ(QApplication::style(), style);
}

TEST_F(LookAndFeelTest, AStyleSetElsewhereIsKnownByItsName)
{
    ASSERT_TRUE(LookAndFeel::install(LookAndFeel::LIQUID));
    EXPECT_EQ(LookAndFeel::currentId(), QStringLiteral("Liquid"));
    // This bypasses LookAndFeel, so currentId() has to follow the style in use and not the last
    // installed theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    EXPECT_EQ(LookAndFeel::currentId(), QStringLiteral("windows"));
    // A stored name of either form installs again.
    EXPECT_TRUE(LookAndFeel::install(QStringLiteral("windows")));
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("windows"));
    EXPECT_TRUE(LookAndFeel::install(QStringLiteral("Liquid")));
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
}
