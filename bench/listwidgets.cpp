// Speed of the list widgets at proteome scale (100 000 proteins): re-sorting
// the sorted protein list after a change, sorting the table model by one and
// by two columns, one keystroke of the list's search field, and keeping a
// large selection through an update of the list.

#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "gel/TableSorter.h"
#include "gel/extJList.h"
#include "model/CombiList.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace pelnora;

namespace {

// With this size the two-letter search text "zz" begins about 148 short names, upper and lower
// case counted alike (100 000 / 26²).
constexpr int kProteins = 100000;

std::vector<ProteinPtr> makeProteins(int n)
{
    // The fixed seed makes the list the same in each benchmark and each run, so timings of two
    // builds can be compared. Changing the seed or the order of the draws changes the data.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> letter(0, 25);
    std::uniform_real_distribution<float> mass(5000.f, 200000.f);
    std::vector<ProteinPtr> v;
    v.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        QString shortName;
        // Each third protein starts with a capital, so text sorting meets mixed case. For i = 3
        // and the draws 2, 0, 19, 18 the name is "Cats", and the number below makes it "Cats3".
        for (int k = 0; k < 4; ++k)
            shortName += QChar(char16_t((k == 0 && i % 3 == 0 ? u'A' : u'a') + letter(rng)));
        shortName += QString::number(i % 1000);
        // i % 5 gives only the values 0 to 4, so 20 000 of the 100 000 proteins share each one.
        v.push_back(std::make_shared<Protein>(QStringLiteral("protein"), shortName,
                                              QStringLiteral("organism"), QString(), 5.0f,
                                              mass(rng), std::int16_t(i % 5), QString()));
    }
    return v;
}

void BM_CombiListSorterUpdate(benchmark::State &state)
{
    CombiList list(makeProteins(kProteins));
    CombiListSorter sorter(&list);
    for (auto _ : state) {
        // Row 0 is read after the update so that the sort falls inside the measured time, whether
        // the sorter works at once or waits until an index is asked for.
        list.update();
        benchmark::DoNotOptimize(sorter.getViewToModelIndex(0));
    }
}
BENCHMARK(BM_CombiListSorterUpdate)->Unit(benchmark::kMillisecond);

void BM_TableSorterOneColumn(benchmark::State &state)
{
    CombiList list(makeProteins(kProteins));
    TableSorter sorter(&list);
    for (auto _ : state) {
        sorter.setSortingStatus(5, TableSorter::ASCENDING); // MW, float
        benchmark::DoNotOptimize(sorter.modelIndex(0));
    }
}
BENCHMARK(BM_TableSorterOneColumn)->Unit(benchmark::kMillisecond);

void BM_TableSorterTwoColumns(benchmark::State &state)
{
    CombiList list(makeProteins(kProteins));
    TableSorter sorter(&list);
    for (auto _ : state) {
        // Drops both sort columns of the previous iteration, so that each one sets up its
        // two-column sort from the unsorted state.
        sorter.cancelSorting();
        sorter.setSortingStatus(7, TableSorter::ASCENDING);  // helices, int, many ties
        sorter.setSortingStatus(1, TableSorter::DESCENDING); // short name, text
        benchmark::DoNotOptimize(sorter.modelIndex(0));
    }
}
BENCHMARK(BM_TableSorterTwoColumns)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State &state)
{
    CombiList list(makeProteins(kProteins));
    CombiListSorter sorter(&list);
    auto *view = new DragDropProtList;
    extJList panel(&list, view);
    view->setModel(&sorter);
    for (auto _ : state)
        benchmark::DoNotOptimize(panel.searchFor(QStringLiteral("zz")));
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_UpdateKeepsLargeSelection(benchmark::State &state)
{
    CombiList list(makeProteins(kProteins));
    CombiListSorter sorter(&list);
    DragDropProtList view;
    view.setModel(&sorter);
    // One range of rows 0 to 50 000, both ends included, thus 50 001 rows. It is selected once
    // before the loop, so each update has to carry over what the one before it left.
    view.selectionModel()->select(QItemSelection(sorter.index(0, 0), sorter.index(kProteins / 2, 0)),
                                  QItemSelectionModel::Select);
    for (auto _ : state) {
        list.update();
        benchmark::DoNotOptimize(view.selectionModel()->hasSelection());
    }
}
BENCHMARK(BM_UpdateKeepsLargeSelection)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin. The default
    // lets the program run without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
