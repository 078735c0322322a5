#include "io/GenBankProteinParser.h"

#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/FeatureLocation.h"
#include "io/ImportAcceptor.h"
#include "io/LineReader.h"
#include "model/CombiList.h"

namespace pelnora {

GenBankProteinParser::GenBankProteinParser(const QString &text, ImportAcceptor *a)
    : AbstractGenBankParser(text), acceptor(a)
{
}

GenBankProteinParser::GenBankProteinParser(const QFileInfo &file, ImportAcceptor *a)
    : AbstractGenBankParser(file), acceptor(a)
{
}

GenBankProteinParser::GenBankProteinParser(const QFileInfo &file) : AbstractGenBankParser(file) {}

void GenBankProteinParser::startFeature(const QString &key, const QString &location)
{
    if (key != QLatin1String("CDS"))
        return;
    prot = std::make_shared<extProtein>();
    const bool complement = location.contains(QLatin1String("complement"));
    const QByteArray text = location.toUtf8();
    const FeatureLocation loc =
        readLocationInTextOrder(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                                complement);
    prot->addCodingRegions(loc.areas);
    cds = true;
}

void GenBankProteinParser::element(const QString &name, const QString &value)
{
    if (name == QLatin1String("strain")) {
        const QString suffix = QStringLiteral(" (") + value + QLatin1Char(')');
        if (organism.isEmpty())
            organism = suffix.mid(1);
        else if (!organism.endsWith(suffix))
            organism += suffix;
        return;
    }
    if (!cds || !prot)
        return;
    if (name == QLatin1String("function")) {
        prot->setName(value);
    } else if (name == QLatin1String("product")) {
        if (prot->getName().isEmpty())
            prot->setName(value);
    } else if (name == QLatin1String("gene")) {
        prot->setShortName(value);
    } else if (name == QLatin1String("db_xref")) {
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
    cds = false;
    if (key != QLatin1String("CDS") || !prot)
        return;
    prot->setOrganism(organism);
    prot->setDataSource(Protein::DATABASE_GENBANK);
    prot->recalculate();
    proteins.push_back(prot);
    prot.reset();
    if (monitor) {
        if (progress % 10 == 0)
            monitor->setNote(QStringLiteral("Imported Proteins: ") + QString::number(progress));
        if (progress < monitorMaximum)
            monitor->setProgress(progress);
    }
    ++progress;
}

void GenBankProteinParser::start()
{
    monitorMaximum = static_cast<int>(sourceLength() / 2000);
    if (monitor)
        monitor->setMaximum(monitorMaximum);
    try {
        startParsing();
    } catch (const SourceReadError &e) {
        if (acceptor) {
            ImportAcceptor *a = acceptor;
            const QString description = QString::fromStdString(e.what());
            onGuiThread([a, description] {
                Prompter::instance().message(a->getComponent(),
                                             QStringLiteral("Error reading GBK-file: ") +
                                                 description,
                                             QStringLiteral("IO-Error"), Prompter::Icon::Error);
            });
        }
    }
}

void GenBankProteinParser::run()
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
