// Program content commands: new text and rich-text programs, the compiled
// stream of programs, and pictures of what a program lights.

#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/StderrReporter.h"
#include "content/Compilers.h"
#include "content/Document.h"
#include "content/DocumentImport.h"
#include "content/EffectLists.h"
#include "content/LedPreview.h"
#include "content/ProgramSave.h"
#include "store/Messages.h"
#include "domain/Rules.h"
#include "store/Tables.h"

#include <QDir>
#include <QFile>

namespace lumivex::cli {
namespace {

using messages::pick;

// A one-character list code given on the command line, checked against
// the list the editor would offer.
bool listCode(Options& o, const QString& option, const QList<EffectEntry>& list, int* code, QString* error) {
    // An absent option leaves *code as it was, so the field keeps the default the caller filled
    // in.
    if (!o.has(option)) {
        return true;
    }
    // codeOfValue is negative when the value names no entry of this list; the error then lists
    // every accepted code.
    const int named = codeOfValue(list, o.value(option));
    if (named < 0) {
        *error = QStringLiteral("--%1 takes one of: %2").arg(option, listCodes(list));
        return false;
    }
    *code = named;
    return true;
}

// The --name option is one line.
bool nameOptionAcceptable(const Options& o) {
    // An absent --name passes; a given one must satisfy nameAcceptable.
    return !o.has(QStringLiteral("name")) || nameAcceptable(o.value(QStringLiteral("name")));
}

// Shared by the usage error and the registration at the end, so both show the same text.
const QString kAddTextUsage = QStringLiteral(
    "SCREEN_ID TEXT [--font 0|1] [--color 0|1|2] [--entry C] [--exit C] [--border C] [--side C] [--speed N] "
    "[--stay N] [--repeat N] [--page-stop N] [--name NAME]");

int addText(Context& ctx) {
    Options o(ctx.args,
              {QStringLiteral("font"), QStringLiteral("color"), QStringLiteral("entry"), QStringLiteral("exit"),
               QStringLiteral("border"), QStringLiteral("side"), QStringLiteral("speed"), QStringLiteral("stay"),
               QStringLiteral("repeat"), QStringLiteral("page-stop"), QStringLiteral("name")},
              {});
    qint64 screenId = 0;
    // Two positionals are needed, the screen id and the text, and the id lands in screenId. Usage
    // and name are checked before the store is opened, so a malformed command never touches it.
    if (!screenArguments(o, 2, QStringLiteral("add-text ") + kAddTextUsage, &screenId)) {
        return kUsage;
    }
    if (!nameOptionAcceptable(o)) {
        return badName();
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        // A screen that is not in the store ends the command before any field or list is read.
        if (!screenExists(*store, screenId)) {
            return kFailed;
        }
        // Fields start from the store's defaults for a new text program; listCode below overwrites
        // a code only when its option is given.
        TextProgramFields f = newTextProgramFields(*store);
        int font = 0;
        QString error;
        // The || chain stops at the first option out of range (font 0–1, color 0–2, stay 0–255,
        // the others 1–255), so o.error() describes that option.
        if (!o.integer(QStringLiteral("font"), 0, 1, &font) || !o.integer(QStringLiteral("color"), 0, 2, &f.colorIndex) ||
            !o.integer(QStringLiteral("speed"), 1, 255, &f.speed) || !o.integer(QStringLiteral("stay"), 0, 255, &f.stay) ||
            !o.integer(QStringLiteral("repeat"), 1, 255, &f.repeat) ||
            !o.integer(QStringLiteral("page-stop"), 1, 255, &f.pageStop)) {
            return usageError(o.error());
        }
        // Entry, exit and border lists come from the store for the text editor, side decorations
        // from the built-in list; error holds the message of the first list that refused.
        if (!listCode(o, QStringLiteral("entry"), entryEffects(*store, EditorKind::Text), &f.entry, &error) ||
            !listCode(o, QStringLiteral("exit"), exitEffects(*store, EditorKind::Text), &f.exit, &error) ||
            !listCode(o, QStringLiteral("border"), borderEffects(*store, EditorKind::Text), &f.border, &error) ||
            !listCode(o, QStringLiteral("side"), builtInSideDecorations(), &f.side, &error)) {
            return usageError(error);
        }
        // The font is stored as a digit character: --font 1 gives '1'.
        f.fontCode = '0' + font;
        if (o.has(QStringLiteral("name"))) {
            f.name = o.value(QStringLiteral("name"));
        }
        // The text is the second positional; the document is built with the chosen color index and
        // font number and saved together with the fields for the screen.
        auto doc = Document::textProgram(o.positional()[1], f.colorIndex, font);
        const SaveOutcome saved = saveNewTextProgram(*store, screenId, f, *doc);
        if (!saved.ok()) {
            err(saved.message);
            return kFailed;
        }
        // Success prints only the new program id, so a script can capture it.
        out(QString::number(saved.id));
    } catch (const StoreError& e) {
        // A store error from the checks, the lists or the save becomes the command's result
        // through storeFailed.
        return storeFailed(e);
    }
    return kOk;
}

const QString kAddRichUsage = QStringLiteral(
    "SCREEN_ID FILE [--margins L,R,T,B] [--valign 0|1|2] [--threshold N] [--single-line] [--entry C] [--exit C] "
    "[--border C] [--speed N] [--stay N] [--repeat N] [--name NAME]");

// QMargins takes left, top, right, bottom, hence the swapped indices: "5,6,7,8" gives left 5, top
// 7, right 6, bottom 8. Each part is trimmed; anything but four whole numbers in -100..1000 is
// refused and *margins is left unchanged.
bool parseMargins(const QString& text, QMargins* margins) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return false;
    }
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < -100 || v[i] > 1000) {
            return false;
        }
    }
    *margins = QMargins(v[0], v[2], v[1], v[3]);  // given as left, right, top, bottom
    return true;
}

