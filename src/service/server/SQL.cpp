#include "service/server/SQL.h"

#include "base/NumberText.h"
#include "service/XMLMapping.h"
#include "service/server/ServerLog.h"

#include <pqxx/pqxx>

#include <algorithm>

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

// Rows fetched from the protein-list cursor at a time.
constexpr int kFetchRows = 256;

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

// The characters a database text can hold but a document cannot, and what
// the documents carry instead (talvenorxml::xmlCarried), for translate().
const std::string &uncarried()
{
    static const std::string s = [] {
        QString t;
        for (char16_t c = 1; c < 0x20; ++c)
            if (c != 0x9 && c != 0xA && c != 0xD)
                t += QChar(c);
        t += QChar(0xFFFE);
        t += QChar(0xFFFF);
        return t.toStdString();
    }();
    return s;
}
const std::string &carriedAs()
{
    static const std::string s =
        QString(QString::fromStdString(uncarried()).size(), QChar(QChar::ReplacementCharacter))
            .toStdString();
    return s;
}

bool holdsReplacement(const QString &value)
{
    return value.contains(QChar(QChar::ReplacementCharacter));
}

} // namespace

SQL::SQL(DatabaseSettings s) : settings(std::move(s)) {}

std::string SQL::connectionString() const
{
    std::string c = "host=" + quoted(settings.host) + " port=" + std::to_string(settings.port) +
                    " dbname=" + quoted(settings.name) + " user=" + quoted(settings.user) +
                    " connect_timeout=" + std::to_string(std::max(2, settings.queryTimeout)) +
                    " client_encoding=UTF8 application_name=PNRserver";
    if (!settings.password.empty())
        c += " password=" + quoted(settings.password);
    return c;
}

template <typename Work> void SQL::run(Work &&work)
{
    try {
        pqxx::connection c(connectionString());
        {
            std::lock_guard<std::mutex> g(lock);
            if (cancelled)
                throw DatabaseError("the server is stopping");
            cancelRunning = [&c] {
                try {
                    c.cancel_query();
                } catch (const pqxx::pqxx_exception &) {
                    // The operation ends by itself at its time-out.
                }
            };
        }
        struct Release {
            SQL *sql;
            ~Release()
            {
                std::lock_guard<std::mutex> g(sql->lock);
                sql->cancelRunning = nullptr;
            }
        } release{this};
        pqxx::read_transaction t(c);
        // Local to the transaction, so that a connection pooler that hands
        // the connection on keeps no setting of ours.
        t.exec("set local statement_timeout = " +
               std::to_string(static_cast<long long>(settings.queryTimeout) * 1000));
        work(t);
        t.commit();
        c.disconnect();
    } catch (const pqxx::pqxx_exception &e) {
        throw DatabaseError(e.base().what());
    }
}

void SQL::cancel()
{
    std::lock_guard<std::mutex> g(lock);
    cancelled = true;
    if (cancelRunning)
        cancelRunning();
}

void SQL::forEachProtein(const QString &genome, const std::function<void(const ProteinPtr &)> &each)
{
    const std::string select = std::string("declare proteins no scroll cursor for "
                                           "select protein.short_name, protein.protein_name, "
                                           "protein.protein_acc, polypeptide.sequence ") +
                               kProteinJoins +
                               "and polypeptide.sequence is not null "
                               "and polypeptide.sequence not ilike '' ";
    run([&](pqxx::transaction_base &t) {
        if (genome.isNull())
            t.exec_params(select + "and genome.genome_name = $1", nullptr);
        else if (holdsReplacement(genome))
            t.exec_params(select + "and (genome.genome_name = $1 or "
                                   "translate(genome.genome_name, $2, $3) = $1)",
                          genome.toStdString(), uncarried(), carriedAs());
        else
            t.exec_params(select + "and genome.genome_name = $1", genome.toStdString());
        const std::string fetch = "fetch forward " + std::to_string(kFetchRows) + " from proteins";
        for (;;) {
            const pqxx::result r = t.exec(fetch);
            for (const pqxx::row &row : r) {
                auto p = std::make_shared<Protein>();
                p->setShortName(withoutLineFeeds(text(row[0])));
                p->setName(withoutLineFeeds(text(row[1])));
                p->setOrganism(genome);
                p->setAccNo(text(row[2]));
                p->setAAsequence(text(row[3]));
                p->setDataSource(Protein::DATABASE_TALVENOR);
                each(p);
            }
            if (r.size() < kFetchRows)
                break;
        }
    });
}

talvenorxml::XMLProteinListTransport SQL::getXMLProteinList(const QString &genome)
{
    std::vector<ProteinPtr> list;
    forEachProtein(genome, [&](const ProteinPtr &p) { list.push_back(p); });
    talvenorxml::XMLProteinListTransport answer;
    answer.setProteinList(std::move(list));
    return answer;
}

talvenorxml::XMLProteinTransport SQL::getXMLProtein(const QString &accession)
{
    const std::string select = std::string("select protein.short_name, protein.protein_name, "
                                           "genome.genome_name, polypeptide.sequence ") +
                               kProteinJoins;
    pqxx::result r;
    run([&](pqxx::transaction_base &t) {
        if (accession.isNull())
            r = t.exec_params(select + "and protein.protein_acc = $1", nullptr);
        else if (holdsReplacement(accession))
            r = t.exec_params(select + "and (protein.protein_acc = $1 or "
                                       "translate(protein.protein_acc, $2, $3) = $1)",
                              accession.toStdString(), uncarried(), carriedAs());
        else
            r = t.exec_params(select + "and protein.protein_acc = $1", accession.toStdString());
    });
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
    pqxx::result r;
    run([&](pqxx::transaction_base &t) {
        r = t.exec_params("select genome_name, protein_number::text from genome "
                          "order by genome_name, genome_no");
    });
    QHash<QString, std::int32_t> table;
    for (const pqxx::row &row : r) {
        const QString name = text(row[0]);
        const QString count = text(row[1]);
        int n = 0;
        if (name.isNull()) {
            logOnce("genome without name",
                    QStringLiteral("a genome without name is left out of the organism list"));
            continue;
        }
        if (count.isNull() || !numtext::parseInt(count, &n)) {
            const QString shown = count.isNull() ? QStringLiteral("NULL")
                                                 : QLatin1Char('"') + count + QLatin1Char('"');
            const QString line = QStringLiteral("genome \"") + name +
                                 QStringLiteral("\" is left out of the organism list: its protein "
                                                "count ") +
                                 shown + QStringLiteral(" is not a decimal integer");
            logOnce(line.toStdString(), line);
            continue;
        }
        table.insert(name, n);
    }
    talvenorxml::XMLOrganismTransport answer;
    answer.setOrganismList(table);
    return answer;
}

talvenorxml::XMLExperimentTransport SQL::getXMLExperiment(const QString &)
{
    run([](pqxx::transaction_base &t) { t.exec_params("select null from gene"); });
    return {};
}

void SQL::checkSchema()
{
    run([](pqxx::transaction_base &t) {
        const char *const reads[] = {
            "select genome_no, genome_name, protein_number from genome",
            "select protein_no, genome_no, short_name, protein_name, protein_acc from protein",
            "select protein_state_no, protein_no from protein_state",
            "select protein_state_no, polypeptide_no from polypeptide2protein_state",
            "select polypeptide_no, sequence from polypeptide",
            "select null from gene",
        };
        for (const char *q : reads)
            t.exec(std::string(q) + " limit 0");
    });
}

} // namespace pelnora::pnrserver
