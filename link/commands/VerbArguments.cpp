/*
 * Turns command-line argument strings into checked values for the card-command verbs, returning an
 * empty optional on bad input. The schedule parsers build on number and clockTime through the
 * period and group helpers, and write a message into `error` for some failures. twoDigits and flag
 * format values for printouts.
 */
#include "link/commands/VerbArguments.h"

#include <QRegularExpression>

namespace lumivex::verbs {

std::optional<int> number(const QString& text, int min, int max) {
    bool ok = false;
    // Text that is not a whole number leaves ok false; number("300", 1, 250) gives nothing and
    // number("7", 1, 250) gives 7.
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max) {
        return std::nullopt;
    }
    return v;
}

std::optional<int> stepped(std::optional<int> value, int step) {
    // An empty input stays empty; with step 16, 48 stays 48 and 40 becomes nothing.
    return value && *value % step == 0 ? value : std::nullopt;
}

std::optional<std::pair<int, int>> clockTime(const QString& text) {
    // Allows one- or two-digit hours but exactly two minute digits, so "7:05" passes and "7:5"
    // fails; the ranges are checked afterwards.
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

namespace {

// "HH:MM=LEVEL" or "-" for an unchecked period.
std::optional<ScheduleEntry> period(const QString& text) {
    if (text == QStringLiteral("-")) {
        return ScheduleEntry{};
    }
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

}  // namespace

// The mode word and the argument count must match together; "auto 5" or a bare "fixed" falls
// through to the usage message.
std::optional<BrightnessSchedule> brightness(const QStringList& a, QString* error) {
    BrightnessSchedule s;
    const QString mode = a.value(0);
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
    if (mode == QStringLiteral("schedule") && a.size() >= 2 && a.size() <= 5) {
        s.mode = BrightnessSchedule::Mode::ByPeriod;
        // Arguments 1 to 4 fill periods 0 to 3 in order; later slots keep their default entries.
        for (qsizetype k = 1; k < a.size(); ++k) {
            const auto p = period(a[k]);
            if (!p) {
                *error = QStringLiteral("a period is HH:MM=LEVEL (level 1 to 250) or -: %1").arg(a[k]);
                return std::nullopt;
            }
            s.periods[std::size_t(k - 1)] = *p;
        }
        return s;
    }
    *error = QStringLiteral("brightness is: fixed LEVEL | auto | schedule HH:MM=LEVEL|- (up to four)");
    return std::nullopt;
}

// Splitting on '-' must give exactly two times, on then off; a bare "-" is an unchecked group.
std::optional<PowerSchedule::Group> powerGroup(const QString& text) {
    if (text == QStringLiteral("-")) {
        return PowerSchedule::Group{};
    }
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
    // Only the single word "off" turns the schedule off; "off" with more words fails.
    if (a == QStringList{QStringLiteral("off")}) {
        s.automatic = false;
        return s;
    }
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
    // Here `error` is left untouched, so the caller falls back to its usage text.
    return std::nullopt;
}

std::optional<int> digit(const QString& text, int min, int max) {
    return text.size() == 1 ? number(text, min, max) : std::nullopt;
}

std::optional<char> code(const QString& text) {
    // Accepts one character from '!' to '~'; space and non-ASCII fail.
    if (text.size() != 1 || text[0].unicode() < 0x21 || text[0].unicode() > 0x7E) {
        return std::nullopt;
    }
    return char(text[0].unicode());
}

// Zero-pads to two digits: 7 becomes "07", while 12 stays "12".
QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace lumivex::verbs
