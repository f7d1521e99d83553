/*
 * Finds, inspects and expands the {…} fields in a program's text. findFields scans left to right
 * and yields "{{" escapes and each well-formed field found by fieldAt. usedFields, expandFields
 * and expandFieldsInDocument all work from that token list. FieldValues takes one snapshot of the
 * value rows and of a moment, so every field in one expansion sees the same time and the same
 * expiry. usedFieldsOfContent reaches the text through the stored format.
 */
#include "content/Fields.h"

#include "content/DocumentFormat.h"
#include "content/PlainText.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace lumivex {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// Covers the Unicode line and paragraph separators as well as CR and LF.
bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
           c == QChar::LineSeparator;
}

// The field whose "{" is at `at` (not followed by another "{").
std::optional<FieldToken> fieldAt(QStringView text, qsizetype at) {
    // The field ends at the first "}". A line break before it means no field.
    qsizetype end = at + 1;
    while (end < text.size() && text[end] != QLatin1Char('}')) {
        if (isLineBreak(text[end])) {
            return std::nullopt;
        }
        ++end;
    }
    if (end >= text.size()) {
        return std::nullopt;
    }
    const QStringView inner = text.sliced(at + 1, end - at - 1);
    // The split is at the first colon only, so "{date:hh:mm}" has kind "date" and format "hh:mm".
    const qsizetype colon = inner.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        return std::nullopt;
    }
    const QStringView kind = inner.first(colon);
    const QStringView rest = inner.sliced(colon + 1);
    FieldToken t;
    t.start = at;
    t.length = end - at + 1;
    if (kind == u"var") {
        // The first "|" splits name from fallback. "{var:x|}" has an empty fallback that is
        // present, so it is not absent.
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        t.kind = FieldToken::Kind::Variable;
        t.name = (bar < 0 ? rest : rest.first(bar)).toString();
        if (!isValidVarName(t.name)) {
            return std::nullopt;
        }
        if (bar >= 0) {
            t.fallback = rest.sliced(bar + 1).toString();
        }
        return t;
    }
    if (kind == u"date" || kind == u"time") {
        if (rest.isEmpty()) {
            return std::nullopt;
        }
        t.kind = kind == u"date" ? FieldToken::Kind::Date : FieldToken::Kind::Time;
        t.format = rest.toString();
        return t;
    }
    return std::nullopt;
}

}  // namespace

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

QList<FieldToken> findFields(QStringView text) {
    QList<FieldToken> out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('{')) {
            ++i;
            continue;
        }
        // "{{" is tested before any field, so "{{var:x}" shows as the literal "{var:x}".
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
            FieldToken escape;
            escape.start = i;
            escape.length = 2;
            out.append(escape);
            i += 2;
            continue;
        }
        if (std::optional<FieldToken> field = fieldAt(text, i)) {
            i += field->length;
            out.append(std::move(*field));
        } else {
            // A rejected "{" skips only itself, so a later "{" can still open a field. In
            // "{a{var:x}", the kind at 0 is "a{var" and is rejected, and a field then starts at 2.
            ++i;
        }
    }
    return out;
}

FieldUse usedFields(QStringView text) {
    FieldUse use;
    for (const FieldToken& t : findFields(text)) {
        if (t.kind == FieldToken::Kind::Variable) {
            use.variables.insert(t.name);
        } else if (t.kind != FieldToken::Kind::Escape) {
            use.clock = true;
        }
    }
    return use;
}

FieldValues::FieldValues(const QList<VarRow>& rows, const QDateTime& now) : m_now(now) {
    for (const VarRow& r : rows) {
        // When two rows share a name, the later row replaces the earlier one.
        m_rows.insert(r.name, r);
    }
}

FieldValues FieldValues::fromStore(Store& store, const Clock& clock) {
    return FieldValues(vars::all(store), clock.now());
}

std::optional<QString> FieldValues::value(const QString& name) const {
    const auto it = m_rows.constFind(name);
    // Expiry is judged at the snapshot moment, not the current time.
    if (it == m_rows.cend() || !it->liveAt(m_now.toMSecsSinceEpoch())) {
        return std::nullopt;
    }
    return it->value;
}

QString fieldText(const FieldToken& field, const FieldValues& values) {
    switch (field.kind) {
    case FieldToken::Kind::Escape:
        return QStringLiteral("{");
    case FieldToken::Kind::Variable: {
        // A value is one line of the text it stands in.
        QString text = values.value(field.name).value_or(field.fallback.value_or(QString()));
        for (QChar& c : text) {
            if (c.category() == QChar::Other_Control || isLineBreak(c)) {
                c = QLatin1Char(' ');
            }
        }
        return text;
    }
    case FieldToken::Kind::Date:
        // The C locale and the one snapshot moment make every date field of an expansion agree.
        return QLocale::c().toString(values.now().date(), field.format);
    case FieldToken::Kind::Time:
        return QLocale::c().toString(values.now().time(), field.format);
    }
    return QString();
}

QString expandFields(QStringView text, const FieldValues& values) {
    const QList<FieldToken> fields = findFields(text);
    if (fields.isEmpty()) {
        return text.toString();
    }
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (const FieldToken& f : fields) {
        // Copies the text between tokens unchanged.
        out += text.sliced(from, f.start - from);
        out += fieldText(f, values);
        from = f.start + f.length;
    }
    out += text.sliced(from);
    return out;
}

bool expandFieldsInDocument(QTextDocument& document, const FieldValues& values) {
    bool any = false;
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QList<FieldToken> fields = findFields(block.text());
        // From the last to the first, so the earlier positions stay right.
        for (auto it = fields.crbegin(); it != fields.crend(); ++it) {
            cursor.setPosition(block.position() + int(it->start));
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            // Selecting only the "{" takes the format of the field's first character for the
            // replacement.
            const QTextCharFormat format = cursor.charFormat();
            cursor.setPosition(block.position() + int(it->start));
            cursor.setPosition(block.position() + int(it->start + it->length), QTextCursor::KeepAnchor);
            cursor.insertText(fieldText(*it, values), format);
            any = true;
        }
    }
    return any;
}

FieldUse usedFieldsOfContent(const QByteArray& content) {
    Document doc;
    // Content that cannot be read leaves the document empty, which yields an empty FieldUse.
    loadDocument(doc, content);
    return usedFields(plainText(doc));
}

}  // namespace lumivex
