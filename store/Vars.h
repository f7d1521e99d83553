#pragma once

// The values that text programs show through their fields (table `vars`):
// one function per statement, as in store/Tables.h.

#include "store/Store.h"

#include <QList>
#include <QString>

#include <optional>

namespace lumivex {

struct VarRow {
    QString name;
    QString value;
    std::optional<qint64> expiresMs;  // ms since 1970 UTC; none: never
    qint64 updatedMs = 0;
    // Whether the value still holds at `nowMs`.
    bool liveAt(qint64 nowMs) const { return !expiresMs || nowMs < *expiresMs; }
};

// Longest name and value a value may have.
constexpr int kMaxVarNameLength = 64;
constexpr int kMaxVarValueLength = 1024;

// A name of 1 to 64 letters (A-Z, a-z), digits, "_", "-" and ".": it can
// stand in a field, an MQTT topic level and a URL path segment as it is.
bool isValidVarName(const QString& name);

// Longest time to live: a year.
constexpr qint64 kMaxVarTtlSeconds = 366LL * 24 * 3600;

// Why a value cannot be set; None when it can. A value is one line of at
// most 1,024 characters without control characters; a time to live runs
// from 1 s to a year. The command line and the service's answers word it
// with varProblemText (words/LiveTexts.h).
enum class VarProblem { None, BadName, ValueTooLong, ControlCharacter, BadTimeToLive };
VarProblem varProblem(const QString& name, const QString& value, std::optional<qint64> ttlSeconds);

namespace vars {
QList<VarRow> all(Store& store);
std::optional<VarRow> byName(Store& store, const QString& name);
// Sets the value and its expiry (none: it never expires).
void set(Store& store, const VarRow& row);
// Sets NAME to VALUE at `nowMs`, to expire `ttlSeconds` later (never when
// none). True when what its fields show changes: it was not set, had
// expired or held another value.
bool setValue(Store& store, const QString& name, const QString& value, std::optional<qint64> ttlSeconds,
              qint64 nowMs);
// Removes the value; false when there was none.
bool remove(Store& store, const QString& name);
}  // namespace vars

}  // namespace lumivex
