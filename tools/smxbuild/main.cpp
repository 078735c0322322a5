// Builds the three signal-peptide weight matrices shipped in resources/
// (gramn.smx, gramp.smx, eukarya.smx) from von Heijne's published count
// tables (tools/data/signalp, see README.md there), using the matrix's own
// training operations, calibrates them against annotated signal peptides and
// proteins they must spare, and checks matrices on protein FASTA files.
//
//   smxbuild build <data-dir> <out-dir> [--dump]
//   smxbuild check <matrix.smx> <fasta>... [-n word]...
//   smxbuild secreted <output.fasta> <protein-set.faa>
//
// "build" reads <data-dir>/signalp, /tmh, /ecoli and /staph (tools/data), writes the
// three .smx files (and with --dump a tab-separated dump of each,
// "<name>.txt") and prints the calibration and the E. coli and Staphylococcus checks. "check"
// prints, per FASTA file, how many proteins reach a cleavage probability of 0.5, and the cleavage
// position and probability of every protein whose header contains one of the -n words.
// "secreted" picks from a RefSeq Staphylococcus protein set the proteins whose product names a
// classic secreted family, groups close relatives and deals the groups to a calibration part and
// a held-back part.

#include "SequenceWords.h"
#include "SwissFlatFile.h"

#include "predict/SearchMatrix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>
#include <vector>

using namespace pelnora;

namespace
{

constexpr int aminoAcids = 20;

// One published table: counts per residue at positions -13..-1, +1, +2 and
// the expected (background) count per residue.
struct CountTable {
    int sequences = 0;
    QString residues;                           // the 20 one-letter codes, table order
    std::vector<std::array<double, 15>> counts; // per residue: columns -13..+2
    std::vector<double> expect;                 // per residue
};

// Column of a relative position (-13..-1, +1, +2) in the table, or -1.
int tableColumn(int rel)
{
    if (rel >= -13 && rel <= -1)
        return rel + 13;
    if (rel == 1 || rel == 2)
        return 12 + rel;
    return -1;
}

CountTable readTable(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    CountTable t;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith(QLatin1String("Sample:"))) {
            t.sequences = line.section(' ', 1, 1).toInt();
            continue;
        }
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (parts.size() != 17 || parts[0].size() != 1)
            throw std::runtime_error("unexpected line in " + path.toStdString());
        t.residues += parts[0];
        std::array<double, 15> row{};
        for (int c = 0; c < 15; ++c)
            row[std::size_t(c)] = parts[c + 1].toDouble();
        t.counts.push_back(row);
        t.expect.push_back(parts[16].toDouble());
    }
    if (t.residues.size() != aminoAcids || t.sequences <= 0)
        throw std::runtime_error("incomplete table " + path.toStdString());
    return t;
}

// Integer counts proportional to the weights with the given total, each at
// least minimum (largest-remainder rounding).
std::vector<int> apportion(const std::vector<double> &w, int total, int minimum)
{
    const double sum = std::accumulate(w.begin(), w.end(), 0.0);
    const int fixed = minimum * int(w.size());
    std::vector<int> out(w.size());
    std::vector<std::pair<double, std::size_t>> rest;
    int given = 0;
    for (std::size_t j = 0; j < w.size(); ++j) {
        const double exact = w[j] / sum * (total - fixed);
        out[j] = int(std::floor(exact));
        given += out[j];
        rest.emplace_back(exact - out[j], j);
    }
    std::sort(rest.begin(), rest.end(), [](auto &a, auto &b) { return a.first > b.first; });
    for (int k = 0; k < total - fixed - given; ++k)
        ++out[rest[std::size_t(k)].second];
    for (int &v : out)
        v += minimum;
    return out;
}

// What the cut-off of a matrix is calibrated on.
enum class Positives {
    SignalFeatures,   // the annotated SIGNAL features (proteins of eukaryotes)
    PublishedWindows, // windows of the table's own published alignment
    GramPositive,     // the calibration part of the secreted Staphylococcus proteins
};

struct Recipe {
    const char *file;
    const char *table;
    int xdim;
    int cpos;
    int windows; // column sum N(i)
    int aacount;
    Positives positives;
};

// Window shapes, column sums and background totals of the three matrices.
const Recipe recipes[] = {
    {"gramn.smx", "Esig.pro", 18, 15, 560, 915936, Positives::PublishedWindows},
    {"gramp.smx", "Esig.pro", 22, 20, 236, 477439, Positives::GramPositive},
    {"eukarya.smx", "Esig.euk", 20, 15, 2727, 2639372, Positives::SignalFeatures},
};

// How cells without published counts are scored: pseudo-counts of the given
// number of pseudo-sequences (a multiple of sqrt(sequences)), or, with
// weight 0, negative infinity (the scan never picks such a window).
struct Variant {
    const char *name;
    double pseudo; // multiple of sqrt(number of published sequences); 0 = minus infinity
};
const Variant variants[] = {
    {"minus infinity", 0.0}, {"0.25 sqrt(S)", 0.25}, {"0.5 sqrt(S)", 0.5},
    {"sqrt(S)", 1.0},        {"2 sqrt(S)", 2.0},
};

