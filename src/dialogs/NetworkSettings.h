#pragma once
// The panel with the HTTP proxy settings of the web-service client, shown as
// a tab of the gel settings dialog. The host and port fields and their labels
// are enabled exactly while "use proxy-server" is ticked.

#include <QWidget>
#include <cstdint>
#include <stdexcept>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pelnora
{

class GUINETMaster;

class NetworkSettings : public QWidget
{
    Q_OBJECT

  public:
    // The port field holds no decimal number.
    class NumberFormatError : public std::invalid_argument
    {
      public:
        using std::invalid_argument::invalid_argument;
    };

    // Shows the master's proxy, ticked, when it has a non-empty host.
    explicit NetworkSettings(GUINETMaster *master, QWidget *parent = nullptr);

    // The host when the box is ticked, else none (null).
    QString getProxy() const;
    // The port (blanks removed) when the box is ticked, else -1; throws
    // NumberFormatError when the field holds no number.
    std::int32_t getProxyPort() const;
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
