// The two command-line programs on the shared data: the gel renderer on the
// largest EMBL genome with and without helix prediction, and the proteome
// generator on the whole EMBL folder. Each program run is a child process;
// the report gives the median wall time and the peak resident memory.
// The generator is also timed in this process with one and with all worker
// threads.
//
//   build/bench_cli [folder of the programs]   (default: this program's folder)

#include "io/ProteomeFile.h"
#include "model/extProtein.h"
#include "programs/ProteomeGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Sample {
    double seconds = 0;
    long peakKb = 0;
    int status = 0;
};

// Runs the program with stdout and stderr sent to /dev/null.
Sample runChild(const QString &program, const QStringList &args)
{
    std::vector<std::string> store;
    store.push_back(QFile::encodeName(program).toStdString());
    for (const QString &a : args)
        store.push_back(QFile::encodeName(a).toStdString());
    std::vector<char *> argv;
    for (std::string &s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "r", stdin);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Sample s;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s.peakKb = usage.ru_maxrss;
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return s;
}

void report(const char *name, std::vector<Sample> samples)
{
    std::sort(samples.begin(), samples.end(),
              [](const Sample &a, const Sample &b) { return a.seconds < b.seconds; });
    long peak = 0;
    int status = 0;
    for (const Sample &s : samples) {
        peak = std::max(peak, s.peakKb);
        status = std::max(status, s.status);
    }
    char memory[32] = "in process";
    if (peak > 0)
        std::snprintf(memory, sizeof memory, "%.1f MB peak", double(peak) / 1024.0);
    std::printf("%-44s %8.3f s  %16s  (exit %d, %zu runs)\n", name,
                samples[samples.size() / 2].seconds, memory, status, samples.size());
}

void clear(const QString &dir)
{
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QCoreApplication::applicationDirPath();
    const QString renderer = bin + "/EMBL2Kavodra";
    const QString generator = bin + "/PNRgenerator";
    const QString data = QStringLiteral(PELNORA_DATA_DIR);
    const QString embl = data + "/embl";

    // The largest EMBL file of the shared data.
    QString largest;
    qint64 size = -1;
    for (const QFileInfo &f : QDir(embl).entryInfoList(QDir::Files)) {
        if (f.size() > size) {
            size = f.size();
            largest = f.filePath();
        }
    }

    QTemporaryDir tmp;
    const QString matrices = tmp.filePath("matrices");
    QDir().mkpath(matrices);
    for (const char *name : {"gramn.smx", "gramp.smx", "eukarya.smx", "tmh.obj"})
        QFile::copy(QStringLiteral(":/") + name, matrices + "/" + name);

    const int runs = 5;
    std::printf("input: %s (%lld bytes)\n", qPrintable(largest), static_cast<long long>(size));
    for (const bool helices : {false, true}) {
        std::vector<Sample> samples;
        for (int i = 0; i < runs; ++i) {
            const QString out = tmp.filePath("gel");
            clear(out);
            QStringList args;
            if (helices)
                args << "-t";
            args << largest << out + "/gel.png";
            samples.push_back(runChild(renderer, args));
        }
        report(helices ? "EMBL2Kavodra -t (largest genome)" : "EMBL2Kavodra (largest genome)",
               samples);
    }
    {
        std::vector<Sample> samples;
        for (int i = 0; i < runs; ++i) {
            const QString out = tmp.filePath("pnr");
            clear(out);
            samples.push_back(runChild(generator, {"-sp", matrices, embl, out}));
        }
        report("PNRgenerator -sp (shared EMBL folder)", samples);
    }

    // In this process: the same batch on one thread and on all of them.
    for (const int workers : {1, 0}) {
        pelnora::generator::setWorkerCount(workers);
        std::vector<Sample> samples;
        for (int i = 0; i < runs; ++i) {
            const QString out = tmp.filePath("pnr");
            clear(out);
            pelnora::generator::RecordingConsole console;
            const auto start = std::chrono::steady_clock::now();
            Sample s;
            s.status = pelnora::PNRExport::generatePNRData(embl, out, matrices,
                                                           pelnora::extProtein::AUTO,
                                                           matrices + "/tmh.obj", console);
            s.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            samples.push_back(s);
        }
        char name[64];
        std::snprintf(name, sizeof name, "generatePNRData, %d worker thread(s)",
                      pelnora::generator::workerCount());
        report(name, samples);
    }
    return 0;
}
