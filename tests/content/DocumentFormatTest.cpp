// The stored document format: every property comes back, and damaged data
// of any kind loads as an empty document.

#include "ContentSupport.h"
#include "content/DocumentProperties.h"
#include "content/PageRenderer.h"
#include "content/PlainText.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextTable>

#include <gtest/gtest.h>

#include <random>

namespace lumivex::test {
namespace {

// Each channel is a different function of x and y, so a moved, flipped or scaled picture fails to
// compare equal. For example, pixel (2,1) is qRgb(74, 91, 39).
QImage pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.setPixel(x, y, qRgb((x * 37) & 0xFF, (y * 91) & 0xFF, ((x + y) * 13) & 0xFF));
        }
    }
    return img;
}

// A document with every kind of content and formatting the layer keeps.
std::unique_ptr<Document> everything() {
    // Every setter applies to the cursor, so each later insertText takes on all the formatting set
    // before it. The negative margin and the negative character spacing check that signed values
    // survive.
    auto doc = std::make_unique<Document>();
    doc->setBackground(QColor(10, 20, 30));
    doc->setMargins(QMargins(-5, 3, 7, 9));
    QTextCursor c(doc->textDocument());
    doc->insertText(c, QStringLiteral("plain "));
    doc->setBold(c, true);
    doc->insertText(c, QStringLiteral("bold "));
    doc->setItalic(c, true);
    doc->setUnderline(c, true);
    doc->setFontName(c, QStringLiteral("WenQuanYi Zen Hei"));
    doc->setFontSize(c, 20);
    doc->setColor(c, qRgb(0, 255, 0));
    doc->setCharSpacing(c, -2);
    // The LineSeparator breaks the line inside one paragraph, while the "\n" in the next insert
    // starts a new paragraph. plainText must keep both kinds.
    doc->insertText(c, QStringLiteral("all 中文") + QChar(QChar::LineSeparator) + QStringLiteral("next line"));
    doc->insertText(c, QStringLiteral("\nright"));
    // Alignment applies to the paragraph holding the cursor, which is "right" just after it was
    // inserted.
    doc->setAlignment(c, ParagraphAlignment::Right);
    doc->setLineSpacing(c, 150);
    doc->insertText(c, QStringLiteral("\n"));
    doc->setAlignment(c, ParagraphAlignment::Justify);
    // The picture is 9x5 pixels but is shown at 12x7. The round trip must keep the pixels and the
    // shown size apart.
    doc->insertPicture(c, pattern(9, 5), QSize(12, 7));
    doc->insertText(c, QStringLiteral("after picture"));
    doc->insertSeparator(c);
    doc->setAlignment(c, ParagraphAlignment::Center);
    doc->insertText(c, QStringLiteral("centred"));
    c.insertBlock();

    TableSpec spec;
    spec.rows = 3;
    spec.columns = 3;
    spec.borderWidth = 2;
    spec.cellWidth = 20;
    spec.borderColor = qRgb(255, 255, 0);
    QTextTable* t = doc->insertTable(c, spec);
    // The top-left 2x2 cells become one. The round trip later checks that cell (1,1) reports row
    // 0.
    t->mergeCells(0, 0, 2, 2);
    TableProperties tp = Document::tableProperties(t);
    tp.border = 1;
    tp.borderColor = qRgb(0, 255, 0);
    tp.cellPadding = 2;
    tp.background = qRgb(1, 2, 3);
    // The three widths differ, so a column swapped or dropped on load shows up when the table
    // properties are compared.
    tp.columnWidths = {20, 0, 35};
    Document::setTableProperties(t, tp);
    QTextTableCell corner = t->cellAt(2, 2);
    Document::setCellProperties(corner, {qRgb(0, 0, 255), 3, qRgb(0, 255, 0), CellAlignment::Bottom});
    QTextTableCell middle = t->cellAt(2, 1);
    Document::setCellProperties(middle, {qRgb(0, 0, 0), 0, qRgb(0, 0, 0), CellAlignment::Middle});
    QTextCursor merged = t->cellAt(0, 0).firstCursorPosition();
    doc->insertText(merged, QStringLiteral("merged\ntwo lines"));
    QTextCursor nestedAt = t->cellAt(0, 2).firstCursorPosition();
    doc->insertText(nestedAt, QStringLiteral("outer"));
    TableSpec inner;
    inner.rows = 1;
    inner.columns = 2;
    inner.cellWidth = 8;
    // The table nested in cell (0,2), between "outer" and "in", is the second table tablesOf
    // finds.
    QTextTable* nested = doc->insertTable(nestedAt, inner);
    doc->insertText(nestedAt, QStringLiteral("in"));
    Q_UNUSED(nested);

    // A fresh cursor moved to End lands after the outer table, so "the end" goes into the last
    // paragraph of the document.
    QTextCursor end(doc->textDocument());
    end.movePosition(QTextCursor::End);
    doc->insertText(end, QStringLiteral("the end"));
    return doc;
}

