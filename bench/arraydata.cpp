// Speed of the microarray import at the size of real expression tables:
// tens of thousands of rows matched against a whole proteome, pasting such a
// table into the import dialog, and the dialog's OK up to the values stored
// on the proteins.
//
// The matcher prints a line for every unmatched row to standard output, so
// this program reports on standard error; run it as
//   bench_arraydata > /dev/null

#include "dialogs/ArrayDataImportDialog.h"
#include "dialogs/ExcelAdapter.h"
#include "model/ArrayDataMatcher.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <random>
#include <vector>

using namespace pelnora;

namespace
{

// A proteome as an annotated genome gives it: locus tags, gene names (some
// missing) and product descriptions, many of them shared.
std::vector<ProteinPtr> makeProteome(int n)
{
    // The fixed seed gives the same proteome on each run with the same library, so timings taken
    // before and after a change can be compared.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> letter(0, 25), pick(0, 9);
    const char *products[] = {"hypothetical protein", "ABC transporter ATP-binding protein",
                              "transcriptional regulator", "putative membrane protein",
                              "two-component sensor histidine kinase"};
    std::vector<ProteinPtr> v;
    v.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        QString gene;
        // Draws 0 to 6 of 0 to 9 get a gene name of three small letters and a capital, so about
        // three proteins in ten keep an empty one.
        if (pick(rng) < 7) {
            for (int k = 0; k < 3; ++k)
                gene += QChar(char16_t(u'a' + letter(rng)));
            gene += QChar(char16_t(u'A' + letter(rng)));
        }
        // About half of the proteins share one of five texts; a draw of 0 to 9 modulo 5 hits each
        // text equally often. The rest get a text of their own from i: protein 15 is pathway 2
        // step 1.
        const QString product =
            pick(rng) < 5 ? QString::fromLatin1(products[pick(rng) % 5])
                          : QStringLiteral("protein of pathway %1 step %2").arg(i / 7).arg(i % 7);
        auto p = std::make_shared<Protein>(product, gene, QStringLiteral("organism"), QString(),
                                           5.0f, 30000.0f, std::int16_t(0), QString());
        // Protein 42 gets BSU00420. Five digits are only the minimum width, so from protein 10000
        // on the tag has six, such as BSU100000. makeRows has to build its tags by the same rule,
        // or its rows match nothing.
        p->setLocusTag(QStringLiteral("BSU%1").arg(i * 10, 5, 10, QLatin1Char('0')));
        v.push_back(p);
    }
    return v;
}

// Probe rows: most name a locus tag of the proteome (in upper case, with a
// probe suffix), the others are control probes that match nothing.
std::vector<ArrayRow> makeRows(int n, int proteins)
{
    std::mt19937 rng(5);
    // The upper bound needs proteins to be at least 1, and it has to be the count given to
    // makeProteome, so that each tag drawn here exists there.
    std::uniform_int_distribution<int> which(0, proteins - 1), kind(0, 9);
    std::uniform_real_distribution<double> value(0.0, 5000.0);
    std::vector<ArrayRow> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Tags are drawn with replacement, so a protein can be named by several rows: 30000 rows
        // on 4200 proteins give about 21000 tag rows, or five per protein. Control rows carry i
        // and are therefore all different.
        const QString id =
            kind(rng) < 7 ? QStringLiteral("BSU%1_at").arg(which(rng) * 10, 5, 10, QLatin1Char('0'))
                          : QStringLiteral("AFFX-r2-Bs-%1_s_at").arg(i);
        // The signal is text with two decimals and a decimal comma, so 1234.5 becomes 1234,50 and
        // the import has to cope with the comma.
        rows.push_back(
            {id, QString::number(value(rng), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))});
    }
    return rows;
}

void BM_MatchRows(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    const int proteins = static_cast<int>(state.range(1));
    const auto proteome = makeProteome(proteins);
    // Proteome, candidate names and rows are built once before the loop, so that only the matching
    // itself is timed.
    const auto names = ArrayDataImportDialog::candidatesOf(proteome);
    const auto table = makeRows(rows, proteins);
    for (auto _ : state)
        benchmark::DoNotOptimize(matchArrayRows(table, names));
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_MatchRows)->Args({30000, 4200})->Args({60000, 20000})->Unit(benchmark::kMillisecond);

