// Builds the three signal-peptide weight matrices shipped in resources/
// (gramn.smx, gramp.smx, eukarya.smx) from von Heijne's published count
// tables (tools/data/signalp, see README.md there), using the matrix's own
// training operations, and checks matrices on protein FASTA files.
//
//   smxbuild build <data-dir> <out-dir> [--dump]
//   smxbuild check <matrix.smx> <fasta>... [-n word]...
//
// "build" writes the three .smx files (and with --dump a tab-separated dump
// of each, "<name>.txt"). "check" prints, per FASTA file, how many proteins
// reach a cleavage probability of 0.5, and the cleavage position and
// probability of every protein whose header contains one of the -n words.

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
#include <map>
#include <numeric>
#include <vector>

using namespace pelnora;

namespace {

constexpr int aminoAcids = 20;

// One published table: counts per residue at positions -13..-1, +1, +2 and
// the expected (background) count per residue.
struct CountTable {
    int sequences = 0;
    QString residues;                         // the 20 one-letter codes, table order
    std::vector<std::array<double, 15>> counts; // per residue: columns -13..+2
    std::vector<double> expect;               // per residue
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

struct Recipe {
    const char *file;
    const char *table;
    int xdim;
    int cpos;
    int windows; // column sum N(i)
    int aacount;
    double cutoff;
    double upper;
};

// Window shapes, column sums, background totals and calibration scores of
// the three shipped matrices.
const Recipe recipes[] = {
    {"gramn.smx", "Esig.pro", 18, 15, 560, 915936, -49.53932936397841, -41.49678976276531},
    {"gramp.smx", "Esig.pro", 22, 20, 236, 477439, -60.5, -52.72410996531264},
    {"eukarya.smx", "Esig.euk", 20, 15, 2727, 2639372, -54.774952974667755, -46.812904550918205},
};

SearchMatrix build(const Recipe &r, const CountTable &t)
{
    // Background frequencies from the table's expected counts.
    std::vector<double> q(aminoAcids);
    const double expectSum = std::accumulate(t.expect.begin(), t.expect.end(), 0.0);
    for (int j = 0; j < aminoAcids; ++j)
        q[std::size_t(j)] = t.expect[std::size_t(j)] / expectSum;
    // Pseudo-counts: sqrt(number of sequences) pseudo-sequences, spread by
    // the background frequencies.
    const double pseudo = std::sqrt(double(t.sequences));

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
        const std::vector<int> n = apportion(w, r.windows, 1);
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
    m.setLimits(r.cutoff, r.upper);
    return m;
}

int buildAll(const QString &dataDir, const QString &outDir, bool dump)
{
    std::map<QString, CountTable> tables;
    for (const Recipe &r : recipes) {
        const QString name = QLatin1String(r.table);
        if (!tables.count(name))
            tables[name] = readTable(QDir(dataDir).filePath(name));
        SearchMatrix m = build(r, tables[name]);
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
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: smxbuild build <data-dir> <out-dir> [--dump]\n"
                         "       smxbuild check <matrix.smx> <fasta>... [-n word]...\n");
    return 2;
}
