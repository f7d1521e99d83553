// lumivex-cli schedule and plan, as a script uses them.

#include "schedule/ScheduleTables.h"
#include "tests/support/Cli.h"
#include "tests/support/TestStore.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using test::CliOptions;
using test::CliResult;
using test::TestStore;

class ScheduleCliTest : public ::testing::Test {
protected:
    // The store is filled and closed before any test runs the command line against its folder.
    void SetUp() override {
        screen = t.addScreen(QStringLiteral("front"));
        always = t.addProgram(screen, QStringLiteral("always"), 0, 1);
        menu = t.addProgram(screen, QStringLiteral("menu"), 1, 1);
        night = t.addProgram(screen, QStringLiteral("night"), 2, 1);
        t.close();
    }

    // TZ is fixed to Europe/Berlin, so wall times and the 2027-03-28 clock change do not depend on
    // the host's zone.
    CliResult run(const QStringList& args) {
        CliOptions o;
        o.dataDir = t.folder();
        o.environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
        return test::runCli(args, o);
    }

    TestStore t;
    qint64 screen = 0;
    qint64 always = 0;
    qint64 menu = 0;
    qint64 night = 0;
};

TEST_F(ScheduleCliTest, SetPrintAndRemove) {
    const QString id = QString::number(menu);
    // A program without a schedule prints none. A set schedule prints one tab-separated key and
    // value per line.
    EXPECT_EQ(run({"schedule", id}).out, "none");
    ASSERT_EQ(run({"schedule", id, "--days", "mon-fri", "--from", "07:00", "--to", "10:30", "--dates",
                   "2027-01-01..2027-03-31", "--exclusive"})
                  .code,
              0);
    EXPECT_EQ(run({"schedule", id}).out,
              "days\tmon-fri\nfrom\t07:00\nto\t10:30\ndates\t2027-01-01..2027-03-31\nexclusive\tyes");
    // Setting again replaces the whole schedule: left-out options take their defaults.
    ASSERT_EQ(run({"schedule", id, "--dates", "..2027-03-31"}).code, 0);
    // Left-out days become mon-sun, and a missing window prints - for both from and to.
    EXPECT_EQ(run({"schedule", id}).out, "days\tmon-sun\nfrom\t-\nto\t-\ndates\t..2027-03-31\nexclusive\tno");
    ASSERT_EQ(run({"schedule", id, "--none"}).code, 0);
    EXPECT_EQ(run({"schedule", id}).out, "none");
}

TEST_F(ScheduleCliTest, RefusesWhatIsNotASchedule) {
    const QString id = QString::number(menu);
    const QList<QStringList> usage{
        {"schedule", id, "--from", "07:00", "--to", "07:00"},
        {"schedule", id, "--from", "07:00"},
        {"schedule", id, "--days", "weekdays"},
        {"schedule", id, "--from", "7", "--to", "8"},
        {"schedule", id, "--dates", "2027-04-01..2027-03-01"},
        {"schedule", id, "--none", "--exclusive"},
        {"schedule"},
        {"plan", QString::number(screen)},
        {"plan", QString::number(screen), "--at", "2027-01-04 07:00", "--from", "2027-01-04 07:00"},
        {"plan", QString::number(screen), "--at", "tomorrow"},
    };
    for (const QStringList& args : usage) {
        // Every malformed call exits 2. The calls have equal from and to, from without to, an
        // unknown day word, times not in HH:mm, or reversed dates. Others give --none with
        // --exclusive or no id. The plan calls give neither --at nor a range, both at once, or an
        // unreadable time.
        EXPECT_EQ(run(args).code, 2) << args.join(' ').toStdString();
    }
    // None of the refused calls stored anything.
    EXPECT_EQ(run({"schedule", id}).out, "none");
    // An id that names no program or screen exits 1, which is distinct from a usage error.
    EXPECT_EQ(run({"schedule", QString::number(night + 50), "--exclusive"}).code, 1);
    EXPECT_EQ(run({"plan", QString::number(screen + 50), "--at", "2027-01-04 07:00"}).code, 1);
}

TEST_F(ScheduleCliTest, PlanAtATimeAndItsChanges) {
    ASSERT_EQ(run({"schedule", QString::number(menu), "--days", "mon-fri", "--from", "07:00", "--to", "10:30"}).code,
              0);
    ASSERT_EQ(run({"schedule", QString::number(night), "--days", "sat", "--from", "22:00", "--to", "02:30",
                   "--exclusive"})
                  .code,
              0);
    const QString s = QString::number(screen);
    const QString a = QString::number(always);
    const QString m = QString::number(menu);
    const QString n = QString::number(night);
    // 2027-03-22 is a Monday, so always and menu both play; the output gives one id per line in
    // number order.
    EXPECT_EQ(run({"plan", s, "--at", "2027-03-22 08:00"}).out, a + "\n" + m);
    EXPECT_EQ(run({"plan", s, "--at", "2027-03-27 23:00"}).out, n);

    // Saturday night ends in the hour the clock skips: at 03:00 summer time.
    const CliResult changes = run({"plan", s, "--from", "2027-03-26 07:00", "--to", "2027-03-29 07:00"});
    ASSERT_EQ(changes.code, 0) << changes.err.toStdString();
    // The range includes its from, so menu's Friday start at 07:00 is listed. It excludes its to,
    // so Monday's start at 2027-03-29 07:00 is not. The night's end falls in the skipped hour and
    // shows as 03:00.
    EXPECT_EQ(changes.out, "2027-03-26 07:00\t+" + m + "\n" +  //
                               "2027-03-26 10:30\t-" + m + "\n" +  //
                               "2027-03-27 22:00\t-" + a + "\n" +  //
                               "2027-03-27 22:00\t+" + n + "\n" +  //
                               "2027-03-28 03:00\t-" + n + "\n" +  //
                               "2027-03-28 03:00\t+" + a);
}

}  // namespace
}  // namespace lumivex
