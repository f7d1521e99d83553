/*
 * Validates and stores named values in the `vars` table. isValidVarName and varProblem check a
 * name, value and time to live before anything is written, and the vars functions read, write and
 * delete rows through prepared statements. readVar turns the current result row into a VarRow, and
 * both all and byName use it. setValue reads the old row and writes the new one inside one
 * transaction, and it reports whether the shown value changed.
 */
#include "store/Vars.h"

namespace lumivex {

namespace {

// Expects a query that selected name, value, expires_ms and updated_ms. A NULL expires_ms leaves
// expiresMs empty, which liveAt treats as never expiring.
VarRow readVar(const Statement& q) {
    VarRow r;
    r.name = q.text("name");
    r.value = q.text("value");
    if (!q.isNull("expires_ms")) {
        r.expiresMs = q.integer("expires_ms");
    }
    r.updatedMs = q.integer("updated_ms");
    return r;
}

}  // namespace

bool isValidVarName(const QString& name) {
    // The length is checked before the loop, so a 65-unit name is rejected without scanning it.
    if (name.isEmpty() || name.size() > kMaxVarNameLength) {
        return false;
    }
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Only ASCII units pass, so any non-ASCII letter rejects the name. Example: "room.temp-1"
        // passes, while "room temp" fails on the space.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '-' || u == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The checks run in a fixed order and the first failure is returned, so a bad name hides a
// too-long value. Lengths count UTF-16 units. A missing ttlSeconds is never a problem. A given one
// must lie between 1 and kMaxVarTtlSeconds, so 0 gives BadTimeToLive.
VarProblem varProblem(const QString& name, const QString& value, std::optional<qint64> ttlSeconds) {
    if (!isValidVarName(name)) {
        return VarProblem::BadName;
    }
    if (value.size() > kMaxVarValueLength) {
        return VarProblem::ValueTooLong;
    }
    for (const QChar c : value) {
        // Line and paragraph separators are not in the Other_Control category, so they are tested
        // separately to keep the value on one line.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            return VarProblem::ControlCharacter;
        }
    }
    if (ttlSeconds && (*ttlSeconds < 1 || *ttlSeconds > kMaxVarTtlSeconds)) {
        return VarProblem::BadTimeToLive;
    }
    return VarProblem::None;
}

namespace vars {

bool setValue(Store& store, const QString& name, const QString& value, std::optional<qint64> ttlSeconds,
              qint64 nowMs) {
    // The read of the old row and the write of the new one both happen inside this transaction,
    // and it is committed only after set returns.
    Store::Transaction tx(store);
    const std::optional<VarRow> before = byName(store, name);
    // An expired value counts as changed even when its text is equal. Example: if "on" expired at
    // 1000 and "on" is set again at nowMs 2000, the result is true.
    const bool changed = !before || !before->liveAt(nowMs) || before->value != value;
    VarRow row;
    row.name = name;
    row.value = value;
    row.updatedMs = nowMs;
    if (ttlSeconds) {
        // Seconds become milliseconds: ttlSeconds 60 at nowMs 1,000,000 gives expiresMs 1,060,000.
        row.expiresMs = nowMs + *ttlSeconds * 1000;
    }
    set(store, row);
    tx.commit();
    return changed;
}

QList<VarRow> all(Store& store) {
    // Rows are ordered by name, so callers always get them in the same sequence.
    auto q = store.prepare(QStringLiteral("select name,value,expires_ms,updated_ms from vars order by name"));
    QList<VarRow> out;
    while (q.next()) {
        out.append(readVar(q));
    }
    return out;
}

std::optional<VarRow> byName(Store& store, const QString& name) {
    auto q = store.prepare(QStringLiteral("select name,value,expires_ms,updated_ms from vars where name=:na"));
    q.bind(":na", name);
    if (!q.next()) {
        return std::nullopt;
    }
    return readVar(q);
}

void set(Store& store, const VarRow& row) {
    auto q = store.prepare(QStringLiteral(
        "insert or replace into vars(name,value,expires_ms,updated_ms) values(:na,:va,:ex,:up)"));
    q.bind(":na", row.name).bind(":va", row.value).bind(":up", row.updatedMs);
    // An empty expiresMs is written as NULL, which readVar reads back as an empty optional.
    if (row.expiresMs) {
        q.bind(":ex", *row.expiresMs);
    } else {
        q.bindNull(":ex");
    }
    q.exec();
}

bool remove(Store& store, const QString& name) {
    auto q = store.prepare(QStringLiteral("delete from vars where name=:na"));
    q.bind(":na", name);
    q.exec();
    // The result relies on changes() counting the delete just run; a count of 0 means no row had
    // that name.
    return store.changes() > 0;
}

}  // namespace vars

}  // namespace lumivex
