/*
 * Checks JSON request bodies against a list of field rules and reads the fields back.
 * parseJsonBody parses the bytes and refuses anything that is not one object, then hands the
 * object to checkJsonObject. checkJsonObject first walks the object's own keys, stopping at the
 * first unknown or mistyped field, and only then looks for required fields that are absent. On
 * success the object is wrapped in JsonFields, whose getters read it with fallbacks; errorJson and
 * compactJson turn objects back into compact bytes.
 */
#include "service/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace lumivex::service {
namespace {

// Wording for the generic message used when a field fails its type check and no more specific
// reason was set; the final return covers values outside the enum.
const char* typeName(JsonType type) {
    switch (type) {
    case JsonType::String:
        return "a string";
    case JsonType::Integer:
        return "a whole number";
    case JsonType::Boolean:
        return "true or false";
    case JsonType::IntegerList:
        return "a list of whole numbers";
    }
    return "a value";
}

// A JSON number that is a whole number within [min, max].
bool wholeNumber(const QJsonValue& v, qint64 min, qint64 max, qint64* out) {
    if (!v.isDouble()) {
        return false;
    }
    const double d = v.toDouble();
    // Qt holds every JSON number as a double, so a whole number is one equal to its floor: 3.0
    // passes as 3, 2.5 fails, and infinities or values beyond max fail before the cast.
    if (!std::isfinite(d) || std::floor(d) != d || d < double(min) || d > double(max)) {
        return false;
    }
    *out = qint64(d);
    return true;
}

QString rangeText(const FieldRule& rule) {
    return QStringLiteral("from %1 to %2").arg(rule.min).arg(rule.max);
}

}  // namespace

QString JsonFields::string(const QString& name, const QString& fallback) const {
    return m_object.contains(name) ? m_object.value(name).toString() : fallback;
}

qint64 JsonFields::integer(const QString& name, qint64 fallback) const {
    // Truncates the stored double; after checkJsonObject an Integer field is already whole and in
    // range, so the cast keeps its value.
    return m_object.contains(name) ? qint64(m_object.value(name).toDouble()) : fallback;
}

bool JsonFields::boolean(const QString& name, bool fallback) const {
    return m_object.contains(name) ? m_object.value(name).toBool() : fallback;
}

QList<qint64> JsonFields::integers(const QString& name) const {
    QList<qint64> out;
    // An absent field reads as an empty array, so the result is then an empty list.
    for (const QJsonValue& v : m_object.value(name).toArray()) {
        out.append(qint64(v.toDouble()));
    }
    return out;
}

std::optional<JsonFields> parseJsonBody(const QByteArray& body, const QList<FieldRule>& rules, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the body is not JSON: %1 at offset %2")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("the body must be a JSON object");
        return std::nullopt;
    }
    return checkJsonObject(doc.object(), rules, error);
}

std::optional<JsonFields> checkJsonObject(const QJsonObject& object, const QList<FieldRule>& rules, QString* error) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The first rule with the key's name decides; the error lists every known name and cuts
        // the offending key to 100 characters.
        const auto rule = std::find_if(rules.begin(), rules.end(), [&](const FieldRule& r) { return r.name == it.key(); });
        if (rule == rules.end()) {
            QStringList known;
            for (const FieldRule& r : rules) {
                known.append(r.name);
            }
            *error = QStringLiteral("unknown field \"%1\" (known: %2)")
                         .arg(it.key().left(100), known.join(QStringLiteral(", ")));
            return std::nullopt;
        }
        const QJsonValue v = it.value();
        bool ok = true;
        QString why;
        qint64 n = 0;
        switch (rule->type) {
        case JsonType::String:
            ok = v.isString();
            // QString::size counts UTF-16 code units, so maxLength bounds those.
            if (ok && v.toString().size() > rule->maxLength) {
                ok = false;
                why = QStringLiteral("\"%1\" is longer than %2 characters").arg(rule->name).arg(rule->maxLength);
            }
            break;
        case JsonType::Boolean:
            ok = v.isBool();
            break;
        case JsonType::Integer:
            // A non-number leaves why empty and falls to the generic text, such as "ttl" must be a
            // whole number; a number with a fraction or out of range gets the range text instead.
            ok = v.isDouble();
            if (ok && !wholeNumber(v, rule->min, rule->max, &n)) {
                ok = false;
                why = QStringLiteral("\"%1\" must be a whole number %2").arg(rule->name, rangeText(*rule));
            }
            break;
        case JsonType::IntegerList:
            ok = v.isArray();
            // The length limit is checked before the items, and the item loop stops at the first
            // item that is not whole or lies out of range.
            if (ok && v.toArray().size() > rule->maxLength) {
                ok = false;
                why = QStringLiteral("\"%1\" holds more than %2 items").arg(rule->name).arg(rule->maxLength);
            }
            if (ok) {
                for (const QJsonValue& item : v.toArray()) {
                    if (!wholeNumber(item, rule->min, rule->max, &n)) {
                        ok = false;
                        why = QStringLiteral("\"%1\" must hold whole numbers %2").arg(rule->name, rangeText(*rule));
                        break;
                    }
                }
            }
            break;
        }
        if (!ok) {
            *error = why.isEmpty() ? QStringLiteral("\"%1\" must be %2").arg(rule->name, QLatin1String(typeName(rule->type)))
                                   : why;
            return std::nullopt;
        }
    }
    // Required fields are looked for only after every present key has passed, so an unknown field
    // is reported before a missing one.
    for (const FieldRule& r : rules) {
        if (r.required && !object.contains(r.name)) {
            *error = QStringLiteral("\"%1\" is missing").arg(r.name);
            return std::nullopt;
        }
    }
    return JsonFields(object);
}

QByteArray errorJson(const QString& text) {
    return compactJson(QJsonObject{{QStringLiteral("error"), text}});
}

QByteArray compactJson(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace lumivex::service
