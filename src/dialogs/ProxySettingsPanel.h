#pragma once
// The proxy tab of the gel settings dialog: a panel that edits whether an
// HTTP proxy is used, its host and its port. The dialog reads the two values
// on OK and Apply and hands them to the main window.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace pelnora
{

class GUINETMaster;

class ProxySettingsPanel : public QWidget
{
  public:
    using QWidget::QWidget;
    // The host while a proxy is used, else a null text.
    virtual QString getProxy() const = 0;
    // The port while a proxy is used, else -1; none when the port field
    // holds no number.
    virtual std::optional<std::int32_t> getProxyPort() const = 0;
};

// Builds the proxy panel over the main window's proxy settings.
using ProxyPanelFactory =
    std::function<ProxySettingsPanel *(GUINETMaster *master, QWidget *parent)>;

} // namespace pelnora
