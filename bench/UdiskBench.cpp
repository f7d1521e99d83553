// Benchmarks of the U-disk export: building the program file from the
// compiled blocks (the cost must grow in proportion to the records), and
// writing it through a temporary file.

#include "link/ProgramHeader.h"
#include "link/Protocol.h"
#include "media/UdiskExport.h"
#include "media/UdiskProgramFile.h"
#include "store/FileIo.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace lumivex;

// The largest screen whose records the file takes with bitmap pages:
// 512 x 64, two colours (pages of 8,192 bytes, records of 8,292).
const UdiskScreen kScreen{512, 64, 1};

QByteArray bitmapBlocks(int count) {
    QByteArray stream;
    QByteArray planes(512 * 64 / 4, '\0');
    for (int i = 0; i < count; ++i) {
        for (qsizetype k = 0; k < planes.size(); ++k) planes[k] = char((k * 7 + i) & 0xFF);
        ProgramHeader h;
        h.number = uint8_t(i);
        h.dataKind = 1;
        appendTransferBlock(stream, encodeFrame(programData(h, planes), 'A'));
    }
    return stream;
}

UdiskSettings everySection() {
    UdiskSettings s;
    s.updateParams = s.updateSpeeds = s.updateBrightness = s.updatePower = s.updateClock = true;
    s.brightness.mode = BrightnessSchedule::Mode::ByPeriod;
    s.brightness.periods = {{{true, 22, 0, 20}, {true, 6, 30, 248}, {false, 0, 0, 1}, {true, 19, 0, 70}}};
    s.power.automatic = true;
    s.power.groups = {{{true, 8, 0, 12, 0}, {true, 14, 0, 22, 0}}};
    return s;
}

void BM_BuildUdiskProgramFile(benchmark::State& state) {
    const int records = int(state.range(0));
    const QByteArray blocks = bitmapBlocks(records);
    const UdiskSettings settings = everySection();
    const QDateTime moment(QDate(2026, 1, 1), QTime(0, 0));
    for (auto _ : state) {
        const auto file = buildUdiskProgramFile(blocks, kScreen, settings, moment);
        benchmark::DoNotOptimize(file->constData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetComplexityN(records);
    state.SetBytesProcessed(state.iterations() * (kUdiskHeaderSize + qint64(records) * udiskRecordSize(kScreen)));
}
BENCHMARK(BM_BuildUdiskProgramFile)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(255)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// The file of 255 records written beside the store: temporary name, then
// rename.
void BM_SaveUdiskFile_255(benchmark::State& state) {
    const auto file = buildUdiskProgramFile(bitmapBlocks(255), kScreen, everySection(), QDateTime::currentDateTime());
    QTemporaryDir dir;
    const QString path = dir.filePath(udiskFileName());
    for (auto _ : state) {
        if (!files::writeFileSafely(path, *file)) state.SkipWithError("cannot write the file");
    }
    state.SetBytesProcessed(state.iterations() * file->size());
}
BENCHMARK(BM_SaveUdiskFile_255)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
