#include "dialogs/NetworkSettings.h"

#include "base/NumberText.h"
#include "model/Masters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace pelnora
{

NetworkSettings::NetworkSettings(GUINETMaster *m, QWidget *parent)
    : ProxySettingsPanel(parent), master(m)
{
    jbInit();
    const QString host = master ? master->getProxy() : QString();
    // Without a stored host the defaults of jbInit() stay: box clear, fields disabled, port 8080.
    if (!host.isEmpty()) {
        tf_proxy->setText(host);
        tf_port->setText(QString::number(master->getProxyPort()));
        // The fields are enabled by hand because setChecked() does not emit clicked(), the signal
        // that jbInit() connects.
        setProxyEnabled(true);
        cb_useproxy->setChecked(true);
    }
}

void NetworkSettings::jbInit()
{
    cb_useproxy = new QCheckBox(QStringLiteral("use proxy-server"), this);
    cb_useproxy->setChecked(false);
    l_proxy = new QLabel(QStringLiteral("Proxy-server:"), this);
    tf_proxy = new QLineEdit(this);
    tf_proxy->setPlaceholderText(QStringLiteral("proxy.example.org"));
    l_port = new QLabel(QStringLiteral("Port:"), this);
    tf_port = new QLineEdit(this);
    // Up to five digits, so that every port number fits.
    tf_port->setInputMask(QStringLiteral("#####"));
    tf_port->setText(QStringLiteral("8080"));
    setProxyEnabled(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(cb_useproxy, 0, 0, 1, 2);
    layout->addWidget(l_proxy, 1, 0);
    layout->addWidget(tf_proxy, 1, 1);
    layout->addWidget(l_port, 2, 0);
    layout->addWidget(tf_port, 2, 1);
    layout->setRowStretch(3, 1);

    connect(cb_useproxy, &QCheckBox::clicked, this, [this] { cb_useproxy_actionPerformed(); });
}

QString NetworkSettings::getProxy() const
{
    return cb_useproxy->isChecked() ? tf_proxy->text() : QString();
}

std::optional<std::int32_t> NetworkSettings::getProxyPort() const
{
    if (!cb_useproxy->isChecked())
        return -1;
    QString text = tf_port->text();
    text.remove(QLatin1Char(' '));
    int port = 0;
    if (!numtext::parseInt(text, &port))
        return std::nullopt;
    return port;
}

void NetworkSettings::setProxyEnabled(bool on)
{
    l_proxy->setEnabled(on);
    tf_proxy->setEnabled(on);
    l_port->setEnabled(on);
    tf_port->setEnabled(on);
}

void NetworkSettings::cb_useproxy_actionPerformed()
{
    setProxyEnabled(cb_useproxy->isChecked());
}

} // namespace pelnora
