#pragma once

// Fields in the text of a text program: parts of the text that stand for a
// value kept elsewhere and are replaced when the program is compiled or
// previewed.
//
//   {var:NAME}            the value NAME (empty when it is not set or expired)
//   {var:NAME|FALLBACK}   the value NAME, else FALLBACK
//   {date:FORMAT}         today's date in Qt's date format letters (yyyy-MM-dd)
//   {time:FORMAT}         the time of day in Qt's time format letters (hh:mm)
//   {{                    a literal "{"
//
// Anything else that starts with "{" is text as typed: an unknown kind, a
// name that is not a value name, an empty format, or no "}" before the end
// of the line. Names are those of store/Vars.h (letters, digits, "_", "-",
// "."). Date and time letters use the C locale, so a sign shows the same
// text whatever the machine's language.

#include "store/Store.h"
#include "store/Vars.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <atomic>
#include <optional>

class QTextDocument;

namespace lumivex {

// Where fields get the time of day; tests and the service replace it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};
// The computer's own clock (local time).
const Clock& systemClock();

// A clock that stands still until it is set or moved; for tests and
// benchmarks.
class ManualClock : public Clock {
public:
    explicit ManualClock(const QDateTime& start) : m_ms(start.toMSecsSinceEpoch()) {}
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_ms.load()); }
    void set(const QDateTime& moment) { m_ms.store(moment.toMSecsSinceEpoch()); }
    void advance(qint64 ms) { m_ms.fetch_add(ms); }

private:
    std::atomic<qint64> m_ms;
};

// One field (or "{{") found in a text.
struct FieldToken {
    enum class Kind { Escape, Variable, Date, Time };
    Kind kind = Kind::Escape;
    qsizetype start = 0;   // index of its "{"
    qsizetype length = 0;  // up to and with its "}"
    QString name;          // Variable
    std::optional<QString> fallback;  // Variable, after "|"
    QString format;        // Date, Time
};

// The fields of `text` in order. A field never spans a line break.
QList<FieldToken> findFields(QStringView text);

// What a text's fields depend on: the values it names, and whether it
// shows the date or the time (and so changes with the clock).
struct FieldUse {
    QSet<QString> variables;
    bool clock = false;
    bool empty() const { return variables.isEmpty() && !clock; }
};
FieldUse usedFields(QStringView text);

// The values and the moment fields are expanded with.
class FieldValues {
public:
    FieldValues() = default;
    FieldValues(const QList<VarRow>& rows, const QDateTime& now);
    // Every value in the store, as the clock sees them now.
    static FieldValues fromStore(Store& store, const Clock& clock);

    const QDateTime& now() const { return m_now; }
    // The value of NAME now; nothing when it is not set or has expired.
    std::optional<QString> value(const QString& name) const;

private:
    QHash<QString, VarRow> m_rows;
    QDateTime m_now;
};

// The text of a field as the sign shows it.
QString fieldText(const FieldToken& field, const FieldValues& values);

// `text` with every field replaced by its text.
QString expandFields(QStringView text, const FieldValues& values);

// Replaces the fields of a formatted document in place, each by its text in
// the format of the field's first character; true when any was replaced.
bool expandFieldsInDocument(QTextDocument& document, const FieldValues& values);

// The fields of a stored program's content (its plain text).
FieldUse usedFieldsOfContent(const QByteArray& content);

}  // namespace lumivex
