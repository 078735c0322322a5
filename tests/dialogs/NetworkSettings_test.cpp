/*
 * Checks how the proxy panel takes over the stored proxy when it is built and how its fields are
 * read back. The check box decides both whether the fields can be edited and whether their content
 * counts. The port has three outcomes: -1 while unticked, a number, or an empty optional for text
 * that is not a number.
 */
#include "dialogs/NetworkSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "common/StubMaster.h"

using namespace pelnora;

namespace
{

// The labels are checked with their fields, so a toggle that misses one of the four widgets fails.
void expectEnabled(const NetworkSettings &n, bool on)
{
    EXPECT_EQ(n.tf_proxy->isEnabled(), on);
    EXPECT_EQ(n.tf_port->isEnabled(), on);
    EXPECT_EQ(n.l_proxy->isEnabled(), on);
    EXPECT_EQ(n.l_port->isEnabled(), on);
}

} // namespace

TEST(NetworkSettings, WithoutStoredProxy)
{
    StubMaster master;
    NetworkSettings n(&master);
    EXPECT_EQ(n.cb_useproxy->text(), QStringLiteral("use proxy-server"));
    EXPECT_EQ(n.l_proxy->text(), QStringLiteral("Proxy-server:"));
    EXPECT_EQ(n.l_port->text(), QStringLiteral("Port:"));
    EXPECT_FALSE(n.cb_useproxy->isChecked());
    EXPECT_EQ(n.tf_port->text(), QStringLiteral("8080"));
    expectEnabled(n, false);
    // Unticked: none and -1, whatever the fields hold.
    n.tf_proxy->setText(QStringLiteral("cache"));
    n.tf_port->setText(QString());
    EXPECT_TRUE(n.getProxy().isNull());
    EXPECT_EQ(n.getProxyPort(), -1);

    n.cb_useproxy->click();
    expectEnabled(n, true);
    n.cb_useproxy->click();
    expectEnabled(n, false);
}

TEST(NetworkSettings, StoredProxyIsShownTicked)
{
    StubMaster master;
    master.setProxy(QStringLiteral("proxy.uni.example"), 3128);
    NetworkSettings n(&master);
    EXPECT_TRUE(n.cb_useproxy->isChecked());
    expectEnabled(n, true);
    EXPECT_EQ(n.tf_proxy->text(), QStringLiteral("proxy.uni.example"));
    EXPECT_EQ(n.tf_port->text(), QStringLiteral("3128"));
    EXPECT_EQ(n.getProxy(), QStringLiteral("proxy.uni.example"));
    EXPECT_EQ(n.getProxyPort(), 3128);

    // Every port number fits the field.
    master.setProxy(QStringLiteral("p"), 65535);
    // Stored values are read during construction, so a new panel is built for the new port.
    EXPECT_EQ(NetworkSettings(&master).getProxyPort(), 65535);
}

TEST(NetworkSettings, PortFieldReading)
{
    StubMaster master;
    NetworkSettings n(&master);
    // Without the tick, getProxyPort() would answer -1 whatever the text is.
    n.cb_useproxy->click();
    struct Case {
        const char *text;
        int port; // -2: not a number
    };
    // Spaces are dropped wherever they stand, so " 8 0" reads as 80, while spaces alone count as
    // no number.
    for (const Case c :
         {Case{"80  ", 80}, Case{" 8 0", 80}, Case{"3128", 3128}, Case{"", -2}, Case{"   ", -2}}) {
        n.tf_port->setText(QLatin1String(c.text));
        if (c.port == -2)
            EXPECT_FALSE(n.getProxyPort().has_value()) << c.text;
        else
            EXPECT_EQ(n.getProxyPort(), c.port) << c.text;
    }
}
