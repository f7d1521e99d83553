/*
 * Checks a Schedule for the problems ScheduleProblem names, and converts its days, minutes and
 * date range to and from text. Each parser gives nothing or false on any malformed part, never a
 * partial result. The day mask uses bit i for kDayNames[i], Monday first, and dayRuns groups its
 * set bits into the runs that daysText abbreviates.
 */
#include "schedule/Schedule.h"

#include <QStringList>

namespace lumivex {


namespace {

const char* const kDayNames[7] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

std::optional<int> dayIndex(const QString& name) {
    for (int i = 0; i < 7; ++i) {
        if (name == QLatin1String(kDayNames[i])) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<QDate> parseDay(const QString& text) {
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        return std::nullopt;
    }
    return d;
}

}  // namespace

QList<std::pair<int, int>> dayRuns(int days) {
    QList<std::pair<int, int>> runs;
    for (int i = 0; i < 7; ++i) {
        if (!(days & (1 << i))) {
            continue;
        }
        // A day extends the previous run only when the day before it was that run's last, so
        // Sunday never joins Monday: mon,tue,wed,fri gives {0,2},{4,4}.
        if (!runs.isEmpty() && runs.last().second == i - 1) {
            runs.last().second = i;
        } else {
            runs.append({i, i});
        }
    }
    return runs;
}


// Checks run in a fixed order and the first problem found is returned: no days together with equal
// times reports NoDays.
ScheduleProblem checkSchedule(const Schedule& s) {
    if ((s.days & Schedule::kEveryDay) == 0) {
        return ScheduleProblem::NoDays;
    }
    if (s.from.has_value() != s.to.has_value()) {
        return ScheduleProblem::HalfWindow;
    }
    if (s.hasWindow()) {
        if (*s.from < 0 || *s.from >= 1440 || *s.to < 0 || *s.to >= 1440) {
            return ScheduleProblem::TimeOutOfRange;
        }
        if (*s.from == *s.to) {
            return ScheduleProblem::EqualTimes;
        }
    }
    if (s.firstDay && s.lastDay && *s.lastDay < *s.firstDay) {
        return ScheduleProblem::DatesReversed;
    }
    return ScheduleProblem::None;
}

std::optional<int> parseDays(const QString& text) {
    int days = 0;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& raw : parts) {
        const QString part = raw.trimmed().toLower();
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            const auto d = dayIndex(part);
            if (!d) {
                return std::nullopt;
            }
            days |= 1 << *d;
            continue;
        }
        const auto first = dayIndex(part.left(dash));
        const auto last = dayIndex(part.mid(dash + 1));
        if (!first || !last) {
            return std::nullopt;
        }
        // A range walks forward modulo 7, so it can wrap: fri-mon sets fri, sat, sun and mon, and
        // a range with equal ends sets one day.
        for (int i = *first;; i = (i + 1) % 7) {
            days |= 1 << i;
            if (i == *last) {
                break;
            }
        }
    }
    // Never 0 here: the text has at least one part and each accepted part sets a bit.
    return days;
}

QString daysText(int days) {
    QStringList out;
    for (const auto& [first, last] : dayRuns(days)) {
        // Only runs of three or more become ranges; parseDays("fri-mon") prints back as
        // "mon,fri-sun", since runs do not wrap.
        if (last - first >= 2) {
            out << QStringLiteral("%1-%2").arg(QLatin1String(kDayNames[first]), QLatin1String(kDayNames[last]));
        } else {
            for (int i = first; i <= last; ++i) {
                out << QLatin1String(kDayNames[i]);
            }
        }
    }
    return out.join(QLatin1Char(','));
}

std::optional<int> parseMinute(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    // Hours take one or two digits and minutes exactly two, so "7:05" gives 425 but "7:5" is
    // refused.
    if (parts.size() != 2 || parts[0].isEmpty() || parts[0].size() > 2 || parts[1].size() != 2) {
        return std::nullopt;
    }
    bool okH = false;
    bool okM = false;
    const int h = parts[0].toInt(&okH);
    const int m = parts[1].toInt(&okM);
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59) {
        return std::nullopt;
    }
    return h * 60 + m;
}

QString minuteText(int minute) {
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

bool parseDateRange(const QString& text, std::optional<QDate>* first, std::optional<QDate>* last) {
    const QString t = text.trimmed();
    const qsizetype dots = t.indexOf(QStringLiteral(".."));
    const QString a = dots < 0 ? t : t.left(dots);
    const QString b = dots < 0 ? t : t.mid(dots + 2);
    std::optional<QDate> f;
    std::optional<QDate> l;
    if (!a.isEmpty() && !(f = parseDay(a))) {
        return false;
    }
    if (!b.isEmpty() && !(l = parseDay(b))) {
        return false;
    }
    // Without "..", both halves are the whole text and name one day for both ends. ".." may leave
    // either end open, or both for no limit. The order of the days is not checked here.
    if (dots < 0 && !f) {
        return false;
    }
    *first = f;
    *last = l;
    return true;
}

QString dateRangeText(const std::optional<QDate>& first, const std::optional<QDate>& last) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    // ".." is always written, so a single day comes out as "A..A", which parseDateRange reads back
    // unchanged.
    return (first ? first->toString(format) : QString()) + QStringLiteral("..") +
           (last ? last->toString(format) : QString());
}

}  // namespace lumivex