int addRich(Context& ctx) {
    // single-line is a flag without a value; every other name takes one.
    Options o(ctx.args,
              {QStringLiteral("margins"), QStringLiteral("valign"), QStringLiteral("threshold"),
               QStringLiteral("entry"), QStringLiteral("exit"), QStringLiteral("border"), QStringLiteral("speed"),
               QStringLiteral("stay"), QStringLiteral("repeat"), QStringLiteral("name")},
              {QStringLiteral("single-line")});
    qint64 screenId = 0;
    if (!screenArguments(o, 2, QStringLiteral("add-rich ") + kAddRichUsage, &screenId)) {
        return kUsage;
    }
    if (!nameOptionAcceptable(o)) {
        return badName();
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        if (!screenExists(*store, screenId)) {
            return kFailed;
        }
        RichProgramFields f = newRichProgramFields(*store);
        QString error;
        // Ranges are valign 0–2, threshold 10–250, stay 0–255, speed and repeat 1–255; the first
        // failure's message is reported.
        if (!o.integer(QStringLiteral("valign"), 0, 2, &f.valign) ||
            !o.integer(QStringLiteral("threshold"), 10, 250, &f.threshold) ||
            !o.integer(QStringLiteral("speed"), 1, 255, &f.speed) || !o.integer(QStringLiteral("stay"), 0, 255, &f.stay) ||
            !o.integer(QStringLiteral("repeat"), 1, 255, &f.repeat)) {
            return usageError(o.error());
        }
        // Margins are parsed before the file is read, so a bad value is refused without importing
        // anything.
        if (o.has(QStringLiteral("margins")) && !parseMargins(o.value(QStringLiteral("margins")), &f.margins)) {
            return usageError(QStringLiteral("--margins takes L,R,T,B: four whole numbers from -100"));
        }
        if (!listCode(o, QStringLiteral("entry"), entryEffects(*store, EditorKind::Rich), &f.entry, &error) ||
            !listCode(o, QStringLiteral("exit"), exitEffects(*store, EditorKind::Rich), &f.exit, &error) ||
            !listCode(o, QStringLiteral("border"), borderEffects(*store, EditorKind::Rich), &f.border, &error)) {
            return usageError(error);
        }
        // Continuous left scrolling ("f") lays the document out as one line.
        f.singleLine = o.has(QStringLiteral("single-line")) || f.entry == 'f';
        if (o.has(QStringLiteral("name"))) {
            f.name = o.value(QStringLiteral("name"));
        }
        Document doc;
        QStringList warnings;
        // The file path is the second positional. An import failure prints its error and stops;
        // warnings are printed and the program is still saved.
        if (!importDocumentFile(doc, o.positional()[1], &error, &warnings)) {
            err(error);
            return kFailed;
        }
        for (const QString& w : warnings) {
            err(w);
        }
        // A document file brings its margins; --margins overrides them.
        if (o.has(QStringLiteral("margins"))) {
            doc.setMargins(f.margins);
        } else {
            // Copying the document's margins back keeps the saved fields and the document in
            // agreement.
            f.margins = doc.margins();
        }
        // The reporter is handed to saveNewRichProgram for the messages it produces while saving.
        StderrReporter reporter;
        const SaveOutcome saved = saveNewRichProgram(*store, screenId, f, doc, reporter);
        if (!saved.ok()) {
            // With an empty message nothing is printed here, but the exit status still reports the
            // failure.
            if (!saved.message.isEmpty()) {
                err(saved.message);
            }
            return kFailed;
        }
        out(QString::number(saved.id));
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

// Whatever is left after takeOutput removes the output option must be a program id; ids are
// compiled into one stream in the order given, repeats included.
int compile(Context& ctx) {
    QStringList args = ctx.args;
    QString path;
    QString error;
    if (!takeOutput(args, &path, &error)) {
        return usageError(error + QStringLiteral("; usage: compile ITEM_ID... -o FILE"));
    }
    QList<qint64> ids;
    for (const QString& a : args) {
        qint64 id = 0;
        if (!parseId(a, &id)) {
            return usageError(QStringLiteral("not a program id: %1").arg(a));
        }
        ids.append(id);
    }
    if (ids.isEmpty()) {
        return usageError(QStringLiteral("usage: compile ITEM_ID... -o FILE"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    // With -o - the stream takes standard output; the records go to stderr.
    const bool toStdout = isStandardOutput(path);
    // This local record shadows lumivex::cli::record, which is why the call further down is
    // qualified.
    auto record = [toStdout](const QString& line) { toStdout ? err(line) : out(line); };
    StderrReporter reporter;
    QByteArray stream;
    bool complete = true;
    try {
        // The stream that sending all of these programs builds, in order.
        for (qint64 id : ids) {
            const std::optional<ItemRow> row = items::byId(*store, id);
            // programId lets the reporter prefix its messages with the program, and failed is
            // reset so each program is judged on its own.
            reporter.programId = id;
            reporter.failed = false;
            int blocks = 0;
            if (!row) {
                err(messages::noSuchProgram(id));
                reporter.failed = true;
            } else if (compilerForContent(row->filetype) == ProgramCompiler::Text) {
                blocks = compileTextItem(stream, *row, FieldValues::fromStore(*store, systemClock()), reporter);
            } else if (compilerForContent(row->filetype) == ProgramCompiler::Bitmap) {
                // Bitmap programs need the geometry of the screen named by the row's card; without
                // it nothing is compiled and blocks stays 0.
                const std::optional<ScreenCode> screen = readScreenGeometry(*store, row->card);
                if (screen) {
                    blocks = compileBitmapItem(stream, *row, *screen, reporter);
                } else {
                    reporter.message(compile_messages::screenMissing());
                }
            } else {
                err(reporter.prefixed(pick(QStringLiteral("不是文本或超文本节目,没有编译"),
                                           QStringLiteral("不是文字或超文字節目,沒有編譯"),
                                           QStringLiteral("not a text or rich-text program; it was not compiled."))));
                reporter.failed = true;
            }
            // A program that yields no blocks counts as incomplete even when nothing reported a
            // failure.
            if (reporter.failed || blocks == 0) {
                complete = false;
            }
            // One record per id with its block count, e.g. a missing program 9 gives 9 and 0.
            record(lumivex::cli::record({QString::number(id), QString::number(blocks)}));
        }
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    // If no program added any bytes, no output is written at all.
    if (stream.isEmpty()) {
        return nothingCompiled();
    }
    // What was compiled is written, as sending would send it; a program
    // that is missing or was cut short still makes the command fail.
    if (!writeOutput(path, stream, &error)) {
        err(error);
        return kFailed;
    }
    // Example: ids 5 and 9 with 9 missing write program 5's stream and still return kFailed.
    return complete ? kOk : kFailed;
}

int render(Context& ctx) {
    QStringList args = ctx.args;
    QString dir;
    QString error;
    qint64 id = 0;
    if (!takeOutput(args, &dir, &error)) {
        return usageError(error + QStringLiteral("; usage: render ITEM_ID -o DIR"));
    }
    // Exactly one program id is taken besides the output folder.
    if (args.size() != 1 || !parseId(args[0], &id)) {
        return usageError(QStringLiteral("usage: render ITEM_ID -o DIR"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    QList<QImage> pages;
    StderrReporter reporter;
    try {
        // Store errors end the command; problems the reporter records set reporter.failed and may
        // still leave pages to write.
        pages = renderProgramPages(*store, id, reporter);
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    if (pages.isEmpty()) {
        err(pick(QStringLiteral("节目 %1 没有可以显示的内容"), QStringLiteral("節目 %1 沒有可以顯示的內容"),
                 QStringLiteral("Program %1 has nothing to show."))
                .arg(id));
        return kFailed;
    }
    // With -o - the pictures follow each other on standard output.
    const bool toStdout = isStandardOutput(dir);
    if (!toStdout && !makeOutputFolder(dir)) {
        return kFailed;
    }
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // Pages are counted from 1: program 12 with two pages gives 12_1.png and 12_2.png in DIR.
        // On standard output every page goes to the same path in turn.
        const QString file =
            toStdout ? dir : QDir(dir).filePath(QStringLiteral("%1_%2.png").arg(id).arg(p + 1));
        if (!writeOutput(file, pngBytes(pages[p]), &error)) {
            err(error);
            return kFailed;
        }
        if (!toStdout) {
            // Each written file's path is printed with native separators.
            out(QDir::toNativeSeparators(file));
        }
    }
    // Pages are written even when the reporter saw a failure; the exit status then reports it.
    return reporter.failed ? kFailed : kOk;
}

// Each Registrar is built at namespace scope from a command name, its usage text and its handler.
const Registrar r1({QStringLiteral("add-text"), kAddTextUsage, addText});
const Registrar r2({QStringLiteral("add-rich"), kAddRichUsage, addRich});
const Registrar r3({QStringLiteral("compile"), QStringLiteral("ITEM_ID... -o FILE"), compile});
const Registrar r4({QStringLiteral("render"), QStringLiteral("ITEM_ID -o DIR"), render});

}  // namespace
}  // namespace lumivex::cli
