#include "io/CSVExport.h"

#include "base/NumberText.h"

namespace pelnora {

CSVExport::CSVExport(const std::vector<ProteinPtr> &proteins, QObject *component,
                     QChar separator)
    : ProteinExport(proteins, component), sep(separator)
{
}

QStringList CSVExport::headings()
{
    return {QStringLiteral("accession-number"), QStringLiteral("short-name"),
            QStringLiteral("name"),             QStringLiteral("IEP"),
            QStringLiteral("CIEP"),             QStringLiteral("MW"),
            QStringLiteral("CMW"),              QStringLiteral("Cleavage Pos."),
            QStringLiteral("Cleavage Prob."),   QStringLiteral("TM-helices"),
            QStringLiteral("Signal"),           QStringLiteral("AA-sequence")};
}

QStringList CSVExport::fields(const Protein &p)
{
    const QString pattern = QStringLiteral("0.00");
    return {p.getAccNo(),
            p.getShortName(),
            p.getName(),
            numtext::format(p.getIEP(), pattern),
            numtext::format(p.getCleavedIEP(), pattern),
            numtext::format(p.getMass(), pattern),
            numtext::format(p.getCleavedMW(), pattern),
            QString::number(p.getCleavagePosition()),
            numtext::floatToString(p.getCleavageProbability()),
            QString::number(p.getTMhelices()),
            numtext::floatToString(p.getSignal()),
            p.getAAsequence()};
}

bool CSVExport::hasNext() { return i < static_cast<int>(list.size()); }

// With two proteins, the first call returns headings, empty line and first row, the second call
// the second row, and the third a null text.
QString CSVExport::next()
{
    if (!hasNext())
        return QString();
    QString line;
    if (i == 0)
        line = headings().join(sep) + QStringLiteral("\n\n");
    line += fields(*list[static_cast<std::size_t>(i)]).join(sep) + QLatin1Char('\n');
    ++i;
    return line;
}

} // namespace pelnora