SearchMatrix build(const Recipe &r, const CountTable &t, double pseudoWeight)
{
    // Background frequencies from the table's expected counts.
    std::vector<double> q(aminoAcids);
    const double expectSum = std::accumulate(t.expect.begin(), t.expect.end(), 0.0);
    for (int j = 0; j < aminoAcids; ++j)
        q[std::size_t(j)] = t.expect[std::size_t(j)] / expectSum;
    // Pseudo-counts: a multiple of sqrt(number of sequences) pseudo-sequences,
    // spread by the background frequencies.
    const double pseudo = pseudoWeight * std::sqrt(double(t.sequences));

    // Letters of each window position, N of them per position.
    std::vector<QString> columns;
    for (int i = 0; i < r.xdim; ++i) {
        const int rel = i <= r.cpos ? i - r.cpos - 1 : i - r.cpos;
        const int c = tableColumn(rel);
        std::vector<double> w(aminoAcids);
        for (int j = 0; j < aminoAcids; ++j) {
            const double observed =
                c >= 0 ? t.counts[std::size_t(j)][std::size_t(c)] : t.sequences * q[std::size_t(j)];
            w[std::size_t(j)] = observed + pseudo * q[std::size_t(j)];
        }
        const std::vector<int> n = apportion(w, r.windows, pseudo > 0 ? 1 : 0);
        QString letters;
        for (int j = 0; j < aminoAcids; ++j)
            letters += QString(n[std::size_t(j)], t.residues[j]);
        columns.push_back(letters);
    }

    SearchMatrix m(r.xdim, r.cpos);
    for (int k = 0; k < r.windows; ++k) {
        QString window;
        for (const QString &col : columns)
            window += col[k];
        m.addSequence(window);
    }
    // Background: one text per residue holding its share of aacount letters.
    const std::vector<int> bg = apportion(q, r.aacount, 1);
    QStringList background;
    for (int j = 0; j < aminoAcids; ++j)
        background << QString(bg[std::size_t(j)], t.residues[j]);
    m.setFrequencyMatrix(background);
    return m;
}

// ------------------------------------------------------------ calibration

// Log-odds table used for the calibration: the matrix's own, with negative
// infinity in the cells without counts when asked.
using Table = std::vector<std::vector<double>>;

Table scoringTable(const SearchMatrix &m, bool minusInfinity)
{
    Table t = m.getLogProbMatrix();
    if (minusInfinity) {
        const auto counts = m.getMatrix();
        for (std::size_t i = 0; i < t.size(); ++i)
            for (std::size_t j = 0; j < t[i].size(); ++j)
                if (counts[i][j] == 0)
                    t[i][j] = -std::numeric_limits<double>::infinity();
    }
    return t;
}

// The scan of the prediction (best window among the first 80 residues, the
// last two windows not scored, the earlier of equal scores): best raw score
// and cleavage position.
std::pair<double, int> bestWindow(const Table &t, int cpos, const QString &seq)
{
    const int w = int(t.size());
    const int length = int(std::min<qsizetype>(seq.size(), SearchMatrix::scanLength));
    double best = -100.0;
    int position = 0;
    for (int s = 0; s < length - w - 1; ++s) {
        double raw = 0;
        for (int i = 0; i < w; ++i)
            raw += t[std::size_t(i)][std::size_t(seq.at(s + i).unicode() - 'A')];
        if (raw > best) {
            best = raw;
            position = s + cpos + 1;
        }
    }
    return {best, position};
}

struct Protein {
    QString name;
    QString sequence; // upper case, letters A-Z only
    int site = 0;     // annotated signal-peptide length, 0 = none
};

// Proteins the calibration scores: annotated signal peptides (positives),
// and three kinds of negatives that a signal-peptide matrix must spare.
struct CalibrationData {
    std::vector<Protein> positives;     // SIGNAL features
    std::vector<Protein> nTerminalTM;   // first TRANSMEM starts in the first 60 residues, no SIGNAL
    std::vector<Protein> innerMembrane; // the E. coli inner-membrane proteins
    std::vector<Protein> cytoplasmic;   // ribosomal proteins and tRNA synthetases
    // Secreted Staphylococcus proteins (sites unknown): the calibration part,
    // each protein weighing 1 / (groups x members of its group), and the
    // held-back part, only measured.
    std::vector<Protein> gramPositive;
    std::vector<double> gramPositiveWeights;
    std::vector<Protein> gramPositiveHeldBack;
};

QString lettersOnly(const QString &s)
{
    QString out;
    for (const QChar c : s)
        if (c.unicode() < 128 && c.isLetter())
            out += c.toUpper();
    return out;
}

