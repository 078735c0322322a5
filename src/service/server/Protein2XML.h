#pragma once
// Runs one web-service request: reads the request document, asks the
// database for the job's answer and writes the answer document as it is made.

#include "service/XMLRequest.h"
#include "service/server/SQL.h"

#include <QByteArrayView>
#include <QIODevice>
#include <memory>

namespace pelnora::pnrserver
{

class Protein2XML
{
  public:
    // Reads the request from the document text (throws
    // talvenorxml::TransportError when it is not a request document).
    Protein2XML(QByteArrayView request, std::unique_ptr<SQL> sql);
    // A request already read, on a database access of the caller.
    Protein2XML(talvenorxml::XMLRequest request, SQL &sql);

    // Writes the answer document of the request's job into out, the
    // protein list protein by protein as the rows arrive; false for an
    // unknown job, which writes nothing. Throws DatabaseError, and
    // talvenorxml::TransportError when out fails.
    bool executeJob(QIODevice *out);
    bool executeJob(const talvenorxml::XMLRequest &request, QIODevice *out);

    const talvenorxml::XMLRequest &getRequest() const { return request; }

  private:
    talvenorxml::XMLRequest request;
    std::unique_ptr<SQL> owned;
    SQL *sql;
};

// Whether the job is one of the four that have an answer document.
bool hasAnswer(const talvenorxml::XMLRequest &request);

} // namespace pelnora::pnrserver
