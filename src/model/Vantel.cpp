#include "model/Vantel.h"

#include "base/AtomicFile.h"
#include "base/NumberText.h"
#include "model/IEPMWCalculator.h"

#include <QTextStream>

namespace pelnora
{

const QString Vantel::sequence = QStringLiteral("MKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFKDLGEEHFKGLVLIA"
                                                "FSQYLQQCPFDEHVKLVNELTEFAKTCVADESHAGCEKSLHTLFGDELCK"
                                                "VASLRETYGDMADCCEKQEP");

namespace
{

void appendLine(QString &out, qsizetype removed, const QString &rest)
{
    const IEPMWCalculator::PiMass v = IEPMWCalculator::calcPiMass(rest);
    out += QString::number(removed) + u',' + numtext::floatToString(v.pi) + u',' +
           numtext::floatToString(v.mass) + u',' + rest + u'\n';
}

} // namespace

QString Vantel::truncationTable(const QString &seq)
{
    QString out = QStringLiteral("-AA-left,pI,MW,Sequence\n");
    // The count stops one short of the length, so the rest is never empty: "MKW" gives MKW, KW, W
    // here and MKW, MK, M below.
    for (qsizetype i = 0; i < seq.size(); ++i)
        appendLine(out, i, seq.mid(i));
    out += QStringLiteral("-AA-right,pI,MW,Sequence\n");
    for (qsizetype i = 0; i < seq.size(); ++i)
        appendLine(out, i, seq.left(seq.size() - i));
    return out;
}

int Vantel::main(const QStringList &args, QTextStream &err)
{
    if (args.size() != 1) {
        err << "Usage: Vantel csv-file\n";
        err.flush();
        return 1;
    }
    QString error;
    if (!writeFileAtomically(args[0], truncationTable(sequence).toUtf8(), &error)) {
        err << "Error writing " << error << "\n";
        err.flush();
        return 1;
    }
    return 0;
}

} // namespace pelnora
