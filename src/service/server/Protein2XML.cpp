#include "service/server/Protein2XML.h"

#include "service/XMLMapping.h"

namespace pelnora::pnrserver
{

using talvenorxml::XMLRequest;

namespace
{

void write(QIODevice *out, const QByteArray &document)
{
    if (out->write(document) != document.size())
        throw talvenorxml::TransportError("the answer could not be written");
}

} // namespace

bool hasAnswer(const XMLRequest &q)
{
    return q.getJob() >= XMLRequest::getSpecies && q.getJob() <= XMLRequest::getProteinAcc;
}

Protein2XML::Protein2XML(QByteArrayView text, std::unique_ptr<SQL> s)
    : request(talvenorxml::requestFromXML(text)), owned(std::move(s)), sql(owned.get())
{
}

Protein2XML::Protein2XML(XMLRequest q, SQL &s) : request(std::move(q)), sql(&s) {}

bool Protein2XML::executeJob(QIODevice *out)
{
    return executeJob(request, out);
}

bool Protein2XML::executeJob(const XMLRequest &q, QIODevice *out)
{
    switch (q.getJob()) {
    case XMLRequest::getSpecies:
        write(out, talvenorxml::toXML(sql->getXMLOrganism()));
        return true;
    case XMLRequest::getExperiment:
        write(out, talvenorxml::toXML(sql->getXMLExperiment(q.getExperiment_no())));
        return true;
    case XMLRequest::getProteinList: {
        talvenorxml::ProteinListStream list(out);
        sql->forEachProtein(q.getGenome_name(), [&](const ProteinPtr &p) { list.add(*p); });
        list.finish();
        return true;
    }
    case XMLRequest::getProteinAcc:
        write(out, talvenorxml::toXML(sql->getXMLProtein(q.getProtein_acc())));
        return true;
    default:
        return false;
    }
}

} // namespace pelnora::pnrserver
