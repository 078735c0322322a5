// Checks the genome-derived codon weights against published tables.
//
//   caicheck [--eukaryote] [--cai-out FILE] GENES REFERENCE...
//
// GENES is an EMBL entry (.embl/.dat) or a FASTA file of coding DNA. Each
// REFERENCE is an EMBOSS codon usage table (.cut; w = fraction / largest
// fraction of its amino acid) or a text file of "codon w" lines. Prints the
// reference genes that the search picks, the weights, and the Spearman rank
// correlation with every reference over the codons of amino acids with more
// than one codon. --cai-out writes "name<TAB>CAI" per gene.

#include "io/EmblProteinParser.h"
#include "model/extProtein.h"
#include "predict/CodonTools.h"
#include "predict/GlobalCAICalculation.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>

using namespace pelnora;
using namespace pelnora::pelnoracodon;

namespace
{

// Lets the weight search work on genes from either input format through the CodingRegion
// interface. A CAI passed to setCAI lands in cai, which main later reads straight from these
// objects; -1 stays there until a value has been set.
class Gene : public CodingRegion
{
  public:
    Gene(QString name, QString dna) : name(std::move(name)), dna(std::move(dna)) {}
    QString getDNASequence() const override { return dna; }
    void setDNASequence(const QString &d) override { dna = d; }
    double getCAI() const override { return cai; }
    void setCAI(double c) override { cai = c; }
    QString name, dna;
    double cai = -1;
};

// Picks the format by file suffix: .embl and .dat go to the EMBL parser, any other name is read as
// FASTA. A FASTA file that cannot be opened gives an empty list, which main turns into exit status
// 1.
std::vector<std::shared_ptr<Gene>> readGenes(const QString &path)
{
    std::vector<std::shared_ptr<Gene>> genes;
    if (path.endsWith(".embl") || path.endsWith(".dat")) {
        EmblProteinParser parser{QFileInfo(path)};
        parser.start();
        for (const auto &p : parser.getList()) {
            // The cast is unchecked and relies on the EMBL parser filling its list with extProtein
            // objects.
            const auto &e = static_cast<const extProtein &>(*p);
            QString name = e.getShortName();
            if (!e.getName().isEmpty() && e.getName() != name)
                name += " (" + e.getName() + ")";
            genes.push_back(std::make_shared<Gene>(name, e.getDNASequence()));
        }
        return genes;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return genes;
    QTextStream in(&f);
    QString name, dna;
    // Stores the record collected so far. It runs at each '>' line and once more after the loop,
    // because no header follows the last record. Sequence text before the first header has no name
    // yet, so it is dropped.
    auto flush = [&] {
        if (!name.isEmpty())
            genes.push_back(std::make_shared<Gene>(name, dna));
        dna.clear();
    };
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('>')) {
            flush();
            name = line.mid(1);
        } else {
            dna += line;
        }
    }
    flush();
    return genes;
}

// Returns codon weights by codon. Lines without a known codon or a readable number are skipped, so
// headings in the file do no harm; a file that cannot be opened gives an empty map.
std::map<QString, double> readReference(const QString &path)
{
    std::map<QString, double> w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return w;
    QTextStream in(&f);
    Tools t;
    const bool cut = path.endsWith(".cut");
    std::map<QString, double> fraction;
    std::map<QString, double> best;
    const auto code = t.getCodon2Acid();
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList f = line.split(QRegularExpression("\\s+"));
        if (f.size() < 2)
            continue;
        // The codon is brought to the form used as key in the codon table, so that the lookups
        // here and those in main agree.
        const QString codon = t.getStandardizedSequence(f[0]);
        if (!code.contains(codon))
            continue;
        bool ok = false;
        const double v = (cut ? f.value(2) : f[1]).toDouble(&ok);
        if (!ok)
            continue;
        // Fractions are held back because the largest one of an amino acid is known only after the
        // last line.
        if (cut) {
            fraction[codon] = v;
            best[code.value(codon)] = std::max(best[code.value(codon)], v);
        } else {
            w[codon] = v;
        }
    }
    // Fractions 0.6 and 0.3 of one amino acid become weights 1.0 and 0.5. If the largest fraction
    // is 0, the weight is set to 0 instead of dividing by zero.
    if (cut)
        for (const auto &[codon, fr] : fraction)
            w[codon] = best[code.value(codon)] > 0 ? fr / best[code.value(codon)] : 0.0;
    return w;
}