std::vector<Protein> readFasta(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    std::vector<Protein> out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith('>'))
            out.push_back({line.mid(1).trimmed(), QString(), 0});
        else if (!out.empty())
            out.back().sequence += lettersOnly(line);
    }
    return out;
}

// ------------------------------------------------- Gram-positive positives

// Families of Staphylococcus proteins that leave the cell by their biology
// (secreted toxins, enzymes and immune-evasion proteins, protein A, the
// penicillinase), told by the product name of a RefSeq protein set (headers
// "id ~~~gene~~~product"). Products with the same words that are not
// exported (regulators of toxins, a phage protein of unknown function) stay
// out, and so do lipoproteins and proteins that leave the cell without a
// signal peptide (delta-hemolysin, EsxA): they are not named below.
struct SecretedFamily {
    const char *name;
    const char *product; // case-insensitive pattern on the product name
};
const SecretedFamily secretedFamilies[] = {
    {"coagulase", "^staphylocoagulase|^von willebrand factor-binding protein$"},
    {"enterotoxin", "enterotoxin|^superantigen-like protein"},
    {"haemolysin", "^alpha-hemolysin$|^gamma-hemolysin component|leukocidin"},
    {"lipase", "^triacylglycerol lipase$|^lipase( 2)? precursor$"},
    {"nuclease", "^(staphylococcal )?thermonuclease precursor$"},
    {"penicillinase", "^beta-lactamase precursor"},
    {"protease", "aureolysin|serine protease spl|^glutamyl endopeptidase$|"
                 "^cysteine protease precursor sspb$|^staphopain"},
    {"protein-A", "^immunoglobulin g[- ]binding protein"},
    {"staphylokinase", "^staphylokinase$"},
};
const char *const notExported = "regulat|^putative phage";

// Relatives (tmhbuild::related) form one group (single linkage).
using tmhbuild::related;
using tmhbuild::Words;
using tmhbuild::wordsOf;

// Group number of every sequence: groups numbered by their first member.
std::vector<int> relativeGroups(const std::vector<QString> &sequences)
{
    std::vector<Words> words;
    for (const QString &s : sequences)
        words.push_back(wordsOf(s));
    std::vector<int> parent(sequences.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int x) {
        while (parent[std::size_t(x)] != x)
            x = parent[std::size_t(x)];
        return x;
    };
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (root(int(i)) != root(int(j)) && related(words[i], words[j])) {
                const int a = root(int(i)), b = root(int(j));
                parent[std::size_t(std::max(a, b))] = std::min(a, b);
            }
    std::vector<int> group(sequences.size());
    std::map<int, int> number;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const int r = root(int(i));
        if (!number.count(r))
            number[r] = int(number.size());
        group[i] = number[r];
    }
    return group;
}

// Writes the proteins of the set whose product names a secreted family, as
// ">id family=F group=G part=calibration|held-back product". Groups are
// ordered by family, then by their first member in the file, and dealt in
// turn to the two parts, so that a group of relatives lies wholly in one part
// and every family with two groups or more has some in each.
int writeSecreted(const QString &output, const QString &input)
{
    const std::vector<Protein> all = readFasta(input);
    struct Picked {
        const Protein *protein;
        int family;
        QString product;
    };
    std::vector<Picked> picked;
    const QRegularExpression excluded(QLatin1String(notExported),
                                      QRegularExpression::CaseInsensitiveOption);
    for (const Protein &p : all) {
        const QString product = p.name.section(QStringLiteral("~~~"), -1).trimmed();
        if (excluded.match(product).hasMatch())
            continue;
        for (int f = 0; f < int(std::size(secretedFamilies)); ++f)
            if (QRegularExpression(QLatin1String(secretedFamilies[f].product),
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(product)
                    .hasMatch()) {
                picked.push_back({&p, f, product});
                break;
            }
    }
    std::vector<QString> sequences;
    for (const Picked &p : picked)
        sequences.push_back(p.protein->sequence);
    const std::vector<int> group = relativeGroups(sequences);
    // Family of a group: the family of its first member.
    std::map<int, std::pair<int, std::size_t>> order; // group -> (family, first member)
    for (std::size_t i = 0; i < picked.size(); ++i)
        if (!order.count(group[i]))
            order[group[i]] = {picked[i].family, i};
    std::vector<std::pair<std::pair<int, std::size_t>, int>> groups;
    for (const auto &[g, key] : order)
        groups.push_back({key, g});
    std::sort(groups.begin(), groups.end());
    std::map<int, bool> heldBack;
    for (std::size_t k = 0; k < groups.size(); ++k)
        heldBack[groups[k].second] = k % 2 == 1;

    QFile f(output);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw std::runtime_error("cannot write " + output.toStdString());
    QTextStream out(&f);
    int heldBackProteins = 0;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const Picked &p = picked[i];
        heldBackProteins += heldBack[group[i]];
        out << '>' << p.protein->name.section(' ', 0, 0)
            << " family=" << secretedFamilies[p.family].name << " group=" << group[i]
            << " part=" << (heldBack[group[i]] ? "held-back" : "calibration") << ' ' << p.product
            << '\n';
        for (qsizetype k = 0; k < p.protein->sequence.size(); k += 60)
            out << p.protein->sequence.mid(k, 60) << '\n';
    }
    std::printf("%zu proteins of %zu families in %zu groups: %zu in the calibration part, %d "
                "held back\n",
                picked.size(), std::size(secretedFamilies), groups.size(),
                picked.size() - std::size_t(heldBackProteins), heldBackProteins);
    return 0;
}

