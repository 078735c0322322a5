// The applet test frame: an empty panel in a frame whose closing ends the
// program, and the panel's answers to a hosting page.

#include "gel/AppletTest.h"

#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using pelnora::applet::test;
using pelnora::applet::testFrame;

TEST(AppletTest, MainShowsAnEmptyStandalonePanelInItsFrame)
{
    // The frame deletes itself when closed, so a QPointer holds it: it turns null once the widget
    // is gone instead of dangling.
    QPointer<QWidget> frame = test::main();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Applet-Bereich"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->testAttribute(Qt::WA_DeleteOnClose));
    const QList<test *> panels = frame->findChildren<test *>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(panels[0]->isStandalone);
    EXPECT_TRUE(panels[0]->children().isEmpty());
    // The panel fills the frame.
    EXPECT_EQ(panels[0]->geometry(), frame->rect());
    EXPECT_EQ(panels[0]->getAppletInfo(), QStringLiteral("Applet-Information"));
    // Deleted directly instead of closed, because closing would run the handler that ends the
    // program.
    delete frame.data();
}

TEST(AppletTest, ParametersComeFromTheEnvironmentOnlyWhenStandalone)
{
    qputenv("PELNORA_APPLET_TEST_KEY", "from environment");
    test panel;
    // The variable is already set, so getting the default here shows that a panel that is not
    // standalone ignores the environment.
    EXPECT_EQ(panel.getParameter(QStringLiteral("PELNORA_APPLET_TEST_KEY"), QStringLiteral("d")),
              QStringLiteral("d"));
    panel.isStandalone = true;
    EXPECT_EQ(panel.getParameter(QStringLiteral("PELNORA_APPLET_TEST_KEY"), QStringLiteral("d")),
              QStringLiteral("from environment"));
    EXPECT_EQ(panel.getParameter(QStringLiteral("PELNORA_APPLET_TEST_UNSET"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(panel.getParameter(QString(), QStringLiteral("d")), QStringLiteral("d"));
    qunsetenv("PELNORA_APPLET_TEST_KEY");
}

TEST(AppletTest, ClosingTheFrameEndsTheProgram)
{
    int ended = 0;
    // The handler passed in takes the place of ending the program, so closing merely counts and
    // the test process goes on.
    testFrame frame([&] { ++ended; });
    frame.show();
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(ended, 1);
}
