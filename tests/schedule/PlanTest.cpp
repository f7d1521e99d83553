// The plan: which programs play at a time, and when that changes, on the
// local clock of a zone with daylight saving time.

#include "schedule/Plan.h"
#include "tests/schedule/LocalZone.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using test::LocalZone;

// Parses an ISO-8601 UTC text such as 2027-03-28T01:00:00Z into seconds since the epoch, the unit
// the plan functions take and return.
qint64 utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

// The instant at which the local clock first shows "yyyy-MM-dd HH:mm".
qint64 local(const char* text) {
    localclock::WallTime wall = 0;
    // A text that does not parse fails the current test, but the helper still returns, with the
    // instant of the zero wall time.
    EXPECT_TRUE(localclock::parseWall(QString::fromLatin1(text), &wall)) << text;
    return localclock::instantOf(wall);
}

Schedule window(const char* days, const char* from, const char* to) {
    Schedule s;
    // The days text must parse, because the optional is dereferenced unchecked. A null from leaves
    // from and to unset, which gives a whole-day schedule; to is read only when from is given.
    s.days = *parseDays(QString::fromLatin1(days));
    if (from) {
        s.from = parseMinute(QString::fromLatin1(from));
        s.to = parseMinute(QString::fromLatin1(to));
    }
    return s;
}

Schedule dated(Schedule s, const char* range) {
    // The parse result is ignored. An open side such as "..2027-03-31" sets only one bound, and a
    // single date, as DaylightSavingDays passes, limits the schedule to that one day.
    parseDateRange(QString::fromLatin1(range), &s.firstDay, &s.lastDay);
    return s;
}

TEST(LocalClockTest, SkippedAndRepeatedHours) {
    struct Case {
        const char* zone;
        const char* wall;
        const char* instant;  // the first instant the clock shows it or later
    };
    // Berlin is UTC+1 in winter and UTC+2 in summer, so 12:00 in January is 11:00Z. The skipped
    // 02:30 maps to 01:00Z, which the clock shows as 03:00. The repeated 02:30 maps to its first
    // pass at 00:30Z. New York does the same at UTC-4 and UTC-5.
    const Case cases[] = {
        {"Europe/Berlin", "2027-01-10 12:00", "2027-01-10T11:00:00Z"},
        {"Europe/Berlin", "2027-03-28 02:30", "2027-03-28T01:00:00Z"},  // skipped: end of the gap
        {"Europe/Berlin", "2027-03-28 03:00", "2027-03-28T01:00:00Z"},
        {"Europe/Berlin", "2027-10-31 02:30", "2027-10-31T00:30:00Z"},  // repeated: first pass
        {"Europe/Berlin", "2027-10-31 03:00", "2027-10-31T02:00:00Z"},
        {"America/New_York", "2027-03-14 02:15", "2027-03-14T07:00:00Z"},
        {"America/New_York", "2027-11-07 01:30", "2027-11-07T05:30:00Z"},
        {"America/New_York", "2027-11-07 02:00", "2027-11-07T07:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.wall);
        LocalZone zone(c.zone);
        EXPECT_EQ(local(c.wall), utc(c.instant));
    }
    // In the repeated hour the clock counts as still at the moment before it
    // went back.
    LocalZone berlin("Europe/Berlin");
    // 01:30Z is the second pass through 02:30, after the clock went back at 01:00Z, so the reached
    // wall time stays at 02:59. An hour later, at 02:30Z, the clock reads 03:30 as usual.
    EXPECT_EQ(localclock::wallText(localclock::reached(utc("2027-10-31T01:30:00Z"))), "2027-10-31 02:59");
    EXPECT_EQ(localclock::wallText(localclock::reached(utc("2027-10-31T02:30:00Z"))), "2027-10-31 03:30");
}

TEST(PlanTest, WhatPlaysAtATime) {
    struct Case {
        const char* name;
        Schedule schedule;
        const char* at;  // local time
        bool plays;
    };
    const Schedule breakfast = window("mon-fri", "07:00", "10:30");
    const Schedule night = window("fri", "22:00", "02:00");
    const Schedule quarter = dated(window("mon-sun", nullptr, nullptr), "2027-01-01..2027-03-31");
    const Schedule lateQuarter = dated(window("mon-sun", "22:00", "02:00"), "..2027-03-31");
    const Schedule campaign = dated(window("mon-sun", nullptr, nullptr), "2027-06-01..");
    // 2027-01-04 is a Monday and 2027-01-08 a Friday. Starts are inclusive and ends exclusive, so
    // 10:29 plays and 10:30 does not. A crossing window belongs to the day it starts: Friday 22:00
    // runs into Saturday 01:59, but Friday 01:00 would need a Thursday start. A date range limits
    // start days, so lateQuarter's window that started on 2027-03-31 still plays at 01:00 on
    // 2027-04-01.
    const Case cases[] = {
        {"before the window", breakfast, "2027-01-04 06:59", false},
        {"window start", breakfast, "2027-01-04 07:00", true},
        {"last minute", breakfast, "2027-01-04 10:29", true},
        {"window end", breakfast, "2027-01-04 10:30", false},
        {"day not listed", breakfast, "2027-01-09 08:00", false},
        {"crossing, evening of a listed day", night, "2027-01-08 23:00", true},
        {"crossing, next morning", night, "2027-01-09 01:59", true},
        {"crossing ends", night, "2027-01-09 02:00", false},
        {"crossing, evening of the next day", night, "2027-01-09 22:30", false},
        {"crossing, morning of a listed day", night, "2027-01-08 01:00", false},
        {"day before the range", quarter, "2026-12-31 23:59", false},
        {"first day of the range", quarter, "2027-01-01 00:00", true},
        {"last day of the range", quarter, "2027-03-31 23:59", true},
        {"after the range", quarter, "2027-04-01 00:00", false},
        {"started on the last day", lateQuarter, "2027-04-01 01:00", true},
        {"starts after the last day", lateQuarter, "2027-04-01 22:30", false},
        {"open end", campaign, "2099-01-01 12:00", true},
        {"open end, before", campaign, "2027-05-31 23:59", false},
    };
    // The same wall times are checked in two zones with different offsets and clock-change dates.
    // None of the cases falls on a clock change.
    for (const char* zoneName : {"Europe/Berlin", "America/New_York"}) {
        LocalZone zone(zoneName);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zoneName) + ": " + c.name);
            // This is a single program numbered 7, and playingAt answers with program numbers.
            const QList<PlanProgram> programs{{7, 3, c.schedule}};
            EXPECT_EQ(playingAt(programs, local(c.at)), c.plays ? QList<qint64>{7} : QList<qint64>{});
        }
    }
}

