#pragma once
// The database access of one web-service request: the connection settings
// and the four queries that fill the answer records. Every operation opens
// its own connection and closes it before it returns; every value from a
// request reaches the database as a bound parameter of a prepared statement.

#include "service/XMLTransport.h"
#include "service/server/ServerConfig.h"

#include <QString>
#include <stdexcept>

namespace pelnora::pnrserver
{

// The database could not be reached or a query failed. The answer is then
// an HTTP error, never a partial or empty list.
class DatabaseError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

class SQL
{
  public:
    explicit SQL(DatabaseSettings settings);
    virtual ~SQL() = default;

    // Proteins of the genome of that name with a sequence, in row order.
    virtual talvenorxml::XMLProteinListTransport getXMLProteinList(const QString &genome);
    // The protein of that accession (the last matching row), or a record
    // with its defaults when none matches.
    virtual talvenorxml::XMLProteinTransport getXMLProtein(const QString &accession);
    // Genome name -> protein count, ordered by name and then number, so that
    // the later of two genomes of one name wins. A row without a name or a
    // decimal count is left out and reported on standard error.
    virtual talvenorxml::XMLOrganismTransport getXMLOrganism();
    // Always empty.
    virtual talvenorxml::XMLExperimentTransport getXMLExperiment(const QString &experiment);

    // The libpq connection text (it holds the password: never print it).
    std::string connectionString() const;

  private:
    DatabaseSettings settings;
};

} // namespace pelnora::pnrserver