// The page is laid out at 160x96 and drawn onto black, so two documents that draw alike give equal
// images.
QImage renderPage(Document& doc, int page) {
    PageRenderer r;
    r.load(doc);
    r.layout(160, 96);
    QImage img(160, 96, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    r.drawPage(p, page, QPoint(0, 0), r.contentHeight(page));
    return img;
}

// The walk is depth-first, with each table listed before the tables inside it. The same structure
// therefore gives the same indices in the saved and the loaded document.
QList<QTextTable*> tablesOf(QTextFrame* frame) {
    QList<QTextTable*> out;
    for (QTextFrame* f : frame->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(f)) {
            out.append(t);
        }
        out += tablesOf(f);
    }
    return out;
}

// This is the state every failed load must leave behind: no content, the default rich-text style
// sheet, a black background and zero margins.
bool isNewEmptyDocument(const Document& doc) {
    return doc.isEmpty() && doc.styles() == StyleSheet::richTextDefault() && doc.background() == QColor(Qt::black) &&
           doc.margins().isNull();
}

TEST(DocumentFormat, RoundTripKeepsEveryProperty) {
    auto doc = everything();
    const QByteArray saved = saveDocument(*doc);
    auto back = std::make_unique<Document>();
    ASSERT_TRUE(loadDocument(*back, saved));

    // Saving what was loaded gives the same bytes: nothing was dropped.
    EXPECT_EQ(saveDocument(*back), saved);

    EXPECT_EQ(back->styles(), doc->styles());
    EXPECT_EQ(back->background(), QColor(10, 20, 30));
    EXPECT_EQ(back->margins(), QMargins(-5, 3, 7, 9));
    EXPECT_EQ(plainText(*back), plainText(*doc));

    // The first 11 characters are "plain bold ", so position 12 falls inside "all 中文", which
    // carries every text attribute set above.
    const TextStyle& all = back->styles().text(back->textStyleAt(12));
    EXPECT_TRUE(all.bold && all.italic && all.underline);
    EXPECT_EQ(all.fontName, QStringLiteral("WenQuanYi Zen Hei"));
    EXPECT_EQ(all.size, 20);
    EXPECT_EQ(all.color, qRgb(0, 255, 0));
    EXPECT_EQ(all.charSpacing, -2);

    // Paragraphs: alignment, line spacing, the separator line.
    QList<ParagraphAlignment> aligns;
    int separators = 0;
    for (QTextBlock b = back->textDocument()->begin(); b.isValid(); b = b.next()) {
        if (Document::isSeparator(b.blockFormat())) {
            ++separators;
        }
        if (b.text() == QStringLiteral("right")) {
            EXPECT_EQ(back->styles().paragraph(Document::paragraphStyleOf(b.blockFormat())).lineSpacing, 150);
        }
        aligns.append(back->styles().paragraph(Document::paragraphStyleOf(b.blockFormat())).alignment);
    }
    EXPECT_EQ(separators, 1);
    EXPECT_TRUE(aligns.contains(ParagraphAlignment::Right));
    EXPECT_TRUE(aligns.contains(ParagraphAlignment::Justify));
    EXPECT_TRUE(aligns.contains(ParagraphAlignment::Center));

    // The picture, embedded with its pixels and its shown size.
    int pictures = 0;
    for (QTextBlock b = back->textDocument()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                ++pictures;
                // The loaded picture must keep its pixels exactly, not only its size.
                EXPECT_EQ(back->picture(f.toImageFormat().name()), pattern(9, 5));
                EXPECT_EQ(f.toImageFormat().width(), 12);
                EXPECT_EQ(f.toImageFormat().height(), 7);
            }
        }
    }
    EXPECT_EQ(pictures, 1);

    // Tables: properties, merges, cell properties and the nested table.
    const QList<QTextTable*> before = tablesOf(doc->textDocument()->rootFrame());
    const QList<QTextTable*> after = tablesOf(back->textDocument()->rootFrame());
    ASSERT_EQ(after.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Document::tableProperties(after[i]), Document::tableProperties(before[i]));
        ASSERT_EQ(after[i]->rows(), before[i]->rows());
        ASSERT_EQ(after[i]->columns(), before[i]->columns());
        for (int r = 0; r < after[i]->rows(); ++r) {
            for (int col = 0; col < after[i]->columns(); ++col) {
                const QTextTableCell a = after[i]->cellAt(r, col);
                const QTextTableCell b = before[i]->cellAt(r, col);
                EXPECT_EQ(a.rowSpan(), b.rowSpan());
                EXPECT_EQ(a.columnSpan(), b.columnSpan());
                EXPECT_EQ(Document::cellProperties(a), Document::cellProperties(b)) << r << "," << col;
            }
        }
    }
    // Cell (1,1) lies under the merge, so it reports the merged cell's row.
    EXPECT_EQ(after[0]->cellAt(1, 1).row(), 0);
    // Negative cell spacing is what lets neighbouring borders overlap. It must come back as it was
    // saved.
    EXPECT_EQ(Document::tableProperties(after[0]).cellSpacing, -2);
    EXPECT_EQ(Document::cellProperties(after[0]->cellAt(2, 2)).alignment, CellAlignment::Bottom);

    // What is drawn is the same.
    EXPECT_EQ(renderPage(*back, 0), renderPage(*doc, 0));
    EXPECT_EQ(renderPage(*back, 1), renderPage(*doc, 1));
}

