#pragma once

// The machine's local clock as schedules read it. Instants are seconds since
// 1970 UTC; a wall time is what the local clock shows, counted the same way
// (days since 1970-01-01 times 86400 plus the seconds into the day).
//
// Around a change of daylight saving time the clock skips or repeats an
// hour. A schedule's time is reached at the first instant at which the clock
// shows it or a later time: a time in a skipped hour is reached at the end
// of the gap, and a time in a repeated hour only in its first pass.

#include <QDate>
#include <QDateTime>

namespace lumivex::localclock {

using WallTime = qint64;

// Seconds east of UTC of the local time at the instant (the platform's
// zone rules, which follow TZ).
int offsetAt(qint64 instant);

// The first instant at which the clock shows `wall` or later.
qint64 instantOf(WallTime wall);
// The latest time the clock has shown up to the instant: the clock itself,
// except in a repeated hour, where it stays at the last moment before the
// clock went back. instant >= instantOf(w) exactly when reached(instant) >= w.
WallTime reached(qint64 instant);

// Conversions of wall times.
constexpr qint64 kEpochJulianDay = 2440588;
inline WallTime wallOf(const QDate& day, int secondsIntoDay) {
    return (day.toJulianDay() - kEpochJulianDay) * 86400 + secondsIntoDay;
}
// The day (as a Julian day number) and the seconds into it.
inline qint64 julianDayOf(WallTime wall) {
    return (wall >= 0 ? wall / 86400 : (wall - 86399) / 86400) + kEpochJulianDay;
}
inline int secondsIntoDay(WallTime wall) { return int(wall - (julianDayOf(wall) - kEpochJulianDay) * 86400); }
// "yyyy-MM-dd HH:mm" of a wall time.
QString wallText(WallTime wall);
// Reads "yyyy-MM-dd HH:mm"; false when it is not one.
bool parseWall(const QString& text, WallTime* wall);

}  // namespace lumivex::localclock
