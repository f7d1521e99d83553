/*
 * Turns schedule checks and schedules into operator text in the run's language.
 * scheduleProblemText gives one sentence for each ScheduleProblem. describeSchedule builds a
 * one-line summary from the day names, the time window, the date range and the exclusive mark, in
 * that order.
 */
#include "words/ScheduleTexts.h"

#include "words/Messages.h"

#include <QStringList>

namespace lumivex {

using messages::pick;

// None yields an empty string, so callers can test isEmpty; the return after the switch covers a
// value outside the listed enumerators.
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

QString describeSchedule(const Schedule& s) {
    // Index 0 is Monday and index 6 is Sunday, in all three tables.
    static const char16_t* const simplified[7] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    static const char16_t* const traditional[7] = {u"週一", u"週二", u"週三", u"週四", u"週五", u"週六", u"週日"};
    static const char* const english[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    auto dayName = [&](int i) {
        return pick(QString::fromUtf16(simplified[i]), QString::fromUtf16(traditional[i]), QLatin1String(english[i]));
    };
    QStringList days;
    // Only when every bit of kEveryDay is set is the single word "每天" used instead of day names.
    if ((s.days & Schedule::kEveryDay) == Schedule::kEveryDay) {
        days << pick(QStringLiteral("每天"), QStringLiteral("每天"), QStringLiteral("Every day"));
    } else {
        for (const auto& [first, last] : dayRuns(s.days)) {
            // A run of three or more days collapses to its ends, e.g. Monday to Friday gives
            // "周一至周五". A run of one or two days lists each day, e.g. Saturday and Sunday give
            // "周六、周日".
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
    // With a window, its from and to times are joined by '-'; without one, the text reads "全天".
    text += s.hasWindow() ? minuteText(*s.from) + QLatin1Char('-') + minuteText(*s.to)
                          : pick(QStringLiteral("全天"), QStringLiteral("全天"), QStringLiteral("all day"));
    // The date range is added when either end is set, so an open-ended range still shows.
    if (s.firstDay || s.lastDay) {
        text += QLatin1Char(' ') + dateRangeText(s.firstDay, s.lastDay);
    }
    if (s.exclusive) {
        text += pick(QStringLiteral(" 独占"), QStringLiteral(" 獨佔"), QStringLiteral(" exclusive"));
    }
    return text;
}

}  // namespace lumivex
