#include "schedule/Schedule.h"

#include "store/Messages.h"

#include <QStringList>

namespace lumivex {

using messages::pick;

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

// Runs of consecutive days (Monday to Sunday, no wrapping) as index pairs.
QList<std::pair<int, int>> dayRuns(int days) {
    QList<std::pair<int, int>> runs;
    for (int i = 0; i < 7; ++i) {
        if (!(days & (1 << i))) {
            continue;
        }
        if (!runs.isEmpty() && runs.last().second == i - 1) {
            runs.last().second = i;
        } else {
            runs.append({i, i});
        }
    }
    return runs;
}

}  // namespace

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

QString scheduleProblemText(ScheduleProblem problem) {
    switch (problem) {
    case ScheduleProblem::None:
        return QString();
    case ScheduleProblem::NoDays:
        return pick(QStringLiteral("请至少选择一天"), QStringLiteral("請至少選擇一天"),
                    QStringLiteral("Choose at least one day."));
    case ScheduleProblem::EqualTimes:
        return pick(QStringLiteral("开始时间与结束时间不能相同"), QStringLiteral("開始時間與結束時間不能相同"),
                    QStringLiteral("The start and end times must differ."));
    case ScheduleProblem::HalfWindow:
        return pick(QStringLiteral("请同时给出开始时间和结束时间"), QStringLiteral("請同時給出開始時間和結束時間"),
                    QStringLiteral("Give both a start and an end time."));
    case ScheduleProblem::TimeOutOfRange:
        return pick(QStringLiteral("时间必须在 00:00 到 23:59 之间"), QStringLiteral("時間必須在 00:00 到 23:59 之間"),
                    QStringLiteral("Times run from 00:00 to 23:59."));
    case ScheduleProblem::DatesReversed:
        return pick(QStringLiteral("结束日期不能早于开始日期"), QStringLiteral("結束日期不能早於開始日期"),
                    QStringLiteral("The last day cannot come before the first."));
    }
    return QString();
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
        for (int i = *first;; i = (i + 1) % 7) {
            days |= 1 << i;
            if (i == *last) {
                break;
            }
        }
    }
    return days;
}

QString daysText(int days) {
    QStringList out;
    for (const auto& [first, last] : dayRuns(days)) {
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
    if (dots < 0 && !f) {
        return false;
    }
    *first = f;
    *last = l;
    return true;
}

QString dateRangeText(const std::optional<QDate>& first, const std::optional<QDate>& last) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    return (first ? first->toString(format) : QString()) + QStringLiteral("..") +
           (last ? last->toString(format) : QString());
}

QString describeSchedule(const Schedule& s) {
    static const char16_t* const simplified[7] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    static const char16_t* const traditional[7] = {u"週一", u"週二", u"週三", u"週四", u"週五", u"週六", u"週日"};
    static const char* const english[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    auto dayName = [&](int i) {
        return pick(QString::fromUtf16(simplified[i]), QString::fromUtf16(traditional[i]), QLatin1String(english[i]));
    };
    QStringList days;
    if ((s.days & Schedule::kEveryDay) == Schedule::kEveryDay) {
        days << pick(QStringLiteral("每天"), QStringLiteral("每天"), QStringLiteral("Every day"));
    } else {
        for (const auto& [first, last] : dayRuns(s.days)) {
            if (last - first >= 2) {
                days << dayName(first) + pick(QStringLiteral("至"), QStringLiteral("至"), QStringLiteral("-")) +
                            dayName(last);
            } else {
                for (int i = first; i <= last; ++i) {
                    days << dayName(i);
                }
            }
        }
    }
    QString text = days.join(pick(QStringLiteral("、"), QStringLiteral("、"), QStringLiteral(", ")));
    text += QLatin1Char(' ');
    text += s.hasWindow() ? minuteText(*s.from) + QLatin1Char('-') + minuteText(*s.to)
                          : pick(QStringLiteral("全天"), QStringLiteral("全天"), QStringLiteral("all day"));
    if (s.firstDay || s.lastDay) {
        text += QLatin1Char(' ') + dateRangeText(s.firstDay, s.lastDay);
    }
    if (s.exclusive) {
        text += pick(QStringLiteral(" 独占"), QStringLiteral(" 獨佔"), QStringLiteral(" exclusive"));
    }
    return text;
}

}  // namespace lumivex
