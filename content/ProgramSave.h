#pragma once

// The first save of a new program, as the editors do it: a number on the
// screen from allocateItemNumber, the row inserted into `items`, the new id
// read back. Shared by the editors and the command-line tool.

#include "content/ContentMessage.h"
#include "content/Compilers.h"
#include "content/Document.h"
#include "store/Store.h"
#include "store/Tables.h"

#include <QMargins>
#include <QString>

#include <functional>
#include <optional>

namespace lumivex {

// Settings of a text program; codes are character codes ('0' is 48).
struct TextProgramFields {
    QString name;
    int colorIndex = 0;   // 0 red, 1 green, 2 yellow
    int fontCode = '0';   // '0' 16-dot, '1' 32-dot
    int entry = '0';
    int exit = '1';
    int border = '0';
    int side = '0';
    int speed = 5;
    int stay = 5;
    int repeat = 1;
    int pageStop = 1;
};

// Settings of a rich-text program.
struct RichProgramFields {
    QString name = QStringLiteral("RTF");
    int colorIndex = 0;
    int showMode = 0;
    int entry = '0';
    int exit = '1';
    int border = '0';
    int speed = 5;
    int stay = 5;
    int repeat = 1;
    int pageStop = 1;
    QMargins margins;     // left, top, right, bottom in pixels
    int valign = 1;       // 0 top, 1 centre, 2 bottom
    int threshold = 30;
    bool singleLine = false;
    bool operator==(const RichProgramFields&) const = default;
};

struct SaveOutcome {
    qint64 id = -1;       // the new row, -1 when nothing was stored
    int number = -1;      // its first program number
    int pages = 0;        // numbers it occupies
    ContentMessage message;  // why nothing was stored (for a message box)
    bool inserted = false;  // a new row was stored
    QString screenName;   // the screen's name as stored now, when the save read it
    bool ok() const { return id >= 0; }
};

// A stored program as an editor opens it: its row, and the name of its
// screen when that row is there.
struct ProgramToEdit {
    ItemRow row;
    std::optional<QString> screenName;
};
// None when the program's row is gone.
std::optional<ProgramToEdit> readProgramToEdit(Store& store, qint64 itemId);

// The save of an editor whose program keeps its number once stored. The
// screen must still be there (ScreenMissing otherwise). A
// stored program is written by `update` with its row as the store holds it
// now (the tree may have renumbered or renamed it since it was opened); a
// new one, or one removed in the meantime (stored anew rather than lost), by
// `insert`.
using UpdateStoredProgram = std::function<void(const ItemRow& stored)>;
using InsertNewProgram = std::function<SaveOutcome()>;
SaveOutcome saveKeepingNumber(Store& store, qint64 itemId, qint64 screenId, const UpdateStoredProgram& update,
                              const InsertNewProgram& insert);

// Stores a new program that takes `pages` consecutive numbers on the
// screen: the first free run (allocateItemNumber) is chosen, `insert` writes
// the row with that first number and its id is read back, all in one
// transaction, so that two programs saving at once on the same store never
// share a number, nor one reads back the other's id. ProgramsFull when there
// is no such run.
SaveOutcome insertWithNumbers(Store& store, qint64 screenId, int pages, const std::function<void(int number)>& insert);

// The name a new text program starts with: the main window's text that
// also names new text editors, in the stored interface language; a plain
// name when the language texts are not there.
QString defaultTextProgramName(Store& store);

// The settings a new text editor starts with (lists filled from the store).
TextProgramFields newTextProgramFields(Store& store);
RichProgramFields newRichProgramFields(Store& store);

// The settings of a stored text program.
TextProgramFields textProgramFieldsOf(const ItemRow& row);

// Saves a new text program of the screen: ProgramsFull when the screen has
// no free number. The number is allocated and the row inserted in one
// transaction, so two programs saving at once never share a number.
SaveOutcome saveNewTextProgram(Store& store, qint64 screenId, const TextProgramFields& fields, Document& doc);

// Saves a text program that is stored already; its number stays.
void updateTextProgramRow(Store& store, qint64 itemId, qint64 screenId, int number, const TextProgramFields& fields,
                       Document& doc);

// The text editor's save: saveKeepingNumber over the two above.
SaveOutcome saveTextProgram(Store& store, qint64 itemId, qint64 screenId, const TextProgramFields& fields,
                            Document& doc);

// The settings of a stored rich-text program.
RichProgramFields richProgramFieldsOf(const ItemRow& row);

// Saves a new rich-text program: its page count from the screen's size,
// then a free run of that many numbers (ProgramsFull when there is none, on
// an empty screen too). A single-line document wider than 255 screens is
// refused with RemoveLineBreaks, margins that leave no room
// on the screen with NoRoomBetweenMargins (a ContentMessage kind).
SaveOutcome saveNewRichProgram(Store& store, qint64 screenId, const RichProgramFields& fields, Document& doc,
                               CompileReporter& reporter);

// The first number of a stored rich-text program that now takes `pages`
// numbers: its own while it does not grow, or while the numbers after it
// are free (up to 200); else the first free run among the screen's other
// programs, a negative failure code when there is none. The screen's only
// program keeps its number.
int richProgramNumber(Store& store, qint64 itemId, qint64 screenId, int number, int pages);

// Saves the editor's rich-text program: a new one (`itemId` -1) as
// saveNewRichProgram, a stored one with its page count recomputed and its
// number from richProgramNumber. Nothing is stored when the document is too
// wide for single-line mode or no numbers are free.
SaveOutcome saveRichProgram(Store& store, qint64 itemId, qint64 screenId, const RichProgramFields& fields,
                            Document& doc, CompileReporter& reporter);

}  // namespace lumivex