TEST(DocumentFormat, TextProgramRoundTrip) {
    // The expected values below come from the document textProgram builds: two paragraph styles,
    // and a yellow text style 0 of size 20.
    auto doc = Document::textProgram(QStringLiteral("第一行\n\nthird"), 2, 1);
    const QByteArray saved = saveDocument(*doc);
    auto back = loadDocument(saved);
    EXPECT_EQ(back->styles(), doc->styles());
    EXPECT_EQ(back->styles().paragraphStyleCount(), 2);
    EXPECT_EQ(back->styles().paragraph(1).name, QStringLiteral("Centered"));
    EXPECT_EQ(back->styles().text(0).color, qRgb(255, 255, 0));
    EXPECT_EQ(back->styles().text(0).size, 20);
    // Paragraphs join with CRLF, and the empty middle line is kept as an empty line between two
    // CRLFs.
    EXPECT_EQ(plainText(*back), QStringLiteral("第一行\r\n\r\nthird"));
    EXPECT_EQ(saveDocument(*back), saved);
}

TEST(DocumentFormat, StyleNumberOutsideTheSheetReadsAsStyleZero) {
    Document doc;
    QTextCursor c(doc.textDocument());
    doc.setColor(c, qRgb(0, 255, 0));
    doc.insertText(c, QStringLiteral("ab"));
    // Setting a colour before typing adds text style 1, so the inserted text does not use style 0.
    ASSERT_EQ(doc.textStyleAt(0), 1);
    QTextCursor sel(doc.textDocument());
    sel.setPosition(0);
    sel.setPosition(1, QTextCursor::KeepAnchor);
    QTextCharFormat bad;
    // Style numbers 99 and 7 lie outside the sheets. Only the first character gets the bad text
    // style, but the paragraph number covers the whole paragraph.
    bad.setProperty(kTextStyleProperty, 99);
    sel.mergeCharFormat(bad);
    QTextBlockFormat badPara;
    badPara.setProperty(kParagraphStyleProperty, 7);
    sel.mergeBlockFormat(badPara);

    auto back = loadDocument(saveDocument(doc));
    // On load, the out-of-range text style reads as 0 while the second character keeps style 1.
    // The text itself is unharmed.
    EXPECT_EQ(back->textStyleAt(0), 0);
    EXPECT_EQ(back->textStyleAt(1), 1);
    EXPECT_EQ(back->paragraphStyleAt(0), 0);
    EXPECT_EQ(plainText(*back), QStringLiteral("ab"));
}

