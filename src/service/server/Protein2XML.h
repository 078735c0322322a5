#pragma once
// Runs one web-service request: reads the request document, asks the
// database for the job's answer record and writes it with the mapping.

#include "service/XMLRequest.h"
#include "service/server/SQL.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>

namespace pelnora::pnrserver
{

class Protein2XML
{
  public:
    // Reads the request from the document text (throws
    // talvenorxml::TransportError when it is not a request document).
    Protein2XML(QByteArrayView request, std::unique_ptr<SQL> sql);

    // The answer document of the request's job, or none for an unknown job.
    // Throws DatabaseError.
    std::optional<QByteArray> executeJob();
    std::optional<QByteArray> executeJob(const talvenorxml::XMLRequest &request);

    const talvenorxml::XMLRequest &getRequest() const { return request; }

  private:
    talvenorxml::XMLRequest request;
    std::unique_ptr<SQL> sql;
};

} // namespace pelnora::pnrserver
