#pragma once
// The panel with the HTTP proxy settings of the web-service client, shown as
// a tab of the gel settings dialog. The host and port fields and their labels
// are enabled exactly while "use proxy-server" is ticked.

#include "dialogs/ProxySettingsPanel.h"

#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pelnora
{

class GUINETMaster;

class NetworkSettings : public ProxySettingsPanel
{
    Q_OBJECT

  public:
    // Shows the master's proxy, ticked, when it has a non-empty host.
    explicit NetworkSettings(GUINETMaster *master, QWidget *parent = nullptr);

    // The host when the box is ticked, else none (null).
    QString getProxy() const override;
    // The port (blanks removed) when the box is ticked, else -1; none when
    // the field holds no decimal number (the caller reports it).
    std::optional<std::int32_t> getProxyPort() const override;
    void setProxyEnabled(bool on);

    void cb_useproxy_actionPerformed();

    QCheckBox *cb_useproxy = nullptr;
    QLabel *l_proxy = nullptr;
    QLineEdit *tf_proxy = nullptr;
    QLabel *l_port = nullptr;
    QLineEdit *tf_port = nullptr;

  private:
    void jbInit();

    GUINETMaster *master;
};

} // namespace pelnora
