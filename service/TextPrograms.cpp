/*
 * Turns JSON request bodies into stored text programs, and stored rows back into JSON.
 * textProgramRules describes the accepted fields and their bounds. applyTextProgramFields lays the
 * fields that are present over a starting set of settings, checking effect names against the
 * store's lists for the text editor. createTextProgram starts from the editor's defaults,
 * updateTextProgram starts from the stored row, and upsertNamedTextProgram chooses between them by
 * program name on a screen. Each write reports an HTTP-style status, with the id and item number
 * or an error text.
 */
#include "service/TextPrograms.h"

#include "content/Document.h"
#include "content/DocumentFormat.h"
#include "content/EffectLists.h"
#include "content/PlainText.h"
#include "words/Messages.h"
#include "content/ProgramKinds.h"
#include "domain/ProgramKind.h"
#include "domain/Rules.h"
#include "words/ContentTexts.h"

namespace lumivex::service {
namespace {

constexpr int kMaxTextLength = 65536;
constexpr int kMaxNameLength = 200;

FieldRule intRule(const QString& name, int min, int max) {
    FieldRule r{name, JsonType::Integer};
    r.min = min;
    r.max = max;
    return r;
}

FieldRule stringRule(const QString& name, int maxLength, bool required = false) {
    FieldRule r{name, JsonType::String, required};
    r.maxLength = maxLength;
    return r;
}

// An absent field leaves *code unchanged and succeeds. A present value not found in the list
// (codeOfValue below 0) fails, and the message lists the accepted codes.
bool applyCode(const JsonFields& json, const QString& field, const QList<EffectEntry>& list, int* code, QString* error) {
    if (!json.has(field)) {
        return true;
    }
    const int named = codeOfValue(list, json.string(field));
    if (named < 0) {
        *error = QStringLiteral("\"%1\" takes one of: %2").arg(field, listCodes(list));
        return false;
    }
    *code = named;
    return true;
}

// Effect codes are single characters, so a stored code of 65 is sent back as the one-character
// string "A".
QString codeText(int code) {
    return QString(QChar(code));
}

}  // namespace

// Only "text" can be required, and only for a new program. Entry, exit and border are limited to
// one character each, the length of a single effect code.
QList<FieldRule> textProgramRules(bool forNew) {
    return {stringRule(QStringLiteral("text"), kMaxTextLength, forNew),
            stringRule(QStringLiteral("name"), kMaxNameLength),
            stringRule(QStringLiteral("entry"), 1),
            stringRule(QStringLiteral("exit"), 1),
            stringRule(QStringLiteral("border"), 1),
            intRule(QStringLiteral("speed"), 1, 255),
            intRule(QStringLiteral("stay"), 0, 255),
            intRule(QStringLiteral("repeat"), 1, 255),
            intRule(QStringLiteral("color"), 0, 2),
            intRule(QStringLiteral("font"), 0, 1)};
}

bool applyTextProgramFields(Store& store, const JsonFields& json, TextProgramFields* f, QString* error) {
    if (json.has(QStringLiteral("name"))) {
        const QString name = json.string(QStringLiteral("name"));
        // A name that is blank after trimming, or that holds control characters such as a line
        // break, is refused before *f is touched.
        if (name.trimmed().isEmpty() || hasControlCharacters(name)) {
            *error = QStringLiteral("\"name\" must be one line of text");
            return false;
        }
        f->name = name;
    }
    // The checks short-circuit in the order entry, exit, border, so the first bad code sets the
    // error and the later ones go unchecked. A name already applied above stays set in *f.
    if (!applyCode(json, QStringLiteral("entry"), entryEffects(store, EditorKind::Text), &f->entry, error) ||
        !applyCode(json, QStringLiteral("exit"), exitEffects(store, EditorKind::Text), &f->exit, error) ||
        !applyCode(json, QStringLiteral("border"), borderEffects(store, EditorKind::Text), &f->border, error)) {
        return false;
    }
    // The second argument is the value kept when the field is absent, so the numeric settings not
    // named in the body stay as they were.
    f->speed = int(json.integer(QStringLiteral("speed"), f->speed));
    f->stay = int(json.integer(QStringLiteral("stay"), f->stay));
    f->repeat = int(json.integer(QStringLiteral("repeat"), f->repeat));
    f->colorIndex = int(json.integer(QStringLiteral("color"), f->colorIndex));
    if (json.has(QStringLiteral("font"))) {
        // The font is kept as a character code: font 1 becomes '1' (49), and '0' is subtracted
        // again wherever the number is needed.
        f->fontCode = '0' + int(json.integer(QStringLiteral("font")));
    }
    return true;
}

ProgramWrite createTextProgram(Store& store, qint64 screenId, const JsonFields& json) {
    ProgramWrite w;
    // The screen is looked up before any field is checked, so a request for a missing screen gets
    // 404 even when its body is also bad.
    if (!screens::byId(store, screenId)) {
        w.status = 404;
        w.error = messages::noSuchScreen(screenId);
        return w;
    }
    TextProgramFields f = newTextProgramFields(store);
    if (!applyTextProgramFields(store, json, &f, &w.error)) {
        w.status = 400;
        return w;
    }
    // The document is built from the text with the colour index and the font number recovered from
    // fontCode.
    auto doc = Document::textProgram(json.string(QStringLiteral("text")), f.colorIndex, f.fontCode - '0');
    const SaveOutcome saved = saveNewTextProgram(store, screenId, f, *doc);
    // A refused save is reported as 409, with the content layer's message turned into text.
    if (!saved.ok()) {
        w.status = 409;
        w.error = contentMessageText(saved.message);
        return w;
    }
    w.status = 201;
    w.id = saved.id;
    w.item = saved.number;
    return w;
}

ProgramWrite updateTextProgram(Store& store, qint64 programId, const JsonFields& json) {
    ProgramWrite w;
    const std::optional<ItemRow> row = items::byId(store, programId);
    if (!row) {
        w.status = 404;
        w.error = messages::noSuchProgram(programId);
        return w;
    }
    // Only text-kind rows are changed here; rows of other kinds are refused with 400 before their
    // settings are read as text fields.
    if (row->type != storedType(ProgramKind::Text)) {
        w.status = 400;
        w.error = QStringLiteral("program %1 is not a text program; only text programs are changed here").arg(programId);
        return w;
    }
    TextProgramFields f = textProgramFieldsOf(*row);
    if (!applyTextProgramFields(store, json, &f, &w.error)) {
        w.status = 400;
        return w;
    }
    QString text;
    // Without a new "text", the stored document's plain text is kept. A body that only changes
    // speed therefore rebuilds the document with the old words and the new settings. An unreadable
    // stored document gives empty text.
    if (json.has(QStringLiteral("text"))) {
        text = json.string(QStringLiteral("text"));
    } else {
        auto stored = loadDocument(row->content);
        text = stored ? plainText(*stored) : QString();
    }
    auto doc = Document::textProgram(text, f.colorIndex, f.fontCode - '0');
    // The row keeps its screen (row->card) and item number, so an update never renumbers the
    // program.
    updateTextProgramRow(store, programId, row->card, row->item, f, *doc);
    w.status = 200;
    w.id = programId;
    w.item = row->item;
    return w;
}

ProgramWrite upsertNamedTextProgram(Store& store, qint64 screenId, const QString& name, const JsonFields& json) {
    // The first text program on the screen with exactly this name is updated. Programs of other
    // kinds with that name are passed over, and when none matches a new program is created.
    for (const ItemSummary& p : items::forTree(store, screenId)) {
        if (p.name == name && items::typeOf(store, p.id) == storedType(ProgramKind::Text)) {
            return updateTextProgram(store, p.id, json);
        }
    }
    // The caller's name overrides any "name" in the body, so the created program carries the name
    // that was searched for.
    QJsonObject o = json.object();
    o.insert(QStringLiteral("name"), name);
    return createTextProgram(store, screenId, JsonFields(o));
}

QJsonObject screenJson(const CardRow& row) {
    return QJsonObject{{QStringLiteral("id"), row.id},
                       {QStringLiteral("name"), row.card},
                       {QStringLiteral("width"), row.width},
                       {QStringLiteral("height"), row.height},
                       {QStringLiteral("color"), row.color}};
}

QJsonObject programSummaryJson(const ItemSummary& row, int type) {
    return QJsonObject{{QStringLiteral("id"), row.id},
                       {QStringLiteral("name"), row.name},
                       {QStringLiteral("item"), row.item},
                       {QStringLiteral("frame"), row.frame},
                       {QStringLiteral("kind"), programKindName(type)}};
}

QJsonObject programJson(const ItemRow& row) {
    QJsonObject o{{QStringLiteral("id"), row.id},
                  {QStringLiteral("screen"), row.card},
                  {QStringLiteral("name"), row.name},
                  {QStringLiteral("item"), row.item},
                  {QStringLiteral("frame"), row.frame},
                  {QStringLiteral("kind"), programKindName(row.type)}};
    // Only text programs get their plain text and settings added; other kinds are described by the
    // common fields alone.
    if (row.type == storedType(ProgramKind::Text)) {
        const TextProgramFields f = textProgramFieldsOf(row);
        auto doc = loadDocument(row.content);
        o.insert(QStringLiteral("text"), doc ? plainText(*doc) : QString());
        o.insert(QStringLiteral("entry"), codeText(f.entry));
        o.insert(QStringLiteral("exit"), codeText(f.exit));
        o.insert(QStringLiteral("border"), codeText(f.border));
        o.insert(QStringLiteral("speed"), f.speed);
        o.insert(QStringLiteral("stay"), f.stay);
        o.insert(QStringLiteral("repeat"), f.repeat);
        o.insert(QStringLiteral("color"), f.colorIndex);
        o.insert(QStringLiteral("font"), f.fontCode - '0');
    }
    return o;
}

}  // namespace lumivex::service
