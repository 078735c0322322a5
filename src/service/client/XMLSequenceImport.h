#pragma once
// A worker of the older web-service client that fetches the missing
// sequences of a protein list: for every protein without a sequence it asks
// the service for that accession's sequence, then stores it and recomputes
// pI and MW (on the GUI thread, since the proteins may be shown).

#include "model/Protein.h"
#include "service/client/HttpPost.h"

#include <QPointer>
#include <QThread>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pelnora
{

class ProgressMonitor;

namespace kavodra
{

class XMLSequenceImport : public QThread
{
  public:
    static inline const QString errorText =
        QStringLiteral("Error loading sequences from Talvenor database");
    static inline const QString errorTitle = QStringLiteral("Network Error");

    using MonitorFactory =
        std::function<std::unique_ptr<ProgressMonitor>(QObject *, const QString &, int)>;

    // component parents the progress monitor and the error box.
    XMLSequenceImport(std::vector<ProteinPtr> list, const QUrl &url, QObject *component);

    void setProxy(const QString &host, std::int32_t port);
    void setTimeout(int ms) { timeout = ms; }
    // The longest the whole request may take.
    void setDeadline(int ms) { deadline = ms; }
    void setMonitorFactory(MonitorFactory f) { monitorFactory = std::move(f); }

    void run() override;

    // How many sequences arrived.
    int getLoaded() const { return loaded; }

  private:
    std::vector<ProteinPtr> list;
    QUrl url;
    QPointer<QObject> component;
    MonitorFactory monitorFactory;
    std::unique_ptr<ProgressMonitor> monitor;
    QString proxy;
    std::int32_t proxy_port = 0;
    int timeout = 20000;
    int deadline = defaultDeadline;
    int loaded = 0;
};

} // namespace kavodra
} // namespace pelnora