// A helix that starts this close to the N-terminus lies in the scanned part.
constexpr int nTerminalHelix = 60;

CalibrationData readCalibration(const QDir &data)
{
    CalibrationData c;
    for (const char *file : {"tmh/SWISS100.dat", "tmh/emboss_seq.dat"})
        for (const tmhbuild::SwissEntry &e :
             tmhbuild::readSwissFlatFile(data.filePath(QString::fromLatin1(file)))) {
            const Protein p{e.name, e.sequence, e.signalEnd};
            if (e.signalEnd > 0)
                c.positives.push_back(p);
            else if (!e.helices.empty() && e.helices.front().start < nTerminalHelix)
                c.nTerminalTM.push_back(p);
        }
    c.innerMembrane = readFasta(data.filePath(QStringLiteral("tmh/ecoli_membrane_known.fasta")));
    c.cytoplasmic = readFasta(data.filePath(QStringLiteral("tmh/soluble_check.fasta")));
    // Each group of relatives weighs the same, shared by its members.
    static const QRegularExpression groupOf(QStringLiteral("\\bgroup=(\\d+)"));
    std::vector<int> groups;
    std::map<int, int> members;
    for (const Protein &p :
         readFasta(data.filePath(QStringLiteral("staph/staph_secreted_known.fasta")))) {
        if (p.name.contains(QLatin1String(" part=held-back"))) {
            c.gramPositiveHeldBack.push_back(p);
            continue;
        }
        const auto m = groupOf.match(p.name);
        if (!m.hasMatch())
            throw std::runtime_error("no group in " + p.name.toStdString());
        c.gramPositive.push_back(p);
        groups.push_back(m.captured(1).toInt());
        ++members[groups.back()];
    }
    for (const int g : groups)
        c.gramPositiveWeights.push_back(1.0 / double(members.size()) / double(members[g]));
    return c;
}

// Scores of one set under one table.
std::vector<double> scores(const Table &t, int cpos, const std::vector<Protein> &set,
                           int *sitesRight = nullptr)
{
    std::vector<double> out;
    for (const Protein &p : set) {
        const auto [best, position] = bestWindow(t, cpos, p.sequence);
        out.push_back(best);
        if (sitesRight)
            *sitesRight += position == p.site;
    }
    return out;
}

// Scores with weights summing to 1, sorted, for shares at or above a threshold.
struct Weighted {
    std::vector<double> score; // ascending
    std::vector<double> above; // above[k] = weight of score[k..]
    double shareAtLeast(double t) const
    {
        const auto it = std::lower_bound(score.begin(), score.end(), t);
        return it == score.end() ? 0.0 : above[std::size_t(it - score.begin())];
    }
};

Weighted weighted(std::vector<std::pair<double, double>> v)
{
    std::sort(v.begin(), v.end());
    Weighted w;
    for (const auto &[x, p] : v) {
        w.score.push_back(x);
        w.above.push_back(p);
    }
    for (std::size_t k = w.above.size(); k-- > 1;)
        w.above[k - 1] += w.above[k];
    return w;
}

Weighted equalWeights(const std::vector<double> &v)
{
    std::vector<std::pair<double, double>> out;
    for (double x : v)
        out.emplace_back(x, 1.0 / double(v.size()));
    return weighted(out);
}

// Score distribution of windows drawn from the published alignment itself:
// every position independently, residues in the published proportions (the
// background at positions the table does not cover). The sum is convolved
// exactly on a grid of 0.005 nats, so no random numbers are needed.
constexpr double grid = 0.005;

