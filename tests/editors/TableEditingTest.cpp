// Tables, pictures, separator lines and the clipboard in the rich-text
// editor: what its dialog, menus and buttons do to the document.

#include "tests/editors/EditorFixture.h"
#include "tests/support/Controls.h"

#include "content/DocumentFormat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QInputDialog>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Returns the root frame's first child frame as a table, or null when there are no child frames; a
// first frame that is not a table also gives null, so the tests below depend on the table being
// the document's only child frame.
QTextTable* firstTable(RichTextEditor& e) {
    const auto frames = e.document().textDocument()->rootFrame()->childFrames();
    return frames.isEmpty() ? nullptr : qobject_cast<QTextTable*>(frames.first());
}

// The action is looked up by object name among the editor's descendants; because ASSERT_NE sits in
// a void helper, a missing action ends only this helper and records a failure naming it, and the
// calling test carries on.
void trigger(RichTextEditor& e, const char* action) {
    auto* a = e.findChild<QAction*>(QString::fromUtf8(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}

// Inserts a table through the dialog with these entries.
QTextTable* insertTable(EditorFixture& fx, RichTextEditor& e, int rows, int columns, int border) {
    // The fixture passes each dialog the editor opens to onDialog; the handler fills in and
    // accepts only the table dialog and leaves any other dialog alone.
    fx.onDialog = [&](QDialog* d) {
        auto* t = qobject_cast<TableDialog*>(d);
        if (t) {
            t->rowsEdit->setValue(rows);
            t->columnsEdit->setValue(columns);
            t->borderEdit->setValue(border);
            // The colour list entry at index 1 is the one the first test reads back from the cells
            // as qRgb(0, 255, 0).
            t->colorList->setCurrentIndex(1);
            d->setResult(QDialog::Accepted);
        }
    };
    trigger(e, "tInsertTable");
    // The handler is cleared before returning because it captures this function's parameters by
    // reference; a dialog opened later would otherwise reach dangling references.
    fx.onDialog = nullptr;
    // Returns the document's first table, which is the new one only when the document had no table
    // before; every test calls this on a document without one.
    return firstTable(e);
}

// Answers the next number question with `answer`.
void answerNumber(EditorFixture& fx, const QString& answer, QString* title = nullptr, QString* label = nullptr,
                  QString* shown = nullptr) {
    // The handler captures by value, so it stays usable after this helper returns and keeps
    // answering every later input dialog until onDialog is replaced or cleared; the title, label
    // and shown pointers must stay valid until then.
    fx.onDialog = [=](QDialog* d) {
        auto* q = qobject_cast<QInputDialog*>(d);
        if (!q) {
            return;
        }
        if (title) *title = q->windowTitle();
        if (label) *label = q->labelText();
        // The offered value is recorded before it is overwritten with the answer.
        if (shown) *shown = q->textValue();
        q->setTextValue(answer);
        d->setResult(QDialog::Accepted);
    };
}

TEST(RichEditorTables, DialogBuildsTheTableAndBorderWidthSetsSpacing) {
    EditorFixture fx;
    auto e = fx.newEditor(fx.ts.addScreen("S", 128, 32));
    QTextTable* t = insertTable(fx, *e, 3, 2, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 2);
    // The border width from the dialog is stored negated as the table's cell spacing: 2 gives -2.
    EXPECT_EQ(Document::tableProperties(t).cellSpacing, -2);
    // The cell width fits the table to the screen: (128 - 3 × 2) / 2.
    EXPECT_EQ(Document::tableProperties(t).columnWidths, (QList<int>{61, 61}));
    // The same width and the colour list's entry go to each cell, checked here on the last cell
    // (2, 1).
    EXPECT_EQ(Document::cellProperties(t->cellAt(2, 1)).border, 2);
    EXPECT_EQ(Document::cellProperties(t->cellAt(2, 1)).borderColor, qRgb(0, 255, 0));
    // Insertion leaves the caret inside the new table, which is what lets the later border-width
    // command find a table to act on.
    EXPECT_EQ(e->view()->textCursor().currentTable(), t);
    EXPECT_TRUE(e->isModified());

    // 边框大小 asks, with 1 offered.
    QString title, label, shown;
    // The question offers 1, not the 2 the table was built with.
    answerNumber(fx, "5", &title, &label, &shown);
    trigger(*e, "tBorderWidth");
    EXPECT_EQ(title, QString("表格边框"));
    EXPECT_EQ(label, QString("边框宽度:"));
    EXPECT_EQ(shown, QString("1"));
    // Accepting 5 changes both the spacing, to -5, and the cell borders, checked here on cell (0,
    // 0).
    EXPECT_EQ(Document::tableProperties(t).cellSpacing, -5);
    EXPECT_EQ(Document::cellProperties(t->cellAt(0, 0)).border, 5);
    // Not a number: nothing changes.
    answerNumber(fx, "five");
    trigger(*e, "tBorderWidth");
    // The answer "five" does not parse as a number, so the spacing stays -5.
    EXPECT_EQ(Document::tableProperties(t).cellSpacing, -5);
}

TEST(RichEditorTables, DeletingAllRowsDeletesTheTableInOneUndoStep) {
    EditorFixture fx;
    auto e = fx.newEditor(fx.ts.addScreen("S", 128, 32));
    // Text typed before the table gives the document content outside the table, so removing the
    // table leaves exactly "x".
    typeText(*e, "x");
    QTextTable* t = insertTable(fx, *e, 2, 3, 1);
    ASSERT_NE(t, nullptr);
    const QString withTable = e->document().textDocument()->toPlainText();
    // The selection runs from row 0's first cell to the start of the last cell in row 1, so it
    // touches both rows; deleting every row removes the table itself.
    selectRange(*e, t->cellAt(0, 0).firstPosition(), t->cellAt(1, 2).firstPosition());
    trigger(*e, "tDeleteRows");
    EXPECT_EQ(firstTable(*e), nullptr);
    EXPECT_EQ(e->document().textDocument()->toPlainText(), QString("x"));
    // One undo brings back the table and all of its text, so deleting the rows and the table
    // counts as a single undo step.
    e->view()->undo();
    ASSERT_NE(firstTable(*e), nullptr);
    EXPECT_EQ(e->document().textDocument()->toPlainText(), withTable);
}

TEST(RichEditorTables, MenuCommandsActOnTheCaretsTable) {
    EditorFixture fx;
    auto e = fx.newEditor(fx.ts.addScreen("S", 128, 32));
    QTextTable* t = insertTable(fx, *e, 2, 2, 1);
    ASSERT_NE(t, nullptr);
    // The caret is still in the new 2 × 2 table, so a row below and a column to the right make it
    // 3 × 3.
    trigger(*e, "tRowBelow");
    trigger(*e, "tColumnRight");
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 3);

    QString title, label, shown;
    // Splitting rows offers 2; answering 3 takes the table from 3 to 5 rows, two more, and the
    // column split below answered with 2 takes it from 3 to 4 columns, one more.
    answerNumber(fx, "3", &title, &label, &shown);
    trigger(*e, "tSplitRows");
    EXPECT_EQ(title, QString("水平拆分"));
    EXPECT_EQ(label, QString("行数量:"));
    EXPECT_EQ(shown, QString("2"));
    EXPECT_EQ(t->rows(), 5);
    answerNumber(fx, "2", &title, &label);
    trigger(*e, "tSplitColumns");
    EXPECT_EQ(title, QString("垂直拆分"));
    EXPECT_EQ(label, QString("列数量:"));
    EXPECT_EQ(t->columns(), 4);
    // Cancelled: nothing.
    fx.onDialog = nullptr;
    trigger(*e, "tSplitColumns");
    EXPECT_EQ(t->columns(), 4);


    // Merging and taking apart, in a table of single cells.
    auto f = fx.newEditor(fx.ts.addScreen("T", 128, 32));
    QTextTable* m = insertTable(fx, *f, 3, 3, 1);
    ASSERT_NE(m, nullptr);
    // The selection from cell (1, 1) to cell (2, 2) covers a 2 × 2 block, so merging gives a cell
    // spanning two rows and two columns.
    selectRange(*f, m->cellAt(1, 1).firstPosition(), m->cellAt(2, 2).firstPosition());
    trigger(*f, "tMerge");
    EXPECT_EQ(m->cellAt(1, 1).rowSpan(), 2);
    EXPECT_EQ(m->cellAt(1, 1).columnSpan(), 2);
    // Unmerging only the columns keeps the row span, so the 2 × 2 cell becomes two side-by-side
    // cells, (1, 1) and (1, 2), each two rows tall.
    trigger(*f, "tUnmergeColumns");
    EXPECT_EQ(m->cellAt(1, 1).rowSpan(), 2);
    EXPECT_EQ(m->cellAt(1, 1).columnSpan(), 1);
    EXPECT_EQ(m->cellAt(1, 2).rowSpan(), 2);
    trigger(*f, "tVBottom");
    EXPECT_EQ(Document::cellProperties(m->cellAt(1, 1)).alignment, CellAlignment::Bottom);
    trigger(*f, "tYellow");
    // The colour goes only to the cell under the caret; cell (0, 0) keeps the green the dialog
    // gave it.
    EXPECT_EQ(Document::cellProperties(m->cellAt(1, 1)).borderColor, qRgb(255, 255, 0));
    EXPECT_EQ(Document::cellProperties(m->cellAt(0, 0)).borderColor, qRgb(0, 255, 0));

    // The stored document takes the table as it is now.
    auto reloaded = loadDocument(saveDocument(e->document()));
    EXPECT_EQ(reloaded->textDocument()->rootFrame()->childFrames().size(), 1);

    // Outside a table the commands do nothing and ask nothing.
    QTextCursor c(e->document().textDocument());
    c.movePosition(QTextCursor::End);
    e->view()->setTextCursor(c);
    const QString text = e->document().textDocument()->toPlainText();
    bool asked = false;
    // Any dialog at all sets the flag; inside a table the split and border-width commands would
    // ask a question.
    fx.onDialog = [&](QDialog*) { asked = true; };
    for (const char* a : {"tRowAbove", "tColumnLeft", "tDeleteColumns", "tMerge", "tSplitRows", "tUnmergeBoth",
                          "tVTop", "tRed", "tBorderWidth", "tHCenter"}) {
        trigger(*e, a);
    }
    EXPECT_FALSE(asked);
    EXPECT_EQ(e->document().textDocument()->toPlainText(), text);
}

TEST(RichEditorTables, TabGoesFromCellToCell) {
    EditorFixture fx;
    auto e = fx.newEditor(fx.ts.addScreen("S", 128, 32));
    QTextTable* t = insertTable(fx, *e, 2, 3, 1);
    ASSERT_NE(t, nullptr);
    // Cells (0, 1) and (0, 2) become one cell, so row 0 holds two cells: (0, 0) and the merged
    // one.
    t->mergeCells(0, 1, 1, 2);
    // Gives the caret's cell as QPoint(column, row), so x is the column.
    auto cellOf = [&] {
        const QTextTableCell cell = t->cellAt(e->view()->textCursor());
        return QPoint(cell.column(), cell.row());
    };
    e->view()->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    QTest::keyClick(e->view(), Qt::Key_Tab);
    EXPECT_EQ(cellOf(), QPoint(1, 0));
    QTest::keyClick(e->view(), Qt::Key_Tab);  // past the merged cell's second column
    EXPECT_EQ(cellOf(), QPoint(0, 1));
    // Backtab returns to the merged cell, which reports its first column, 1.
    QTest::keyClick(e->view(), Qt::Key_Backtab);
    EXPECT_EQ(cellOf(), QPoint(1, 0));
    // Nothing typed: Tab only moves.
    EXPECT_FALSE(e->document().textDocument()->toPlainText().contains(u'\t'));
}

TEST(RichEditorTables, PicturesSeparatorsAndTheClipboard) {
    EditorFixture fx;
    // Both editors are opened on this one screen so that the paste goes into a document of the
    // same kind.
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    auto e = fx.newEditor(s);
    typeText(*e, "ab");
    QImage red(6, 4, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    // One picture is inserted per file format, each reported as a success, giving three picture
    // names.
    for (const char* format : {"png", "jpg", "bmp"}) {
        const QString path = fx.ts.folder() + "/pic." + format;
        ASSERT_TRUE(red.save(path, format));
        EXPECT_TRUE(e->insertPictureFile(path)) << format;
    }
    EXPECT_EQ(e->document().pictureNames().size(), 3);
    // The messages are cleared first so that the count below counts only the message for the
    // missing file.
    fx.messages.clear();
    EXPECT_FALSE(e->insertPictureFile(fx.ts.folder() + "/missing.png"));
    EXPECT_EQ(fx.messages.size(), 1);
    // The separator is inserted at the caret; after a save and load, exactly one block has the
    // separator format and the three pictures remain.
    trigger(*e, "cSeparator");
    auto reloaded = loadDocument(saveDocument(e->document()));
    int separators = 0;
    for (QTextBlock b = reloaded->textDocument()->begin(); b.isValid(); b = b.next()) {
        separators += Document::isSeparator(b.blockFormat()) ? 1 : 0;
    }
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(reloaded->pictureNames().size(), 3);

    // Copied in one editor, pasted into another: text, style and pictures.
    selectRange(*e, 0, 5);
    // Making the range bold gives the paste a style to carry over.
    control<QToolButton>(e.get(), "fbold")->click();
    selectRange(*e, 0, 5);
    trigger(*e, "cCopy");
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    // The clipboard holds the editor's own format, which is what carries style and pictures into
    // the other editor.
    EXPECT_TRUE(clip->hasFormat(RichDocumentView::kClipboardFormat));
    auto other = fx.newEditor(s);
    // "z" is typed first, so the pasted text follows it and position 2 falls inside the pasted
    // "ab".
    typeText(*other, "z");
    trigger(*other, "cPaste");
    Document& d = other->document();
    EXPECT_EQ(d.textDocument()->toPlainText(), QString("zab\uFFFC\uFFFC\uFFFC"));
    EXPECT_TRUE(d.styles().text(d.textStyleAt(2)).bold);
    EXPECT_EQ(d.pictureNames().size(), 3);
    // Undo removes the whole paste in one step, and redo brings all of it back.
    trigger(*other, "cUndo");
    EXPECT_EQ(d.textDocument()->toPlainText(), QString("z"));
    trigger(*other, "cRedo");
    EXPECT_EQ(d.textDocument()->toPlainText(), QString("zab\uFFFC\uFFFC\uFFFC"));
    // The range copied above is cut from the first editor, so its text no longer starts with "ab".
    trigger(*e, "cCut");
    EXPECT_FALSE(e->document().textDocument()->toPlainText().startsWith("ab"));
}

}  // namespace
}  // namespace lumivex::test
