/*
 * Builds the rows that store text and rich-text programs on a screen and writes them inside store
 * transactions. New programs go through insertWithNumbers, which allocates a run of free program
 * numbers, inserts the row and reads back its id in one transaction. Stored programs are rewritten
 * in place by rebuilding the whole row from the editor's fields. saveKeepingNumber checks that the
 * screen still exists and then picks update or insert. Rich-text saves first count the document's
 * pages against the screen's size, and a growing rich-text program may move to a new first number.
 */
#include "content/ProgramSave.h"

#include "content/DocumentFormat.h"
#include "content/EffectLists.h"
#include "content/ProgramKinds.h"
#include "store/AllocateItemNumber.h"
#include "domain/ProgramKind.h"
#include "store/Tables.h"

namespace lumivex {

namespace {

// Position of the new-text-editor name among the main window's texts.
constexpr int kEditorCaptionRow = 114;

}  // namespace

// The language texts are 1-based rows, so row 114 is read at index 113. It is used only when at
// least 114 texts exist and that one is not empty; an empty language column or a short list falls
// back to the built-in name.
QString defaultTextProgramName(Store& store) {
    const QString column = languageColumn(settings::language(store));
    if (!column.isEmpty()) {
        const QStringList texts = language::texts(store, column, QStringLiteral("主窗口"), true);
        if (texts.size() >= kEditorCaptionRow && !texts.at(kEditorCaptionRow - 1).isEmpty()) {
            return texts.at(kEditorCaptionRow - 1);
        }
    }
    return QStringLiteral("文本节目");
}

TextProgramFields newTextProgramFields(Store& store) {
    TextProgramFields f;
    f.name = defaultTextProgramName(store);
    f.entry = defaultCode(entryEffects(store, EditorKind::Text), 0);
    f.exit = defaultCode(exitEffects(store, EditorKind::Text), 1);
    f.border = defaultCode(borderEffects(store, EditorKind::Text), 0);
    return f;
}

RichProgramFields newRichProgramFields(Store& store) {
    RichProgramFields f;
    f.entry = defaultCode(entryEffects(store, EditorKind::Rich), 0);
    f.exit = defaultCode(exitEffects(store, EditorKind::Rich), 1);
    f.border = defaultCode(borderEffects(store, EditorKind::Rich), 0);
    // A new rich program starts in single-line mode exactly when its default entry effect has the
    // code 'f'.
    f.singleLine = f.entry == 'f';
    return f;
}

namespace {

// A text program always occupies one number (frame 1). Its content is the document serialized by
// saveDocument, and it is the only row kind that sets sides.
ItemRow textRow(qint64 screenId, int number, const TextProgramFields& fields, Document& doc) {
    ItemRow row;
    row.name = fields.name;
    row.card = screenId;
    row.item = number;
    row.type = storedType(ProgramKind::Text);
    row.filetype = storedFiletype(ContentKind::Text);
    row.frame = 1;
    row.color = fields.colorIndex;
    row.dmode = fields.entry;
    row.fmode = fields.exit;
    row.pagestop = fields.pageStop;
    row.speed = fields.speed;
    row.laststop = fields.stay;
    row.repeat = fields.repeat;
    row.border = fields.border;
    row.sides = fields.side;
    row.font = fields.fontCode;
    row.content = saveDocument(doc);
    return row;
}

}  // namespace

// The reverse of textRow for the editable settings; the row's speed is rounded back to an int, and
// the content is not read.
TextProgramFields textProgramFieldsOf(const ItemRow& row) {
    TextProgramFields f;
    f.name = row.name;
    f.colorIndex = row.color;
    f.fontCode = row.font;
    f.entry = row.dmode;
    f.exit = row.fmode;
    f.border = row.border;
    f.side = row.sides;
    f.speed = qRound(row.speed);
    f.stay = row.laststop;
    f.repeat = row.repeat;
    f.pageStop = row.pagestop;
    return f;
}

// On ProgramsFull the function returns before commit, so nothing is written and out.id stays -1,
// which makes ok() false.
SaveOutcome insertWithNumbers(Store& store, qint64 screenId, int pages, const std::function<void(int number)>& insert) {
    SaveOutcome out;
    Store::Transaction tx(store);
    const int number = allocateItemNumber(items::ranges(store, screenId), pages);
    if (number < 0) {
        out.message = ContentMessage::of(ContentMessage::Kind::ProgramsFull);
        return out;
    }
    insert(number);
    // Read before commit, inside the same transaction as the insert, so the id belongs to this
    // row.
    const qint64 id = items::lastId(store);
    tx.commit();
    out.id = id;
    out.number = number;
    out.pages = pages;
    out.inserted = true;
    return out;
}

SaveOutcome saveNewTextProgram(Store& store, qint64 screenId, const TextProgramFields& fields, Document& doc) {
    return insertWithNumbers(store, screenId, 1, [&](int number) {
        insertProgram(store, ProgramKind::Text, textRow(screenId, number, fields, doc));
    });
}

// The row is rebuilt entirely from `fields` and the document; only the id is added, so any stored
// column textRow does not set is overwritten with ItemRow's defaults.
void updateTextProgramRow(Store& store, qint64 itemId, qint64 screenId, int number, const TextProgramFields& fields,
                       Document& doc) {
    ItemRow row = textRow(screenId, number, fields, doc);
    row.id = itemId;
    updateProgram(store, ProgramKind::Text, row);
}

std::optional<ProgramToEdit> readProgramToEdit(Store& store, qint64 itemId) {
    std::optional<ItemRow> row = items::byId(store, itemId);
    if (!row) {
        return std::nullopt;
    }
    // The program is returned even when its screen row is gone; screenName then stays empty.
    ProgramToEdit p{std::move(*row), std::nullopt};
    if (const std::optional<CardRow> screen = screens::byId(store, p.row.card)) {
        p.screenName = screen->card;
    }
    return p;
}

SaveOutcome saveKeepingNumber(Store& store, qint64 itemId, qint64 screenId, const UpdateStoredProgram& update,
                              const InsertNewProgram& insert) {
    const std::optional<CardRow> screen = screens::byId(store, screenId);
    if (!screen) {
        SaveOutcome out;
        out.message = ContentMessage::of(ContentMessage::Kind::ScreenMissing);
        return out;
    }
    // A negative itemId means the program was never stored and goes straight to `insert`.
    const std::optional<ItemRow> stored = itemId >= 0 ? items::byId(store, itemId) : std::nullopt;
    SaveOutcome out;
    if (stored) {
        // The number and page count reported are those of the stored row as read here; the update
        // path leaves `inserted` false.
        update(*stored);
        out.id = itemId;
        out.number = stored->item;
        out.pages = stored->frame;
    } else {
        out = insert();
    }
    // Set after `insert` so it overrides whatever the insert path put there.
    out.screenName = screen->card;
    return out;
}

SaveOutcome saveTextProgram(Store& store, qint64 itemId, qint64 screenId, const TextProgramFields& fields,
                            Document& doc) {
    return saveKeepingNumber(
        store, itemId, screenId,
        [&](const ItemRow& stored) { updateTextProgramRow(store, itemId, screenId, stored.item, fields, doc); },
        [&] { return saveNewTextProgram(store, screenId, fields, doc); });
}

namespace {

// Unlike textRow, frame holds the computed page count, the content arrives already serialized, and
// show mode, margins, alignment, threshold and single-line mode are stored.
ItemRow richRow(qint64 screenId, int number, int pages, const RichProgramFields& fields, const QByteArray& content) {
    ItemRow row;
    row.name = fields.name;
    row.card = screenId;
    row.item = number;
    row.type = storedType(ProgramKind::RichText);
    row.filetype = storedFiletype(ContentKind::Bitmap);
    row.frame = pages;
    row.color = fields.colorIndex;
    row.smode = fields.showMode;
    row.dmode = fields.entry;
    row.fmode = fields.exit;
    row.pagestop = fields.pageStop;
    row.speed = fields.speed;
    row.laststop = fields.stay;
    row.repeat = fields.repeat;
    row.border = fields.border;
    row.marginLeft = fields.margins.left();
    row.marginRight = fields.margins.right();
    row.marginTop = fields.margins.top();
    row.marginBottom = fields.margins.bottom();
    row.valign = fields.valign;
    row.threshold = fields.threshold;
    row.singleLine = fields.singleLine;
    row.content = content;
    return row;
}

// The pages the document takes on the program's screen; 0 when it cannot
// be saved (`out.message` or the reporter says why).
int richPages(Store& store, qint64 screenId, const RichProgramFields& fields, const QByteArray& content,
              CompileReporter& reporter, SaveOutcome& out) {
    const std::optional<ScreenGeometry> screen = screens::geometry(store, screenId);
    if (!screen) {
        out.message = ContentMessage::of(ContentMessage::Kind::ScreenMissing);
        return 0;
    }
    // Margins that leave no room would give pages with nothing on them.
    const QMargins& m = fields.margins;
    // For example, a 64-pixel-wide screen with left margin 40 and right margin 24 leaves 0 columns
    // and is refused.
    if (screen->width - m.left() - m.right() < 1 || screen->height - m.top() - m.bottom() < 1) {
        out.message = ContentMessage::screen(ContentMessage::Kind::NoRoomBetweenMargins, screen->width, screen->height);
        return 0;
    }
    // A negative count from the page counter is clamped to 0, so the caller's pages < 1 test
    // rejects it.
    const int pages = countItemPages(content, fields.margins, screen->width, screen->height, fields.singleLine,
                                     reporter);
    // The reporter has shown why a count failed; a page count that is not a
    // count is never stored.
    return std::max(0, pages);
}

SaveOutcome insertRich(Store& store, qint64 screenId, const RichProgramFields& fields, const QByteArray& content,
                       CompileReporter& reporter) {
    SaveOutcome out;
    // A screen whose page no block can carry could never be sent: a new
    // program is refused there, as one of too many pages is.
    const std::optional<ScreenCode> code = readScreenGeometry(store, screenId);
    // When the screen's code cannot be read, this check is skipped and richPages reports
    // ScreenMissing from the geometry lookup.
    if (code && !pageFitsBlock(code->width, code->height, code->dual())) {
        out.message = ContentMessage::screen(ContentMessage::Kind::ScreenTooLarge, code->width, code->height, code->dual());
        return out;
    }
    const int pages = richPages(store, screenId, fields, content, reporter, out);
    if (pages < 1) {
        return out;
    }
    // An empty screen is no exception: more pages than the numbers 0..200
    // can hold are refused there too.
    return insertWithNumbers(store, screenId, pages, [&](int number) {
        insertProgram(store, ProgramKind::RichText, richRow(screenId, number, pages, fields, content));
    });
}

}  // namespace

RichProgramFields richProgramFieldsOf(const ItemRow& row) {
    RichProgramFields f;
    f.name = row.name;
    f.colorIndex = row.color;
    // A row without a show mode reads as mode 0.
    f.showMode = row.smode.value_or(0);
    f.entry = row.dmode;
    f.exit = row.fmode;
    f.border = row.border;
    f.speed = qRound(row.speed);
    f.stay = row.laststop;
    f.repeat = row.repeat;
    f.pageStop = row.pagestop;
    // QMargins takes left, top, right, bottom, which differs from the order the row's columns are
    // set in richRow.
    f.margins = QMargins(row.marginLeft, row.marginTop, row.marginRight, row.marginBottom);
    f.valign = row.valign;
    f.threshold = row.threshold;
    f.singleLine = row.singleLine;
    return f;
}

SaveOutcome saveNewRichProgram(Store& store, qint64 screenId, const RichProgramFields& fields, Document& doc,
                               CompileReporter& reporter) {
    return insertRich(store, screenId, fields, saveDocument(doc), reporter);
}

int richProgramNumber(Store& store, qint64 itemId, qint64 screenId, int number, int pages) {
    // A row without a frame count is treated as already having `pages`, so it counts as not
    // growing and keeps its number.
    const int stored = items::frameOf(store, itemId).value_or(pages);
    if (pages <= stored) {
        return number;
    }
    const QList<NumberRange> next = items::rangesAbove(store, screenId, number);
    // For example, a program at 10 growing from 2 to 4 pages keeps 10 if the next program starts
    // at 14 or later, or if nothing follows and 10 + 4 is within the highest number; if the next
    // starts at 12 it must move.
    if (next.isEmpty() ? number + pages <= kHighestProgramNumber : next.first().item >= number + pages) {
        return number;
    }
    const QList<NumberRange> others = items::rangesExcept(store, screenId, itemId);
    if (others.isEmpty()) {
        // The screen's only program keeps its number; the compiler refuses
        // the pages past 200.
        return number;
    }
    // The program's own ranges are excluded, so its old numbers count as free for the new run.
    return allocateItemNumber(others, pages);
}

SaveOutcome saveRichProgram(Store& store, qint64 itemId, qint64 screenId, const RichProgramFields& fields,
                            Document& doc, CompileReporter& reporter) {
    const QByteArray content = saveDocument(doc);
    const std::optional<ItemRow> stored = itemId >= 0 ? items::byId(store, itemId) : std::nullopt;
    // A negative or vanished itemId takes the full new-program path, including the block-size
    // check that a stored program skips here.
    if (!stored) {
        // A program removed from the store while its editor was open is
        // saved again as a new one rather than lost.
        return insertRich(store, screenId, fields, content, reporter);
    }
    SaveOutcome out;
    const int pages = richPages(store, screenId, fields, content, reporter, out);
    if (pages < 1) {
        return out;
    }
    // The number is chosen and the row written at once, as for a new one.
    Store::Transaction tx(store);
    // Choosing the number and writing the row in one transaction keeps a concurrent save from
    // taking the same run.
    const int number = richProgramNumber(store, itemId, screenId, stored->item, pages);
    if (number < 0) {
        out.message = ContentMessage::of(ContentMessage::Kind::ProgramsFull);
        return out;
    }
    // The whole row is rebuilt from the fields; the outcome leaves `inserted` false and screenName
    // unset.
    ItemRow row = richRow(screenId, number, pages, fields, content);
    row.id = itemId;
    updateProgram(store, ProgramKind::RichText, row);
    tx.commit();
    out.id = itemId;
    out.number = number;
    out.pages = pages;
    return out;
}

}  // namespace lumivex