TEST(PlanTest, ExclusiveProgramsSilenceTheOthers) {
    LocalZone zone("Europe/Berlin");
    Schedule lunch = window("mon-sun", "12:00", "13:00");
    lunch.exclusive = true;
    Schedule offer = window("mon-sun", "12:30", "14:00");
    offer.exclusive = true;
    const Schedule evening = window("mon-sun", "12:45", "18:00");
    // Listed out of number order: the plan gives number order.
    const QList<PlanProgram> programs{{4, 9, offer}, {1, 0, std::nullopt}, {2, 1, lunch}, {3, 5, evening}};
    EXPECT_EQ(playingAt(programs, local("2027-05-03 11:00")), (QList<qint64>{1}));
    // At 12:50 both exclusive windows hold and play together. They silence program 1 and also the
    // non-exclusive evening window that began at 12:45.
    EXPECT_EQ(playingAt(programs, local("2027-05-03 12:50")), (QList<qint64>{2, 4}));
    EXPECT_EQ(playingAt(programs, local("2027-05-03 13:30")), (QList<qint64>{4}));
    EXPECT_EQ(playingAt(programs, local("2027-05-03 14:00")), (QList<qint64>{1, 3}));

    // Evening's start at 12:45 yields no change because lunch and offer silence it. It appears
    // only at 14:00, when offer ends. At one instant stops are listed before starts, and starts
    // come in number order.
    const auto changes = changesBetween(programs, local("2027-05-03 11:00"), local("2027-05-03 15:00"));
    const QList<PlanChange> expected{
        {local("2027-05-03 12:00"), 1, false}, {local("2027-05-03 12:00"), 2, true},
        {local("2027-05-03 12:30"), 4, true},  {local("2027-05-03 13:00"), 2, false},
        {local("2027-05-03 14:00"), 4, false}, {local("2027-05-03 14:00"), 1, true},
        {local("2027-05-03 14:00"), 3, true},
    };
    EXPECT_EQ(changes, expected);
}

