// Schedules and alerts in the store, and the upgrade that adds them.

#include "schedule/ScheduleTables.h"
#include "tests/support/TestStore.h"
#include "words/StoreTexts.h"
#include "words/ScheduleTexts.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using test::TestStore;

Schedule breakfast() {
    Schedule s;
    // 0x1f sets bits 0 to 4, which the day texts write as mon-fri; the window runs from minute 420
    // (07:00) to 10*60+30 = 630 (10:30), and firstDay is left unset.
    s.days = 0x1f;
    s.from = 7 * 60;
    s.to = 10 * 60 + 30;
    s.lastDay = QDate(2027, 3, 31);
    return s;
}

TEST(ScheduleStoreTest, SetReadReplaceAndRemove) {
    TestStore t;
    const qint64 screen = t.addScreen(QStringLiteral("front"));
    const qint64 a = t.addProgram(screen, QStringLiteral("a"), 4, 1);
    const qint64 b = t.addProgram(screen, QStringLiteral("b"), 0, 2);

    // A program without a schedule yields nullopt, not a default Schedule, so "no schedule" and
    // "empty schedule" stay apart.
    EXPECT_EQ(schedules::forProgram(t.store(), a), std::nullopt);
    schedules::set(t.store(), a, breakfast());
    EXPECT_EQ(schedules::forProgram(t.store(), a), breakfast());
    Schedule exclusive;
    exclusive.exclusive = true;
    // A default Schedule with only exclusive set; setting a second one for the same program leaves
    // just the later one, as the next check proves.
    schedules::set(t.store(), a, exclusive);  // replaces
    EXPECT_EQ(schedules::forProgram(t.store(), a), exclusive);

    // planOf lists every program of the screen, scheduled or not; the unscheduled one carries a
    // nullopt schedule.
    const QList<PlanProgram> plan = schedules::planOf(t.store(), screen);
    ASSERT_EQ(plan.size(), 2);
    // b comes first although a was added first: b's item 0 sorts before a's item 4.
    EXPECT_EQ(plan[0].id, b);  // number order
    EXPECT_EQ(plan[0].schedule, std::nullopt);
    EXPECT_EQ(plan[1].id, a);
    EXPECT_EQ(plan[1].item, 4);
    EXPECT_EQ(plan[1].schedule, exclusive);
    // forScreen holds only programs that have a schedule, keyed by program id, so b is absent.
    EXPECT_EQ(schedules::forScreen(t.store(), screen).keys(), QList<qint64>{a});

    schedules::remove(t.store(), a);
    EXPECT_EQ(schedules::forProgram(t.store(), a), std::nullopt);
}

TEST(ScheduleStoreTest, RefusesBadSchedulesAndMissingPrograms) {
    TestStore t;
    const qint64 screen = t.addScreen(QStringLiteral("front"));
    const qint64 a = t.addProgram(screen, QStringLiteral("a"), 0, 1);
    Schedule equal = breakfast();
    equal.to = equal.from;
    try {
        schedules::set(t.store(), a, equal);
        // ADD_FAILURE rather than FAIL, so the check below still runs if the bad schedule was
        // stored.
        ADD_FAILURE() << "a schedule with equal times was stored";
    } catch (const StoreError& e) {
        // The operator is told the schedule's problem, not a store failure.
        EXPECT_EQ(storeErrorText(e), scheduleProblemText(ScheduleProblem::EqualTimes));
    }
    // A refused schedule leaves nothing behind for the program.
    EXPECT_EQ(schedules::forProgram(t.store(), a), std::nullopt);
    try {
        // In this fresh store, a+100 is an id no program has.
        schedules::set(t.store(), a + 100, breakfast());
        FAIL() << "a schedule for a missing program was stored";
    } catch (const StoreError& e) {
        // A missing program is told apart from a bad schedule by the error's kind.
        EXPECT_EQ(e.kind(), StoreError::Kind::ProgramGone);
    }
}

TEST(ScheduleStoreTest, ScheduleGoesWithItsProgram) {
    TestStore t;
    const qint64 screen = t.addScreen(QStringLiteral("front"));
    const qint64 a = t.addProgram(screen, QStringLiteral("a"), 0, 1);
    schedules::set(t.store(), a, breakfast());
    // Removing the program must take its schedule row with it.
    items::remove(t.store(), a);
    // A new program that takes the id again starts without a schedule.
    auto q = t.store().prepare(QStringLiteral("select count(*) as n from schedules"));
    q.next();
    EXPECT_EQ(q.integer("n"), 0);
}

TEST(ScheduleStoreTest, AlertsSurviveReopeningAndEnd) {
    TestStore t;
    AlertRow row;
    row.screens = {3, 5};
    row.text = QStringLiteral("Fire drill: leave by the east exit");
    // Times are seconds since the epoch; the alert lasts 600 of them.
    row.starts = 1'800'000'000;
    row.ends = 1'800'000'600;
    const qint64 id = alerts::insert(t.store(), row);
    // The same row inserted twice gives two alerts with distinct ids.
    const qint64 other = alerts::insert(t.store(), row);
    // Reopening makes everything below come back from storage.
    t.reopen();
    const auto open = alerts::open(t.store());
    ASSERT_EQ(open.size(), 2);
    // Open alerts come back in insertion order, so the first id leads.
    EXPECT_EQ(open[0].id, id);
    EXPECT_EQ(open[0].screens, (QList<qint64>{3, 5}));
    EXPECT_EQ(open[0].text, row.text);
    EXPECT_EQ(open[0].ends, row.ends);
    alerts::markEnded(t.store(), id);
    EXPECT_EQ(alerts::open(t.store()).size(), 1);
    // byId still finds an ended alert and reports it ended; open() no longer lists it.
    EXPECT_TRUE(alerts::byId(t.store(), id)->ended);
    EXPECT_FALSE(alerts::byId(t.store(), other)->ended);
    // Ending an id that no alert has throws instead of doing nothing.
    EXPECT_THROW(alerts::markEnded(t.store(), other + 10), StoreError);
}

// A store of the version before schedules opens, gains the tables and keeps
// its screens and programs.
TEST(ScheduleStoreTest, OlderStoreUpgradesInPlace) {
    TestStore t;
    const qint64 screen = t.addScreen(QStringLiteral("front"));
    const qint64 a = t.addProgram(screen, QStringLiteral("menu"), 2, 1);
    // Rolls the store back to the version-1 layout: the schedule trigger and tables go, the ledger
    // gets its older columns, and user_version becomes 1.
    t.store().execScript(QStringLiteral(
        "drop trigger schedules_follow_items; drop table schedules; drop table alerts; "
        "drop table ledger; create table ledger (card integer not null, number integer not null, "
        "hash text not null, acked text not null, primary key (card, number)); pragma user_version = 1"));
    // Reopening runs the upgrade from version 1 to the latest.
    t.reopen();
    EXPECT_EQ(t.store().schemaVersion(), Store::latestSchemaVersion());
    EXPECT_GE(t.store().schemaVersion(), 2);
    // Rows written before the downgrade survive the upgrade.
    EXPECT_EQ(items::byId(t.store(), a)->name, QStringLiteral("menu"));
    schedules::set(t.store(), a, breakfast());
    EXPECT_EQ(schedules::forProgram(t.store(), a), breakfast());
}

}  // namespace
}  // namespace lumivex
