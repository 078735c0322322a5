/*
 * Answers the web service's queries from PostgreSQL through libpqxx. A query method hands run()
 * the connection text, its SQL and a small function that executes the statement, then copies the
 * rows it needs into a transport record. run() opens and closes the connection itself, so calls
 * share nothing but the settings, and it turns failures into DatabaseError. The rows stay readable
 * afterwards because a pqxx result holds its own data.
 */
#include "service/server/SQL.h"

#include "base/JavaNum.h"

#include <pqxx/pqxx>

#include <cstdio>
#include <functional>

namespace pelnora::pnrserver
{

namespace
{

// Joins proteins to polypeptides through their states, so a protein with several of these yields
// several rows. The text ends inside the where clause with a space, so callers add conditions that
// start with "and".
const char *const kProteinJoins = "from protein, polypeptide, protein_state, "
                                  "polypeptide2protein_state, genome "
                                  "where protein.genome_no = genome.genome_no "
                                  "and protein.protein_no = protein_state.protein_no "
                                  "and protein_state.protein_state_no = "
                                  "polypeptide2protein_state.protein_state_no "
                                  "and polypeptide2protein_state.polypeptide_no = "
                                  "polypeptide.polypeptide_no ";

// A libpq keyword value in quotes.
std::string quoted(const std::string &v)
{
    std::string out = "'";
    for (char c : v) {
        // A bare quote would end the value and a backslash starts an escape, so both get a
        // backslash in front: o'k becomes 'o\'k'.
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// A column as text; SQL NULL is none (null).
QString text(const pqxx::field &f)
{
    // The null QString keeps SQL NULL apart from empty text; getXMLOrganism() tests for it with
    // isNull().
    if (f.is_null())
        return QString();
    return QString::fromUtf8(f.c_str(), static_cast<qsizetype>(f.size()));
}

QString withoutLineFeeds(QString s)
{
    if (s.contains(QLatin1Char('\n')))
        s.remove(QLatin1Char('\n'));
    return s;
}

// Runs one prepared statement on a connection of its own.
pqxx::result run(const std::string &connection, const std::string &sql,
                 const std::function<pqxx::result(pqxx::nontransaction &)> &exec)
{
    // Connecting is inside the try block as well, so an unreachable server and a failing statement
    // both surface as DatabaseError.
    try {
        pqxx::connection c(connection);
        // The fixed name cannot clash, because a prepared statement belongs to its connection and
        // this one is new.
        c.prepare("query", sql);
        pqxx::nontransaction t(c);
        pqxx::result r = exec(t);
        c.disconnect();
        return r;
    } catch (const std::exception &e) {
        throw DatabaseError(e.what());
    }
}

} // namespace

SQL::SQL(DatabaseSettings s) : settings(std::move(s)) {}

std::string SQL::connectionString() const
{
    // Text values are quoted because a space would otherwise end them; the port is a number and
    // needs no quotes. UTF8 must match the fromUtf8() in text().
    std::string c = "host=" + quoted(settings.host) + " port=" + std::to_string(settings.port) +
                    " dbname=" + quoted(settings.name) + " user=" + quoted(settings.user) +
                    " connect_timeout=10 client_encoding=UTF8 application_name=PNRserver";
    // Without the keyword libpq can still use its own sources, such as its password file.
    if (!settings.password.empty())
        c += " password=" + quoted(settings.password);
    return c;
}

talvenorxml::XMLProteinListTransport SQL::getXMLProteinList(const QString &genome)
{
    const std::string name = genome.toStdString();
    // The database filters out NULL and empty sequences. There is no "order by", so the server
    // decides the row order.
    const pqxx::result r =
        run(connectionString(),
            std::string("select protein.short_name, protein.protein_name, "
                        "protein.protein_acc, polypeptide.sequence ") +
                kProteinJoins +
                "and genome.genome_name = $1 "
                "and polypeptide.sequence is not null "
                "and polypeptide.sequence not ilike ''",
            [&](pqxx::nontransaction &t) { return t.exec_prepared("query", name); });
    std::vector<ProteinPtr> list;
    list.reserve(static_cast<std::size_t>(r.size()));
    for (const pqxx::row &row : r) {
        auto p = std::make_shared<Protein>();
        p->setShortName(withoutLineFeeds(text(row[0])));
        p->setName(withoutLineFeeds(text(row[1])));
        p->setOrganism(genome);
        p->setAccNo(text(row[2]));
        p->setAAsequence(text(row[3]));
        p->setDataSource(Protein::DATABASE_TALVENOR);
        list.push_back(std::move(p));
    }
    talvenorxml::XMLProteinListTransport answer;
    answer.setProteinList(std::move(list));
    return answer;
}

talvenorxml::XMLProteinTransport SQL::getXMLProtein(const QString &accession)
{
    const std::string acc = accession.toStdString();
    // Unlike the list query, this one keeps rows without a sequence.
    const pqxx::result r =
        run(connectionString(),
            std::string("select protein.short_name, protein.protein_name, "
                        "genome.genome_name, polypeptide.sequence ") +
                kProteinJoins + "and protein.protein_acc = $1",
            [&](pqxx::nontransaction &t) { return t.exec_prepared("query", acc); });
    // Made before the loop, so an accession without a row still gives a protein. Each row
    // overwrites the same object: of three matching rows, the third one stays.
    auto p = std::make_shared<Protein>();
    for (const pqxx::row &row : r) {
        p->setShortName(withoutLineFeeds(text(row[0])));
        p->setName(withoutLineFeeds(text(row[1])));
        p->setOrganism(text(row[2]));
        p->setAccNo(accession);
        p->setAAsequence(text(row[3]));
        p->setDataSource(Protein::DATABASE_TALVENOR);
    }
    talvenorxml::XMLProteinTransport answer;
    answer.setProtein(std::move(p));
    return answer;
}

talvenorxml::XMLOrganismTransport SQL::getXMLOrganism()
{
    // The count is fetched as text and parsed below, so a bad value costs only its own genome and
    // not the whole list.
    const pqxx::result r =
        run(connectionString(),
            "select genome_name, protein_number::text from genome order by genome_name, genome_no",
            [](pqxx::nontransaction &t) { return t.exec_prepared("query"); });
    QHash<QString, std::int32_t> table;
    for (const pqxx::row &row : r) {
        const QString name = text(row[0]);
        const QString count = text(row[1]);
        int n = 0;
        if (name.isNull()) {
            std::fprintf(stderr,
                         "PNRserver: a genome without name is left out of the organism list\n");
            continue;
        }
        if (count.isNull() || !javanum::parseInt(count, &n)) {
            const QString shown = count.isNull() ? QStringLiteral("NULL")
                                                 : QLatin1Char('"') + count + QLatin1Char('"');
            std::fprintf(stderr,
                         "PNRserver: genome \"%s\" is left out of the organism list: its protein "
                         "count %s is not a decimal integer\n",
                         name.toUtf8().constData(), shown.toUtf8().constData());
            continue;
        }
        // insert() replaces the value of a key it already holds: rows (X, 10) and (X, 12) leave X
        // with 12.
        table.insert(name, n);
    }
    talvenorxml::XMLOrganismTransport answer;
    answer.setOrganismList(table);
    return answer;
}

talvenorxml::XMLExperimentTransport SQL::getXMLExperiment(const QString &)
{
    // The rows are dropped. The query still matters, because a database failure throws here
    // instead of passing as an empty answer.
    run(connectionString(), "select null from gene",
        [](pqxx::nontransaction &t) { return t.exec_prepared("query"); });
    return {};
}

} // namespace pelnora::pnrserver