Weighted publishedWindows(const Table &t, const Recipe &r, const CountTable &c)
{
    std::map<long, double> dist = {{0, 1.0}};
    const double expectSum = std::accumulate(c.expect.begin(), c.expect.end(), 0.0);
    for (int i = 0; i < r.xdim; ++i) {
        const int rel = i <= r.cpos ? i - r.cpos - 1 : i - r.cpos;
        const int col = tableColumn(rel);
        std::vector<double> p(aminoAcids);
        for (int j = 0; j < aminoAcids; ++j)
            p[std::size_t(j)] = col >= 0 ? c.counts[std::size_t(j)][std::size_t(col)]
                                         : c.expect[std::size_t(j)] / expectSum;
        const double sum = std::accumulate(p.begin(), p.end(), 0.0);
        std::map<long, double> next;
        for (const auto &[bin, w] : dist)
            for (int j = 0; j < aminoAcids; ++j) {
                if (p[std::size_t(j)] <= 0)
                    continue;
                const double cell = t[std::size_t(i)][std::size_t(c.residues[j].unicode() - 'A')];
                next[bin + std::lround(cell / grid)] += w * p[std::size_t(j)] / sum;
            }
        dist.swap(next);
    }
    std::vector<std::pair<double, double>> v;
    for (const auto &[bin, w] : dist)
        v.emplace_back(double(bin) * grid, w);
    return weighted(v);
}

double shareAtLeast(const std::vector<double> &v, double t)
{
    if (v.empty())
        return 0.0;
    return double(std::count_if(v.begin(), v.end(), [&](double x) { return x >= t; })) /
           double(v.size());
}

// Area under the curve of positives against negatives (ties count half);
// with weights (summing to 1), each positive counts by its weight.
double auc(const std::vector<double> &pos, const std::vector<double> &neg,
           const std::vector<double> *weights = nullptr)
{
    if (pos.empty() || neg.empty())
        return 0.0;
    double a = 0;
    for (std::size_t k = 0; k < pos.size(); ++k) {
        double below = 0;
        for (double n : neg)
            below += pos[k] > n ? 1.0 : pos[k] == n ? 0.5 : 0.0;
        a += weights ? (*weights)[k] * below : below;
    }
    return weights ? a / double(neg.size()) : a / double(pos.size() * neg.size());
}

struct Calibration {
    double cutoff = 0, upper = 0;
    double tpr = 0, fprTM = 0, fprMembrane = 0, fprCytoplasm = 0;
    double separation = 0; // tpr minus the mean of the three negative shares
    double aucTM = 0, aucMembrane = 0, aucCytoplasm = 0;
    int sites = 0, positives = 0;
};

// The cut-off is the score that best separates the positives from the three
// kinds of negatives, each kind weighing the same (largest difference
// between the share of positives and the mean share of negatives at or above
// it; of a plateau the middle). The upper cut is the score above which no
// negative lies, so that probability 1.0 is given only where no protein
// without a signal peptide reached; it stays at least minimumSpan above the
// cut-off.
constexpr double minimumSpan = 2.0;

// The cut-off a file gets calls at most this share of any kind of negatives
// secreted: 2 of the 10 E. coli inner-membrane proteins, the most the
// prediction may take for secreted ones. Where the positives score little
// above the N-terminal helices of membrane proteins (the Gram-positive
// signal peptides on a table of mostly E. coli ones), the best separation
// would otherwise lie where most membrane proteins lose their first helix.
// The comparison of the pseudo-count variants measures each variant at its
// best separation without this limit.
constexpr double maximumNegativeShare = 0.2;

// Positives are the SIGNAL features, or the secreted Gram-positive proteins
// with their weights (sites unknown), or, when given, the windows of the
// published alignment (then the areas under the curve are those of the
// SIGNAL features).
Calibration calibrate(const Table &t, int cpos, const CalibrationData &d, bool gramPositive,
                      bool limited, const Weighted *published = nullptr)
{
    Calibration c;
    const std::vector<double> *weights = gramPositive ? &d.gramPositiveWeights : nullptr;
    const std::vector<double> signal =
        gramPositive ? scores(t, cpos, d.gramPositive) : scores(t, cpos, d.positives, &c.sites);
    std::vector<std::pair<double, double>> weightedSignal;
    if (weights)
        for (std::size_t k = 0; k < signal.size(); ++k)
            weightedSignal.emplace_back(signal[k], (*weights)[k]);
    const Weighted pos = published ? *published
                         : weights ? weighted(weightedSignal)
                                   : equalWeights(signal);
    const std::vector<double> tm = scores(t, cpos, d.nTerminalTM);
    const std::vector<double> mem = scores(t, cpos, d.innerMembrane);
    const std::vector<double> cyt = scores(t, cpos, d.cytoplasmic);
    c.positives = int(signal.size());
    std::vector<double> candidates = pos.score;
    for (const auto *v : {&tm, &mem, &cyt})
        for (double x : *v)
            if (std::isfinite(x) && x > -100.0)
                candidates.push_back(x);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    // Thresholds half-way between neighbouring scores.
    double bestJ = -2, lo = 0, hi = 0;
    bool onPlateau = false;
    for (std::size_t k = 0; k + 1 < candidates.size(); ++k) {
        const double th = (candidates[k] + candidates[k + 1]) / 2;
        const double shareTM = shareAtLeast(tm, th), shareMembrane = shareAtLeast(mem, th),
                     shareCytoplasm = shareAtLeast(cyt, th);
        const double j = pos.shareAtLeast(th) - (shareTM + shareMembrane + shareCytoplasm) / 3;
        if (limited &&
            std::max({shareTM, shareMembrane, shareCytoplasm}) > maximumNegativeShare + 1e-12) {
            onPlateau = false;
        } else if (j > bestJ + 1e-12) {
            bestJ = j;
            lo = hi = th;
            onPlateau = true;
        } else if (std::abs(j - bestJ) <= 1e-12 && onPlateau) {
            hi = th;
        } else {
            onPlateau = false;
        }
    }
    if (bestJ < -1)
        throw std::runtime_error("no cut-off within the limit on the negatives");
    c.cutoff = (lo + hi) / 2;
    double highestNegative = -std::numeric_limits<double>::infinity();
    for (const auto *v : {&tm, &mem, &cyt})
        for (double x : *v)
            highestNegative = std::max(highestNegative, x);
    c.upper = std::max(highestNegative, c.cutoff + minimumSpan);
    c.tpr = pos.shareAtLeast(c.cutoff);
    c.fprTM = shareAtLeast(tm, c.cutoff);
    c.fprMembrane = shareAtLeast(mem, c.cutoff);
    c.fprCytoplasm = shareAtLeast(cyt, c.cutoff);
    c.separation = c.tpr - (c.fprTM + c.fprMembrane + c.fprCytoplasm) / 3;
    c.aucTM = auc(signal, tm, weights);
    c.aucMembrane = auc(signal, mem, weights);
    c.aucCytoplasm = auc(signal, cyt, weights);
    return c;
}

