// Speed of the protein lists at proteome scale: appending 100 000 new
// proteins to a list of 100 000, and rebuilding the plot list from 10 groups
// of 100 000 proteins each.

#include "model/CombiList.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace pelnora;

namespace {

constexpr int kProteins = 100000;
constexpr int kGroups = 10;

// Records with short names in random order, some of them equal except for
// case, as gene names of a proteome are.
std::vector<ProteinPtr> makeProteins(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> letter(0, 25);
    std::vector<ProteinPtr> v;
    v.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        QString shortName;
        for (int k = 0; k < 4; ++k)
            shortName += QChar(char16_t((k == 0 && i % 3 == 0 ? u'A' : u'a') + letter(rng)));
        shortName += QString::number(i % 1000);
        v.push_back(std::make_shared<Protein>(QStringLiteral("protein"), shortName,
                                              QStringLiteral("organism"), QString(), 5.0f, 30000.0f,
                                              std::int16_t(0), QString()));
    }
    return v;
}

const std::vector<ProteinPtr> &firstHalf()
{
    static const auto v = makeProteins(kProteins, 1);
    return v;
}

const std::vector<ProteinPtr> &secondHalf()
{
    static const auto v = makeProteins(kProteins, 2);
    return v;
}

void BM_AddAllNewProteinsToFullList(benchmark::State &state)
{
    const auto &base = firstHalf();
    const auto &more = secondHalf();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<CombiList>(base);
        state.ResumeTiming();
        list->addAll(more);
        benchmark::DoNotOptimize(list->size());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddAllNewProteinsToFullList)->Unit(benchmark::kMillisecond);

// Ten groups over the same 100 000 proteins (so every protein is met ten
// times): the first in import order, as "all proteins" is, the others each
// in its own random order, the last one hidden; plus a hidden system group of
// 1 000 proteins.
void BM_UpdateVisibleProteins(benchmark::State &state)
{
    const auto &all = firstHalf();
    auto plot = std::make_shared<CombiList>();
    ProteinGroup groups(plot);
    std::mt19937 rng(3);
    for (int g = 0; g < kGroups; ++g) {
        std::vector<ProteinPtr> members = all;
        if (g != 0)
            std::shuffle(members.begin(), members.end(), rng);
        auto group =
            std::make_shared<ProteinGroupElement>(QStringLiteral("group %1").arg(g), members);
        group->setVisible(g != kGroups - 1);
        groups.add(group);
    }
    auto cai = std::make_shared<ProteinGroupElement>(
        QStringLiteral("CAI-group"), std::vector<ProteinPtr>(all.begin(), all.begin() + 1000));
    cai->setVisible(false);
    groups.getSystemGroups().push_back(cai);

    for (auto _ : state) {
        groups.updateVisibleProteins();
        benchmark::DoNotOptimize(plot->size());
    }
    state.counters["plotted"] = plot->size();
}
BENCHMARK(BM_UpdateVisibleProteins)->Unit(benchmark::kMillisecond);

// Ten disjoint groups of 10 000 proteins: the plain case without repeats.
void BM_UpdateVisibleProteinsDisjoint(benchmark::State &state)
{
    const auto &all = firstHalf();
    auto plot = std::make_shared<CombiList>();
    ProteinGroup groups(plot);
    const std::size_t per = all.size() / kGroups;
    for (int g = 0; g < kGroups; ++g)
        groups.add(std::make_shared<ProteinGroupElement>(
            QStringLiteral("group %1").arg(g),
            std::vector<ProteinPtr>(all.begin() + g * per, all.begin() + (g + 1) * per)));
    for (auto _ : state) {
        groups.updateVisibleProteins();
        benchmark::DoNotOptimize(plot->size());
    }
}
BENCHMARK(BM_UpdateVisibleProteinsDisjoint)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