// CRC-32 as the format uses it, to make damaged data that still passes the
// checksum and so reaches the parser.
quint32 crc(const QByteArray& data) {
    // This is the reflected CRC-32 form: it starts with all bits set, shifts right through each
    // byte and inverts the result at the end.
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
    }
    return c ^ 0xFFFFFFFFu;
}

QByteArray withChecksum(QByteArray data) {
    // Data shorter than the 18-byte header is returned unchanged.
    if (data.size() < 18) {
        return data;
    }
    // Bytes 10 to 13 get the body length and bytes 14 to 17 get the CRC of the body, both most
    // significant byte first. For example, 118 bytes of data get the length 00 00 00 64.
    const quint32 length = quint32(data.size() - 18);
    const quint32 sum = crc(data.mid(18));
    for (int i = 0; i < 4; ++i) {
        data[10 + i] = char(length >> (24 - 8 * i));
        data[14 + i] = char(sum >> (24 - 8 * i));
    }
    return data;
}

TEST(DocumentFormat, EmptyTruncatedAndForeignDataLoadEmpty) {
    auto doc = everything();
    const QByteArray valid = saveDocument(*doc);
    Document target;
    // An empty input is refused, and the target is left exactly as a new document.
    EXPECT_FALSE(loadDocument(target, QByteArray()));
    EXPECT_TRUE(isNewEmptyDocument(target));
    // Every prefix is tried up to 64 bytes, then every seventh length until one byte short of the
    // whole.
    for (qsizetype n = 0; n < valid.size(); n += (n < 64 ? 1 : 7)) {
        QTextCursor c(target.textDocument());
        // Text is put in before each load, so the check proves that a failed load clears earlier
        // content rather than just leaving an empty document alone.
        target.insertText(c, QStringLiteral("left over"));
        EXPECT_FALSE(loadDocument(target, valid.left(n))) << n;
        ASSERT_TRUE(isNewEmptyDocument(target)) << n;
    }
    // The inputs are RTF text, 5000 zero bytes, the document's opening bytes cut short at 10
    // bytes, and a valid document with one extra byte. The extra byte no longer matches the stored
    // length.
    const QByteArray foreign[] = {QByteArray("{\\rtf1\\ansi hello}"), QByteArray(5000, '\0'),
                                  QByteArray("LMVXDOC\x1A\x00\x02", 10), valid + QByteArray("x")};
    for (const QByteArray& f : foreign) {
        EXPECT_FALSE(loadDocument(target, f));
        EXPECT_TRUE(isNewEmptyDocument(target));
    }
}

