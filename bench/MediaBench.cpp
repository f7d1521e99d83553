// Drawing the preview's transitions: every style's frames on a 512 × 64
// page. A preview at 60 pictures a second has 16.7 ms a frame; drawing one
// must take at most 2 ms.

#include "media/Transitions.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

using namespace lumivex;

QImage testPage(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            px[x] = qRgb((x * 7 + y + seed) & 0xFF, (x * 3 + y * 5 * seed) & 0xFF, seed);
        }
    }
    return img;
}

// One iteration draws one frame; successive iterations walk through the
// effect's 60 frames, as the window does.
void BM_TransitionFrame_512x64(benchmark::State& state) {
    const int style = int(state.range(0));
    const QImage from = testPage(512, 64, 1);
    const QImage to = testPage(512, 64, 2);
    QImage out;
    int k = 1;
    for (auto _ : state) {
        drawTransitionFrame(style, from, to, k / 60.0, out);
        benchmark::DoNotOptimize(out.constBits());
        benchmark::ClobberMemory();
        k = k % 59 + 1;
    }
    state.SetLabel(transitionStyleName(style).toStdString());
}

void allStyles(benchmark::internal::Benchmark* b) {
    for (int style : transitionStyles()) {
        b->Arg(style);
    }
}
BENCHMARK(BM_TransitionFrame_512x64)->Apply(allStyles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
