#pragma once
// A main window stand-in for tests: the model objects of the main window
// (visible list, groups, "all proteins"), a frame and the proxy settings, with
// every other call doing nothing. Tests derive from it and override what they record.

#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QWidget>
#include <memory>

class StubMaster : public pelnora::GUINETMaster {
  public:
    StubMaster()
        : visible(std::make_shared<pelnora::CombiList>()), groups(visible), all("all proteins")
    {
    }
    pelnora::CombiList *getVisibleProteins() override { return visible.get(); }
    pelnora::ProteinGroup *getGroups() override { return &groups; }
    pelnora::ProteinGroupElement *getAllProteins() override { return &all; }
    void gelRepaint() override {}
    void fireImport(pelnora::ProteinImport *, const QString &) override {}
    void fireImport(pelnora::ProteinImport *) override {}
    void upadateVisibleProteins() override {}
    void showProteinMenu(QObject *, const QPoint &) override {}
    void setRcOut(const QString &) override {}
    void setRcIn(const QString &) override {}
    void setProteinInfo(const pelnora::ProteinPtr &, QObject *) override {}
    void lockGUI(bool) override {}
    QString getRcOut() const override { return {}; }
    QString getRcIn() const override { return {}; }
    QObject *getProteinList() override { return nullptr; }
    QObject *getFrame() override { return &frame; }
    QString getProxy() const override { return proxy; }
    std::int32_t getProxyPort() const override { return proxyPort; }
    void setProxy(const QString &host, std::int32_t port) override
    {
        proxy = host;
        proxyPort = port;
    }

    std::shared_ptr<pelnora::CombiList> visible;
    pelnora::ProteinGroup groups;
    pelnora::ProteinGroupElement all;
    QWidget frame;
    QString proxy;
    std::int32_t proxyPort = 0;
};
