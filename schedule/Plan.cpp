/*
 * Works out which programs play from their schedules and the local clock, and when that set
 * changes. Instants become wall times through localclock::reached, and every schedule test works
 * on wall times counted in days of 86400 seconds. Results go back to instants through
 * localclock::instantOf. scheduleHolds judges one schedule at one wall time, and playingAtWall
 * combines all programs. changesBetween and nextBoundary list window starts and ends day by day,
 * using dayRange, startsOnDay and windowOf.
 */
#include "schedule/Plan.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <vector>

namespace lumivex {

using localclock::WallTime;

namespace {

// Floor division, so a wall time before 1970 falls on the day before: -1 gives (-1 - 86399) /
// 86400 = -1, where plain division would give 0.
qint64 dayIndexOf(WallTime wall) { return wall >= 0 ? wall / 86400 : (wall - 86399) / 86400; }

// Whether a window starts on the day (days since 1970-01-01).
bool startsOnDay(const Schedule& s, qint64 day) {
    const qint64 jd = day + localclock::kEpochJulianDay;
    if (!(s.days & (1 << int(jd % 7)))) {  // Julian day 0 was a Monday
        return false;
    }
    // Both date limits are inclusive and compare the day a window starts, so a window crossing
    // midnight can still run into the day after lastDay.
    if (s.firstDay && jd < s.firstDay->toJulianDay()) {
        return false;
    }
    return !(s.lastDay && jd > s.lastDay->toJulianDay());
}

// The window that starts on the day, as wall times [start, end).
std::pair<WallTime, WallTime> windowOf(const Schedule& s, qint64 day) {
    const WallTime midnight = day * 86400;
    if (!s.hasWindow()) {
        return {midnight, midnight + 86400};
    }
    const WallTime start = midnight + WallTime(*s.from) * 60;
    // A window crossing midnight ends on the next day: 22:00 to 06:00 gives [midnight + 79200,
    // midnight + 108000).
    const WallTime end = midnight + WallTime(*s.to) * 60 + (s.crossesMidnight() ? 86400 : 0);
    return {start, end};
}

// The days whose windows may start or end in (from, to], clamped to the
// schedule's range of start days.
std::pair<qint64, qint64> dayRange(const Schedule& s, WallTime from, WallTime to) {
    // One day back, because the previous day's window can end inside the range, either by crossing
    // midnight or, for a whole-day schedule, at the following midnight. When the clamps leave
    // first > last, callers loop over no day.
    qint64 first = dayIndexOf(from) - 1;
    qint64 last = dayIndexOf(to);
    if (s.firstDay) {
        first = std::max(first, s.firstDay->toJulianDay() - localclock::kEpochJulianDay);
    }
    if (s.lastDay) {
        last = std::min(last, s.lastDay->toJulianDay() - localclock::kEpochJulianDay);
    }
    return {first, last};
}

// Calls `visit` with every start and end of a window in (from, to].
void forEachBoundary(const Schedule& s, WallTime from, WallTime to, const std::function<void(WallTime)>& visit) {
    const auto [first, last] = dayRange(s, from, to);
    for (qint64 day = first; day <= last; ++day) {
        if (!startsOnDay(s, day)) {
            continue;
        }
        const auto [start, end] = windowOf(s, day);
        if (start > from && start <= to) {
            visit(start);
        }
        if (end > from && end <= to) {
            visit(end);
        }
    }
}

}  // namespace

bool scheduleHolds(const Schedule& s, WallTime wall) {
    const qint64 day = dayIndexOf(wall);
    const WallTime second = wall - day * 86400;
    if (!s.hasWindow()) {
        return startsOnDay(s, day);
    }
    const WallTime from = WallTime(*s.from) * 60;
    const WallTime to = WallTime(*s.to) * 60;
    if (from < to) {
        return second >= from && second < to && startsOnDay(s, day);
    }
    // For a crossing window, the part after `from` belongs to today's window and the part before
    // `to` to the one that started the day before. With 22:00 to 06:00, Tuesday 03:00 holds only
    // when Monday is a start day.
    return (second >= from && startsOnDay(s, day)) || (second < to && startsOnDay(s, day - 1));
}

QList<qint64> playingAtWall(const QList<PlanProgram>& programs, WallTime wall) {
    std::vector<const PlanProgram*> holding;
    holding.reserve(size_t(programs.size()));
    bool exclusive = false;
    for (const PlanProgram& p : programs) {
        if (!p.schedule) {
            holding.push_back(&p);
        } else if (scheduleHolds(*p.schedule, wall)) {
            holding.push_back(&p);
            exclusive = exclusive || p.schedule->exclusive;
        }
    }
    if (exclusive) {
        // Once any holding program is exclusive, programs without a schedule and non-exclusive
        // ones drop out, even though they hold.
        std::erase_if(holding, [](const PlanProgram* p) { return !p->schedule || !p->schedule->exclusive; });
    }
    std::stable_sort(holding.begin(), holding.end(),
                     [](const PlanProgram* a, const PlanProgram* b) { return a->item < b->item; });
    QList<qint64> ids;
    ids.reserve(qsizetype(holding.size()));
    for (const PlanProgram* p : holding) {
        ids.append(p->id);
    }
    return ids;
}

QList<qint64> playingAt(const QList<PlanProgram>& programs, qint64 instant) {
    return playingAtWall(programs, localclock::reached(instant));
}

QList<PlanChange> changesBetween(const QList<PlanProgram>& programs, qint64 from, qint64 to) {
    QList<PlanChange> changes;
    if (to <= from) {
        return changes;
    }
    const WallTime wallFrom = localclock::reached(from);
    const WallTime wallTo = localclock::reached(to);
    std::vector<WallTime> walls;
    for (const PlanProgram& p : programs) {
        if (p.schedule) {
            forEachBoundary(*p.schedule, wallFrom, wallTo, [&](WallTime w) { walls.push_back(w); });
        }
    }
    std::sort(walls.begin(), walls.end());
    walls.erase(std::unique(walls.begin(), walls.end()), walls.end());

    // Order of programs for the changes at one instant.
    QHash<qint64, int> items;
    for (const PlanProgram& p : programs) {
        items.insert(p.id, p.item);
    }
    auto itemOf = [&](qint64 id) { return items.value(id); };
    // The state at `from` itself is the baseline, so a boundary not after `from` yields no change.
    QList<qint64> before = playingAtWall(programs, wallFrom);
    qint64 lastInstant = from;
    for (const WallTime w : walls) {
        // Several wall times can fall on one instant (a skipped hour).
        const qint64 instant = localclock::instantOf(w);
        if (instant <= lastInstant) {
            continue;
        }
        lastInstant = instant;
        // The plan is read at reached(instant), not at w: after a skipped hour the clock already
        // shows the end of the gap, so every boundary inside it takes effect together.
        const QList<qint64> now = playingAtWall(programs, localclock::reached(instant));
        // A boundary after which the same programs play yields nothing, such as a whole-day
        // schedule passing from one start day to the next.
        if (now == before) {
            continue;
        }
        QList<PlanChange> stops;
        QList<PlanChange> starts;
        for (const qint64 id : before) {
            if (!now.contains(id)) {
                stops.append({instant, id, false});
            }
        }
        for (const qint64 id : now) {
            if (!before.contains(id)) {
                starts.append({instant, id, true});
            }
        }
        auto byNumber = [&](const PlanChange& a, const PlanChange& b) { return itemOf(a.id) < itemOf(b.id); };
        std::stable_sort(stops.begin(), stops.end(), byNumber);
        changes << stops << starts;
        before = now;
    }
    return changes;
}

std::optional<qint64> nextBoundary(const QList<PlanProgram>& programs, qint64 after, qint64 limit) {
    if (limit <= after) {
        return std::nullopt;
    }
    const WallTime wallFrom = localclock::reached(after);
    const WallTime wallTo = localclock::reached(limit);
    std::optional<WallTime> first;
    for (const PlanProgram& p : programs) {
        if (!p.schedule) {
            continue;
        }
        // Boundaries come in day order, so the first one a day gives ends
        // the search for this program.
        const auto [firstDay, lastDay] = dayRange(*p.schedule, wallFrom, wallTo);
        for (qint64 day = firstDay; day <= lastDay; ++day) {
            if (!startsOnDay(*p.schedule, day)) {
                continue;
            }
            const auto [start, end] = windowOf(*p.schedule, day);
            // A window that has already started at wallFrom offers its end instead: with 08:00 to
            // 17:00 and wallFrom at 12:00, the candidate is 17:00. Past 17:00 neither is later,
            // and the next day is tried.
            const WallTime candidate = start > wallFrom ? start : end;
            if (candidate > wallFrom) {
                // A candidate beyond wallTo still stops the day loop for this program; it is only
                // not taken as the result.
                if (candidate <= wallTo && (!first || candidate < *first)) {
                    first = candidate;
                }
                break;
            }
        }
    }
    if (!first) {
        return std::nullopt;
    }
    // Later than `after`, since the clock had not shown it by then.
    return localclock::instantOf(*first);
}

}  // namespace lumivex
