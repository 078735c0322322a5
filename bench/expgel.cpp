// Frame times of the experimental gel view over a 10 000 x 10 000 pixel gel
// scan (8-bit grey) in a 1024 x 768 view, with 5000 proteins of the virtual
// gel drawn over it and 20 landmarks: a full paint at magnifications from
// 0.05 to 20, a scroll step, a zoom step and a selection-circle drag step.

#include "../tests/common/StubMaster.h"
#include "calibration/RegressionBean.h"
#include "expgel/Statusbar.h"
#include "expgel/ZoomPanel.h"
#include "expgel/expGelPanel.h"
#include "expgel/expGelPanelEvents.h"
#include "expgel/extendedGel.h"
#include "render/ExpGelGeometry.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace pelnora;

namespace
{

constexpr int kImage = 10000;
const QSize kView(1024, 768);

QImage makeScan()
{
    // One byte per pixel, and each row has a single grey between 40 and 239: row 0 is 40, row 30
    // is 50. That allows a whole row to be filled with one memset.
    QImage img(kImage, kImage, QImage::Format_Grayscale8);
    for (int y = 0; y < kImage; ++y)
        std::memset(img.scanLine(y), 40 + (y * 7) % 200, static_cast<std::size_t>(kImage));
    return img;
}

// Built once: the scan alone takes 100 MB.
struct Fixture {
    // The events and the view are given the master, the bean and the status bar, and the view also
    // the events. The fields have to stay declared in that order, so that each is built before its
    // users and destroyed after them.
    Fixture() : events(&master, bean, nullptr, &bar), view(&events, &master, bean, &bar)
    {
        // pI 3 to 10 across, 10 to 250 kDa down the scan.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> ph(3.0f, 10.0f);
        // Masses are drawn evenly on the logarithmic scale and turned back with exp, so small
        // proteins are not outnumbered by large ones.
        std::uniform_real_distribution<float> lnMw(std::log(10000.0f), std::log(250000.0f));
        std::vector<ProteinPtr> proteins;
        for (int i = 0; i < 5000; ++i)
            proteins.push_back(
                std::make_shared<Protein>(QStringLiteral("p"), ph(rng), std::exp(lnMw(rng))));
        master.visible->addAll(proteins);
        QList<Spot> spots;
        for (int i = 0; i < 20; ++i) {
            const ProteinPtr &p = proteins[static_cast<std::size_t>(i)];
            p->setShortName(QStringLiteral("lm%1").arg(i));
            // The landmarks follow a straight line in pI and in the logarithm of the mass: pI 3
            // lies at x 200 and pI 10 at x 10000, while 10 kDa lies near y 8132 and 100 kDa near
            // 1915. The offsets of up to two pixels keep the points from fitting the lines
            // perfectly.
            const int x = static_cast<int>(-4000.0 + 1400.0 * p.get()->getIEP()) + i % 3;
            const int y = static_cast<int>(33000.0 - 2700.0 * std::log(p->getMass())) - i % 2;
            spots.append(Spot(x, y, p));
        }
        view.setGelImage(makeScan());
        view.resize(kView);
        // The regression calls take no arguments and work on what was set before, so the spots
        // come first, then the lines, then the intervals.
        view.setSpots(spots);
        bean.makeRegressionLines();
        bean.makeConfidencePredictionIntervalls();
        view.paintVirtualGel(true);
        frame = QImage(kView, QImage::Format_RGB32);
    }

    // Magnification m with the image's centre in the middle of the view.
    void zoomTo(double m)
    {
        // Zoom takes a rectangle of the current view to enlarge, so the target is turned into a
        // step relative to the present magnification. Going from 1 to 4 asks for 256 x 192 pixels;
        // going from 2 to 0.5 asks for 4096 x 3072, larger than the view.
        const double now = view.getZoomImage()->getZoomX();
        const double step = m / now;
        view.Zoom(QRect(0, 0, static_cast<int>(kView.width() / step),
                        static_cast<int>(kView.height() / step)));
        // The rectangle has whole pixels, so the magnification reached can differ a little from m
        // and is read back. At 1 the scroll values are 4488 and 4616. When the image is smaller
        // than the view they turn negative, and the scroll bars limit them to their range.
        const double z = view.getZoomImage()->getZoomX();
        view.getHorizontalScrollBar()->setValue(
            static_cast<int>(kImage / 2 * z - kView.width() / 2));
        view.getVerticalScrollBar()->setValue(
            static_cast<int>(kImage / 2 * z - kView.height() / 2));
    }

    // Rendering into an image draws at once, without a shown window or an event loop.
    void paint() { view.render(&frame); }

    StubMaster master;
    RegressionBean bean;
    Statusbar bar;
    expGelPanelEvents events;
    expGelPanel view;
    QImage frame;
};

// Built at the first call, which has to come after QApplication exists because the fixture holds
// widgets. Magnification and scroll position carry over between benchmarks, so each begins with
// zoomTo.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Benchmark arguments are integers, so magnifications are passed in hundredths: 5 means 0.05 and
// 2000 means 20.
double levelOf(const benchmark::State &state)
{
    return static_cast<double>(state.range(0)) / 100.0;
}

void BM_Frame(benchmark::State &state)
{
    Fixture &f = fixture();
    f.zoomTo(levelOf(state));
    for (auto _ : state) {
        f.view.repaint();
        f.paint();
    }
    state.counters["magnification"] = f.view.getZoomImage()->getZoomX();
}

void BM_ScrollStep(benchmark::State &state)
{
    Fixture &f = fixture();
    f.zoomTo(levelOf(state));
    QScrollBar *h = f.view.getHorizontalScrollBar();
    const int start = h->value();
    // The added 1 keeps the step from being zero on a small page; a page of 1024 gives 52.
    int step = h->pageStep() / 20 + 1;
    for (auto _ : state) {
        // Turning round before either end makes sure the scroll bar moves, since a value cut off
        // at the limit would leave the picture unchanged.
        if (h->value() + step > h->maximum() || h->value() + step < h->minimum())
            step = -step;
        h->setValue(h->value() + step);
        f.paint();
    }
    h->setValue(start);
}

void BM_ZoomStep(benchmark::State &state)
{
    Fixture &f = fixture();
    f.zoomTo(levelOf(state));
    const QPoint centre(kView.width() / 2, kView.height() / 2);
    bool in = true;
    for (auto _ : state) {
        // Zooming in and out by turns keeps the magnification near its start however many passes
        // are run.
        f.view.Zoom(in ? gelview::zoomInRect(centre, kView) : gelview::zoomOutRect(centre, kView));
        in = !in;
        f.paint();
    }
}

void BM_SelectionDrag(benchmark::State &state)
{
    Fixture &f = fixture();
    f.zoomTo(levelOf(state));
    const QPoint centre(kView.width() / 2, kView.height() / 2);
    int r = 10;
    for (auto _ : state) {
        f.view.drawSelection(centre, r);
        // The radius grows by 7 from 10 up to 304, the first value not below 300, and then starts
        // again, so circles of many sizes are averaged.
        r = r >= 300 ? 10 : r + 7;
        f.paint();
    }
    if (!f.view.getSelection())
        state.SkipWithError("no selection circle was drawn");
    f.view.repaint();
}

} // namespace

BENCHMARK(BM_Frame)->Arg(5)->Arg(25)->Arg(100)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Arg(25)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStep)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionDrag)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
