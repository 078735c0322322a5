#include "io/EMBLAnalyzer.h"

#include "base/Console.h"
#include "io/LineReader.h"
#include "io/ParserListener.h"


namespace pelnora {

// The file is parsed again by the import: only that pass tells the lines
// with empty qualifier values.
EMBLAnalyzer::EMBLAnalyzer(const QFileInfo &file) : AbstractEmblParser(file)
{
    reportEmptyValues(false);
}

EMBLAnalyzer::EMBLAnalyzer(const QString &text) : AbstractEmblParser(text)
{
    reportEmptyValues(false);
}

void EMBLAnalyzer::startCDSRNA(const QString &key, const std::vector<CodingArea> &)
{
    if (key == QLatin1String("CDS"))
        ++protcount;
}

bool EMBLAnalyzer::ensureParsed()
{
    if (isparsed)
        return true;
    // A parse that failed half-way starts again from nothing.
    protcount = 0;
    organism = QString();
    group = OTHER;
    try {
        startParsing();
    } catch (const SourceReadError &e) {
        readError = QString::fromUtf8(e.what());
        if (printReadErrors)
            console::err(QStringLiteral("IOException: ") + readError);
        return false;
    }
    isparsed = true;
    return true;
}

void EMBLAnalyzer::run()
{
    const bool ok = ensureParsed();
    if (listener)
        listener->parsingFinished(ok);
}

int EMBLAnalyzer::getProteinCount() { return ensureParsed() ? protcount : -1; }

QString EMBLAnalyzer::getOrganism() { return ensureParsed() ? organism : QString(); }

int EMBLAnalyzer::getOrganismGroup() { return ensureParsed() ? group : OTHER; }

} // namespace pelnora