// E. coli K-12 checks: the whole protein set, the held-back inner-membrane
// proteins and the classic secreted proteins with their annotated sites
// ("signal=N") take no part in the calibration; the known inner-membrane
// proteins are among its negatives.
void ecoliChecks(const QDir &data, const SearchMatrix &m)
{
    std::printf("  E. coli K-12 checks (all but ecoli_membrane_known held out):\n");
    static const QRegularExpression site(QStringLiteral("\\bsignal=(\\d+)"));
    for (const char *file :
         {"ecoli/ecoli_k12_ecocyc.faa", "tmh/ecoli_membrane_heldback.fasta",
          "tmh/ecoli_membrane_known.fasta", "ecoli/ecoli_secreted_known.fasta"}) {
        int secreted = 0, withSite = 0, sitesRight = 0;
        const std::vector<Protein> set = readFasta(data.filePath(QString::fromLatin1(file)));
        for (const Protein &p : set) {
            const SignalPeptideScan s = m.scanSignalPeptide(p.sequence);
            secreted += s.probability >= 0.5f;
            const auto k = site.match(p.name);
            if (k.hasMatch()) {
                ++withSite;
                sitesRight += s.probability >= 0.5f && s.position == k.captured(1).toInt();
            }
        }
        std::printf("    %s: %d of %zu with probability >= 0.5 (%.1f %%)", file, secreted,
                    set.size(), set.empty() ? 0.0 : 100.0 * secreted / double(set.size()));
        if (withSite)
            std::printf(", %d of %d at their annotated site", sitesRight, withSite);
        std::printf("\n");
    }
}

