// Sending to many screens, each on its own virtual card over TCP emulating
// the wire time of 115,200 baud, with lumivex-cli send-screens as scripts
// run it: the same 10-block program on 1, 20 and 100 screens at once, and a
// screen of 100 one-block programs sent in full and then with only one
// program changed; and what opening the store costs.

#include "store/AppSettings.h"
#include "store/Store.h"
#include "store/Tables.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace lumivex;

namespace {

constexpr int kBaud = 115200;

struct Card {
    QProcess process;
    QString endpoint;
    QString log;
    bool start(const QString& logPath) {
        log = logPath;
        process.start(QStringLiteral(LUMIVEX_CARDSIM),
                      {"--tcp", "0", "--line-rate", QString::number(kBaud), "--width", "128", "--height", "32", "--log",
                       logPath});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000)) return false;
        endpoint = QString::fromUtf8(process.readLine()).trimmed();
        return !endpoint.isEmpty();
    }
    // Program frames the card received since the log was last emptied.
    int programFrames() const {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        int n = 0;
        for (const QByteArray& line : f.readAll().split('\n')) {
            n += line.contains("\"letter\":\"A\"") ? 1 : 0;
        }
        return n;
    }
    ~Card() {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
    }
};

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// A data folder with its cards.
class Site {
public:
    bool init() {
        return cli({"init"}).code == 0;
    }
    Run cli(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(LUMIVEX_CLI), QStringList{"--data-dir", m_dir.path()} + args);
        if (!p.waitForFinished(600000)) {
            p.kill();
            return {};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // A screen of 128 x 32 on a card of its own; its id.
    qint64 addScreen(int index) {
        const Run screen = cli({"add-screen", QStringLiteral("S%1").arg(index), "--width", "128", "--height", "32"});
        auto card = std::make_unique<Card>();
        if (screen.code != 0 || !card->start(m_dir.filePath(QStringLiteral("card-%1.log").arg(index)))) return -1;
        const qint64 id = screen.out.toLongLong();
        if (cli({"set-link", QString::number(id), card->endpoint}).code != 0) return -1;
        cards.push_back(std::move(card));
        return id;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path(); }

    std::vector<std::unique_ptr<Card>> cards;

private:
    QTemporaryDir m_dir;
};

// A text file that a 128 x 32 screen shows on 10 pages (two lines a page).
QString tenPageFile(Site& site) {
    const QString path = site.path(QStringLiteral("ten-pages.txt"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        for (int i = 1; i <= 18; ++i) f.write(QStringLiteral("第%1行 LED\n").arg(i).toUtf8());
    }
    return path;
}

// The same 10-block program on `screens` screens, each on its own card;
// send-screens of all of them.
// The median wall time of one screen's send-screens in this run, for the
// ratio of the larger runs.
double g_oneScreenSeconds = 0;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_SendScreens(benchmark::State& state) {
    const int screens = int(state.range(0));
    Site site;
    if (!site.init()) {
        state.SkipWithError("lumivex-cli init failed");
        return;
    }
    const QString file = tenPageFile(site);
    QStringList ids;
    int blocks = -1;
    for (int i = 0; i < screens; ++i) {
        const qint64 id = site.addScreen(i);
        const Run program = site.cli({"add-rich", QString::number(id), file});
        if (id < 0 || program.code != 0) {
            state.SkipWithError("a screen or its card could not be made");
            return;
        }
        if (blocks < 0) {
            const Run list = site.cli({"programs", QString::number(id)});
            blocks = list.out.split('\t').value(2).toInt();
        }
        ids << QString::number(id);
    }
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const Run r = site.cli(QStringList{"send-screens"} + ids + QStringList{"--json"});
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (r.code != 0) {
            state.SkipWithError(("send-screens failed: " + r.err.right(400)).toStdString().c_str());
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    state.counters["blocks_per_screen"] = blocks;
    state.counters["median_s"] = median(times);
    if (screens == 1) {
        g_oneScreenSeconds = median(times);
    } else if (g_oneScreenSeconds > 0) {
        // The target: at most 1.1 for 20 screens.
        state.counters["over_one_screen"] = median(times) / g_oneScreenSeconds;
    }
}
BENCHMARK(BM_SendScreens)
    ->ArgName("screens")
    ->Arg(1)
    ->Arg(20)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

// A screen with 100 one-block text programs: the full send, then sends of
// only what changed after one program changed. The card's log counts the
// program frames each changed send puts on the line.
void BM_ChangedSend_100Programs(benchmark::State& state) {
    Site site;
    if (!site.init()) {
        state.SkipWithError("lumivex-cli init failed");
        return;
    }
    const qint64 screen = site.addScreen(0);
    const QString text = QStringLiteral("节目%1: ") + QString(int(state.range(0)), QLatin1Char('x'));
    QList<qint64> programs;
    for (int i = 0; i < 100; ++i) {
        const Run r = site.cli({"add-text", QString::number(screen), text.arg(i)});
        if (r.code != 0) {
            state.SkipWithError("add-text failed");
            return;
        }
        programs.append(r.out.toLongLong());
    }
    const QStringList send{"send-screens", QString::number(screen), "--json"};
    QElapsedTimer clock;
    clock.start();
    if (site.cli(send).code != 0) {
        state.SkipWithError("the full send failed");
        return;
    }
    const double full = clock.nsecsElapsed() / 1e9;
    Card& card = *site.cards.front();
    const AppSettings settings(site.folder());
    int change = 0;
    std::vector<double> frames;
    std::vector<double> changed;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Another entry effect for program 50, each time another one.
            auto store = Store::open(settings.storePath(), settings.databasePassword());
            ItemRow row = *items::byId(*store, programs[50]);
            row.dmode = '1' + (change++ % 2);
            items::update(*store, row.id, {{ItemColumn::Dmode, storedCharCode(row.dmode)}});
        }
        QFile(card.log).resize(0);
        state.ResumeTiming();
        clock.restart();
        const Run r = site.cli(send + QStringList{"--changed"});
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (r.code != 0) {
            state.SkipWithError("the changed send failed");
            return;
        }
        state.SetIterationTime(seconds);
        frames.push_back(card.programFrames());
        changed.push_back(seconds);
    }
    // The target: at most 1/50 (0.02).
    state.counters["changed_over_full"] = median(changed) / full;
    state.counters["full_send_s"] = full;
    state.counters["program_frames"] = frames.empty() ? -1 : frames.back();
}
// Seven changed sends: one process start more or less on a shared machine
// moves a single run by a tenth; the median of seven does not.
BENCHMARK(BM_ChangedSend_100Programs)
    ->ArgName("text_bytes")
    ->Arg(400)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// What every command pays to open the store, the larger part of a changed
// send's own work: the engine deriving the page key from the password
// itself, against Store::open, which derives it on plain hash states.
void BM_StoreOpen(benchmark::State& state) {
    Site site;
    if (!site.init()) {
        state.SkipWithError("lumivex-cli init failed");
        return;
    }
    const AppSettings settings(site.folder());
    const QByteArray path = settings.storePath().toUtf8();
    const QByteArray password = settings.databasePassword().toUtf8();
    const bool engine = state.range(0) == 0;
    for (auto _ : state) {
        if (engine) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_key(db, password.constData(), int(password.size()));
            if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
                state.SkipWithError("the engine did not open the store");
            }
            sqlite3_close_v2(db);
        } else {
            benchmark::DoNotOptimize(Store::open(settings.storePath(), settings.databasePassword()));
        }
    }
    state.SetLabel(engine ? "the engine's derivation" : "Store::open");
}
BENCHMARK(BM_StoreOpen)->ArgName("store_open")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