TEST(DocumentFormat, FuzzedDataNeverCrashes) {
    auto doc = everything();
    const QByteArray valid = saveDocument(*doc);
    // A fixed seed makes every run draw the same inputs, so a failure can be repeated.
    std::mt19937 rng(20240531);
    auto randomByte = [&rng] { return char(std::uniform_int_distribution<int>(0, 255)(rng)); };
    // index returns a value from 0 to size - 1, so size must be at least 1.
    auto index = [&rng](qsizetype size) { return std::uniform_int_distribution<qsizetype>(0, size - 1)(rng); };
    Document target;

    // Garbage, some of it behind the right magic and header.
    for (int i = 0; i < 300; ++i) {
        QByteArray g(std::uniform_int_distribution<int>(0, 600)(rng), '\0');
        for (char& ch : g) {
            ch = randomByte();
        }
        // On odd turns the garbage sits behind the first 10 bytes of a valid document and 8 zero
        // bytes. withChecksum then fills those 8 bytes, so the parser sees the garbage.
        if (i % 2) {
            g = withChecksum(valid.left(10) + QByteArray(8, '\0') + g);
        }
        // Only the bare garbage of even turns must be refused. Wrapped garbage may load or fail.
        EXPECT_FALSE(loadDocument(target, g) && i % 2 == 0);
    }

    // Damage that the checksum catches: the document loads empty.
    for (int i = 0; i < 400; ++i) {
        QByteArray m = valid;
        const qsizetype at = index(m.size());
        // index(255) gives 0 to 254, so the mask is 1 to 255 and the byte always changes.
        m[at] = char(m[at] ^ char(1 + index(255)));
        EXPECT_FALSE(loadDocument(target, m)) << at;
        ASSERT_TRUE(isNewEmptyDocument(target)) << at;
    }

    // Damage behind a recomputed checksum reaches the parser: whatever it
    // makes of it, it must not crash, and what loads must be usable.
    int loaded = 0;
    for (int i = 0; i < 1500; ++i) {
        QByteArray m = valid;
        const int edits = 1 + int(index(4));
        for (int e = 0; e < edits; ++e) {
            // Edits land only at byte 18 or later, so the header stays. withChecksum then restores
            // the length and CRC, which lets the damage reach the parser.
            const qsizetype at = 18 + index(m.size() - 18);
            // The three cases replace one byte, delete 1 to 8 bytes, or insert a run of 1 to 8
            // copies of one byte.
            switch (index(3)) {
            case 0:
                m[at] = randomByte();
                break;
            case 1:
                m.remove(at, 1 + index(8));
                break;
            default:
                m.insert(at, QByteArray(1 + int(index(8)), randomByte()));
                break;
            }
        }
        // A document that loads must also survive plainText, saveDocument and a full layout and
        // draw of its last page.
        if (loadDocument(target, withChecksum(m))) {
            ++loaded;
            plainText(target);
            saveDocument(target);
            PageRenderer r;
            r.load(target);
            r.layout(64, 32);
            QImage img(64, 32, QImage::Format_RGB32);
            QPainter p(&img);
            r.drawPage(p, r.pageCount() - 1, QPoint(0, 0), 32);
        } else {
            ASSERT_TRUE(isNewEmptyDocument(target));
        }
    }
    // Some single-byte changes (a colour, a letter) are still documents.
    EXPECT_GT(loaded, 0);
}

// withChecksum fills the length and CRC, so the huge count is met by the parser itself and not by
// the checksum test.
TEST(DocumentFormat, HugeCountsAreRefusedWithoutAllocating) {
    // A header and checksum around a body that claims 4 billion styles.
    QByteArray body = QByteArray::fromHex("00000000" "00000000000000000000000000000000" "FFFFFFFF");
    // The 8 zero bytes sit at offsets 10 to 17, which is where withChecksum writes the body length
    // and CRC.
    QByteArray data = QByteArray("LMVXDOC\x1A", 8) + QByteArray::fromHex("0001") + QByteArray(8, '\0') + body;
    Document target;
    EXPECT_FALSE(loadDocument(target, withChecksum(data)));
    EXPECT_TRUE(isNewEmptyDocument(target));
}

