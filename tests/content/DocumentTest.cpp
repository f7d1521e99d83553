// The document model: derived styles, plain text in GBK, and the pages the
// renderer makes of it.

#include "ContentSupport.h"
#include "content/PageRenderer.h"
#include "content/PlainText.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextTable>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// The anchor sits at from and the position at to, so the selection covers [from, to).
QTextCursor select(Document& doc, int from, int to) {
    QTextCursor c(doc.textDocument());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    return c;
}

TEST(DerivedStyles, EqualStylesAreFoundNotAdded) {
    Document doc;
    QTextCursor c(doc.textDocument());
    doc.insertText(c, QStringLiteral("one two three"));
    // A new document starts with a single text style, number 0.
    ASSERT_EQ(doc.styles().textStyleCount(), 1);

    QTextCursor one = select(doc, 0, 3);
    doc.setBold(one, true);
    QTextCursor three = select(doc, 8, 13);
    doc.setBold(three, true);
    // Two separate words made bold share one new style.
    EXPECT_EQ(doc.styles().textStyleCount(), 2);
    EXPECT_EQ(doc.textStyleAt(0), 1);
    EXPECT_EQ(doc.textStyleAt(9), 1);
    // Position 5 falls in "two", which was never made bold.
    EXPECT_EQ(doc.textStyleAt(5), 0);
    EXPECT_TRUE(doc.styles().text(1).bold);

    // Bold again adds nothing; clearing bold finds style 0 again.
    doc.setBold(one, true);
    EXPECT_EQ(doc.styles().textStyleCount(), 2);
    doc.setBold(one, false);
    EXPECT_EQ(doc.styles().textStyleCount(), 2);
    EXPECT_EQ(doc.textStyleAt(0), 0);

    // A selection over runs of two styles derives from each of them.
    QTextCursor all = select(doc, 0, 13);
    // The selection now holds runs of style 0 and of style 1. Each gets its own green variant, so
    // the count goes from 2 to 4.
    doc.setColor(all, qRgb(0, 255, 0));
    EXPECT_EQ(doc.styles().textStyleCount(), 4);
    EXPECT_EQ(doc.styles().text(doc.textStyleAt(0)).color, qRgb(0, 255, 0));
    EXPECT_FALSE(doc.styles().text(doc.textStyleAt(0)).bold);
    EXPECT_TRUE(doc.styles().text(doc.textStyleAt(9)).bold);
    EXPECT_EQ(doc.styles().text(doc.textStyleAt(9)).color, qRgb(0, 255, 0));
}

TEST(DerivedStyles, ParagraphStylesFollowTheSameRule) {
    Document doc;
    QTextCursor c(doc.textDocument());
    doc.insertText(c, QStringLiteral("a\nb\nc"));
    // An empty selection still applies to the paragraph that holds the caret.
    QTextCursor first = select(doc, 0, 0);
    doc.setAlignment(first, ParagraphAlignment::Center);
    // Position 4 is "c": "a\n" and "b\n" take two positions each, so the third paragraph starts at
    // 4.
    QTextCursor third = select(doc, 4, 4);
    doc.setAlignment(third, ParagraphAlignment::Center);
    EXPECT_EQ(doc.styles().paragraphStyleCount(), 2);
    EXPECT_EQ(doc.paragraphStyleAt(0), 1);
    EXPECT_EQ(doc.paragraphStyleAt(2), 0);
    EXPECT_EQ(doc.paragraphStyleAt(4), 1);
    QTextCursor both = select(doc, 0, 4);
    // The range 0 to 4 reaches all three paragraphs. Styles 0 and 1 each get a line-spacing
    // variant, so the count becomes 4.
    doc.setLineSpacing(both, 150);
    EXPECT_EQ(doc.styles().paragraphStyleCount(), 4);
    EXPECT_EQ(doc.styles().paragraph(doc.paragraphStyleAt(2)).lineSpacing, 150);
    EXPECT_EQ(doc.styles().paragraph(doc.paragraphStyleAt(4)).alignment, ParagraphAlignment::Center);
}

TEST(DerivedStyles, CaretChangesTheTypingStyle) {
    Document doc;
    QTextCursor c(doc.textDocument());
    doc.insertText(c, QStringLiteral("ab"));
    // With no selection, setItalic changes only the typing style. "ab" keeps style 0 and only "cd"
    // is italic.
    doc.setItalic(c, true);
    doc.insertText(c, QStringLiteral("cd"));
    EXPECT_EQ(doc.textStyleAt(1), 0);
    EXPECT_TRUE(doc.styles().text(doc.textStyleAt(2)).italic);
}

