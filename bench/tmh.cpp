// Helix search over a 20 000-protein proteome, single-threaded and on all
// cores. The proteome is the largest protein FASTA of the shared data,
// repeated until it holds 20 000 proteins.
//
//   bench_tmh [FASTA] [PROTEINS]

#include "predict/TMHSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrent>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace pelnora::phmm;

namespace
{

// A record is stored when the next header comes, and the last one after the loop. Records without
// letters are dropped; letters before the first header form a record of their own. An unreadable
// file gives an empty result.
std::vector<QString> readFasta(const QString &path)
{
    QFile f(path);
    std::vector<QString> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QString cur;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.startsWith('>')) {
            if (!cur.isEmpty())
                out.push_back(cur);
            cur.clear();
        } else {
            // Keeps letters only, so a closing '*' or digits vanish. Lower case is raised by 32:
            // 'a' (97) becomes 'A' (65).
            for (char c : line)
                if (c >= 'A' && c <= 'Z')
                    cur += QLatin1Char(c);
                else if (c >= 'a' && c <= 'z')
                    cur += QLatin1Char(char(c - 32));
        }
    }
    if (!cur.isEmpty())
        out.push_back(cur);
    return out;
}

QString largestFasta()
{
    QDir dir(QStringLiteral(PELNORA_DATA_DIR "/fasta"));
    QString best;
    // Starting at -1 lets even an empty file be chosen. With no file at all the path stays empty,
    // readFasta() finds nothing, and main() stops with a message.
    qint64 size = -1;
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files))
        if (fi.size() > size) {
            size = fi.size();
            best = fi.filePath();
        }
    return best;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : largestFasta();
    const int wanted = argc > 2 ? std::atoi(argv[2]) : 20000;
    const std::vector<QString> base = readFasta(path);
    if (base.empty()) {
        std::fprintf(stderr, "no proteins in %s\n", qPrintable(path));
        return 1;
    }
    std::vector<QString> proteome;
    long long residues = 0;
    while (int(proteome.size()) < wanted) {
        proteome.push_back(base[proteome.size() % base.size()]);
        residues += proteome.back().size();
    }
    const TMHSearch search = TMHSearch::load(QStringLiteral(":/tmh.obj"));
    std::printf("%s: %zu proteins, used %zu (%lld residues), cut-off %g\n", qPrintable(path),
                base.size(), proteome.size(), residues, search.getCutoff());

    // Where the time goes: one window score, one helix path.
    {
        const DynamicProgrammingMatrix &dp = search.getDynamicProgrammingMatrix();
        const std::vector<int> idx = dp.letterIndices(proteome[0].left(22));
        const int n = 200000;
        double sink = 0;
        auto a = std::chrono::steady_clock::now();
        for (int k = 0; k < n; ++k)
            sink += dp.logOddViterbi(idx.data(), 22, true);
        auto b = std::chrono::steady_clock::now();
        for (int k = 0; k < n / 10; ++k)
            sink += dp.viterbiPath(idx.data(), 22, true).size();
        auto c = std::chrono::steady_clock::now();
        volatile double keep = sink;
        (void)keep;
        std::vector<double> block(16);
        auto d = std::chrono::steady_clock::now();
        const std::vector<int> longer = dp.letterIndices(proteome[0].left(37));
        for (int k = 0; k < n / 16; ++k)
            dp.logOddViterbiWindows(longer.data(), 22, 16, true, block.data());
        auto e = std::chrono::steady_clock::now();
        std::printf("one window score %.0f ns alone, %.0f ns in blocks of 16 as the search runs "
                    "them; one helix path %.0f ns\n",
                    seconds(a, b) / n * 1e9, seconds(d, e) / n * 1e9,
                    seconds(b, c) / (n / 10) * 1e9);
    }

    // One thread, without and with the window bound.
    TMHSearch unbounded = search;
    unbounded.setWindowBound(false);
    std::vector<int> plainCounts(proteome.size());
    auto u0 = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < proteome.size(); ++k)
        plainCounts[k] = int(unbounded.searchTMH(proteome[k]).size());
    auto u1 = std::chrono::steady_clock::now();
    const double plain = seconds(u0, u1);
    std::printf("single thread, every window scored: %.2f s, %.0f proteins/s\n", plain,
                double(proteome.size()) / plain);

    auto t0 = std::chrono::steady_clock::now();
    std::vector<int> counts(proteome.size());
    long long helices = 0;
    TMHSearch::WindowCounts windows;
    for (std::size_t k = 0; k < proteome.size(); ++k) {
        counts[k] = int(search.searchTMH(proteome[k], &windows).size());
        helices += counts[k];
    }
    auto t1 = std::chrono::steady_clock::now();
    const double single = seconds(t0, t1);
    std::printf("single thread: %.2f s, %.0f proteins/s, %lld helices, %d with two or more\n",
                single, double(proteome.size()) / single, helices,
                int(std::count_if(counts.begin(), counts.end(), [](int c) { return c >= 2; })));
    std::printf("windows: %lld visited, %lld (%.1f %%) settled by the bound, %lld scored; "
                "%.2fx faster, helix counts %s\n",
                windows.visited, windows.settled,
                100.0 * double(windows.settled) / double(std::max(1LL, windows.visited)),
                windows.scored, plain / single, plainCounts == counts ? "identical" : "DIFFERENT");

    std::vector<int> par(proteome.size());
    std::atomic<std::size_t> next{0};
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    auto t2 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&]() {
            for (std::size_t k; (k = next++) < proteome.size();)
                par[k] = int(search.searchTMH(proteome[k]).size());
        });
    for (auto &t : pool)
        t.join();
    auto t3 = std::chrono::steady_clock::now();
    const double multi = seconds(t2, t3);
    std::printf("%u threads: %.2f s, %.0f proteins/s, results %s\n", threads, multi,
                double(proteome.size()) / multi, par == counts ? "identical" : "DIFFERENT");
    return par == counts && plainCounts == counts ? 0 : 1;
}
