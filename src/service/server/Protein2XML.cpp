/*
 * Parses the request document on construction, then picks the database query by the request's job
 * and turns the record it returns into XML. A document that cannot be parsed throws from the
 * constructor, so no query is started for it.
 */
#include "service/server/Protein2XML.h"

#include "service/XMLMapping.h"

namespace pelnora::pnrserver
{

using talvenorxml::XMLRequest;

Protein2XML::Protein2XML(QByteArrayView text, std::unique_ptr<SQL> s)
    : request(talvenorxml::requestFromXML(text)), sql(std::move(s))
{
}

std::optional<QByteArray> Protein2XML::executeJob()
{
    return executeJob(request);
}

std::optional<QByteArray> Protein2XML::executeJob(const XMLRequest &q)
{
    switch (q.getJob()) {
    case XMLRequest::getSpecies:
        return talvenorxml::toXML(sql->getXMLOrganism());
    case XMLRequest::getExperiment:
        return talvenorxml::toXML(sql->getXMLExperiment(q.getExperiment_no()));
    case XMLRequest::getProteinList:
        return talvenorxml::toXML(sql->getXMLProteinList(q.getGenome_name()));
    case XMLRequest::getProteinAcc:
        return talvenorxml::toXML(sql->getXMLProtein(q.getProtein_acc()));
    default:
        // No exception here: PNRRequest::doPost() turns the missing answer into status 200.
        return std::nullopt;
    }
}

} // namespace pelnora::pnrserver
