// Benchmarks of the program compilers: packing a page into LED bit planes,
// and compiling long rich-text programs (the cost must grow in proportion to
// the number of pages).

#include "bench/BenchStore.h"
#include "content/Compilers.h"
#include "content/Document.h"
#include "content/DocumentFormat.h"
#include "content/ProgramKinds.h"
#include "content/TextKinds.h"
#include "store/Store.h"
#include "store/Tables.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace lumivex;

QImage testPage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            px[x] = qRgb((x * 7 + y) & 0xFF, (x * 3 + y * 5) & 0xFF, 0);
        }
    }
    return img;
}

void BM_PackBitmapPlanes_256x64_Dual(benchmark::State& state) {
    const QImage page = testPage(256, 64);
    QByteArray out(packedPageSize(256, 64, true), '\0');
    for (auto _ : state) {
        packBitmapPlanes(page, reinterpret_cast<uchar*>(out.data()), 256, 64, 30, true);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * page.sizeInBytes());
}
BENCHMARK(BM_PackBitmapPlanes_256x64_Dual);

// The yardstick: one plain pass over the same pixels, reading each one and
// writing one byte for it.
void BM_PlainPixelPass_256x64(benchmark::State& state) {
    const QImage page = testPage(256, 64);
    QByteArray out(256 * 64, '\0');
    for (auto _ : state) {
        uchar* o = reinterpret_cast<uchar*>(out.data());
        for (int y = 0; y < 64; ++y) {
            const QRgb* px = reinterpret_cast<const QRgb*>(page.constScanLine(y));
            for (int x = 0; x < 256; ++x) {
                *o++ = uchar(px[x] >> 16);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * page.sizeInBytes());
}
BENCHMARK(BM_PlainPixelPass_256x64);

// A store with one 128 × 32 screen and one rich-text program of the given
// number of pages (two lines of 16-dot text a page).
struct RichProgram {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    qint64 item = -1;
    int pages = 0;

    explicit RichProgram(int wantedPages) {
        qint64 cardId = -1;
        store = bench::benchStore(dir, 128, 32, &cardId);

        Document doc;
        QTextCursor c(doc.textDocument());
        QString text;
        for (int i = 0; i < wantedPages * 2; ++i) {
            text += (i ? QStringLiteral("\n") : QString()) + QStringLiteral("第%1行 LED").arg(i);
        }
        doc.insertText(c, text);
        ItemRow row;
        row.card = cardId;
        row.item = 0;
        row.content = saveDocument(doc);
        row.valign = 1;
        insertProgram(*store, ProgramKind::RichText, row);
        item = items::lastId(*store);
    }
};

struct NullReporter : CompileReporter {
    void result(const ContentMessage&) override {}
    void message(const ContentMessage&) override {}
};

void BM_CompileRichProgram(benchmark::State& state) {
    RichProgram program(int(state.range(0)));
    NullReporter reporter;
    int blocks = 0;
    for (auto _ : state) {
        QByteArray stream;
        // From reading the row, as a send does.
        const std::optional<ProgramToCompile> compiled = readProgramToCompile(*program.store, program.item);
        blocks = compileBitmapItem(stream, compiled->row, *compiled->screen, reporter);
        benchmark::DoNotOptimize(stream.data());
    }
    // Page numbers stop at 200, so 200 pages starting at 0 give 200 blocks
    // but not more.
    state.counters["blocks"] = blocks;
    state.counters["per_page_us"] =
        benchmark::Counter(double(blocks) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (blocks != state.range(0)) {
        state.SkipWithError(("the document gave " + std::to_string(blocks) + " blocks").c_str());
    }
}
BENCHMARK(BM_CompileRichProgram)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"));
    registerTextKinds(programKinds());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
