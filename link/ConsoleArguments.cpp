/*
 * Parses operator-typed console arguments into card schedule values and returns an empty optional
 * when any piece is malformed. The parsers build on each other: number checks ranges, clockTime
 * uses number, and period and powerGroup use clockTime. brightness and powerSchedule combine these
 * over a whole argument list and write a one-line reason through their error pointer, which they
 * dereference on every failure path.
 */
#include "link/ConsoleArguments.h"

#include <QRegularExpression>

namespace lumivex::console {

// A whole number from min to max, nothing otherwise.
std::optional<int> number(const QString& text, int min, int max) {
    bool ok = false;
    const int v = text.toInt(&ok);
    // A non-numeric or empty text fails ok. The bounds are inclusive, so number("250", 1, 250)
    // gives 250 and "251" gives nothing.
    if (!ok || v < min || v > max) {
        return std::nullopt;
    }
    return v;
}

// "HH:MM" (hour 0-23, minute 0-59).
std::optional<std::pair<int, int>> clockTime(const QString& text) {
    // Takes one or two hour digits and exactly two minute digits, so "7:05" matches while "7:5"
    // and "07:05:00" do not. The hour and minute ranges are checked afterwards by number.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const auto hour = number(m.captured(1), 0, 23);
    const auto minute = number(m.captured(2), 0, 59);
    if (!hour || !minute) {
        return std::nullopt;
    }
    return std::pair{*hour, *minute};
}

// "HH:MM=LEVEL" or "-" for an unchecked period.
std::optional<ScheduleEntry> period(const QString& text) {
    if (text == QStringLiteral("-")) {
        return ScheduleEntry{};
    }
    // The text is split at the first '='. For "06:30=120" the time is "06:30" and the level is
    // "120". A second '=' ends up in the level text and makes number fail.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return std::nullopt;
    }
    const auto time = clockTime(text.left(eq));
    const auto level = number(text.mid(eq + 1), 1, 250);
    if (!time || !level) {
        return std::nullopt;
    }
    return ScheduleEntry{true, time->first, time->second, *level};
}

// fixed LEVEL | auto | schedule (HH:MM=LEVEL | -)... (up to four periods in
// period order; missing ones unchecked).
std::optional<BrightnessSchedule> brightness(const QStringList& a, QString* error) {
    BrightnessSchedule s;
    const QString mode = a.value(0);
    // Each form needs its exact argument count: "fixed 80" passes, but "fixed" alone or "auto 5"
    // falls through to the usage error at the end.
    if (mode == QStringLiteral("fixed") && a.size() == 2) {
        const auto level = number(a[1], 1, 250);
        if (!level) {
            *error = QStringLiteral("the fixed level is a number from 1 to 250");
            return std::nullopt;
        }
        s.mode = BrightnessSchedule::Mode::Fixed;
        s.level = *level;
        return s;
    }
    if (mode == QStringLiteral("auto") && a.size() == 1) {
        s.mode = BrightnessSchedule::Mode::Automatic;
        return s;
    }
    // Takes one to four period arguments after the word. Slots beyond those given keep their
    // default-constructed value.
    if (mode == QStringLiteral("schedule") && a.size() >= 2 && a.size() <= 5) {
        s.mode = BrightnessSchedule::Mode::ByPeriod;
        for (qsizetype k = 1; k < a.size(); ++k) {
            const auto p = period(a[k]);
            if (!p) {
                *error = QStringLiteral("a period is HH:MM=LEVEL (level 1 to 250) or -: %1").arg(a[k]);
                return std::nullopt;
            }
            // Argument k fills slot k-1. So "schedule - 18:00=50" leaves slot 0 as the unchecked
            // entry from "-" and sets slot 1 to 18:00 at level 50.
            s.periods[std::size_t(k - 1)] = *p;
        }
        return s;
    }
    *error = QStringLiteral("brightness is: fixed LEVEL | auto | schedule HH:MM=LEVEL|- (up to four)");
    return std::nullopt;
}

// "HH:MM-HH:MM" (power on, power off) or "-" for an unchecked group.
std::optional<PowerSchedule::Group> powerGroup(const QString& text) {
    if (text == QStringLiteral("-")) {
        return PowerSchedule::Group{};
    }
    // Splitting on '-' gives two clock parts for "08:00-22:00". Any other number of parts fails,
    // and "-" alone has already been handled above.
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const auto on = clockTime(parts[0]);
    const auto off = clockTime(parts[1]);
    if (!on || !off) {
        return std::nullopt;
    }
    return PowerSchedule::Group{true, on->first, on->second, off->first, off->second};
}

std::optional<PowerSchedule> powerSchedule(const QStringList& a, QString* error) {
    PowerSchedule s;
    // Only the single word "off" is accepted here; the groups stay default-constructed.
    if (a == QStringList{QStringLiteral("off")}) {
        s.automatic = false;
        return s;
    }
    // "on" needs exactly two group arguments, each a range or "-". Group 1 fills slot 0 and group
    // 2 fills slot 1.
    if (a.size() == 3 && a[0] == QStringLiteral("on")) {
        s.automatic = true;
        for (int g = 0; g < 2; ++g) {
            const auto group = powerGroup(a[g + 1]);
            if (!group) {
                *error = QStringLiteral("a group is HH:MM-HH:MM or -: %1").arg(a[g + 1]);
                return std::nullopt;
            }
            s.groups[std::size_t(g)] = *group;
        }
        return s;
    }
    *error = QStringLiteral("the power schedule is: off | on HH:MM-HH:MM|- HH:MM-HH:MM|-");
    return std::nullopt;
}

}  // namespace lumivex::console
