#pragma once
// The client side of the server tests: request bodies as the program sends
// them, and a receiver that keeps what the real client hands over.

#include "model/CombiList.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/client/XMLImportAcceptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace servertest
{

// A gzip-compressed request of the job, with one field set (genome_name,
// protein_acc or experiment_no) when given.
inline QByteArray request(int job, const char *field = nullptr, const QString &value = QString())
{
    pelnora::talvenorxml::XMLRequest q;
    q.setJob(job);
    if (field == QByteArrayView("genome_name"))
        q.setGenome_name(value);
    else if (field == QByteArrayView("protein_acc"))
        q.setProtein_acc(value);
    else if (field == QByteArrayView("experiment_no"))
        q.setExperiment_no(value);
    return pelnora::gzip::compress(pelnora::talvenorxml::toXML(q));
}

// Keeps the organism list or protein list the client delivers.
class Receiver : public pelnora::XMLImportAcceptor
{
  public:
    void setWaiting(bool) override {}
    void setProteins(std::shared_ptr<pelnora::CombiList> list) override
    {
        proteins = std::move(list);
    }
    bool isWaiting() const override { return false; }
    QObject *getComponent() override { return nullptr; }
    void setSpecies(const std::optional<QStringList> &names) override
    {
        species = names;
        failed = !names;
    }
    void setArrayExperiments(const std::vector<pelnora::ArrayExperiment> &) override {}
    bool done() const { return proteins || species || failed; }

    std::optional<QStringList> species;
    std::shared_ptr<pelnora::CombiList> proteins;
    bool failed = false;
};

} // namespace servertest
