// Parses a large protein FASTA file (a real proteome repeated to about 40 000
// records) and computes pI and MW of every protein.
#include "io/FASTAProteinParser.h"
#include "model/IEPMWCalculator.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

using namespace pelnora;

namespace {

// Writes the enlarged file into dir and returns its path, or an empty string if a file cannot be
// opened; bytes is set only on success. The file is deleted together with dir, so the caller has
// to keep dir alive while parsing.
QString makeProteome(QTemporaryDir &dir, qint64 *bytes)
{
    QFile src(QStringLiteral(PELNORA_DATA_DIR "/fasta/Staphylococcus.prokka.faa"));
    if (!src.open(QIODevice::ReadOnly))
        return {};
    const QByteArray one = src.readAll();
    const QString path = dir.filePath(QStringLiteral("proteome.faa"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    // Eleven copies in a row mean that each record occurs eleven times, identifiers included.
    for (int i = 0; i < 11; ++i)
        out.write(one);
    *bytes = out.size();
    return path;
}

void BM_ParseFasta(benchmark::State &state)
{
    QTemporaryDir dir;
    qint64 bytes = 0;
    const QString path = makeProteome(dir, &bytes);
    if (path.isEmpty()) {
        state.SkipWithError("test data not found");
        return;
    }
    std::size_t proteins = 0;
    for (auto _ : state) {
        // A new parser per pass reads the file again from the beginning, so file access is part of
        // the measured time.
        FASTAProteinParser parser{QFileInfo(path)};
        parser.start();
        proteins = parser.getList().size();
        benchmark::DoNotOptimize(parser.getList().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["proteins"] = static_cast<double>(proteins);
    // A rate counter is divided by the elapsed time, so it needs the total over all passes: 40000
    // proteins in 5 passes are entered as 200000.
    state.counters["proteins/s"] = benchmark::Counter(
        static_cast<double>(proteins) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseFasta)->Unit(benchmark::kMillisecond);

// pI and MW alone, of every sequence of the same proteome.
void BM_PiMass(benchmark::State &state)
{
    QTemporaryDir dir;
    qint64 bytes = 0;
    const QString path = makeProteome(dir, &bytes);
    if (path.isEmpty()) {
        state.SkipWithError("test data not found");
        return;
    }
    FASTAProteinParser parser{QFileInfo(path)};
    parser.start();
    // The sequences are taken out beforehand, so neither parsing nor access to the protein records
    // is timed.
    std::vector<QString> sequences;
    for (const ProteinPtr &p : parser.getList())
        sequences.push_back(p->getAAsequence());
    for (auto _ : state)
        for (const QString &s : sequences)
            benchmark::DoNotOptimize(IEPMWCalculator::calcPiMass(s));
    state.counters["proteins/s"] = benchmark::Counter(
        static_cast<double>(sequences.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PiMass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
