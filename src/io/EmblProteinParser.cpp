#include "io/EmblProteinParser.h"

#include "base/Parallel.h"

namespace pelnora {

EmblProteinParser::EmblProteinParser(const QString &text, ImportAcceptor *a)
    : AbstractEmblParser(text), ProteinCollector(a)
{
}

EmblProteinParser::EmblProteinParser(const QFileInfo &file, ImportAcceptor *a)
    : AbstractEmblParser(file), ProteinCollector(a)
{
}

EmblProteinParser::EmblProteinParser(const QFileInfo &file)
    : AbstractEmblParser(file), ProteinCollector(nullptr)
{
}

void EmblProteinParser::startCDSRNA(const QString &key, const std::vector<CodingArea> &areas)
{
    if (key == QLatin1String("CDS")) {
        parsingcds = true;
        prot = std::make_shared<extProtein>();
        prot->addCodingRegions(areas);
        prot->setOrganismGroup(type);
        noteDNAOrigin(prot.get());
    } else {
        parsingcds = false;
    }
}

void EmblProteinParser::element(const QString &name, const QString &value)
{
    if (!parsingcds || !prot)
        return;
    auto displaysName = [this] {
        return !prot->getName().isEmpty() && prot->getShortName() == prot->getName();
    };
    if (name == QLatin1String("product")) {
        prot->setName(value);
    } else if (name == QLatin1String("gene")) {
        prot->setShortName(value);
    } else if (name == QLatin1String("locus_tag")) {
        if (displaysName())
            prot->setShortName(value);
        prot->setLocusTag(value);
    } else if (name == QLatin1String("gene_synonym")) {
        if (displaysName())
            prot->setShortName(value);
    } else if (name == QLatin1String("db_xref")) {
        // Anchored "(SPTREMBL:|UniProt/TrEMBL:|UniProt/Swiss-Prot:|SWISS-PROT:|
        // TrEMBL:|Swiss-Prot:)(.+)": the accession is the text after the
        // prefix, up to a line terminator, and must not be empty.
        static const QLatin1String prefixes[] = {
            QLatin1String("SPTREMBL:"),   QLatin1String("UniProt/TrEMBL:"),
            QLatin1String("UniProt/Swiss-Prot:"), QLatin1String("SWISS-PROT:"),
            QLatin1String("TrEMBL:"),     QLatin1String("Swiss-Prot:")};
        for (const QLatin1String &prefix : prefixes) {
            if (!value.startsWith(prefix))
                continue;
            qsizetype end = prefix.size();
            while (end < value.size()) {
                const char16_t c = value.at(end).unicode();
                if (c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029)
                    break;
                ++end;
            }
            if (end > prefix.size())
                prot->setAccNo(value.mid(prefix.size(), end - prefix.size()));
            break;
        }
    } else if (name == QLatin1String("translation")) {
        QString seq = value;
        seq.remove(QLatin1Char(' '));
        prot->setAAsequence(seq);
    }
}

void EmblProteinParser::endCDSRNA(const QString &key, const std::vector<CodingArea> &)
{
    if (key != QLatin1String("CDS") || !parsingcds || !prot)
        return;
    if (!prot->getAAsequence().isEmpty()) {
        prot->setOrganism(organism);
        prot->setDataSource(Protein::DATABASE_TREMBL);
        proteins.push_back(prot); // pI and MW when the file is read (start)
    }
    countFeature();
}

void EmblProteinParser::start()
{
    // Every record gets its DNA below: cut it out while the file is read.
    collectDNAWhileParsing(true);
    const bool read = parseReportingErrors(sourceLength(),
                                           QStringLiteral("Error reading EMBL-file: "), true,
                                           [this] { startParsing(); });
    // pI and MW of every record, on every core (also of those read before an
    // error: they are handed over).
    parallelFor(int(proteins.size()), kProteinsPerThread,
                [this](int i) { proteins[std::size_t(i)]->recalculate(); });
    if (!read)
        return;
    if (!getEndWarning().isEmpty())
        warn(getEndWarning());
    for (const ProteinPtr &p : proteins) {
        auto *e = static_cast<extProtein *>(p.get());
        e->setDNASequence(getDNASequence(*e));
    }
    releaseDNA();
}

void EmblProteinParser::run()
{
    start();
    handOver();
}

} // namespace pelnora
