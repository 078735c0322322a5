#include "io/ProteinCollector.h"

#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/LineReader.h"
#include "io/MessageLog.h"
#include "model/CombiList.h"
#include "model/ImportAcceptor.h"

namespace pelnora {

bool ProteinCollector::parseReportingErrors(std::int64_t sourceLength, const QString &boxText,
                                            bool printWithoutAcceptor,
                                            const std::function<void()> &parse)
{
    monitorMaximum = static_cast<int>(sourceLength / 2000);
    if (monitor)
        monitor->setMaximum(monitorMaximum);
    readError.clear();
    readWarning.clear();
    try {
        parse();
    } catch (const SourceReadError &e) {
        const QString description = QString::fromStdString(e.what());
        readError = description;
        if (acceptor)
            MessageLog::box(messageLog, acceptor, boxText + description, QStringLiteral("IO-Error"));
        else if (printWithoutAcceptor && printReadErrors)
            MessageLog::err(messageLog, QStringLiteral("IOException: ") + description);
        return false;
    }
    return true;
}

void ProteinCollector::warn(const QString &warning)
{
    readWarning = warning;
    if (printReadErrors)
        MessageLog::err(messageLog, QStringLiteral("Warning: ") + warning);
}

void ProteinCollector::countFeature()
{
    if (monitor) {
        if (progress % 10 == 0)
            monitor->setNote(QStringLiteral("Imported Proteins: ") + QString::number(progress));
        if (progress < monitorMaximum)
            monitor->setProgress(progress);
    }
    ++progress;
}

void ProteinCollector::handOver()
{
    if (monitor)
        monitor->close();
    if (acceptor) {
        ImportAcceptor *a = acceptor;
        // Copies the pointers only; the protein objects stay shared with this collector.
        const std::vector<ProteinPtr> list = proteins;
        onGuiThread([a, list] { a->setProteins(std::make_shared<CombiList>(list)); });
    }
}

} // namespace pelnora
