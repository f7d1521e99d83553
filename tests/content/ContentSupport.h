/*
 * These helpers build documents, program rows and compiled streams for the content tests.
 * textDocument and pictureDocument give saved document bytes. addTextItem and addRichItem put
 * those bytes into a row of a TestStore and return the new row's id. compileStoredText and
 * compileStoredBitmap then read that row back through readProgramToCompile and run one compiler on
 * it, as a send would. RecordingReporter collects whatever the compilers report. at, block, sum16
 * and planes pick apart the resulting stream in units of programframe::kBlockSize.
 */
#pragma once

// Helpers of the content tests: documents made of pictures whose pixels are
// known, program rows, and a reporter that records what it is told.

#include "content/Compilers.h"
#include "content/Document.h"
#include "content/DocumentFormat.h"
#include "content/ProgramFrame.h"
#include "content/ProgramKinds.h"
#include "store/Tables.h"
#include "tests/support/TestStore.h"
#include "words/ContentTexts.h"

#include <QImage>
#include <QTextCursor>

#include <vector>

namespace lumivex::test {

// Each kind of report goes into its own list, in the order it arrives, so a test can check exactly
// what was said.
struct RecordingReporter : TextReporter {
    QStringList results;
    QStringList messages;
    QStringList warnings;
    void result(const QString& t) override { results.append(t); }
    void message(const QString& t) override { messages.append(t); }
    void warning(const QString& t) override { warnings.append(t); }
};

// The compilers on a stored program, its row, fields and screen read as a
// send reads them.
inline int compileStoredText(QByteArray& out, Store& store, qint64 id, CompileReporter& reporter,
                             const Clock& clock = systemClock()) {
    // When the id yields no program to compile, the optional is empty. The helper then returns 0
    // and leaves out untouched.
    const std::optional<ProgramToCompile> p = readProgramToCompile(store, id, clock);
    return p ? compileTextItem(out, p->row, p->fields, reporter) : 0;
}
inline int compileStoredBitmap(QByteArray& out, Store& store, qint64 id, CompileReporter& reporter) {
    const std::optional<ProgramToCompile> p = readProgramToCompile(store, id);
    // Bitmap compiling also needs the program's screen. A program that has none gives 0 and
    // appends nothing.
    return p && p->screen ? compileBitmapItem(out, p->row, *p->screen, reporter) : 0;
}

inline QImage solid(int w, int h, QRgb color) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

// A document whose paragraphs each hold the given pictures in a row.
inline QByteArray pictureDocument(const std::vector<std::vector<QImage>>& paragraphs) {
    // insertBlock runs only between paragraphs, so n lists of pictures give exactly n paragraphs
    // with no empty one at the end.
    Document doc;
    QTextCursor c(doc.textDocument());
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) {
            c.insertBlock();
        }
        for (const QImage& img : paragraphs[p]) {
            doc.insertPicture(c, img);
        }
    }
    return saveDocument(doc);
}

inline QByteArray textDocument(const QString& text, QRgb color = qRgb(255, 0, 0)) {
    Document doc;
    QTextCursor c(doc.textDocument());
    // The colour is set on the cursor before the text goes in, so the inserted text takes it. When
    // no colour is given, the text is red.
    doc.setColor(c, color);
    doc.insertText(c, text);
    return saveDocument(doc);
}

// The fixed field values let tests recognise them in compiled output. adjust runs after they are
// set and before the insert, so it can override any of them.
inline qint64 addTextItem(TestStore& ts, qint64 card, int number, const QByteArray& content,
                          void (*adjust)(ItemRow&) = nullptr) {
    ItemRow row;
    row.name = QStringLiteral("t");
    row.card = card;
    row.item = number;
    row.content = content;
    row.dmode = '1';
    row.fmode = '2';
    row.font = '0';
    row.border = '3';
    row.speed = 5;
    row.laststop = 6;
    row.repeat = 7;
    if (adjust) {
        adjust(row);
    }
    insertProgram(ts.store(), ProgramKind::Text, row);
    // The id is the last one inserted. It must be read right after insertProgram, before any other
    // row goes in.
    return items::lastId(ts.store());
}

struct RichItem {
    // Only the number and the content are set here. valign 0, threshold 30, single-line off and
    // zero margins hold unless the caller changes the fields afterwards.
    RichItem(int n, QByteArray c) : number(n), content(std::move(c)) {}
    int number = 0;
    QByteArray content;
    int valign = 0;
    int threshold = 30;
    bool singleLine = false;
    QMargins margins;
};

inline qint64 addRichItem(TestStore& ts, qint64 card, const RichItem& r) {
    ItemRow row;
    row.name = QStringLiteral("r");
    row.card = card;
    row.item = r.number;
    row.content = r.content;
    row.dmode = '1';
    row.fmode = '2';
    row.border = '0';
    row.speed = 5;
    row.laststop = 5;
    row.repeat = 1;
    row.valign = r.valign;
    row.threshold = r.threshold;
    row.singleLine = r.singleLine;
    row.marginLeft = r.margins.left();
    row.marginTop = r.margins.top();
    row.marginRight = r.margins.right();
    row.marginBottom = r.margins.bottom();
    insertProgram(ts.store(), ProgramKind::RichText, row);
    return items::lastId(ts.store());
}

// QByteArray::at returns a char, which may be signed. The cast gives 0 to 255, so a byte 0xF0
// reads as 240 and not as -16.
inline quint8 at(const QByteArray& b, qsizetype i) { return quint8(b.at(i)); }

inline QByteArray block(const QByteArray& stream, int k) {
    // Block k covers bytes k*kBlockSize up to (k+1)*kBlockSize. For a k past the end, mid returns
    // a shorter or empty array.
    return stream.mid(qsizetype(k) * programframe::kBlockSize, programframe::kBlockSize);
}

// The sum runs over the half-open range [from, to) and wraps modulo 65536. For example, bytes
// adding up to 65537 give 1.
inline quint16 sum16(const QByteArray& b, qsizetype from, qsizetype to) {
    quint16 s = 0;
    for (qsizetype i = from; i < to; ++i) {
        s = quint16(s + quint8(b.at(i)));
    }
    return s;
}

// The planes of a bitmap block.
inline QByteArray planes(const QByteArray& blk, int bytes) { return blk.mid(kPayloadOffset, bytes); }

}  // namespace lumivex::test
