// Throughput of the sequence parsers on the largest real EMBL and GenBank
// files: MB/s (bytes_per_second) and proteins/s.
#include "io/EMBLAnalyzer.h"
#include "io/EmblProteinParser.h"
#include "io/GenBankProteinParser.h"
#include "io/StandardImporter.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <iostream>

using namespace pelnora;

namespace {

// The folder macro must expand to a string literal, because it is joined to the file name at
// compile time.
const QString emblFile = QStringLiteral(PELNORA_DATA_DIR "/embl/Methanococcus_maripaludis.embl");
const QString genbankFile =
    QStringLiteral(PELNORA_DATA_DIR "/genbank/Chlamydia_trachomatis_CT.gbk");

// Parse takes the path and returns the number of proteins it found. It runs once per iteration and
// does the whole work, opening the file included.
template <typename Parse> void run(benchmark::State &state, const QString &file, Parse parse)
{
    const qint64 bytes = QFileInfo(file).size();
    size_t proteins = 0;
    for (auto _ : state)
        proteins += parse(file);
    // Both figures are totals over all iterations, which the library divides by the elapsed time:
    // 10 iterations over a 5 MB file in 2 s give 25 MB/s.
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["proteins/s"] =
        benchmark::Counter(static_cast<double>(proteins), benchmark::Counter::kIsRate);
}

void EmblParseWithDna(benchmark::State &state)
{
    run(state, emblFile, [](const QString &f) {
        // A new parser for each call, so no iteration adds to the list of an earlier one. start()
        // has to come before getList().
        EmblProteinParser p{QFileInfo(f)};
        p.start();
        return p.getList().size();
    });
}

void EmblPreScan(benchmark::State &state)
{
    run(state, emblFile, [](const QString &f) {
        EMBLAnalyzer a{QFileInfo(f)};
        return static_cast<size_t>(a.getProteinCount());
    });
}

void GenBankParse(benchmark::State &state)
{
    run(state, genbankFile, [](const QString &f) {
        GenBankProteinParser p{QFileInfo(f)};
        p.start();
        return p.getList().size();
    });
}

void EmblImportNoPrediction(benchmark::State &state)
{
    run(state, emblFile, [](const QString &f) {
        // Signal-peptide prediction is switched off, so the time is that of the import without it.
        // run() is called directly, on the benchmark's thread.
        StandardImporter importer(StandardImporter::EMBL, nullptr, QFileInfo(f),
                                  StandardImporter::NO_SIGNAL_PEPTIDE_PREDICTION);
        importer.run();
        return importer.getList().size();
    });
}

} // namespace

BENCHMARK(EmblParseWithDna)->Unit(benchmark::kMillisecond);
BENCHMARK(EmblPreScan)->Unit(benchmark::kMillisecond);
BENCHMARK(GenBankParse)->Unit(benchmark::kMillisecond);
BENCHMARK(EmblImportNoPrediction)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The EMBL parser reports qualifiers without a value on standard output;
    // the results go to standard error.
    std::freopen("/dev/null", "w", stdout);
    // Handing over a reporter replaces the one the library would choose by --benchmark_format, so
    // the display is console text whatever that flag says.
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