// Staphylococcus checks: the secreted proteins of both parts by family
// (the held-back part takes no part in the calibration), every held-back
// protein, the whole protein set, its ribosomal proteins and tRNA
// synthetases (among the calibration's cytoplasmic negatives) and its
// integral membrane transporters (only measured).
void staphChecks(const QDir &data, const SearchMatrix &m, const CalibrationData &cal)
{
    std::printf("  Staphylococcus checks (held-back part and membrane transporters held out):\n");
    static const QRegularExpression familyOf(QStringLiteral("\\bfamily=(\\S+)"));
    const auto secreted = [&](const Protein &p) {
        return m.scanSignalPeptide(p.sequence).probability >= 0.5f;
    };
    std::map<QString, std::array<int, 4>> families; // found, of; held back: found, of
    for (const auto *part : {&cal.gramPositive, &cal.gramPositiveHeldBack})
        for (const Protein &p : *part) {
            auto &f = families[familyOf.match(p.name).captured(1)];
            const std::size_t k = part == &cal.gramPositive ? 0 : 2;
            f[k] += secreted(p);
            ++f[k + 1];
        }
    std::printf("    secreted families, calibration part | held back (proteins >= 0.5 of all):\n");
    std::array<int, 4> total{};
    for (const auto &[name, f] : families) {
        std::printf("      %-15s %2d of %2d | %2d of %2d\n", qPrintable(name), f[0], f[1], f[2],
                    f[3]);
        for (std::size_t k = 0; k < 4; ++k)
            total[k] += f[k];
    }
    std::printf("      %-15s %2d of %2d | %2d of %2d\n", "all", total[0], total[1], total[2],
                total[3]);
    std::printf("    held-back proteins (family, product, position, probability):\n");
    for (const Protein &p : cal.gramPositiveHeldBack) {
        const SignalPeptideScan s = m.scanSignalPeptide(p.sequence);
        std::printf("      %-14s %-14s %-48s %2d %.3f\n", qPrintable(p.name.section(' ', 0, 0)),
                    qPrintable(familyOf.match(p.name).captured(1)),
                    qPrintable(p.name.section(' ', 4).left(48)), s.position, double(s.probability));
    }
    const std::vector<Protein> set =
        readFasta(data.filePath(QStringLiteral("staph/Staphylococcus.prokka.faa")));
    static const QRegularExpression transporter(
        QStringLiteral("transporter, membrane protein$|^MFS family|major facilitator|^APC family"),
        QRegularExpression::CaseInsensitiveOption);
    int all = 0, membrane = 0, membraneSecreted = 0;
    for (const Protein &p : set) {
        const bool s = secreted(p);
        all += s;
        if (transporter.match(p.name.section(QStringLiteral("~~~"), -1)).hasMatch()) {
            ++membrane;
            membraneSecreted += s;
        }
    }
    std::printf(
        "    staph/Staphylococcus.prokka.faa: %d of %zu with probability >= 0.5 (%.1f %%)\n", all,
        set.size(), 100.0 * all / double(set.size()));
    std::printf(
        "    integral membrane transporters (ABC membrane proteins, MFS, APC): %d of %d with "
        "probability >= 0.5\n",
        membraneSecreted, membrane);
    int cytoplasmic = 0, cytoplasmicSecreted = 0;
    for (const Protein &p : cal.cytoplasmic)
        if (p.name.section(' ', 1, 1) == QLatin1String("Staphylococcus.prokka.faa")) {
            ++cytoplasmic;
            cytoplasmicSecreted += secreted(p);
        }
    std::printf(
        "    its ribosomal proteins and tRNA synthetases: %d of %d with probability >= 0.5\n",
        cytoplasmicSecreted, cytoplasmic);
}

int buildAll(const QString &dataDir, const QString &outDir, bool dump)
{
    const QDir data(dataDir);
    const CalibrationData cal = readCalibration(data);
    std::printf("calibration: %zu positives (SIGNAL), %zu N-terminal TRANSMEM, %zu inner-membrane, "
                "%zu cytoplasmic; %zu secreted Staphylococcus proteins, %zu more held back\n",
                cal.positives.size(), cal.nTerminalTM.size(), cal.innerMembrane.size(),
                cal.cytoplasmic.size(), cal.gramPositive.size(), cal.gramPositiveHeldBack.size());
    std::map<QString, CountTable> tables;
    for (const Recipe &r : recipes) {
        const QString name = QLatin1String(r.table);
        if (!tables.count(name))
            tables[name] = readTable(data.filePath(QStringLiteral("signalp/") + name));
        std::printf(
            "%s: variant | cut-off upper | positives >= cut-off, sites right | N-term TM, "
            "inner membrane, cytoplasmic >= cut-off | separation | AUC TM/membrane/cytoplasmic\n",
            r.file);
        // Every variant is measured; the file gets the pseudo-count variant that
        // separates best (ties: more sites found in place, then the larger mean
        // area under the curve). Negative infinity is reported beside them: it
        // separates worse than the chosen pseudo-counts on every table.
        const bool gramPositive = r.positives == Positives::GramPositive;
        const Variant *chosen = nullptr;
        Calibration best;
        for (const Variant &v : variants) {
            const SearchMatrix plain = build(r, tables[name], v.pseudo);
            const Calibration c =
                calibrate(scoringTable(plain, v.pseudo == 0), r.cpos, cal, false, false);
            std::printf(
                "  %-15s | %8.3f %8.3f | %5.1f %% %2d of %2d | %5.1f %% %5.1f %% %5.1f %% | "
                "%5.3f | %.3f %.3f %.3f\n",
                v.name, c.cutoff, c.upper, 100 * c.tpr, c.sites, c.positives, 100 * c.fprTM,
                100 * c.fprMembrane, 100 * c.fprCytoplasm, c.separation, c.aucTM, c.aucMembrane,
                c.aucCytoplasm);
            const auto meanAuc = [](const Calibration &x) {
                return (x.aucTM + x.aucMembrane + x.aucCytoplasm) / 3;
            };
            const bool tie = chosen && std::abs(c.separation - best.separation) <= 1e-9;
            if (v.pseudo > 0 && (!chosen || c.separation > best.separation + 1e-9 ||
                                 (tie && (c.sites > best.sites || (c.sites == best.sites &&
                                                                   meanAuc(c) > meanAuc(best)))))) {
                chosen = &v;
                best = c;
            }
        }
        SearchMatrix m = build(r, tables[name], chosen->pseudo);
        std::printf("  chosen: %s\n", chosen->name);
        // The SIGNAL features at hand are all of eukaryotes; a bacterial
        // matrix calibrated on them puts its cut-off too low. The bacterial
        // matrices take the windows of their own published alignment as
        // positives instead.
        if (r.positives == Positives::PublishedWindows) {
            const Table t = scoringTable(m, false);
            const Weighted published = publishedWindows(t, r, tables[name]);
            best = calibrate(t, r.cpos, cal, false, true, &published);
            std::printf("  calibrated on windows of the published alignment: cut-off %.3f upper "
                        "%.3f | %5.1f %% of them >= cut-off | %5.1f %% %5.1f %% %5.1f %% | "
                        "%5.3f | SIGNAL features >= cut-off %5.1f %%\n",
                        best.cutoff, best.upper, 100 * best.tpr, 100 * best.fprTM,
                        100 * best.fprMembrane, 100 * best.fprCytoplasm, best.separation,
                        100 * shareAtLeast(scores(t, r.cpos, cal.positives), best.cutoff));
        }
        // The Gram-positive matrix is calibrated on the secreted Staphylococcus
        // proteins of the calibration part.
        if (gramPositive) {
            const Table t = scoringTable(m, false);
            best = calibrate(t, r.cpos, cal, true, true);
            std::printf(
                "  calibrated on the secreted Staphylococcus proteins: cut-off %.3f upper "
                "%.3f | %5.1f %% of them >= cut-off (weighted by group) | %5.1f %% %5.1f %% "
                "%5.1f %% | %5.3f | %.3f %.3f %.3f | SIGNAL features >= cut-off %5.1f %%\n",
                best.cutoff, best.upper, 100 * best.tpr, 100 * best.fprTM, 100 * best.fprMembrane,
                100 * best.fprCytoplasm, best.separation, best.aucTM, best.aucMembrane,
                best.aucCytoplasm,
                100 * shareAtLeast(scores(t, r.cpos, cal.positives), best.cutoff));
        }
        if (r.positives == Positives::SignalFeatures)
            best = calibrate(scoringTable(m, false), r.cpos, cal, false, true);
        m.setLimits(best.cutoff, best.upper);
        const QString path = QDir(outDir).filePath(QLatin1String(r.file));
        QFile f(path);
        const QByteArray bytes = m.toStream();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        f.close();
        std::printf("%s: xdim %d cpos %d N %d aacount %d cutoff %.17g uppercut %.17g fn %.17g\n",
                    r.file, m.getSequenceLength(), m.getCleavagePosition(), m.getColumnSum(0),
                    m.getAACount(), m.getCutOff(), m.getUpperCut(), m.getFn());
        if (dump)
            m.writeMatrix(path + QStringLiteral(".txt"));
        if (r.positives == Positives::PublishedWindows)
            ecoliChecks(data, m);
        if (gramPositive)
            staphChecks(data, m, cal);
    }
    return 0;
}