TEST(DerivedStyles, ReplacingAStyleReformatsItsRuns) {
    auto doc = Document::textProgram(QStringLiteral("ab\ncd"), 0, 0);
    EXPECT_EQ(doc->styles().text(0).size, 10);
    TextStyle s = doc->styles().text(0);
    s.color = Document::listColor(2);
    s.size = 20;
    // Each run that uses style 0 is reformatted. Point sizes become dots at 4/3 per point,
    // rounded, so 20 gives 27 here, as 12 gives 16 further down.
    doc->replaceTextStyle(0, s);
    for (QTextBlock b = doc->textDocument()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            EXPECT_EQ(it.fragment().charFormat().foreground().color().rgb(), qRgb(255, 255, 0));
            EXPECT_EQ(it.fragment().charFormat().font().pixelSize(), 27);
        }
    }
}

TEST(plainText, LinesJoinWithCrLfAndNothingAfterTheLast) {
    Document doc;
    QTextCursor c(doc.textDocument());
    doc.insertText(c, QStringLiteral("第一"));
    c.insertText(QString(QChar::LineSeparator));
    doc.insertText(c, QStringLiteral("two\n"));
    // The picture adds no character of its own, so that line reads "x" alone.
    doc.insertPicture(c, solid(4, 4, qRgb(255, 0, 0)));
    doc.insertText(c, QStringLiteral("x"));
    doc.insertSeparator(c);
    TableSpec spec;
    spec.rows = 1;
    spec.columns = 2;
    QTextTable* t = doc.insertTable(c, spec);
    ASSERT_NE(t, nullptr);
    QTextCursor cell = t->cellAt(0, 1).firstCursorPosition();
    doc.insertText(cell, QStringLiteral("c2"));
    EXPECT_EQ(plainText(doc), QStringLiteral("第一\r\ntwo\r\nx\r\n\r\n\r\nc2"));
}

// Each character that GBK cannot encode becomes one '?'. A character outside the BMP also gives a
// single '?', not one per surrogate.
TEST(plainText, GbkEncodingReplacesWhatItCannotEncode) {
    struct Case {
        QString text;
        QByteArray gbk;
    };
    const Case cases[] = {
        {QStringLiteral("AB"), QByteArray("AB")},
        {QStringLiteral("中文"), QByteArray("\xD6\xD0\xCE\xC4")},
        {QStringLiteral("\u00E9"), QByteArray("\xA8\xA6")},
        {QStringLiteral("a\U0001F600b"), QByteArray("a?b")},
        {QStringLiteral("\u0E01\u0E02"), QByteArray("??")},
        {QStringLiteral("中\U0001F600\u0E01文"), QByteArray("\xD6\xD0??\xCE\xC4")},
    };
    for (const Case& c : cases) {
        // The bytes are compared as hex, so a failure shows readable values.
        EXPECT_EQ(encodeGbk(c.text).toHex(' '), c.gbk.toHex(' ')) << c.text.toStdString();
    }
}

// What the renderer draws, as one character per pixel: R, G, Y or '.'.
QStringList drawn(PageRenderer& r, int page, int width, int height, int y = 0) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        // The page is drawn at vertical offset y onto black, so only what the renderer paints
        // shows up lit.
        r.drawPage(p, page, QPoint(0, y), r.contentHeight(page));
    }
    QStringList rows;
    for (int yy = 0; yy < height; ++yy) {
        QString row;
        for (int x = 0; x < width; ++x) {
            const QRgb px = img.pixel(x, yy);
            const bool red = qRed(px) > 127;
            const bool green = qGreen(px) > 127;
            row += red && green ? QLatin1Char('Y') : red ? QLatin1Char('R') : green ? QLatin1Char('G') : QLatin1Char('.');
        }
        rows.append(row);
    }
    return rows;
}

TEST(PageRenderer, SixteenDotTextFillsSixteenRows) {
    // Two lines of 12-point (16-dot) text fit a 32-row screen exactly.
    Document doc;
    QTextCursor c(doc.textDocument());
    doc.insertText(c, QStringLiteral("中文\n中文\n中文"));
    PageRenderer r;
    r.load(doc);
    r.layout(64, 32);
    EXPECT_EQ(r.pageCount(), 2);
    // Each line is 16 rows high: two lines fill page 0 exactly, and the third line is alone on
    // page 1.
    EXPECT_EQ(r.contentHeight(0), 32);
    EXPECT_EQ(r.contentHeight(1), 16);
    // A 31-row page holds only one 16-row line, so three lines need three pages.
    r.layout(64, 31);
    EXPECT_EQ(r.pageCount(), 3);
}

// The result is the index of the lowest row holding any lit pixel, or -1 when every row is dark.
int lastLitRow(const QStringList& rows) {
    for (qsizetype y = rows.size() - 1; y >= 0; --y) {
        if (rows[y].count(QLatin1Char('.')) != rows[y].size()) {
            return int(y);
        }
    }
    return -1;
}

