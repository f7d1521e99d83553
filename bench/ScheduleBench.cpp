// The plan at one boundary: 200 screens with 200 scheduled programs each,
// what every screen starts and stops playing there.

#include "schedule/Plan.h"

#include <benchmark/benchmark.h>

#include <QList>

#include <random>

namespace {

using namespace lumivex;

// Builds `count` screens of `programs` programs each, from a fixed seed of 24, so every run gets
// the same plans. Ids count up from 1 across all screens, so no two programs share one.
QList<QList<PlanProgram>> screens(int count, int programs) {
    std::mt19937 random(24);
    QList<QList<PlanProgram>> all;
    qint64 id = 1;
    for (int s = 0; s < count; ++s) {
        QList<PlanProgram> list;
        for (int p = 0; p < programs; ++p) {
            Schedule schedule;
            // Always between 1 and 127, so never zero.
            schedule.days = 1 + int(random() % 127);
            schedule.from = int(random() % 96) * 15;
            // `from` is a multiple of 15 below 1440, and `to` wraps modulo 1440, so it can fall
            // before `from`. For example, from 1425 plus 40 steps of 15 gives (1425 + 600) % 1440
            // = 585.
            schedule.to = (*schedule.from + 15 * (1 + int(random() % 40))) % 1440;
            // Every fifth program (p = 0, 5, 10, …) gets a date window. Its first day is up to 199
            // days after 2027-01-01, and its last day is 0 to 199 days after that.
            if (p % 5 == 0) {
                schedule.firstDay = QDate(2027, 1, 1).addDays(random() % 200);
                schedule.lastDay = schedule.firstDay->addDays(random() % 200);
            }
            // Programs 0, 50, 100 and 150 are exclusive, so 4 of the 200 on each screen.
            schedule.exclusive = p % 50 == 0;
            list.append({id++, p, schedule});
        }
        all.append(list);
    }
    return all;
}

// For each screen, this compares the programs playing one unit before the boundary with those
// playing at it. It adds the ids that start and the ids that stop.
void BM_PlanAtBoundary(benchmark::State& state) {
    const auto all = screens(int(state.range(0)), int(state.range(1)));
    // Monday 2027-05-03 07:00 local time.
    const qint64 boundary = localclock::instantOf(localclock::wallOf(QDate(2027, 5, 3), 7 * 3600));
    qsizetype changed = 0;
    for (auto _ : state) {
        // The count is reset on each pass, so the counter reports a single pass over all screens.
        changed = 0;
        for (const QList<PlanProgram>& programs : all) {
            const QList<qint64> before = playingAt(programs, boundary - 1);
            const QList<qint64> now = playingAt(programs, boundary);
            for (const qint64 id : now) {
                changed += before.contains(id) ? 0 : 1;
            }
            for (const qint64 id : before) {
                changed += now.contains(id) ? 0 : 1;
            }
        }
        benchmark::DoNotOptimize(changed);
    }
    state.counters["changes"] = double(changed);
}
BENCHMARK(BM_PlanAtBoundary)->Args({200, 200})->Unit(benchmark::kMillisecond);

// A year of changes of one screen: what the service's enforcement walks.
void BM_YearOfChanges(benchmark::State& state) {
    const auto all = screens(1, int(state.range(0)));
    // One screen of 20 programs, walked from local midnight of 2027-01-01 to 365 × 86400 later.
    const qint64 from = localclock::instantOf(localclock::wallOf(QDate(2027, 1, 1), 0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(changesBetween(all[0], from, from + 365 * 86400));
    }
}
BENCHMARK(BM_YearOfChanges)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
