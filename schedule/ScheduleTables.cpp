/*
 * Reads and writes the schedules and alerts tables through Store and Statement. scheduleOf
 * converts schedule rows for both single-table and joined queries. set validates with
 * checkSchedule before writing, and planOf joins items with schedules to build one card's
 * PlanProgram list. Alert rows keep their screens as a comma-separated id list that screensText
 * writes and alertOf splits back.
 */
#include "schedule/ScheduleTables.h"

#include <QStringList>

namespace lumivex {

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

Schedule scheduleOf(const Statement& q) {
    Schedule s;
    s.days = int(q.integer("days"));
    // The window is taken only when both minute columns are set; either one null gives a whole-day
    // schedule.
    if (!q.isNull("start_minute") && !q.isNull("end_minute")) {
        s.from = int(q.integer("start_minute"));
        s.to = int(q.integer("end_minute"));
    }
    if (!q.isNull("first_day")) {
        // Dates use the same yyyy-MM-dd form that bindOptional writes.
        s.firstDay = QDate::fromString(q.text("first_day"), kDayFormat);
    }
    if (!q.isNull("last_day")) {
        s.lastDay = QDate::fromString(q.text("last_day"), kDayFormat);
    }
    s.exclusive = q.boolean("exclusive");
    return s;
}

void bindOptional(Statement& q, const char* name, const std::optional<int>& value) {
    if (value) {
        q.bind(name, *value);
    } else {
        q.bindNull(name);
    }
}

void bindOptional(Statement& q, const char* name, const std::optional<QDate>& value) {
    if (value) {
        q.bind(name, value->toString(kDayFormat));
    } else {
        q.bindNull(name);
    }
}

QString screensText(const QList<qint64>& screens) {
    QStringList parts;
    for (const qint64 id : screens) {
        parts << QString::number(id);
    }
    return parts.join(QLatin1Char(','));
}

AlertRow alertOf(const Statement& q) {
    AlertRow row;
    row.id = q.integer("id");
    // SkipEmptyParts makes the empty string stored for an alert with no screens read back as an
    // empty list.
    for (const QString& part : q.text("screens").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        row.screens.append(part.toLongLong());
    }
    row.text = q.text("text");
    row.starts = q.integer("starts");
    row.ends = q.integer("ends");
    row.ended = q.boolean("ended");
    return row;
}

}  // namespace

// The problem's enum value goes into the message as a number.
ScheduleRefused::ScheduleRefused(const QString& path, ScheduleProblem problem)
    : StoreError(Kind::Failed, path, QStringLiteral("schedule refused (problem %1)").arg(int(problem))),
      m_problem(problem) {}

namespace schedules {

std::optional<Schedule> forProgram(Store& store, qint64 programId) {
    auto q = store.prepare(QStringLiteral("select * from schedules where program=:p"));
    q.bind(":p", programId);
    // Only the first row is read; no row means the program has no schedule.
    if (!q.next()) {
        return std::nullopt;
    }
    return scheduleOf(q);
}

void set(Store& store, qint64 programId, const Schedule& schedule) {
    const ScheduleProblem problem = checkSchedule(schedule);
    if (problem != ScheduleProblem::None) {
        // Validation comes first, so no schedule that checkSchedule refuses reaches the table.
        throw ScheduleRefused(store.path(), problem);
    }
    // The select gives no row when no item has the id, so nothing is written and changes() stays
    // 0, which becomes ProgramGone below.
    auto q = store.prepare(QStringLiteral(
        "insert or replace into schedules(program,days,start_minute,end_minute,first_day,last_day,exclusive) "
        "select :p,:days,:sm,:em,:fd,:ld,:ex where exists(select 1 from items where id=:p)"));
    q.bind(":p", programId).bind(":days", schedule.days).bind(":ex", schedule.exclusive);
    bindOptional(q, ":sm", schedule.from);
    bindOptional(q, ":em", schedule.to);
    bindOptional(q, ":fd", schedule.firstDay);
    bindOptional(q, ":ld", schedule.lastDay);
    q.exec();
    if (store.changes() == 0) {
        throw StoreError(StoreError::Kind::ProgramGone, store.path(), q.sql());
    }
}

void remove(Store& store, qint64 programId) {
    auto q = store.prepare(QStringLiteral("delete from schedules where program=:p"));
    q.bind(":p", programId);
    // Deleting a schedule that does not exist raises nothing.
    q.exec();
}

QHash<qint64, Schedule> forScreen(Store& store, qint64 cardId) {
    auto q = store.prepare(QStringLiteral(
        "select s.* from schedules s join items i on i.id=s.program where i.card=:c"));
    q.bind(":c", cardId);
    QHash<qint64, Schedule> out;
    while (q.next()) {
        // Only programs that have a schedule appear here.
        out.insert(q.integer("program"), scheduleOf(q));
    }
    return out;
}

QList<PlanProgram> planOf(Store& store, qint64 cardId) {
    // The left join keeps every item of the card. For an item without a schedule every s column is
    // null, which the test of s.program below detects. Rows come in item order, ties broken by id.
    auto q = store.prepare(QStringLiteral(
        "select i.id as pid, i.item as item, i.frame as frame, s.* from items i left join schedules s on s.program=i.id "
        "where i.card=:c order by i.item, i.id"));
    q.bind(":c", cardId);
    QList<PlanProgram> out;
    while (q.next()) {
        PlanProgram p;
        p.id = q.integer("pid");
        p.item = int(q.integer("item"));
        p.frame = int(q.integer("frame"));
        if (!q.isNull("program")) {
            p.schedule = scheduleOf(q);
        }
        out.append(p);
    }
    return out;
}

}  // namespace schedules

namespace alerts {

qint64 insert(Store& store, const AlertRow& row) {
    auto q = store.prepare(QStringLiteral(
        "insert into alerts(screens,text,starts,ends,ended) values(:sc,:tx,:st,:en,:ed)"));
    q.bind(":sc", screensText(row.screens))
        .bind(":tx", row.text)
        .bind(":st", row.starts)
        .bind(":en", row.ends)
        .bind(":ed", row.ended);
    q.exec();
    // The connection's own last insert: no other program's row can come between.
    auto id = store.prepare(QStringLiteral("select last_insert_rowid() as id"));
    id.next();
    return id.integer("id");
}

std::optional<AlertRow> byId(Store& store, qint64 id) {
    auto q = store.prepare(QStringLiteral("select * from alerts where id=:id"));
    q.bind(":id", id);
    if (!q.next()) {
        return std::nullopt;
    }
    return alertOf(q);
}

QList<AlertRow> open(Store& store) {
    // Oldest first. Alerts whose end time has passed but were never marked ended are still
    // returned, so the caller decides what happens to them.
    auto q = store.prepare(QStringLiteral("select * from alerts where ended=0 order by id"));
    QList<AlertRow> out;
    while (q.next()) {
        out.append(alertOf(q));
    }
    return out;
}

void markEnded(Store& store, qint64 id) {
    auto q = store.prepare(QStringLiteral("update alerts set ended=1 where id=:id"));
    q.bind(":id", id);
    q.exec();
    // No row with the id makes this throw, so an alert id that was never stored does not pass
    // unnoticed.
    if (store.changes() == 0) {
        throw StoreError(StoreError::Kind::Failed, store.path(), q.sql());
    }
}

}  // namespace alerts

}  // namespace lumivex
