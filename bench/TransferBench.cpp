// Program transfer and font upload against the virtual card emulating the
// wire time of 115,200 baud, on a pseudo-terminal and on TCP (as behind a
// serial device server): how close a transfer comes to the line's own time,
// and how soon the next block follows an acknowledgement.

#include "link/CardLink.h"
#include "link/ProgramHeader.h"
#include "link/Protocol.h"
#include "link/Transfer.h"
#include "link/Upload.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace lumivex;

namespace {

constexpr int kBaud = 115200;
// A 256 x 64 two-colour page: 4,096 bytes of planes.
constexpr int kPlaneBytes = 256 * 64 / 8 * 2;

QByteArray bitmapProgram(int blocks) {
    QByteArray stream;
    for (int i = 0; i < blocks; ++i) {
        ProgramHeader header;
        header.number = uint8_t(i);
        header.setPage(i + 1, blocks);
        header.dataKind = 1;
        QByteArray planes(kPlaneBytes, '\0');
        for (int b = 0; b < kPlaneBytes; ++b) planes[b] = char((b * 37 + i) & 0xFF);
        appendTransferBlock(stream, encodeFrame(programData(header, planes), 'A'));
    }
    return stream;
}

// Wire time of the frames of a stream and their 14-byte acknowledgements,
// 10 bits a byte.
double wireSeconds(const QByteArray& stream) {
    double bytes = 0;
    for (int i = 0; i < transferBlockCount(stream.size()); ++i) bytes += blockFrameLength(transferBlock(stream, i)) + 14;
    return bytes * 10.0 / kBaud;
}

struct Card {
    QProcess process;
    QString endpoint;
    bool start(bool tcp) {
        const QStringList where = tcp ? QStringList{"--tcp", "0"} : QStringList{"--pty"};
        process.start(QStringLiteral(LUMIVEX_CARDSIM), where + QStringList{"--line-rate", QString::number(kBaud)});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000)) return false;
        endpoint = QString::fromUtf8(process.readLine()).trimmed();
        return !endpoint.isEmpty();
    }
    ~Card() {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
    }
};

// Sends the stream once; the seconds it took, or a negative value when a
// block was not acknowledged.
double sendOnce(CardLink& link, const QByteArray& stream, QElapsedTimer& clock) {
    ProgramSender sender(link);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&sender, &ProgramSender::finished, [&](bool result, SendMode) {
        ok = result;
        loop.quit();
    });
    const qint64 start = clock.nsecsElapsed();
    sender.sendStream(stream, SendMode::One, 1);
    loop.exec();
    return ok ? (clock.nsecsElapsed() - start) / 1e9 : -1;
}

// state.range(0): 0 pseudo-terminal, 1 TCP.
void BM_SendBitmapProgram(benchmark::State& state) {
    const bool tcp = state.range(0) == 1;
    Card card;
    if (!card.start(tcp)) {
        state.SkipWithError("the virtual card did not start");
        return;
    }
    CardLink link;
    if (!link.openEndpoint(card.endpoint, kBaud)) {
        state.SkipWithError("cannot open the card's endpoint");
        return;
    }
    // Ten blocks, and twenty: the ten extra blocks' time against their wire
    // time leaves out what a transfer costs once (its first write, the last
    // answer's way back).
    const QByteArray ten = bitmapProgram(10);
    const QByteArray twenty = bitmapProgram(20);
    const double tenWire = wireSeconds(ten);
    const double extraWire = wireSeconds(twenty) - tenWire;

    std::vector<double> turnaroundsUs;
    std::vector<double> ratios;
    std::vector<double> extraRatios;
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
        lastAckNs = -1;
        const double tenSeconds = sendOnce(link, ten, clock);
        lastAckNs = -1;
        const double twentySeconds = sendOnce(link, twenty, clock);
        if (tenSeconds < 0 || twentySeconds < 0) {
            state.SkipWithError("a block was not acknowledged");
            return;
        }
        state.SetIterationTime(tenSeconds);
        ratios.push_back(tenSeconds / tenWire);
        extraRatios.push_back((twentySeconds - tenSeconds) / extraWire);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    std::sort(turnaroundsUs.begin(), turnaroundsUs.end());
    state.counters["wire_s"] = tenWire;
    state.counters["time_over_wire"] = median(ratios);
    state.counters["extra_blocks_over_wire"] = median(extraRatios);
    state.counters["turnaround_median_us"] = median(turnaroundsUs);
    state.counters["turnaround_max_us"] = turnaroundsUs.empty() ? 0 : turnaroundsUs.back();
}
BENCHMARK(BM_SendBitmapProgram)
    ->ArgName("tcp")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A 1 MB font file to the card on a pseudo-terminal, in the card's 3,072-byte
// chunks: the upload's time against the wire time of every frame it puts on
// the line and every answer that comes back ('r' and its answer, each chunk
// and its acknowledgement).
void BM_UploadFont_1MB(benchmark::State& state) {
    constexpr int kFontBytes = 1 << 20;
    Card card;
    if (!card.start(false)) {
        state.SkipWithError("the virtual card did not start");
        return;
    }
    CardLink link;
    if (!link.openEndpoint(card.endpoint, kBaud)) {
        state.SkipWithError("cannot open the card's endpoint");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("font.BIN"));
    QByteArray font(kFontBytes, '\0');
    for (int i = 0; i < kFontBytes; ++i) font[i] = char((i * 131 + i / 977) & 0xFF);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(font) != font.size()) {
            state.SkipWithError("cannot write the font file");
            return;
        }
    }
    const int chunkSize = kDefaultUploadChunkSize;
    double wireBytes = encodeFrame(QByteArray(1, '\xFF'), 'r').size() + encodeFrame(QByteArray(5, '\0'), 'r').size();
    for (int n = 1; n <= uploadChunkCount(kFontBytes, chunkSize); ++n) {
        wireBytes += encodeFrame(uploadChunk(font, chunkSize, n).encode(), 'R').size();
        wireBytes += encodeFrame(QByteArray(3, '\0'), 'R').size();
    }
    const double wire = wireBytes * 10.0 / kBaud;

    std::vector<double> ratios;
    for (auto _ : state) {
        Uploader uploader(link);
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&uploader, &Uploader::finished, [&](const UploadResult& r) {
            ok = r.ok;
            loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        uploader.start(UploadKind::Font, path);
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!ok) {
            state.SkipWithError("a chunk was not acknowledged");
            return;
        }
        state.SetIterationTime(seconds);
        ratios.push_back(seconds / wire);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["wire_s"] = wire;
    state.counters["time_over_wire"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_UploadFont_1MB)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
