#pragma once

// Strict reading of JSON request bodies: the body must be one object whose
// fields are all known and of the declared type; anything else is refused
// with a sentence that says which field and why (the API answers 400).

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

namespace lumivex::service {

enum class JsonType { String, Integer, Boolean, IntegerList };

struct FieldRule {
    QString name;
    JsonType type = JsonType::String;
    bool required = false;
    qint64 min = std::numeric_limits<int>::min();  // integers and list items
    qint64 max = std::numeric_limits<int>::max();
    int maxLength = 65536;  // strings: characters; lists: items
};

// The fields of a body that passed its rules.
class JsonFields {
public:
    explicit JsonFields(QJsonObject object) : m_object(std::move(object)) {}
    bool has(const QString& name) const { return m_object.contains(name); }
    QString string(const QString& name, const QString& fallback = QString()) const;
    qint64 integer(const QString& name, qint64 fallback = 0) const;
    bool boolean(const QString& name, bool fallback = false) const;
    QList<qint64> integers(const QString& name) const;
    const QJsonObject& object() const { return m_object; }

private:
    QJsonObject m_object;
};

// Parses `body` and checks it against `rules`. Nothing on failure, with the
// reason in `error`.
std::optional<JsonFields> parseJsonBody(const QByteArray& body, const QList<FieldRule>& rules, QString* error);

// Checks an object that is parsed already.
std::optional<JsonFields> checkJsonObject(const QJsonObject& object, const QList<FieldRule>& rules, QString* error);

// {"error": text} as compact JSON.
QByteArray errorJson(const QString& text);
QByteArray compactJson(const QJsonObject& object);

}  // namespace lumivex::service