// Days on which the clock changes: every window starts and ends once.
TEST(PlanTest, DaylightSavingDays) {
    struct Case {
        const char* zone;
        const char* from;
        const char* to;
        const char* day;
        const char* start;  // expected instants, UTC
        const char* end;
    };
    // Berlin skips 02:00-03:00 on 2027-03-28 and repeats it on 2027-10-31. New York skips
    // 02:00-03:00 on 2027-03-14 and repeats 01:00-02:00 on 2027-11-07. A skipped edge moves to the
    // end of the gap. A repeated one takes its first pass, so 02:15-02:45 plays once, from 00:15Z
    // to 00:45Z, and 01:00-03:00 on 2027-10-31 lasts three real hours.
    const Case cases[] = {
        {"Europe/Berlin", "02:30", "04:00", "2027-03-28", "2027-03-28T01:00:00Z", "2027-03-28T02:00:00Z"},
        {"Europe/Berlin", "01:00", "02:30", "2027-03-28", "2027-03-28T00:00:00Z", "2027-03-28T01:00:00Z"},
        {"Europe/Berlin", "02:15", "02:45", "2027-10-31", "2027-10-31T00:15:00Z", "2027-10-31T00:45:00Z"},
        {"Europe/Berlin", "01:00", "03:00", "2027-10-31", "2027-10-30T23:00:00Z", "2027-10-31T02:00:00Z"},
        {"Europe/Berlin", "23:00", "02:30", "2027-10-30", "2027-10-30T21:00:00Z", "2027-10-31T00:30:00Z"},
        {"America/New_York", "02:30", "03:30", "2027-03-14", "2027-03-14T07:00:00Z", "2027-03-14T07:30:00Z"},
        {"America/New_York", "01:30", "01:45", "2027-11-07", "2027-11-07T05:30:00Z", "2027-11-07T05:45:00Z"},
        {"America/New_York", "00:00", "01:30", "2027-11-07", "2027-11-07T04:00:00Z", "2027-11-07T05:30:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.day + " " + c.from + "-" + c.to);
        LocalZone zone(c.zone);
        const QList<PlanProgram> programs{{5, 0, dated(window("mon-sun", c.from, c.to), c.day)}};
        // The range starts a day before the expected start and spans three days, so it takes in
        // the neighbouring days, which the single-date range must keep empty.
        const qint64 from = utc(c.start) - 86400;
        const auto changes = changesBetween(programs, from, from + 3 * 86400);
        const QList<PlanChange> expected{{utc(c.start), 5, true}, {utc(c.end), 5, false}};
        EXPECT_EQ(changes, expected);
        // The plan at each instant agrees with the changes.
        for (qint64 t = from; t < from + 3 * 86400; t += 300) {
            const bool plays = t >= utc(c.start) && t < utc(c.end);
            ASSERT_EQ(playingAt(programs, t), plays ? QList<qint64>{5} : QList<qint64>{}) << t;
        }
        // nextBoundary looks strictly after its first argument. From the start it finds the end,
        // and from the end it finds nothing before the limit.
        EXPECT_EQ(nextBoundary(programs, from, from + 3 * 86400), utc(c.start));
        EXPECT_EQ(nextBoundary(programs, utc(c.start), from + 3 * 86400), utc(c.end));
        EXPECT_EQ(nextBoundary(programs, utc(c.end), from + 3 * 86400), std::nullopt);
    }
}

// Over a year of a weekly schedule the changes alternate and agree with the
// plan at every boundary, across both clock changes.
TEST(PlanTest, AYearOfChangesAgreesWithThePlan) {
    LocalZone zone("Europe/Berlin");
    // The weekend window runs from 09:00 to 01:00 the next morning, so Sunday's ends at Monday
    // 01:00, before Monday's 07:00 window; the two schedules never overlap.
    Schedule weekend = window("sat,sun", "09:00", "01:00");
    weekend.exclusive = true;
    const QList<PlanProgram> programs{
        {1, 0, std::nullopt}, {2, 1, window("mon-fri", "07:00", "10:30")}, {3, 4, weekend}};
    // 2027 begins on a Friday, so its 365 days hold 52 full weeks plus one Friday. That gives the
    // 261 weekdays and 104 weekend days counted at the end.
    const qint64 from = local("2027-01-01 00:00");
    const qint64 to = local("2028-01-01 00:00");
    const auto changes = changesBetween(programs, from, to);
    // The changes are replayed onto the plan at the start of the year. A start of a program
    // already playing, or a stop of one not playing, fails at once.
    QList<qint64> playing = playingAt(programs, from);
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const PlanChange& c = changes[i];
        if (c.starts) {
            ASSERT_FALSE(playing.contains(c.id));
            playing.append(c.id);
        } else {
            ASSERT_TRUE(playing.removeOne(c.id));
        }
        if (i + 1 < changes.size() && changes[i + 1].at == c.at) {
            continue;  // the other changes of the same instant first
        }
        QList<qint64> expected = playingAt(programs, c.at);
        // playingAt answers in number order while the replay appends in change order, so both
        // lists are sorted before comparing.
        std::sort(expected.begin(), expected.end());
        QList<qint64> mine = playing;
        std::sort(mine.begin(), mine.end());
        ASSERT_EQ(mine, expected) << localclock::wallText(localclock::reached(c.at)).toStdString();
    }
    // 261 weekday windows (a start and an end each) and 104 weekend windows
    // (program 1 stops and 3 starts, and the reverse).
    EXPECT_EQ(changes.size(), 2 * 261 + 4 * 104);
}

}  // namespace
}  // namespace lumivex
