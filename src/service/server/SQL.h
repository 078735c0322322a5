#pragma once
// The database access of one web-service request: the connection settings
// and the four queries that fill the answer records. Every operation opens
// its own connection and closes it before it returns; every value from a
// request reaches the database as a bound parameter. Every operation runs in
// a read-only transaction under a statement time-out, and connecting has a
// time-out too, so a locked table or a hung database ends the request with
// DatabaseError instead of holding it.

#include "base/Error.h"
#include "model/Protein.h"
#include "service/XMLTransport.h"
#include "service/server/ServerConfig.h"

#include <QString>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace pelnora::pnrserver
{

// The database could not be reached or a query failed. The answer is then
// an HTTP error, never a partial or empty list.
class DatabaseError : public Error
{
  public:
    using Error::Error;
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
    // decimal count is left out and reported once on standard error.
    virtual talvenorxml::XMLOrganismTransport getXMLOrganism();
    // Always empty.
    virtual talvenorxml::XMLExperimentTransport getXMLExperiment(const QString &experiment);

    // The proteins of getXMLProteinList handed to each one by one as the rows
    // arrive from a cursor, so that the list is never held whole. An
    // exception of each ends the query and leaves this function unchanged.
    // A null name (none) matches no genome; a name holding U+FFFD also
    // matches a genome whose name the documents carry that way
    // (talvenorxml::xmlCarried), so that every listed genome can be asked for.
    virtual void forEachProtein(const QString &genome,
                                const std::function<void(const ProteinPtr &)> &each);

    // Connects and checks that every table and column the queries read is
    // there; throws DatabaseError naming the problem.
    void checkSchema();

    // From another thread: ends the running operation (it throws
    // DatabaseError) and refuses any later one.
    void cancel();

    // The libpq connection text (it holds the password: never print it).
    std::string connectionString() const;

  private:
    // Runs work on a connection of its own in a read-only transaction.
    template <typename Work> void run(Work &&work);

    DatabaseSettings settings;
    std::mutex lock;
    std::function<void()> cancelRunning; // set while an operation runs
    bool cancelled = false;
};

} // namespace pelnora::pnrserver