TEST(PageRenderer, TableBordersLieOnEachOther) {
    Document doc;
    QTextCursor c(doc.textDocument());
    TableSpec spec;
    spec.rows = 1;
    spec.columns = 2;
    spec.cellWidth = 6;
    spec.borderWidth = 1;
    spec.borderColor = qRgb(0, 255, 0);
    QTextTable* t = doc.insertTable(c, spec);
    ASSERT_NE(t, nullptr);
    // A border width of 1 gives a cell spacing of -1, so the borders of neighbouring cells lie on
    // each other.
    EXPECT_EQ(Document::tableProperties(t).cellSpacing, -1);
    PageRenderer r;
    r.load(doc);
    r.layout(32, 32);
    ASSERT_EQ(r.pageCount(), 1);
    const QStringList rows = drawn(r, 0, 32, 32);
    // Cells of 6 pixels with one shared border between them, around one
    // empty 16-row line; the paragraphs before and after take no room.
    EXPECT_EQ(rows[0].left(14), QStringLiteral("GGGGGGGGGGGGG."));
    for (int y = 1; y <= 16; ++y) {
        EXPECT_EQ(rows[y].left(14), QStringLiteral("G.....G.....G.")) << y;
    }
    EXPECT_EQ(rows[17].left(14), QStringLiteral("GGGGGGGGGGGGG."));
    // The table uses rows 0 to 17: a top border, 16 rows of line and a bottom border.
    EXPECT_EQ(lastLitRow(rows), 17);
}

TEST(PageRenderer, MergedCellsAndCellColours) {
    Document doc;
    QTextCursor c(doc.textDocument());
    TableSpec spec;
    spec.rows = 2;
    spec.columns = 2;
    spec.cellWidth = 6;
    QTextTable* t = doc.insertTable(c, spec);
    t->mergeCells(0, 0, 1, 2);
    QTextTableCell right = t->cellAt(1, 1);
    CellProperties p = Document::cellProperties(right);
    p.borderColor = qRgb(255, 255, 0);
    Document::setCellProperties(right, p);
    PageRenderer r;
    r.load(doc);
    r.layout(32, 64);
    const QStringList rows = drawn(r, 0, 32, 64);
    // The merged top row has no border inside it; the bottom row has.
    EXPECT_EQ(rows[8].count(QLatin1Char('.')), 30);
    EXPECT_EQ(rows[26].count(QLatin1Char('.')), 29);
    EXPECT_FALSE(rows[8].contains(QLatin1Char('Y')));
    // Only the bottom-right cell has yellow borders, so 'Y' appears in its row alone.
    EXPECT_TRUE(rows[26].contains(QLatin1Char('Y')));
}

TEST(PageRenderer, SeparatorLineTakesTheNormalTextColour) {
    Document doc;
    QTextCursor c(doc.textDocument());
    doc.insertSeparator(c);
    PageRenderer r;
    r.load(doc);
    r.layout(16, 32);
    const QStringList rows = drawn(r, 0, 16, 32);
    // One full-width row of one pixel, near the top: the line's paragraph
    // is only a few rows high.
    EXPECT_EQ(rows.filter(QStringLiteral("R")).size(), 1);
    EXPECT_LT(rows.indexOf(QStringLiteral("RRRRRRRRRRRRRRRR")), 6);
    EXPECT_GE(rows.indexOf(QStringLiteral("RRRRRRRRRRRRRRRR")), 0);
}

TEST(PageRenderer, LaysOutOnceAndDrawsAnyPage) {
    Document doc;
    QTextCursor c(doc.textDocument());
    for (int i = 0; i < 50; ++i) {
        doc.insertPicture(c, solid(8, 16, i % 2 ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
        c.insertBlock();
    }
    PageRenderer r;
    r.load(doc);
    r.layout(8, 32);
    // 50 pictures of 16 rows each, two to a 32-row page, make 25 pages. The empty paragraph left
    // by the last insertBlock makes the 26th.
    ASSERT_EQ(r.pageCount(), 26);  // two pictures a page, and the empty last line
    // Pages drawn out of order show their own content only.
    for (int page : {17, 3, 0, 24}) {
        const QStringList rows = drawn(r, page, 8, 32);
        EXPECT_EQ(rows[0], QStringLiteral("RRRRRRRR")) << page;
        EXPECT_EQ(rows[16], QStringLiteral("GGGGGGGG")) << page;
        EXPECT_EQ(rows[31], QStringLiteral("GGGGGGGG")) << page;
    }
}

}  // namespace
}  // namespace lumivex::test
