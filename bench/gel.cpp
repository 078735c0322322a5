// Speed of the virtual gel at proteome scale, 1600 x 1200 pixels: a full
// repaint (spot layer drawn anew) and a cached repaint (layer reused, marks
// drawn over it) of 20 000 and 100 000 spots, plus the same spots drawn by
// the painter alone with the membrane colour mode.

#include "gel/gel.h"
#include "render/GelPainter.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

using namespace pelnora;

namespace
{

class BenchMaster : public simpleMaster
{
  public:
    // The group takes visible, so visible has to stay declared before it.
    BenchMaster() : visible(std::make_shared<CombiList>()), group(visible), all("all proteins") {}
    CombiList *getVisibleProteins() override { return visible.get(); }
    ProteinGroup *getGroups() override { return &group; }
    ProteinGroupElement *getAllProteins() override { return &all; }
    void gelRepaint() override {}
    void fireImport(ProteinImport *, const QString &) override {}
    void fireImport(ProteinImport *) override {}

    std::shared_ptr<CombiList> visible;
    ProteinGroup group;
    ProteinGroupElement all;
};

// Proteins spread over pH 3 to 12 and 5 to 250 kDa, a few marked, helix
// counts 0 to 9.
std::vector<ProteinPtr> makeProteins(int n)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> ph(3.0f, 12.0f);
    // Even spacing in the logarithm of the mass spreads the spots over the whole height of a
    // logarithmic mass axis.
    std::uniform_real_distribution<float> lnMw(std::log(5000.0f), std::log(250000.0f));
    std::uniform_int_distribution<int> helices(0, 9);
    std::vector<ProteinPtr> v;
    v.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto p = std::make_shared<Protein>(QStringLiteral("protein"), ph(rng), std::exp(lnMw(rng)));
        p->setTMhelices(static_cast<std::int16_t>(helices(rng)));
        // Every 5000th protein is marked: 4 of 20000 and 20 of 100000.
        p->isMarked = i % 5000 == 0;
        v.push_back(p);
    }
    return v;
}

struct Fixture {
    // The gel receives the address of master, which is declared first and so outlives it.
    explicit Fixture(int n)
    {
        master.visible->addAll(makeProteins(n));
        g = std::make_unique<gel>(&master);
        g->resize(1600, 1200);
        // The mass limits of 2 to 300 kDa enclose the generated 5 to 250 kDa and the pH range is
        // the same, so the proteins fall within the gel's limits.
        g->setGel(2000.0f, 300000.0f, 3.0f, 12.0f);
        image = QImage(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    }
    BenchMaster master;
    std::unique_ptr<gel> g;
    QImage image;
};

void BM_FullRepaint(benchmark::State &state)
{
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // This call makes the next paint draw the spot layer anew; without it paintComponent would
        // reuse the layer, as BM_CachedRepaint relies on.
        f.g->repaint();
        QPainter p(&f.image);
        f.g->paintComponent(p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CachedRepaint(benchmark::State &state)
{
    Fixture f(static_cast<int>(state.range(0)));
    {
        // The first paint builds the layer outside the measured time. The block ends this painter
        // before the loop opens another, since an image can have only one active painter.
        QPainter p(&f.image);
        f.g->paintComponent(p);
    }
    for (auto _ : state) {
        QPainter p(&f.image);
        f.g->paintComponent(p);
    }
    // The untimed paint above accounts for the single layer drawing expected. A higher count means
    // that the loop measured redrawing, so the result is reported as an error.
    if (f.g->getLayerPaintCount() != 1)
        state.SkipWithError("the cached layer was redrawn");
}

void BM_PainterMembraneColours(benchmark::State &state)
{
    Fixture f(static_cast<int>(state.range(0)));
    // The look is a copy and gets a new colour map, so the gel's own settings stay as they were.
    GelLook look = f.g->getLook();
    look.map = std::make_shared<ColorMap>(QStringLiteral("rg"), 100);
    // The range matches the helix counts of 0 to 9 that makeProteins gives out.
    look.map->setRange(0.0f, 9.0f);
    look.colorMembrane = true;
    GelPainter painter;
    for (auto _ : state) {
        // Each pass starts from the plain background instead of drawing over the spots of the pass
        // before; the fill is part of the measured time.
        f.image.fill(look.gel_color.rgb());
        painter.paintSpots(f.image, QPoint(), *f.g, f.master.visible->proteins(), look);
        benchmark::DoNotOptimize(f.image.constBits());
    }
}

} // namespace

BENCHMARK(BM_FullRepaint)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedRepaint)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterMembraneColours)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks the platform in its constructor; a value
    // already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