// Gives 1-based ascending ranks in the order of the input, with tied values sharing the mean of
// their places: {0.2, 0.5, 0.5, 1.0} gives {1, 2.5, 2.5, 4}.
std::vector<double> ranks(const std::vector<double> &v)
{
    std::vector<std::size_t> idx(v.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    // Each round handles one run of equal values, from i to j in sorted order, and then jumps past
    // it. For the tie in the example i = 1 and j = 2, so both get 3 / 2 + 1 = 2.5.
    for (std::size_t i = 0; i < idx.size();) {
        std::size_t j = i;
        while (j + 1 < idx.size() && v[idx[j + 1]] == v[idx[i]])
            ++j;
        for (std::size_t k = i; k <= j; ++k)
            r[idx[k]] = (i + j) / 2.0 + 1;
        i = j + 1;
    }
    return r;
}

// Computes the Pearson correlation of the ranks, which stays correct with ties, unlike the
// shortcut formula based on rank differences. Both vectors must have the same length and order.
// Empty input, or a side whose values are all equal, gives NaN (0 / 0).
double spearman(const std::vector<double> &a, const std::vector<double> &b)
{
    const auto ra = ranks(a), rb = ranks(b);
    const double n = static_cast<double>(a.size());
    const double ma = std::accumulate(ra.begin(), ra.end(), 0.0) / n;
    const double mb = std::accumulate(rb.begin(), rb.end(), 0.0) / n;
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        sab += (ra[i] - ma) * (rb[i] - mb);
        saa += (ra[i] - ma) * (ra[i] - ma);
        sbb += (rb[i] - mb) * (rb[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Type 1 selects setCAIEU and type 2 setCAI in the steps below; the same number goes to
    // getGCAI, so both runs use the same variant.
    int type = 2;
    if (!args.isEmpty() && args.first() == "--eukaryote") {
        type = 1;
        args.removeFirst();
    }
    QString caiOut;
    if (args.size() > 1 && args.first() == "--cai-out") {
        args.removeFirst();
        caiOut = args.takeFirst();
    }
    if (args.isEmpty()) {
        std::fprintf(stderr,
                     "usage: caicheck [--eukaryote] [--cai-out FILE] GENES [REFERENCE...]\n");
        return 2;
    }
    const auto genes = readGenes(args.takeFirst());
    QList<CodingRegionAdapter> all;
    for (const auto &g : genes)
        all.append(CodingRegionAdapter(g));
    std::printf("genes: %lld\n", static_cast<long long>(all.size()));
    if (all.isEmpty())
        return 1;

    // The search, step by step, to see the reference set it ends with.
    GlobalCAICalculation steps(all);
    QList<CodingRegionAdapter> set = all, previous;
    double percent = 100.0;
    // Each round derives weights from the current set and then lets reduceGenes shrink it, until
    // at most 1 % of all genes remain: with 4000 genes, 40 or fewer. The weights must be set
    // before reduceGenes is called.
    while (percent > 1.0) {
        if (type == 1)
            steps.setCAIEU(set);
        else
            steps.setCAI(set);
        previous = set;
        set = steps.reduceGenes(previous);
        percent = double(set.size()) / double(all.size()) * 100.0;
        std::printf("  set of %lld genes (%.2f %%)\n", static_cast<long long>(set.size()), percent);
    }
    // At this point previous is the last set above 1 % and set the first one at or below it. The
    // final weights are then computed from the set chosen between them.
    set = steps.getOnePercent(previous, set);
    const QHash<QString, double> stepWeights = type == 1 ? steps.setCAIEU(set) : steps.setCAI(set);

    GlobalCAICalculation calc(all);
    const QHash<QString, double> w = calc.getGCAI(type);
    // The hashes are compared with exact equality of doubles, so a difference in the last bit
    // already prints DIFFER FROM. The exit status does not depend on it.
    std::printf("step-by-step weights %s getGCAI\n", stepWeights == w ? "equal" : "DIFFER FROM");

    if (!caiOut.isEmpty()) {
        QFile out(caiOut);
        if (out.open(QIODevice::WriteOnly | QIODevice::Text)) {
            QTextStream ts(&out);
            // 17 significant digits are enough to read back the identical double.
            for (const auto &g : genes)
                ts << g->name << '\t' << QString::number(g->cai, 'g', 17) << '\n';
        }
    }
    std::printf("reference set (%lld genes):\n", static_cast<long long>(set.size()));
    // The cast back to Gene holds because the adapters were all built from Gene objects above.
    for (const auto &a : set)
        std::printf("  %s\n", qPrintable(static_cast<Gene *>(a.getCodingRegion())->name));

    Tools t;
    const auto code = t.getCodon2Acid();
    std::map<QString, int> degeneracy;
    // Amino acids with a single codon are left out below, since their relative weight says nothing
    // about codon choice. With the standard code this removes two codons besides the three stops,
    // leaving 59.
    for (auto it = code.cbegin(); it != code.cend(); ++it)
        ++degeneracy[it.value()];
    std::vector<QString> codons;
    for (auto it = code.cbegin(); it != code.cend(); ++it)
        if (it.value() != "*" && degeneracy[it.value()] > 1)
            codons.push_back(it.key());
    // QHash iterates in no fixed order; sorting by amino acid and then codon keeps the printed
    // table stable and synonymous codons together.
    std::sort(codons.begin(), codons.end(), [&](const QString &a, const QString &b) {
        return code.value(a) != code.value(b) ? code.value(a) < code.value(b) : a < b;
    });

    std::vector<std::map<QString, double>> refs;
    for (const QString &r : args)
        refs.push_back(readReference(r));
    std::printf("codon aa  ours");
    for (std::size_t i = 0; i < refs.size(); ++i)
        std::printf("   ref%zu", i + 1);
    std::printf("\n");
    for (const QString &c : codons) {
        std::printf("%s   %s  %.3f", qPrintable(c), qPrintable(code.value(c)), w.value(c));
        for (const auto &r : refs)
            std::printf("  %.3f", r.count(c) ? r.at(c) : NAN);
        std::printf("\n");
    }
    // Only codons present in the reference enter the correlation, pushed to a and b together so
    // that the pairs stay aligned. The count printed can therefore differ between references.
    for (std::size_t i = 0; i < refs.size(); ++i) {
        std::vector<double> a, b;
        for (const QString &c : codons)
            if (refs[i].count(c)) {
                a.push_back(w.value(c));
                b.push_back(refs[i].at(c));
            }
        std::printf("ref%zu %s: Spearman rho = %.3f over %zu codons\n", i + 1,
                    qPrintable(args[int(i)]), spearman(a, b), a.size());
    }
    return 0;
}
