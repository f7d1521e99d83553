// Live fields and the health of signs against virtual cards over TCP:
//  - a value's change to the acknowledgement of the one-block text program
//    that shows it (the card emulating 115,200 baud), against the wire time;
//  - one health round over 100 signs: the process CPU time it takes, and so
//    the share of one core that polling every 30 s costs.

#include "content/DocumentFormat.h"
#include "content/ProgramKinds.h"
#include "control/SignSession.h"
#include "link/Protocol.h"
#include "live/FieldRefresher.h"
#include "media/BuiltInKinds.h"
#include "live/HealthPoller.h"
#include "store/Tables.h"
#include "store/Vars.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace lumivex;

namespace {

constexpr int kBaud = 115200;

struct Card {
    QProcess process;
    QString endpoint;
    bool start(const QStringList& options = {}) {
        process.start(QStringLiteral(LUMIVEX_CARDSIM), QStringList{"--tcp", "0"} + options);
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000)) return false;
        endpoint = QString::fromUtf8(process.readLine()).trimmed();
        return !endpoint.isEmpty();
    }
    ~Card() {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
    }
};

// A store of the schema at its latest version with `count` screens of 64 x 32.
std::unique_ptr<Store> liveStore(const QTemporaryDir& dir, int count, QList<qint64>* screens) {
    auto store = Store::create(dir.filePath(QStringLiteral("bench.qxd")), QStringLiteral("bench"));
    QFile schema(QStringLiteral(LUMIVEX_SCHEMA_SQL));
    schema.open(QIODevice::ReadOnly);
    store->execScript(QString::fromUtf8(schema.readAll()));
    store->upgrade();
    for (int i = 0; i < count; ++i) {
        CardRow card;
        card.card = QStringLiteral("sign %1").arg(i);
        card.width = 64;
        card.height = 32;
        screens::insert(*store, card);
        screens->append(screens::idByName(*store, card.card));
    }
    return store;
}

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A new value of a one-block text program "{var:temp}°C": setting it, the
// refresher's pass (reading the values, compiling the program, comparing its
// block) and the transfer until the card acknowledges it.
void BM_ValueToAcknowledgement(benchmark::State& state) {
    Card card;
    if (!card.start({"--line-rate", QString::number(kBaud)})) {
        state.SkipWithError("the virtual card did not start");
        return;
    }
    SignSession session;
    if (!session.open(*parseEndpoint(card.endpoint), kBaud)) {
        state.SkipWithError("cannot open the card's endpoint");
        return;
    }
    QTemporaryDir dir;
    QList<qint64> screens;
    auto store = liveStore(dir, 1, &screens);
    ItemRow row;
    row.name = QStringLiteral("temp");
    row.card = screens.first();
    row.item = 1;
    row.content = saveDocument(*Document::textProgram(QStringLiteral("{var:temp}°C"), 0, 0));
    insertProgram(*store, ProgramKind::Text, row);

    bool ok = false;
    QEventLoop loop;
    double wire = 0;
    FieldRefresher refresher(*store, systemClock(), [&](const QList<FieldUpdate>& updates) {
        const QByteArray& blocks = updates.first().blocks;
        wire = (blockFrameLength(transferBlock(blocks, 0)) + 14) * 10.0 / kBaud;
        session.sendStream(blocks, SendMode::One, updates.first().program, [&](const SendResult& r) {
            ok = r.ok;
            loop.quit();
        });
    });
    refresher.check();  // the first pass sends the program as it is
    loop.exec();

    std::vector<double> seconds;
    QElapsedTimer clock;
    int n = 0;
    for (auto _ : state) {
        clock.start();
        vars::setValue(*store, QStringLiteral("temp"), QString::number(20 + (++n % 10) * 0.5, 'f', 1), 600,
                       QDateTime::currentMSecsSinceEpoch());
        ok = false;
        if (refresher.check().isEmpty()) {
            state.SkipWithError("nothing was sent for a new value");
            return;
        }
        loop.exec();
        if (!ok) {
            state.SkipWithError("the block was not acknowledged");
            return;
        }
        const double s = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        seconds.push_back(s);
    }
    state.counters["wire_ms"] = wire * 1000;
    state.counters["median_ms"] = median(seconds) * 1000;
    state.counters["median_over_wire_ms"] = (median(seconds) - wire) * 1000;
}
BENCHMARK(BM_ValueToAcknowledgement)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// One health round over state.range(0) signs, each on its own virtual card.
void BM_HealthRound(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<std::unique_ptr<Card>> cards;
    std::vector<std::unique_ptr<SignSession>> sessions;
    QTemporaryDir dir;
    QList<qint64> screens;
    auto store = liveStore(dir, count, &screens);
    QList<HealthPoller::Target> targets;
    for (int i = 0; i < count; ++i) {
        auto card = std::make_unique<Card>();
        auto session = std::make_unique<SignSession>();
        if (!card->start() || !session->open(*parseEndpoint(card->endpoint), kBaud)) {
            state.SkipWithError("a virtual card did not start");
            return;
        }
        targets.append({screens[i], session.get()});
        cards.push_back(std::move(card));
        sessions.push_back(std::move(session));
    }
    HealthPoller poller(*store, systemClock());
    poller.setTargets(targets);
    QEventLoop loop;
    QObject::connect(&poller, &HealthPoller::roundFinished, &loop, &QEventLoop::quit);
    poller.pollOnce();  // the clocks are set on the first answer: not a steady round
    loop.exec();

    std::vector<double> cpu;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        poller.pollOnce();
        loop.exec();
        cpu.push_back(processCpuSeconds() - before);
    }
    int online = 0;
    for (const ScreenHealth& h : poller.health()) online += h.state == HealthState::Online;
    if (online != count) {
        state.SkipWithError("not every sign answered");
        return;
    }
    state.counters["cpu_ms_per_round"] = median(cpu) * 1000;
    state.counters["core_percent_every_30s"] = median(cpu) / 30.0 * 100;
}
BENCHMARK(BM_HealthRound)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerBuiltInKinds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
