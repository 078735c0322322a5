// Saves and loads a project of 100 000 proteins with 10 groups.
#include "io/ProjectFile.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pelnora;

namespace {

struct BigProject {
    // Must stay above groups: members are initialised in the order of declaration, and groups is
    // built from this pointer.
    std::shared_ptr<CombiList> visible = std::make_shared<CombiList>();
    ProteinGroup groups{visible};
    std::shared_ptr<ProteinGroupElement> all;

    BigProject()
    {
        const QString residues = QStringLiteral("ACDEFGHIKLMNPQRSTVWY");
        std::vector<ProteinPtr> proteins;
        proteins.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            QString seq;
            seq.reserve(300);
            // 300 residues chosen by arithmetic: i = 1, k = 2 gives 33 % 20 = 13, a Q. The pattern
            // repeats after 20 letters and depends only on i % 20, so there are just 20 different
            // sequences. They pack far better than real ones, which matters when reading the file
            // sizes.
            for (int k = 0; k < 300; ++k)
                seq += residues[(i * 7 + k * 13) % 20];
            auto p = std::make_shared<Protein>(QStringLiteral("protein %1 of the proteome").arg(i),
                                               QStringLiteral("gene%1").arg(i), seq);
            p->setAccNo(QStringLiteral("P%1").arg(i));
            proteins.push_back(p);
        }
        all = std::make_shared<ProteinGroupElement>("all proteins", proteins);
        groups.add(all);
        for (int g = 0; g < 10; ++g) {
            std::vector<ProteinPtr> members;
            // Every tenth protein from g on: group 3 gets 3, 13, up to 99 993, which is 10 000
            // members. The ten groups don't overlap and together cover all proteins, by pointers
            // to the same objects.
            for (int i = g; i < 100000; i += 10)
                members.push_back(proteins[i]);
            groups.add(std::make_shared<ProteinGroupElement>(QStringLiteral("group %1").arg(g), members));
        }
        visible->addAll(proteins);
    }
};

// Built on the first call and then shared by all benchmarks here, so they must leave it unchanged.
// Each calls this before its loop, which keeps the costly construction out of the timing.
BigProject &project()
{
    static BigProject p;
    return p;
}

void BM_SaveProject(benchmark::State &state)
{
    BigProject &p = project();
    QTemporaryDir dir;
    const QString file = dir.filePath("big.pnr");
    for (auto _ : state) {
        // The saver is made anew in each iteration, so its construction counts as part of the
        // save. Each round writes to the same path.
        BinarySave saver(p.groups, *p.all, *p.visible, nullptr, QImage(), GelSetting::getInstance());
        saver.write(file);
    }
    // Read while dir still exists; its destructor removes the folder and the file.
    state.counters["file MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
}
// The fixed count replaces the library's own search for a number of iterations.
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save at each deflate level: encoding and the archive, as BinarySave
// does; the counters give the file size.
void BM_SaveAtLevel(benchmark::State &state)
{
    BigProject &p = project();
    QTemporaryDir dir;
    const QString file = dir.filePath("big.pnr");
    // The deflate level, 1 to 9 by the DenseRange below, with one result line for each.
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // One index over the very proteins that go into the save serves all ID lists, so it has to
        // be built before them.
        const ProteinIndex index(p.all->proteins());
        std::vector<IDList> groups;
        for (const auto &g : p.groups)
            groups.emplace_back(index, *g);
        PNRSave save(p.all->proteins(), groups, IDList(index, p.visible->proteins()));
        save.setGelSetting(GelSetting::getInstance());
        projectformat::writeArchive(file, {{QStringLiteral("PNR.bin"), projectformat::encodeMain(save)}},
                                    {}, level);
    }
    state.counters["file MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_SaveAtLevel)->DenseRange(1, 9)->Unit(benchmark::kMillisecond)->Iterations(3);

// Only the encoding of "PNR.bin", the part of a save that is no compression.
void BM_EncodeProject(benchmark::State &state)
{
    BigProject &p = project();
    for (auto _ : state) {
        const ProteinIndex index(p.all->proteins());
        std::vector<IDList> groups;
        for (const auto &g : p.groups)
            groups.emplace_back(index, *g);
        PNRSave save(p.all->proteins(), groups, IDList(index, p.visible->proteins()));
        benchmark::DoNotOptimize(projectformat::encodeMain(save).size());
    }
}
BENCHMARK(BM_EncodeProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadProject(benchmark::State &state)
{
    BigProject &p = project();
    QTemporaryDir dir;
    const QString file = dir.filePath("big.pnr");
    // Written once before the loop, so only loading is timed. As the file is fresh, it usually
    // comes from the system's cache and not from the disk.
    BinarySave(p.groups, *p.all, *p.visible, nullptr, QImage(), GelSetting::getInstance()).write(file);
    for (auto _ : state) {
        // The loaded project is destroyed at the end of each iteration, so freeing its proteins is
        // part of the time.
        PNRSave s = projectformat::load(file);
        benchmark::DoNotOptimize(s.getAllProteins().size());
    }
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
