#include "service/client/TestMain.h"

#include "base/Console.h"
#include "model/CombiList.h"
#include "service/client/XMLImport.h"
#include "service/client/XMLImportAcceptor.h"

#include <QEventLoop>
#include <QTimer>

namespace pelnora::pnrserver
{

namespace
{

// Ends the event loop at each delivery.
class Waiter : public XMLImportAcceptor
{
  public:
    void setWaiting(bool) override {}
    void setProteins(std::shared_ptr<CombiList> list) override
    {
        proteins = std::move(list);
        loop.quit();
    }
    bool isWaiting() const override { return false; }
    QObject *getComponent() override { return nullptr; }
    void setSpecies(const std::optional<QStringList> &names) override
    {
        species = names;
        failed = !names;
        loop.quit();
    }
    void setArrayExperiments(const std::vector<ArrayExperiment> &) override {}

    bool wait(int ms)
    {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [this] {
            timedOut = true;
            loop.quit();
        });
        timer.start(ms);
        loop.exec();
        return !timedOut && !failed;
    }

    QEventLoop loop;
    std::optional<QStringList> species;
    std::shared_ptr<CombiList> proteins;
    bool failed = false, timedOut = false;
};

} // namespace

int TestMain::main(const QUrl &service, std::FILE *out, int timeoutMs)
{
    Waiter w;
    XMLImport client(service, &w);
    client.setTimeout(timeoutMs);
    client.getTalvenorSpecies();
    if (!w.wait(timeoutMs) || !w.species) {
        console::println(out, QStringLiteral("organism list: failed"));
        return 1;
    }
    console::println(out, QStringLiteral("organisms: %1").arg(w.species->size()));
    if (w.species->isEmpty())
        return 0;
    const QString first = w.species->front();
    client.getProteinList(first);
    if (!w.wait(timeoutMs) || !w.proteins) {
        console::println(out, QStringLiteral("proteins of ") + first + QStringLiteral(": failed"));
        return 1;
    }
    console::println(out, QStringLiteral("proteins of ") + first + QStringLiteral(": %1").arg(w.proteins->size()));
    return 0;
}

} // namespace pelnora::pnrserver
