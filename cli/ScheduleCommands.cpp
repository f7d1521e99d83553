// Schedule commands: when a program plays, and what a screen plays when.

#include "cli/Cli.h"
#include "schedule/LocalClock.h"
#include "schedule/Plan.h"
#include "schedule/ScheduleTables.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "words/ScheduleTexts.h"

namespace lumivex::cli {
namespace {

const QString kScheduleUsage = QStringLiteral(
    "PROGRAM_ID [--days mon,tue,...|mon-fri] [--from HH:MM --to HH:MM] [--dates A..B] [--exclusive] | --none");
const QString kPlanUsage = QStringLiteral("SCREEN_ID --at \"YYYY-MM-DD HH:MM\" | --from T --to T");

// Prints "none" for a program without a schedule; otherwise five name/value records. from and to
// show "-" when the schedule has no time window.
void printSchedule(const std::optional<Schedule>& s) {
    if (!s) {
        out(QStringLiteral("none"));
        return;
    }
    out(record({QStringLiteral("days"), daysText(s->days)}));
    out(record({QStringLiteral("from"), s->hasWindow() ? minuteText(*s->from) : QStringLiteral("-")}));
    out(record({QStringLiteral("to"), s->hasWindow() ? minuteText(*s->to) : QStringLiteral("-")}));
    out(record({QStringLiteral("dates"), dateRangeText(s->firstDay, s->lastDay)}));
    out(record({QStringLiteral("exclusive"), s->exclusive ? QStringLiteral("yes") : QStringLiteral("no")}));
}

// The schedule the options describe; false with the usage error printed.
bool scheduleOfOptions(const Options& o, Schedule* s) {
    // Only the options given overwrite fields of *s; the rest keep the values the Schedule was
    // built with.
    if (o.has(QStringLiteral("days"))) {
        const auto days = parseDays(o.value(QStringLiteral("days")));
        if (!days) {
            usageError(QStringLiteral("--days takes day names mon tue wed thu fri sat sun, separated by commas, "
                                      "or ranges such as mon-fri"));
            return false;
        }
        s->days = *days;
    }
    // The two has() results differ exactly when one of --from and --to is given without the other.
    if (o.has(QStringLiteral("from")) != o.has(QStringLiteral("to"))) {
        usageError(QStringLiteral("--from and --to go together"));
        return false;
    }
    if (o.has(QStringLiteral("from"))) {
        s->from = parseMinute(o.value(QStringLiteral("from")));
        s->to = parseMinute(o.value(QStringLiteral("to")));
        if (!s->from || !s->to) {
            usageError(QStringLiteral("--from and --to take a time HH:MM (00:00 to 23:59)"));
            return false;
        }
    }
    // parseDateRange writes both ends straight into the schedule. Its false result means the text
    // was refused.
    if (o.has(QStringLiteral("dates")) &&
        !parseDateRange(o.value(QStringLiteral("dates")), &s->firstDay, &s->lastDay)) {
        usageError(QStringLiteral("--dates takes A..B with days as YYYY-MM-DD; either end may be left open"));
        return false;
    }
    s->exclusive = o.has(QStringLiteral("exclusive"));
    // Each option has been parsed on its own; checkSchedule then judges the assembled schedule,
    // and its problem text becomes the usage error.
    const ScheduleProblem problem = checkSchedule(*s);
    if (problem != ScheduleProblem::None) {
        usageError(scheduleProblemText(problem));
        return false;
    }
    return true;
}

int schedule(Context& ctx) {
    const QStringList setting{QStringLiteral("days"), QStringLiteral("from"), QStringLiteral("to"),
                              QStringLiteral("dates")};
    Options o(ctx.args, setting, {QStringLiteral("exclusive"), QStringLiteral("none")});
    qint64 programId = 0;
    // One positional argument, the program id, is expected. The usage text is used for
    // screenArguments' message.
    if (!screenArguments(o, 1, QStringLiteral("schedule ") + kScheduleUsage, &programId)) {
        return kUsage;
    }
    // Any setting option or --exclusive means setting a schedule. --none alone removes it, and
    // neither prints the current schedule.
    const bool sets = o.has(QStringLiteral("exclusive")) ||
                      std::any_of(setting.begin(), setting.end(), [&](const QString& n) { return o.has(n); });
    const bool none = o.has(QStringLiteral("none"));
    if (sets && none) {
        return usageError(QStringLiteral("--none removes the schedule and takes no other option"));
    }
    Schedule s;
    // The options are parsed and checked before the store is opened, so a usage error never
    // touches the store.
    if (sets && !scheduleOfOptions(o, &s)) {
        return kUsage;
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        // A program id without a type is taken as a program that does not exist.
        if (!items::typeOf(*store, programId)) {
            err(messages::noSuchProgram(programId));
            return kFailed;
        }
        if (sets) {
            schedules::set(*store, programId, s);
        } else if (none) {
            schedules::remove(*store, programId);
        } else {
            printSchedule(schedules::forProgram(*store, programId));
        }
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

// Reads the option as a local wall time and converts it with localclock into the instant the plan
// functions compare.
bool parseTime(const Options& o, const QString& name, qint64* instant) {
    localclock::WallTime wall = 0;
    if (!localclock::parseWall(o.value(name), &wall)) {
        usageError(QStringLiteral("--%1 takes a local time \"YYYY-MM-DD HH:MM\"").arg(name));
        return false;
    }
    *instant = localclock::instantOf(wall);
    return true;
}

int plan(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("at"), QStringLiteral("from"), QStringLiteral("to")}, {});
    qint64 screenId = 0;
    if (!screenArguments(o, 1, QStringLiteral("plan ") + kPlanUsage, &screenId)) {
        return kUsage;
    }
    const bool at = o.has(QStringLiteral("at"));
    const bool range = o.has(QStringLiteral("from")) && o.has(QStringLiteral("to"));
    // The first test refuses both forms or neither, including a lone --from or --to. The second
    // refuses --at mixed with either one: with --at X --from Y, at is true and range false, so
    // only the second test catches it.
    if (at == range || (at && (o.has(QStringLiteral("from")) || o.has(QStringLiteral("to"))))) {
        return usageError(QStringLiteral("usage: plan ") + kPlanUsage);
    }
    qint64 from = 0;
    qint64 to = 0;
    // With --at only from is filled, holding the --at instant; to stays 0 and is not used.
    if (at ? !parseTime(o, QStringLiteral("at"), &from)
           : !parseTime(o, QStringLiteral("from"), &from) || !parseTime(o, QStringLiteral("to"), &to)) {
        return kUsage;
    }
    // Equal --from and --to pass this test.
    if (range && to < from) {
        return usageError(QStringLiteral("--to comes before --from"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        if (!screenExists(*store, screenId)) {
            return kFailed;
        }
        const QList<PlanProgram> programs = schedules::planOf(*store, screenId);
        if (at) {
            // The ids playing at that instant are printed one per line.
            for (const qint64 id : playingAt(programs, from)) {
                out(QString::number(id));
            }
            return kOk;
        }
        // Changes at or after --from and before --to.
        for (const PlanChange& c : changesBetween(programs, from - 1, to - 1)) {
            // Each change is printed with its local wall time, then +id when the program starts or
            // -id when it stops.
            out(record({localclock::wallText(localclock::reached(c.at)),
                        (c.starts ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(c.id)}));
        }
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

// Both commands register during static initialization, with their usage texts.
const Registrar r1({QStringLiteral("schedule"), kScheduleUsage, schedule});
const Registrar r2({QStringLiteral("plan"), kPlanUsage, plan});

}  // namespace
}  // namespace lumivex::cli