int check(const QString &matrixFile, const QStringList &files, const QStringList &words)
{
    const SearchMatrix m = SearchMatrix::load(matrixFile);
    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return 1;
        }
        std::vector<std::pair<QString, QString>> proteins;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.startsWith('>'))
                proteins.emplace_back(line.mid(1), QString());
            else if (!proteins.empty())
                for (const QChar c : line)
                    if (c.isLetter() && c.unicode() < 128)
                        proteins.back().second += c.toLower();
        }
        int secreted = 0;
        for (const auto &[header, seq] : proteins) {
            const SignalPeptideScan s = m.scanSignalPeptide(seq);
            if (s.probability >= 0.5f)
                ++secreted;
            for (const QString &w : words)
                if (header.contains(w, Qt::CaseInsensitive)) {
                    std::printf("  %s: position %d probability %.3f\n", qPrintable(header.left(70)),
                                s.position, s.probability);
                    break;
                }
        }
        std::printf("%s: %zu proteins, %d with probability >= 0.5 (%.1f %%)\n", qPrintable(file),
                    proteins.size(), secreted,
                    proteins.empty() ? 0.0 : 100.0 * secreted / double(proteins.size()));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        if (args.size() >= 3 && args[0] == QLatin1String("build"))
            return buildAll(args[1], args[2], args.contains(QStringLiteral("--dump")));
        if (args.size() >= 3 && args[0] == QLatin1String("check")) {
            QStringList files, words;
            for (int i = 2; i < args.size(); ++i) {
                if (args[i] == QLatin1String("-n") && i + 1 < args.size())
                    words << args[++i];
                else
                    files << args[i];
            }
            return check(args[1], files, words);
        }
        if (args.size() == 3 && args[0] == QLatin1String("secreted"))
            return writeSecreted(args[1], args[2]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: smxbuild build <data-dir> <out-dir> [--dump]\n"
                         "       smxbuild check <matrix.smx> <fasta>... [-n word]...\n"
                         "       smxbuild secreted <output.fasta> <protein-set.faa>\n");
    return 2;
}
