// Table borders as the card gets them: a table made as the editor makes it
// ("表格": collapsed cell borders) keeps every line on the compiled pages,
// at the top of a page and where a row line falls on a page break.

#include "content/BitmapPages.h"
#include "content/Document.h"
#include "content/DocumentFormat.h"
#include "tests/content/ContentSupport.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextFrame>

#include <cmath>
#include <QTextCursor>
#include <QTextTable>

using namespace lumivex;
using lumivex::test::RecordingReporter;

namespace {

// Rows of the page (from its top) in which at least `minRun` pixels are red.
QList<int> redRows(const QImage& page, int minRun) {
    QList<int> rows;
    for (int y = 0; y < page.height(); ++y) {
        int red = 0;
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            red += qRed(c) > 128 && qGreen(c) < 128 ? 1 : 0;
        }
        if (red >= minRun) {
            rows.append(y);
        }
    }
    return rows;
}

// A document with a table of `rows` × 2 cells, one line of text each, made
// as the editor's "表格" makes it, after `before` lines of text.
std::unique_ptr<Document> tableDocument(int rows, int before, int border = 1) {
    auto doc = std::make_unique<Document>();
    QTextCursor c(doc->textDocument());
    for (int i = 0; i < before; ++i) {
        doc->insertText(c, QStringLiteral("L%1\n").arg(i));
    }
    TableSpec spec;
    spec.rows = rows;
    spec.columns = 2;
    spec.borderWidth = border;
    spec.cellWidth = 60;
    spec.borderColor = qRgb(255, 0, 0);
    QTextTable* table = doc->insertTable(c, spec);
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < 2; ++k) {
            QTextCursor cell = table->cellAt(r, k).firstCursorPosition();
            doc->insertText(cell, QStringLiteral("%1").arg(r * 2 + k));
        }
    }
    return doc;
}

// The pages the compiler packs for a 128 × 32 screen.
QList<QImage> compiledPages(Document& doc, int valign) {
    BitmapPages pages;
    RecordingReporter reporter;
    PageLayout layout;
    layout.width = 128;
    layout.height = 32;
    layout.valign = valign;
    EXPECT_TRUE(pages.layout(saveDocument(doc), layout, reporter));
    QList<QImage> out;
    for (int i = 0; i < pages.count(); ++i) {
        QImage page(128, 32, QImage::Format_RGB32);
        pages.draw(i, page);
        out.append(page);
    }
    return out;
}

// The whole document as the editor's area draws it: laid out on pages of
// the screen's height, drawn in one piece.
QImage editorPicture(Document& doc) {
    auto shown = loadDocument(saveDocument(doc));
    QTextDocument* d = shown->textDocument();
    QTextFrameFormat root = d->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    root.setBorder(0);
    d->rootFrame()->setFrameFormat(root);
    d->setPageSize(QSizeF(128, 32));
    const QSizeF size = d->documentLayout()->documentSize();
    QImage picture(128, int(std::ceil(size.height())) + 2, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter p(&picture);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(QPointF(0, 0), picture.size());
    d->documentLayout()->draw(&p, ctx);
    return picture;
}

}  // namespace

// Every line the editor shows reaches a page: the top border, each row
// line (those on a page break included) and the bottom border, whatever
// the vertical alignment moves.
TEST(TableBorders, EveryLineReachesAPage) {
    const struct {
        int rows;
        int before;  // lines of text above the table
    } tables[] = {{2, 0}, {3, 0}, {4, 1}, {5, 2}};
    for (const auto& t : tables) {
        for (int valign : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << t.rows << " rows after " << t.before << " lines, alignment " << valign);
            auto doc = tableDocument(t.rows, t.before);
            const QList<QImage> pages = compiledPages(*doc, valign);
            qsizetype lines = 0;
            for (const QImage& page : pages) {
                lines += redRows(page, 100).size();
            }
            EXPECT_EQ(lines, redRows(editorPicture(*doc), 100).size());
            EXPECT_EQ(lines, t.rows + 1);
        }
    }
}

// A table at the top of a page starts with its top border on the page's
// first row.
TEST(TableBorders, ATableAtTheTopStartsWithItsBorder) {
    auto doc = tableDocument(2, 0);
    const QList<QImage> pages = compiledPages(*doc, 0);
    ASSERT_GE(pages.size(), 1);
    const QList<int> lines = redRows(pages[0], 100);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), 0);
}
