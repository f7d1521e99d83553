// The schedule's text forms and its checks.

#include "schedule/Schedule.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// Each text is parsed; valid ones are written back in canonical form, and that form must parse to
// the same mask.
TEST(ScheduleTextTest, DaysReadInListsRangesAndWrappedRanges) {
    struct Case {
        const char* text;
        std::optional<int> days;
        const char* canonical;
    };
    // Masks use bit 0 for Monday to bit 6 for Sunday; "fri-mon" wraps past Sunday to 16+32+64+1 =
    // 0x71, written back as "mon,fri-sun". Names ignore case, while full names and a dangling
    // separator are refused.
    const Case cases[] = {
        {"mon-fri", 0x1f, "mon-fri"},
        {"mon,tue,sat", 0x23, "mon,tue,sat"},
        {"fri-mon", 0x71, "mon,fri-sun"},
        {"sat,sun", 0x60, "sat,sun"},
        {"MON-sun", 0x7f, "mon-sun"},
        {"mon-wed,fri", 0x17, "mon-wed,fri"},
        {"monday", std::nullopt, ""},
        {"mon,", std::nullopt, ""},
        {"mon-", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto days = parseDays(QString::fromLatin1(c.text));
        ASSERT_EQ(days, c.days);
        if (days) {
            EXPECT_EQ(daysText(*days), QString::fromLatin1(c.canonical));
            EXPECT_EQ(parseDays(daysText(*days)), days);
        }
    }
}

TEST(ScheduleTextTest, TimesAndDateRanges) {
    // Gives minutes of the day: 7*60+5 = 425; a one-digit hour is taken, but minutes need two
    // digits.
    EXPECT_EQ(parseMinute("07:05"), 425);
    EXPECT_EQ(parseMinute("7:05"), 425);
    EXPECT_EQ(parseMinute("23:59"), 1439);
    // "24:00" and "12:60" are out of range, since valid minutes run from 0 to 1439.
    for (const char* bad : {"24:00", "12:60", "12", "12:5", "ab:cd", ""}) {
        EXPECT_EQ(parseMinute(QString::fromLatin1(bad)), std::nullopt) << bad;
    }
    EXPECT_EQ(minuteText(425), "07:05");

    std::optional<QDate> first;
    std::optional<QDate> last;
    // Each side is written through the pointers; a side left out becomes nullopt.
    ASSERT_TRUE(parseDateRange("2027-01-01..2027-03-31", &first, &last));
    EXPECT_EQ(first, QDate(2027, 1, 1));
    EXPECT_EQ(last, QDate(2027, 3, 31));
    ASSERT_TRUE(parseDateRange("..2027-03-31", &first, &last));
    EXPECT_EQ(first, std::nullopt);
    EXPECT_EQ(dateRangeText(first, last), "..2027-03-31");
    ASSERT_TRUE(parseDateRange("2027-06-01..", &first, &last));
    EXPECT_EQ(last, std::nullopt);
    // A single date sets both ends to that day.
    ASSERT_TRUE(parseDateRange("2027-06-01", &first, &last));
    EXPECT_EQ(first, last);
    // An impossible calendar date such as February 30 fails the whole range.
    EXPECT_FALSE(parseDateRange("2027-02-30..", &first, &last));
    EXPECT_FALSE(parseDateRange("yesterday", &first, &last));
}

TEST(ScheduleCheckTest, RefusesWhatCannotHold) {
    Schedule ok;
    ok.from = 600;
    // from after to is a window that crosses midnight, here 10:00 to 01:00.
    ok.to = 60;  // crosses midnight
    EXPECT_EQ(checkSchedule(ok), ScheduleProblem::None);

    Schedule equal = ok;
    equal.to = 600;
    EXPECT_EQ(checkSchedule(equal), ScheduleProblem::EqualTimes);
    Schedule half = ok;
    // One time without the other is a half window.
    half.to.reset();
    EXPECT_EQ(checkSchedule(half), ScheduleProblem::HalfWindow);
    Schedule noDays = ok;
    noDays.days = 0;
    EXPECT_EQ(checkSchedule(noDays), ScheduleProblem::NoDays);
    Schedule late = ok;
    // 1440 is one past 23:59.
    late.from = 1440;
    EXPECT_EQ(checkSchedule(late), ScheduleProblem::TimeOutOfRange);
    // A schedule with no times, so only the dates are checked.
    Schedule reversed;
    reversed.firstDay = QDate(2027, 2, 1);
    reversed.lastDay = QDate(2027, 1, 31);
    EXPECT_EQ(checkSchedule(reversed), ScheduleProblem::DatesReversed);
    reversed.lastDay = reversed.firstDay;  // a single day
    EXPECT_EQ(checkSchedule(reversed), ScheduleProblem::None);
}

}  // namespace
}  // namespace lumivex
