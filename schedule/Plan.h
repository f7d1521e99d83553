#pragma once

// The plan of a screen: which of its programs play at an instant, and how
// that changes over time. A pure function of the programs' schedules and the
// time, read on the machine's local clock (schedule/LocalClock.h).

#include "schedule/LocalClock.h"
#include "schedule/Schedule.h"

#include <QList>

#include <optional>

namespace lumivex {

// A program of a screen as the plan sees it.
struct PlanProgram {
    qint64 id = -1;
    int item = 0;  // its first program number: the plan lists programs by it
    std::optional<Schedule> schedule;  // none: always plays
    int frame = 1;  // how many numbers it occupies from its first one
};

// True when a window of the schedule holds at the wall time.
bool scheduleHolds(const Schedule& schedule, localclock::WallTime wall);

// The ids of the programs that play at the wall time, in number order:
// the holding exclusive programs while any holds, else every holding
// program (a program without a schedule always holds).
QList<qint64> playingAtWall(const QList<PlanProgram>& programs, localclock::WallTime wall);
// The same at an instant.
QList<qint64> playingAt(const QList<PlanProgram>& programs, qint64 instant);

struct PlanChange {
    qint64 at = 0;  // the instant
    qint64 id = -1;
    bool starts = false;  // false: the program stops playing
    bool operator==(const PlanChange&) const = default;
};

// Every change of what plays in (from, to], by instant; at one instant the
// programs that stop come first, each group in number order.
QList<PlanChange> changesBetween(const QList<PlanProgram>& programs, qint64 from, qint64 to);

// The first instant after `after`, up to `limit`, at which a window of one of
// the programs starts or ends (what plays may change then).
std::optional<qint64> nextBoundary(const QList<PlanProgram>& programs, qint64 after, qint64 limit);

}  // namespace lumivex
