// Program transfer against the virtual card emulating the wire time of
// 115,200 baud: how close a transfer comes to the line's own time, and how
// soon the next block follows an acknowledgement.

#include "link/Protocol.h"
#include "link/CardLink.h"
#include "link/Transfer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace lumivex;

namespace {

constexpr int kBaud = 115200;
constexpr int kBlocks = 10;
// A 256 x 64 two-colour page: 4,096 bytes of planes.
constexpr int kPlaneBytes = 256 * 64 / 8 * 2;

QByteArray bitmapProgram() {
    QByteArray stream;
    for (int i = 0; i < kBlocks; ++i) {
        QByteArray data(21, '\0');
        data[0] = 1;
        data[1] = 1;
        data[2] = char(i);
        data[3] = 2;
        data[4] = char(kBlocks);
        data[5] = char(i + 1);
        data[14] = 1;
        QByteArray planes(kPlaneBytes, '\0');
        for (int b = 0; b < kPlaneBytes; ++b) planes[b] = char((b * 37 + i) & 0xFF);
        appendTransferBlock(stream, EncodeFrame(data + planes, 'A'));
    }
    return stream;
}

struct Card {
    QProcess process;
    QString device;
    bool start() {
        process.start(QStringLiteral(LUMIVEX_CARDSIM), {"--pty", "--line-rate", QString::number(kBaud)});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000)) return false;
        device = QString::fromUtf8(process.readLine()).trimmed();
        return !device.isEmpty();
    }
    ~Card() {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
    }
};

void BM_SendBitmapProgram(benchmark::State& state) {
    Card card;
    if (!card.start()) {
        state.SkipWithError("the virtual card did not start");
        return;
    }
    CardLink link;
    link.setPortNames(PortNames({{1, card.device}}, {}));
    if (!link.open(1, kBaud)) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    const QByteArray stream = bitmapProgram();
    // Wire time: every frame and its 14-byte acknowledgement, 10 bits a byte.
    double wireBytes = 0;
    for (int i = 0; i < kBlocks; ++i) wireBytes += blockFrameLength(transferBlock(stream, i)) + 14;
    const double wireSeconds = wireBytes * 10.0 / kBaud;

    std::vector<double> turnaroundsUs;
    std::vector<double> ratios;
    QElapsedTimer clock;
    clock.start();
    qint64 lastAckNs = -1;
    QObject::connect(&link.events(), &LinkEvents::ackNumberSet, [&](quint16) { lastAckNs = clock.nsecsElapsed(); });
    QObject::connect(&link, &CardLink::written, [&](qint64 n) {
        // A block follows an acknowledgement: the program's turnaround.
        if (lastAckNs >= 0 && n > 1000) turnaroundsUs.push_back((clock.nsecsElapsed() - lastAckNs) / 1000.0);
        lastAckNs = -1;
    });

    for (auto _ : state) {
        ProgramSender sender(link);
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&sender, &ProgramSender::finished, [&](bool result, int) {
            ok = result;
            loop.quit();
        });
        lastAckNs = -1;
        const qint64 start = clock.nsecsElapsed();
        sender.sendStream(stream, kTransferOne, 1);
        loop.exec();
        const double seconds = (clock.nsecsElapsed() - start) / 1e9;
        if (!ok) {
            state.SkipWithError("a block was not acknowledged");
            return;
        }
        state.SetIterationTime(seconds);
        ratios.push_back(seconds / wireSeconds);
    }
    std::sort(turnaroundsUs.begin(), turnaroundsUs.end());
    std::sort(ratios.begin(), ratios.end());
    state.counters["wire_s"] = wireSeconds;
    state.counters["time_over_wire"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["turnaround_median_us"] = turnaroundsUs.empty() ? 0 : turnaroundsUs[turnaroundsUs.size() / 2];
    state.counters["turnaround_max_us"] = turnaroundsUs.empty() ? 0 : turnaroundsUs.back();
}
BENCHMARK(BM_SendBitmapProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
