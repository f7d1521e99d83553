#pragma once

// The program compilers: a program row becomes the transfer blocks that
// the card receives. The compilers take plain values (the program's row, the
// values of its fields, the geometry of its screen); readProgramToCompile
// and compileForSending read them from the store. A text program gives one
// block with its text in GBK; a rich-text program is laid out on pages of
// its screen's size and each page (or screen-wide slice in single-line mode)
// gives one block of LED bit planes, at consecutive program numbers.
//
// Both append whole 16,384-byte blocks to a stream and tell the operator
// about problems through a CompileReporter: the result pane and message
// boxes in the main window, standard error in the command-line tool.
// Store failures propagate as StoreError.

#include "content/ContentMessage.h"
#include "content/Document.h"
#include "content/Fields.h"
#include "content/ProgramKinds.h"
#include "link/Choices.h"
#include "store/Store.h"
#include "store/Tables.h"

#include <QByteArray>
#include <QImage>
#include <QMargins>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace lumivex {

// result() and message() tell why a compilation failed or stopped short
// (fewer blocks than the program has); warning() tells about blocks that were
// written in full but do not show everything the program holds (a text cut
// to its block, characters the card cannot be sent).
// The front ends word them (words/ContentTexts.h: TextReporter).
class CompileReporter {
public:
    virtual ~CompileReporter() = default;
    // A short outcome for the main window's result pane.
    virtual void result(const ContentMessage& paneMessage) = 0;
    // A message the operator has to acknowledge (a message box).
    virtual void message(const ContentMessage& boxMessage) = 0;
    // Something the operator should know about a complete compilation.
    virtual void warning(const ContentMessage& what) { message(what); }
};

// How the transfer was asked for (SendMode, from the link's shared lists)
// chooses the compiler in compileForSending; it does not change the blocks.


// Appends one transfer block for a text program, or nothing on failure
// (NumberOverLimit above number 200).
// The card takes the text as it fits: longer text is cut to the block and
// characters without a GBK code become "?", each with a warning.
// Fields in the text (content/Fields.h) carry the given values (the store's
// and the clock's date and time); the text they make is cut like any other.
// Returns the number of blocks appended.
int compileTextItem(QIODevice& out, const ItemRow& row, const FieldValues& fields, CompileReporter& reporter);
int compileTextItem(QByteArray& out, const ItemRow& row, const FieldValues& fields, CompileReporter& reporter);

// Appends one transfer block per page (or slice in single-line mode) of a
// rich-text program. Screens whose page does not fit a block are refused
// before anything is appended; a page numbered above 200 ends the
// compilation with NumberOverLimit, keeping the blocks already appended.
struct ScreenCode;
int compileBitmapItem(QIODevice& out, const ItemRow& row, const ScreenCode& screen, CompileReporter& reporter);
int compileBitmapItem(QByteArray& out, const ItemRow& row, const ScreenCode& screen, CompileReporter& reporter);

// Which compiler a program takes: by its content kind (`filetype`), or by
// the editor kind (`type`) that a single send goes by, as the kinds that
// are registered describe them (content/ProgramKinds.h). Other programs
// (pictures) are never compiled.
ProgramCompiler compilerForContent(int filetype);
ProgramCompiler compilerForKind(int type);

// Appends the blocks of a program for sending: one program is compiled by
// the entry point of its editor kind, send-all by that of the kind its
// content belongs to; other programs give nothing. Returns the blocks appended.
int compileForSending(QByteArray& out, Store& store, qint64 itemId, SendMode mode, CompileReporter& reporter,
                      const Clock& clock = systemClock());

// A screen's size and colour code: '1' single red, '2' red and green.
struct ScreenCode {
    int width = 0;
    int height = 0;
    char colorCode = '1';
    bool dual() const { return colorCode == '2'; }
};
std::optional<ScreenCode> readScreenGeometry(Store& store, qint64 cardId);

// What the compilers take of a stored program, read in one place: its row,
// its screen's geometry (none when the screen is gone) and the values its
// fields show now.
struct ProgramToCompile {
    ItemRow row;
    std::optional<ScreenCode> screen;
    FieldValues fields;
};
// None when no row has this id.
std::optional<ProgramToCompile> readProgramToCompile(Store& store, qint64 itemId, const Clock& clock = systemClock());

// Bytes of the packed planes of one page: W × H / 8, twice that on a
// red-and-green screen.
int packedPageSize(int width, int height, bool dual);
// Whether a page of this screen fits one transfer block.
bool pageFitsBlock(int width, int height, bool dual);

// Packs a W × H bitmap into LED bit planes at `out` (packedPageSize bytes):
// the red plane, then on a dual-colour screen the green plane; rows from
// the top, W / 8 bytes a row, the leftmost pixel in bit 7; a bit is 0 when
// its colour component exceeds `threshold` (the LED is lit) and 1 when dark.
// False, with nothing written, when the size is not W × H or W is not a
// multiple of 8.
bool packBitmapPlanes(const QImage& bitmap, uchar* out, int width, int height, int threshold, bool dual);

// The byte with its bit order reversed.
constexpr quint8 reverseBits(quint8 b) {
    b = quint8((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = quint8((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = quint8((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// Failure value of countItemPages: single-line text too wide.
constexpr int kCountTooWide = -3;

// Number of pages (page mode) or screen-wide slices (single-line mode) the
// document takes on a W × H screen with these margins; kCountTooWide, with
// the message, when a single line needs more than 255 screen widths.
int countItemPages(Document& doc, const QMargins& margins, int width, int height, bool singleLine,
                   CompileReporter& reporter);
int countItemPages(const QByteArray& content, const QMargins& margins, int width, int height, bool singleLine,
                   CompileReporter& reporter);

// The rows the content moves down on the screen: 1 centres it, 2 puts it
// at the bottom, anything else at the top.
int verticalOffset(int alignment, int screenHeight, int contentHeight);

// Most screen widths a single line may take.
constexpr int kMaxSingleLineWidths = 255;

}  // namespace lumivex
