// Memory needed to open a large project, and the bytes one protein record
// costs once loaded.
//
//   bench_projectmemory make FILE COUNT empty|named   writes a project
//   bench_projectmemory load FILE                     opens it and reports
//
// "empty" records hold nothing but their numbers (the smallest a project can
// store, as in a deflate-packed bomb); "named" records carry a name, short
// name, accession, organism and locus tag as an annotated genome gives them,
// without sequences. Run the two steps as separate processes so that the
// load's figures are its own.
#include "io/ProjectFile.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace pelnora;

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            value = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

int make(const QString &file, long count, bool named)
{
    std::vector<ProteinPtr> proteins;
    proteins.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        auto p = std::make_shared<Protein>();
        p->setID(static_cast<std::int64_t>(i));
        if (named) {
            p->setName(QStringLiteral("putative membrane protein %1").arg(i));
            p->setShortName(QStringLiteral("yab%1").arg(i));
            p->setAccNo(QStringLiteral("Q%1").arg(100000 + i));
            p->setOrganism(QStringLiteral("Escherichia coli K-12 MG1655"));
            p->setLocusTag(QStringLiteral("b%1").arg(i));
        }
        proteins.push_back(std::move(p));
    }
    auto visible = std::make_shared<CombiList>();
    ProteinGroup groups(visible);
    auto all = std::make_shared<ProteinGroupElement>(QStringLiteral("all proteins"), proteins);
    groups.add(all);
    BinarySave save(groups, *all, *visible, nullptr, QImage(), GelSetting::getInstance());
    save.write(file);
    std::printf("%s: %ld %s records, %lld bytes\n", qPrintable(file), count,
                named ? "named" : "empty", static_cast<long long>(QFileInfo(file).size()));
    return 0;
}

int load(const QString &file)
{
    const long before = statusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    try {
        BinaryLoad loader(file);
        loader.loadData();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        const std::size_t n = loader.getSave().getAllProteins().size();
        const long after = statusKb("VmRSS");
        const long peak = statusKb("VmHWM");
        std::printf("%zu proteins loaded in %lld ms\n", n, static_cast<long long>(ms));
        std::printf("resident after load: %.1f MB more than before (%.0f bytes per protein)\n",
                    (after - before) / 1024.0, n ? (after - before) * 1024.0 / double(n) : 0.0);
        std::printf("peak resident while opening: %.1f MB\n", peak / 1024.0);
    } catch (const std::exception &e) {
        std::printf("not loaded: %s\n", e.what());
        std::printf("peak resident: %.1f MB\n", statusKb("VmHWM") / 1024.0);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "make") == 0)
        return make(QString::fromLocal8Bit(argv[2]), std::atol(argv[3]),
                    std::strcmp(argv[4], "named") == 0);
    if (argc == 3 && std::strcmp(argv[1], "load") == 0)
        return load(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: %s make FILE COUNT empty|named | load FILE\n", argv[0]);
    return 2;
}
