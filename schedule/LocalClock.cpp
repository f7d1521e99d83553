#include "schedule/LocalClock.h"

#include <QTime>

#include <algorithm>

namespace lumivex::localclock {

namespace {

WallTime wallAt(qint64 instant) { return instant + offsetAt(instant); }

}  // namespace

int offsetAt(qint64 instant) { return QDateTime::fromSecsSinceEpoch(instant, Qt::LocalTime).offsetFromUtc(); }

// Zones change their offset at most once within a day around any instant, so
// the offsets a day before and a day after the wall time give the only two
// candidates.
qint64 instantOf(WallTime wall) {
    const qint64 before = wall - offsetAt(wall - 86400);
    const qint64 after = wall - offsetAt(wall + 86400);
    const qint64 lo = std::min(before, after);
    const qint64 hi = std::max(before, after);
    if (wallAt(lo) == wall) {
        return lo;  // also the first pass of a repeated hour
    }
    if (wallAt(hi) == wall) {
        return hi;
    }
    // In a skipped hour: the first instant after the gap, where the clock
    // jumps past the wall time.
    qint64 a = lo;
    qint64 b = hi;
    while (b - a > 1) {
        const qint64 mid = a + (b - a) / 2;
        if (wallAt(mid) >= wall) {
            b = mid;
        } else {
            a = mid;
        }
    }
    return b;
}

WallTime reached(qint64 instant) {
    const int now = offsetAt(instant);
    const int dayBefore = offsetAt(instant - 86400);
    if (dayBefore <= now) {
        return instant + now;
    }
    // The clock went back within the last day: find when, and hold the time
    // it showed just before while the repeated hour lasts.
    qint64 a = instant - 86400;  // offset still the earlier one
    qint64 b = instant;          // offset already the later one
    while (b - a > 1) {
        const qint64 mid = a + (b - a) / 2;
        if (offsetAt(mid) == now) {
            b = mid;
        } else {
            a = mid;
        }
    }
    return std::max(instant + now, wallAt(b - 1));
}

QString wallText(WallTime wall) {
    const int s = secondsIntoDay(wall);
    return QDate::fromJulianDay(julianDayOf(wall)).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           QTime(s / 3600, (s / 60) % 60).toString(QStringLiteral("HH:mm"));
}

bool parseWall(const QString& text, WallTime* wall) {
    // Read as a plain date and time: the clock's own gaps do not matter here.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        return false;
    }
    const QDate day = QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(parts[1], QStringLiteral("HH:mm"));
    if (!day.isValid() || !time.isValid()) {
        return false;
    }
    *wall = wallOf(day, time.msecsSinceStartOfDay() / 1000);
    return true;
}

}  // namespace lumivex::localclock