TEST(DocumentFormat, PastedSelectionKeepsItsLookAndItsOwnPictures) {
    // The source: plain text, a bold green word and a red picture.
    Document from;
    QTextCursor c(from.textDocument());
    from.insertText(c, QStringLiteral("ab "));
    from.setColor(c, qRgb(0, 255, 0));
    from.setBold(c, true);
    from.insertText(c, QStringLiteral("bold"));
    from.insertPicture(c, solid(4, 2, qRgb(255, 0, 0)));
    // The target already holds a picture under the same name as the
    // source's, and a sheet of another order.
    Document to;
    QTextCursor t(to.textDocument());
    // Setting size 30 first gives the target a different style sheet. Pasted styles must then be
    // matched by what they hold, not by their numbers.
    to.setFontSize(t, 30);
    to.insertPicture(t, solid(3, 3, qRgb(0, 0, 255)));
    // Both documents give their first picture the same name. The paste must not let the source's
    // picture replace the target's.
    ASSERT_EQ(to.pictureNames(), from.pictureNames());
    const QString ownName = to.pictureNames().first();
    const QImage own = to.picture(ownName);

    QTextCursor sel(from.textDocument());
    // The selection runs from position 3, after "ab ", to the last character before the final
    // paragraph end. characterCount counts that end, hence the - 1. It covers "bold" and the red
    // picture.
    sel.setPosition(3);
    sel.setPosition(from.textDocument()->characterCount() - 1, QTextCursor::KeepAnchor);
    const QByteArray clip = saveSelection(from, sel);
    ASSERT_TRUE(insertDocument(to, t, clip));

    // The result is the target's own picture, then the pasted "bold", then the pasted picture. "ab
    // " was not selected.
    EXPECT_EQ(to.textDocument()->toPlainText(), QStringLiteral("\uFFFCbold\uFFFC"));
    // Position 2 falls inside the pasted "bold".
    const TextStyle pasted = to.styles().text(to.textStyleAt(2));
    EXPECT_TRUE(pasted.bold);
    EXPECT_EQ(pasted.color, qRgb(0, 255, 0));
    // The pasted text keeps the source's size of 12 and does not take the target's typing size of
    // 30.
    EXPECT_EQ(pasted.size, 12);
    // The target's picture is still its own; the pasted one is the source's.
    EXPECT_EQ(to.picture(ownName), own);
    auto reloaded = loadDocument(saveDocument(to));
    // Two names after a reload means the pasted picture was stored under a name of its own.
    EXPECT_EQ(reloaded->pictureNames().size(), 2);
    QImage last;
    for (QTextBlock b = to.textDocument()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                last = to.picture(it.fragment().charFormat().toImageFormat().name());
            }
        }
    }
    // The last picture in text order is the pasted one, so it must show the source's red pixels.
    EXPECT_EQ(last.pixel(0, 0), qRgb(255, 0, 0));
    // One undo takes the whole paste back.
    to.textDocument()->undo();
    EXPECT_EQ(to.textDocument()->toPlainText(), QStringLiteral("\uFFFC"));

    // Bytes that are not a saved document are refused.
    EXPECT_FALSE(insertDocument(to, t, QByteArray("not a document")));

    // A table pasted into tables already 8 deep would make a document that
    // cannot be read back: refused.
    Document withTable;
    QTextCursor wc(withTable.textDocument());
    withTable.insertTable(wc, TableSpec{});
    QTextCursor all(withTable.textDocument());
    all.select(QTextCursor::Document);
    const QByteArray table = saveSelection(withTable, all);
    Document nested;
    QTextCursor n(nested.textDocument());
    // As the "eighth" below shows, each insert nests a new table inside the previous one, at the
    // cursor n.
    for (int depth = 0; depth < 7; ++depth) {
        nested.insertTable(n, TableSpec{});
    }
    EXPECT_TRUE(insertDocument(nested, n, table));  // the eighth
    n = QTextCursor(nested.textDocument());
    // The loop walks down through the first cell of each level, eight levels deep, to reach the
    // innermost cell.
    for (int depth = 0; depth < 8; ++depth) {
        QTextFrame* inner = n.currentFrame()->childFrames().value(0);
        ASSERT_NE(inner, nullptr);
        n = qobject_cast<QTextTable*>(inner)->cellAt(0, 0).firstCursorPosition();
    }
    const QString before = nested.textDocument()->toPlainText();
    // A paste into the innermost cell is refused, and the document is left exactly as it was.
    EXPECT_FALSE(insertDocument(nested, n, table));
    EXPECT_EQ(nested.textDocument()->toPlainText(), before);
    // The document that stayed eight deep still saves and loads back with its content.
    EXPECT_FALSE(loadDocument(saveDocument(nested))->isEmpty());
}

}  // namespace
}  // namespace lumivex::test
