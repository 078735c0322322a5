// Signal-peptide scan of a 20 000-protein proteome: the Staphylococcus
// protein set of the shared data (3 652 proteins), repeated to 20 000, scanned
// with the shipped Gram-positive matrix, once through the matrix alone and
// once through the prediction worker's signal-peptide pass over Protein
// records. Prints proteins per second; run by hand.

#include "model/Protein.h"
#include "predict/FeaturePredictor.h"
#include "predict/SearchMatrix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>

using namespace pelnora;

namespace {

QStringList readFasta(const QString &path)
{
    QStringList out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith('>'))
            out << QString();
        else if (!out.isEmpty())
            out.last() += line.trimmed();
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int target = 20000;
    const QStringList source = readFasta(QStringLiteral(PELNORA_DATA_DIR "/fasta/Staphylococcus.prokka.faa"));
    if (source.isEmpty()) {
        std::fprintf(stderr, "cannot read the Staphylococcus protein set\n");
        return 1;
    }
    std::vector<ProteinPtr> proteins;
    QStringList sequences;
    for (int i = 0; i < target; ++i) {
        const QString &s = source[i % source.size()];
        proteins.push_back(std::make_shared<Protein>(QStringLiteral("p%1").arg(i), s));
        sequences << proteins.back()->getAAsequence();
    }
    const SearchMatrix m = SearchMatrix::load(QStringLiteral(":/gramp.smx"));

    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        int secreted = 0;
        for (const QString &s : sequences)
            if (m.scanSignalPeptide(s).probability >= 0.5f)
                ++secreted;
        const double scan = t.nsecsElapsed() / 1e9;

        FeaturePredictor fp(proteins);
        fp.setSignalpeptidePrediction(FeaturePredictor::GRAMP);
        t.restart();
        fp.predictSignalpeptides();
        const double pass = t.nsecsElapsed() / 1e9;

        std::printf("matrix scan: %d proteins in %.3f s (%.0f proteins/s), %d secreted; "
                    "worker pass incl. model loading: %.3f s (%.0f proteins/s)\n",
                    target, scan, target / scan, secreted, pass, target / pass);
    }
    return 0;
}
