#pragma once

// Text programs as the API and MQTT make and change them: the JSON fields
// of POST /screens/{id}/programs and PUT /programs/{id} (and of a JSON
// payload on .../text/set), with the text editor's defaults for every field
// left out, and the JSON that describes screens and programs.

#include "content/ProgramSave.h"
#include "service/Json.h"
#include "store/Store.h"
#include "store/Tables.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace lumivex::service {

// Fields of a text program body; `text` required when `forNew`.
QList<FieldRule> textProgramRules(bool forNew);

// Lays the given fields over `fields` (a new program's defaults, or the
// stored program's settings), checking codes against the editor's lists.
// False with the reason (a 400) when a value is not offered.
bool applyTextProgramFields(Store& store, const JsonFields& json, TextProgramFields* fields, QString* error);

// What making or changing a program came to: an HTTP status (201/200 on
// success), the program and its number, or the reason.
struct ProgramWrite {
    int status = 500;
    qint64 id = -1;
    int item = -1;
    QString error;
    bool ok() const { return status < 300; }
};

// A new text program on the screen (404 no screen, 400 bad fields, 409 no
// free number).
ProgramWrite createTextProgram(Store& store, qint64 screenId, const JsonFields& json);
// Changes a stored text program; its number stays (404 no program, 400 bad
// fields or not a text program).
ProgramWrite updateTextProgram(Store& store, qint64 programId, const JsonFields& json);
// Makes or changes the screen's program of this name (the MQTT text topic).
ProgramWrite upsertNamedTextProgram(Store& store, qint64 screenId, const QString& name, const JsonFields& json);

// Kinds are named as the registered kinds name them ("text", "rich",
// "image", or "other": programKindName of content/ProgramKinds.h).
QJsonObject screenJson(const CardRow& row);
QJsonObject programJson(const ItemRow& row);
QJsonObject programSummaryJson(const ItemSummary& row, int type);

}  // namespace lumivex::service