// The main window as the import dialog sees it.
class Master : public GUIMaster
{
  public:
    // Fields are initialised in the order they are declared, so visible has to stay above groups,
    // which takes it in its constructor. The proteins go only into all; visible starts empty.
    explicit Master(const std::vector<ProteinPtr> &proteins)
        : visible(std::make_shared<CombiList>()), groups(visible),
          all(QStringLiteral("all proteins"))
    {
        all.addAll(proteins);
    }
    // The list getters lend pointers to objects this class owns. A Master therefore has to outlive
    // the dialog using it, which the benchmarks ensure by declaring it first.
    CombiList *getVisibleProteins() override { return visible.get(); }
    ProteinGroup *getGroups() override { return &groups; }
    ProteinGroupElement *getAllProteins() override { return &all; }
    void gelRepaint() override {}
    void fireImport(ProteinImport *, const QString &) override {}
    void fireImport(ProteinImport *) override {}
    void upadateVisibleProteins() override {}
    void showProteinMenu(QObject *, const QPoint &) override {}
    void setRcOut(const QString &) override {}
    void setRcIn(const QString &) override {}
    void setProteinInfo(const ProteinPtr &, QObject *) override {}
    void lockGUI(bool) override {}
    QString getRcOut() const override { return {}; }
    QString getRcIn() const override { return {}; }
    QObject *getProteinList() override { return nullptr; }
    QObject *getFrame() override { return nullptr; }

    std::shared_ptr<CombiList> visible;
    ProteinGroup groups;
    ProteinGroupElement all;
};

// Builds the table as tab-separated text with one line per row, the last one included, for example
// BSU00420_at, a tab, 12,50 and a newline.
QString clipboardText(const std::vector<ArrayRow> &rows)
{
    QString text;
    for (const ArrayRow &r : rows)
        text += r.id + QLatin1Char('\t') + r.signal + QLatin1Char('\n');
    return text;
}

void BM_PasteTable(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    // Ten proteins are enough here, because this benchmark stops after the paste and never presses
    // OK.
    Master master(makeProteome(10));
    QApplication::clipboard()->setText(clipboardText(makeRows(rows, 10)));
    for (auto _ : state) {
        // Each pass needs a new dialog, since the previous paste has already filled the old one's
        // model. Building it, selecting the cell and creating the adapter are kept out of the
        // measured time.
        state.PauseTiming();
        ArrayDataImportDialog d(QStringLiteral("Array-Data Import"), true, &master);
        d.jTable1->selectionModel()->select(d.getModel1()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect);
        ExcelAdapter adapter(d.jTable1);
        state.ResumeTiming();
        // The paste is called directly by its command name, so no key event has to be delivered to
        // the table.
        adapter.actionPerformed(QStringLiteral("Paste"));
        benchmark::DoNotOptimize(d.getModel1()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PasteTable)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_ImportDialogOk(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    const int proteins = static_cast<int>(state.range(1));
    Master master(makeProteome(proteins));
    const auto table = makeRows(rows, proteins);
    ArrayDataImportDialog d(QStringLiteral("Array-Data Import"), true, &master);
    QStandardItemModel *m = d.getModel1();
    // Rows the new dialog already has are dropped, so the model holds exactly the generated table.
    // The model takes ownership of the items appended below.
    m->setRowCount(0);
    for (const ArrayRow &r : table)
        m->appendRow({new QStandardItem(r.id), new QStandardItem(r.signal)});
    for (auto _ : state) {
        QEventLoop loop;
        // The connection has to exist before the click, or the signal could be missed. The signal
        // also has to arrive while exec is running, because a quit sent earlier has no effect on
        // it. As loop is the receiver, its destruction at the end of the pass removes the
        // connection and none pile up.
        QObject::connect(&d, &ArrayDataImportDialog::importFinished, &loop, &QEventLoop::quit);
        d.b_ok->click();
        loop.exec();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
// Wall time is the measure because the pass waits in an event loop; the processor time of this
// thread would leave out the waiting.
BENCHMARK(BM_ImportDialogOk)->Args({30000, 4200})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so the variable has to be set
    // before that. A value set by the user is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
