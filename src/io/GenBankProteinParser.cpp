/*
 * Builds proteins from the callbacks of the GenBank reader. startFeature creates one for a CDS
 * with its coding regions, element fills it from the qualifiers, and endFeature completes it and
 * adds it to the list. The organism text is kept across features and copied into a protein when
 * its feature ends.
 */
#include "io/GenBankProteinParser.h"

#include "io/FeatureLocation.h"

namespace pelnora {

GenBankProteinParser::GenBankProteinParser(const QString &text, ImportAcceptor *a)
    : AbstractGenBankParser(text), ProteinCollector(a)
{
}

GenBankProteinParser::GenBankProteinParser(const QFileInfo &file, ImportAcceptor *a)
    : AbstractGenBankParser(file), ProteinCollector(a)
{
}

GenBankProteinParser::GenBankProteinParser(const QFileInfo &file)
    : AbstractGenBankParser(file), ProteinCollector(nullptr)
{
}

void GenBankProteinParser::startFeature(const QString &key, const QString &location)
{
    if (key != QLatin1String("CDS"))
        return;
    prot = std::make_shared<extProtein>();
    const bool complement = location.contains(QLatin1String("complement"));
    // The string_view points into this array, so it needs a name that lives through the call.
    const QByteArray text = location.toUtf8();
    const FeatureLocation loc =
        readLocationInTextOrder(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                                complement);
    prot->addCodingRegions(loc.areas);
    cds = true;
}

void GenBankProteinParser::element(const QString &name, const QString &value)
{
    // Handled before the CDS test, because a strain normally stands in the source feature.
    // "Escherichia coli" with strain "K-12" becomes "Escherichia coli (K-12)"; the same strain
    // again changes nothing.
    if (name == QLatin1String("strain")) {
        const QString suffix = QStringLiteral(" (") + value + QLatin1Char(')');
        // Without an organism the leading space is dropped, giving "(K-12)".
        if (organism.isEmpty())
            organism = suffix.mid(1);
        else if (!organism.endsWith(suffix))
            organism += suffix;
        return;
    }
    if (!cds || !prot)
        return;
    // A non-empty function wins over a product in either order: it overwrites the name, while
    // product fills only an empty one.
    if (name == QLatin1String("function")) {
        prot->setName(value);
    } else if (name == QLatin1String("product")) {
        if (prot->getName().isEmpty())
            prot->setName(value);
    } else if (name == QLatin1String("gene")) {
        prot->setShortName(value);
    } else if (name == QLatin1String("db_xref")) {
        // "GI:12345" gives "12345"; a bare "GI:" and references to other databases are ignored.
        if (value.startsWith(QLatin1String("GI:")) && value.size() > 3)
            prot->setAccNo(value.mid(3));
    } else if (name == QLatin1String("translation")) {
        QString seq = value;
        seq.remove(QLatin1Char(' '));
        prot->setAAsequence(seq);
    }
}

void GenBankProteinParser::endFeature(const QString &key, const QString &)
{
    // Cleared for any key, so qualifiers of a later feature can not reach this protein.
    cds = false;
    if (key != QLatin1String("CDS") || !prot)
        return;
    prot->setOrganism(organism);
    prot->setDataSource(Protein::DATABASE_GENBANK);
    // Qualifiers come in any order, so computing waits until the sequence is final.
    prot->recalculate();
    proteins.push_back(prot);
    prot.reset();
    countFeature();
}

void GenBankProteinParser::start()
{
    parseReportingErrors(sourceLength(), QStringLiteral("Error reading GBK-file: "), false,
                         [this] { startParsing(); });
}

void GenBankProteinParser::run()
{
    start();
    handOver();
}

} // namespace pelnora
