#pragma once

// When a program plays (docs/schedules.md): the days on which its window
// starts, the window, the range of start days and whether it is exclusive.
// A program without a schedule always plays.

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace lumivex {

struct Schedule {
    // Bit 0 Monday .. bit 6 Sunday (Qt::DayOfWeek - 1).
    static constexpr int kEveryDay = 0x7f;

    int days = kEveryDay;
    // Minutes after midnight, 0 .. 1439; both absent for the whole day. An
    // end before the start crosses midnight into the next day.
    std::optional<int> from;
    std::optional<int> to;
    // Inclusive range of the days a window may start on; absent is open.
    std::optional<QDate> firstDay;
    std::optional<QDate> lastDay;
    bool exclusive = false;

    bool hasWindow() const { return from.has_value() && to.has_value(); }
    bool crossesMidnight() const { return hasWindow() && *from > *to; }
    bool startsOn(int weekday) const { return days & (1 << (weekday - 1)); }
    bool operator==(const Schedule&) const = default;
};

enum class ScheduleProblem {
    None,
    NoDays,          // no day of the week
    EqualTimes,      // from = to
    HalfWindow,      // from without to, or the reverse
    TimeOutOfRange,  // not a minute of the day
    DatesReversed,   // the last day before the first
};

ScheduleProblem checkSchedule(const Schedule& schedule);
// The operator's sentence for a problem and the one-line description of a
// schedule are in words/ScheduleTexts.h.

// Text forms shared by the command line, the service and the windows.
// Days: "mon,tue,sat" or ranges "mon-fri" (a range may wrap: "fri-mon");
// the canonical form joins runs of three or more days ("mon-fri,sun").
std::optional<int> parseDays(const QString& text);
QString daysText(int days);
// "HH:MM", 00:00 .. 23:59.
std::optional<int> parseMinute(const QString& text);
QString minuteText(int minute);
// "A..B", "A..", "..B" with days as yyyy-MM-dd; a single day "A" is A..A.
bool parseDateRange(const QString& text, std::optional<QDate>* first, std::optional<QDate>* last);
QString dateRangeText(const std::optional<QDate>& first, const std::optional<QDate>& last);

// Runs of consecutive days of a day mask (Monday to Sunday, no wrapping) as
// index pairs, Monday 0.
QList<std::pair<int, int>> dayRuns(int days);

}  // namespace lumivex
