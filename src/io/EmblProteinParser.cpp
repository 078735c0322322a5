#include "io/EmblProteinParser.h"

#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/ImportAcceptor.h"
#include "io/LineReader.h"
#include "model/CombiList.h"


namespace pelnora {

EmblProteinParser::EmblProteinParser(const QString &text, ImportAcceptor *a)
    : AbstractEmblParser(text), acceptor(a)
{
}

EmblProteinParser::EmblProteinParser(const QFileInfo &file, ImportAcceptor *a)
    : AbstractEmblParser(file), acceptor(a)
{
}

EmblProteinParser::EmblProteinParser(const QFileInfo &file) : AbstractEmblParser(file) {}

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
        prot->recalculate();
        proteins.push_back(prot);
    }
    if (monitor) {
        if (progress % 10 == 0)
            monitor->setNote(QStringLiteral("Imported Proteins: ") + QString::number(progress));
        if (progress < monitorMaximum)
            monitor->setProgress(progress);
    }
    ++progress;
}

void EmblProteinParser::start()
{
    monitorMaximum = static_cast<int>(sourceLength() / 2000);
    if (monitor)
        monitor->setMaximum(monitorMaximum);
    // Every record gets its DNA below: cut it out while the file is read.
    collectDNAWhileParsing(true);
    try {
        startParsing();
    } catch (const SourceReadError &e) {
        const QString description = QString::fromStdString(e.what());
        if (acceptor) {
            ImportAcceptor *a = acceptor;
            onGuiThread([a, description] {
                Prompter::instance().message(a->getComponent(),
                                             QStringLiteral("Error reading EMBL-file: ") +
                                                 description,
                                             QStringLiteral("IO-Error"), Prompter::Icon::Error);
            });
        } else {
            console::err(QStringLiteral("IOException: ") + description);
        }
        return;
    }
    for (const ProteinPtr &p : proteins) {
        auto *e = static_cast<extProtein *>(p.get());
        e->setDNASequence(getDNASequence(*e));
    }
    releaseDNA();
}

void EmblProteinParser::run()
{
    start();
    if (monitor)
        monitor->close();
    if (acceptor) {
        ImportAcceptor *a = acceptor;
        const std::vector<ProteinPtr> list = proteins;
        onGuiThread([a, list] { a->setProteins(std::make_shared<CombiList>(list)); });
    }
}

} // namespace pelnora
