// The table menu's commands on the document: the grid they leave, the
// cells they make, whole-table deletion, and one undo step each.

#include "ContentSupport.h"
#include "content/TableCommands.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// The cells of a table in reading order: "row,column rowSpan x columnSpan",
// and "broken" when a grid position is not covered by the cell found there.
QStringList grid(QTextTable* t) {
    // Each cell is listed once, at its top-left position. A 2 × 3 table with a 2 × 2 cell in the
    // corner gives "0,0 2x2", "0,2 1x1" and "1,2 1x1". A position that its cellAt does not span
    // adds a "broken" entry, which no expected list contains.
    QStringList out;
    for (int r = 0; r < t->rows(); ++r) {
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (!cell.isValid() || r < cell.row() || r >= cell.row() + cell.rowSpan() || c < cell.column() ||
                c >= cell.column() + cell.columnSpan()) {
                out << QStringLiteral("broken at %1,%2").arg(r).arg(c);
            }
            if (cell.row() == r && cell.column() == c) {
                out << QStringLiteral("%1,%2 %3x%4").arg(r).arg(c).arg(cell.rowSpan()).arg(cell.columnSpan());
            }
        }
    }
    return out;
}

QTextTable* onlyTable(Document& doc) {
    const auto frames = doc.textDocument()->rootFrame()->childFrames();
    // Returns null both when the document has no child frame and when the first child frame is not
    // a table, so after a whole-table deletion the caller sees nullptr.
    return frames.isEmpty() ? nullptr : qobject_cast<QTextTable*>(frames.first());
}

// A document with one table, the caret in cell (row, column).
struct TableDoc {
    // Builds "above" followed by a rows × columns table with green borders. Each cell holds its
    // row and column as text, such as "12" for row 1, column 2.
    explicit TableDoc(int rows = 2, int columns = 3, int cellWidth = 60) {
        QTextCursor c(doc.textDocument());
        doc.insertText(c, QStringLiteral("above"));
        TableSpec spec;
        spec.rows = rows;
        spec.columns = columns;
        spec.cellWidth = cellWidth;
        spec.borderColor = qRgb(0, 255, 0);
        table = doc.insertTable(c, spec);
        for (int r = 0; r < rows; ++r) {
            for (int col = 0; col < columns; ++col) {
                QTextCursor cc = table->cellAt(r, col).firstCursorPosition();
                doc.insertText(cc, QStringLiteral("%1%2").arg(r).arg(col));
            }
        }
        // Building the table is wiped from the undo history, so the command under test is the only
        // thing undo can reverse.
        doc.textDocument()->clearUndoRedoStacks();
    }
    QTextCursor caret(int row, int column) { return table->cellAt(row, column).firstCursorPosition(); }
    QTextCursor cells(int row, int column, int toRow, int toColumn) {
        QTextCursor c = caret(row, column);
        // A cursor anchored at one cell's first position and moved to another cell's first
        // position selects the rectangle of cells between them.
        c.setPosition(table->cellAt(toRow, toColumn).firstCursorPosition().position(), QTextCursor::KeepAnchor);
        return c;
    }
    // One undo brings back the table as it was made.
    void expectOneUndoStep(const QStringList& before, const QString& text) {
        doc.textDocument()->undo();
        QTextTable* t = onlyTable(doc);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(grid(t), before);
        EXPECT_EQ(doc.textDocument()->toPlainText(), text);
        // Because the history was cleared at construction, an empty undo stack after one undo
        // shows that the command was recorded as a single step.
        EXPECT_FALSE(doc.textDocument()->isUndoAvailable());
    }
    Document doc;
    QTextTable* table = nullptr;
};

TEST(TableCommands, InsertRowsAndColumnsBesideTheCaretsCell) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer.
        bool (*run)(Document&, QTextCursor&);
        QStringList grid;
        int newRow, newColumn;
    };
    const Case cases[] = {
        {"row above", [](Document& d, QTextCursor& c) { return tables::insertRow(d, c, false); },
         {"0,0 1x1", "0,1 1x1", "0,2 1x1", "1,0 1x1", "1,1 1x1", "1,2 1x1", "2,0 1x1", "2,1 1x1", "2,2 1x1"}, 1, 0},
        {"row below", [](Document& d, QTextCursor& c) { return tables::insertRow(d, c, true); },
         {"0,0 1x1", "0,1 1x1", "0,2 1x1", "1,0 1x1", "1,1 1x1", "1,2 1x1", "2,0 1x1", "2,1 1x1", "2,2 1x1"}, 2, 0},
        {"column left", [](Document& d, QTextCursor& c) { return tables::insertColumn(d, c, false); },
         {"0,0 1x1", "0,1 1x1", "0,2 1x1", "0,3 1x1", "1,0 1x1", "1,1 1x1", "1,2 1x1", "1,3 1x1"}, 0, 1},
        {"column right", [](Document& d, QTextCursor& c) { return tables::insertColumn(d, c, true); },
         {"0,0 1x1", "0,1 1x1", "0,2 1x1", "0,3 1x1", "1,0 1x1", "1,1 1x1", "1,2 1x1", "1,3 1x1"}, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TableDoc td;
        const QStringList before = grid(td.table);
        const QString text = td.doc.textDocument()->toPlainText();
        // The caret sits in cell (1,1) of the 2 × 3 table. A new row therefore goes in at index 1
        // when inserted above or 2 when inserted below, and a new column at 1 on the left or 2 on
        // the right.
        QTextCursor c = td.caret(1, 1);
        ASSERT_TRUE(k.run(td.doc, c));
        EXPECT_EQ(grid(td.table), k.grid);
        // The new cells look like the caret's cell and are empty.
        const QTextTableCell made = td.table->cellAt(k.newRow, k.newColumn);
        // The new cell copies the caret's cell properties. Comparing it with (0,0) works because
        // every cell was made from the same spec.
        EXPECT_EQ(Document::cellProperties(made), Document::cellProperties(td.table->cellAt(0, 0)));
        EXPECT_EQ(Document::cellProperties(made).borderColor, qRgb(0, 255, 0));
        EXPECT_EQ(made.firstCursorPosition().block().text(), QString());
        // The width list grows with the table, and the new column's width matches the 60 the
        // others have.
        EXPECT_EQ(Document::tableProperties(td.table).columnWidths.size(), td.table->columns());
        EXPECT_EQ(Document::tableProperties(td.table).columnWidths.value(k.newColumn), 60);
        td.expectOneUndoStep(before, text);
    }
}

TEST(TableCommands, DeletingEveryRowOrColumnDeletesTheTable) {
    struct Case {
        const char* name;
        bool (*run)(Document&, QTextCursor&);
        int row, column, toRow, toColumn;
        QStringList left;  // empty: the table is gone
    };
    const Case cases[] = {
        {"one row", tables::deleteRows, 0, 1, 0, 1, {"0,0 1x1", "0,1 1x1", "0,2 1x1"}},
        {"every row", tables::deleteRows, 0, 0, 1, 2, {}},
        {"one column", tables::deleteColumns, 1, 1, 1, 1, {"0,0 1x1", "0,1 1x1", "1,0 1x1", "1,1 1x1"}},
        {"every column", tables::deleteColumns, 0, 0, 0, 2, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TableDoc td;
        const QStringList before = grid(td.table);
        const QString text = td.doc.textDocument()->toPlainText();
        // A single position uses a bare caret; anything larger becomes a cell selection. So "one
        // row" deletes row 0 from a caret at (0,1), and "every row" selects (0,0) to (1,2).
        QTextCursor c = (k.row == k.toRow && k.column == k.toColumn) ? td.caret(k.row, k.column)
                                                                     : td.cells(k.row, k.column, k.toRow, k.toColumn);
        ASSERT_TRUE(k.run(td.doc, c));
        QTextTable* t = onlyTable(td.doc);
        if (k.left.isEmpty()) {
            EXPECT_EQ(t, nullptr);
            // The place-holding paragraphs went with it.
            EXPECT_EQ(td.doc.textDocument()->toPlainText(), QStringLiteral("above"));
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(grid(t), k.left);
        }
        td.expectOneUndoStep(before, text);
    }
}

TEST(TableCommands, DeletingRowsThroughAMergedCellShrinksIt) {
    struct Case {
        const char* name;
        int row, column;
        QStringList left;
    };
    const Case cases[] = {
        {"below its first row", 1, 1, {"0,0 1x1", "0,1 1x1", "1,0 1x1", "1,1 1x1"}},
        {"its first row", 0, 1, {"0,0 1x1", "0,1 1x1", "1,0 1x1", "1,1 1x1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TableDoc td(3, 2);
        // Cell (0,0) now spans rows 0 and 1, merged directly on the QTextTable. Deleting either
        // row removes one of its rows, so both cases leave 2 × 2 single cells, and the shrunken
        // cell keeps its green border.
        td.table->mergeCells(0, 0, 2, 1);
        QTextCursor c = td.caret(k.row, k.column);
        ASSERT_TRUE(tables::deleteRows(td.doc, c));
        EXPECT_EQ(grid(td.table), k.left);
        EXPECT_EQ(Document::cellProperties(td.table->cellAt(0, 0)).borderColor, qRgb(0, 255, 0));
    }
}

TEST(TableCommands, MergeRemovesRowsAndColumnsLeftWithoutACell) {
    TableDoc td(2, 3);
    QTextCursor c = td.cells(0, 0, 1, 1);
    ASSERT_TRUE(tables::mergeCells(td.doc, c));
    // The 2 x 2 cell would leave column 1 without a cell of its own: it
    // goes, and the merged cell keeps the width of both columns.
    EXPECT_EQ(grid(td.table), (QStringList{"0,0 2x1", "0,1 1x1", "1,1 1x1"}));
    // Removing column 1 adds its width to the merged cell's column, 60 + 60 = 120, while the last
    // column keeps its 60.
    EXPECT_EQ(Document::tableProperties(td.table).columnWidths, (QList<int>{120, 60}));
    const QString merged = td.doc.textDocument()->toPlainText();
    // The merged cell keeps the text of all four cells it took over.
    for (const char* part : {"00", "01", "10", "11"}) {
        EXPECT_TRUE(merged.contains(QLatin1String(part))) << part;
    }

    // A single cell is not merged with anything.
    QTextCursor one = td.caret(0, 1);
    // The caret in (0,1), a plain 1 × 1 cell, selects only one cell, so merge refuses.
    EXPECT_FALSE(tables::mergeCells(td.doc, one));

    // Merging the whole table leaves one row and one column.
    TableDoc whole(3, 2);
    QTextCursor all = whole.cells(0, 0, 2, 1);
    ASSERT_TRUE(tables::mergeCells(whole.doc, all));
    EXPECT_EQ(grid(whole.table), QStringList{"0,0 1x1"});
    EXPECT_EQ(whole.table->rows(), 1);
    // Every row and column collapses into one, and the two 60-wide columns join into 120.
    EXPECT_EQ(Document::tableProperties(whole.table).columnWidths, QList<int>{120});
}

TEST(TableCommands, SplitAddsRowsOrColumnsThatOnlyTheSplitCellUses) {
    {
        SCOPED_TRACE("into rows");
        TableDoc td(2, 3);
        QTextCursor c = td.caret(0, 1);
        // Splitting (0,1) of a 2 × 3 table into 3 rows adds two rows that only it uses. Its
        // neighbours (0,0) and (0,2) stretch to span three rows, and the old row 1 moves down to
        // row 3.
        ASSERT_TRUE(tables::splitCells(td.doc, c, Qt::Vertical, 3));
        EXPECT_EQ(grid(td.table), (QStringList{"0,0 3x1", "0,1 1x1", "0,2 3x1", "1,1 1x1", "2,1 1x1", "3,0 1x1",
                                               "3,1 1x1", "3,2 1x1"}));
        EXPECT_EQ(Document::cellProperties(td.table->cellAt(2, 1)).borderColor, qRgb(0, 255, 0));
        td.expectOneUndoStep({"0,0 1x1", "0,1 1x1", "0,2 1x1", "1,0 1x1", "1,1 1x1", "1,2 1x1"},
                             QStringLiteral("above\n00\n01\n02\n10\n11\n12\n"));
    }
    {
        SCOPED_TRACE("into columns, sharing the width");
        TableDoc td(2, 2, 61);
        QTextCursor c = td.caret(1, 0);
        ASSERT_TRUE(tables::splitCells(td.doc, c, Qt::Horizontal, 2));
        EXPECT_EQ(grid(td.table), (QStringList{"0,0 1x2", "0,2 1x1", "1,0 1x1", "1,1 1x1", "1,2 1x1"}));
        // The 61-wide column is shared as 31 and 30, with the spare unit going to the first piece.
        // The cell above, which was not split, spans both new columns.
        EXPECT_EQ(Document::tableProperties(td.table).columnWidths, (QList<int>{31, 30, 61}));
    }
    {
        SCOPED_TRACE("a merged cell into fewer pieces than it spans");
        TableDoc td(4, 2);
        QTextCursor column = td.cells(0, 0, 3, 0);
        ASSERT_TRUE(tables::mergeCells(td.doc, column));
        ASSERT_EQ(grid(td.table), (QStringList{"0,0 4x1", "0,1 1x1", "1,1 1x1", "2,1 1x1", "3,1 1x1"}));
        QTextCursor c = td.caret(0, 0);
        // A cell spanning 4 rows, split in two, needs no new rows: it becomes two 2-row cells and
        // the grid stays 4 × 2.
        ASSERT_TRUE(tables::splitCells(td.doc, c, Qt::Vertical, 2));
        EXPECT_EQ(grid(td.table), (QStringList{"0,0 2x1", "0,1 1x1", "1,1 1x1", "2,0 2x1", "2,1 1x1", "3,1 1x1"}));
    }
}

TEST(TableCommands, UnmergeByRowsColumnsOrBoth) {
    struct Case {
        const char* name;
        bool rows, columns;
        QStringList grid;
    };
    const Case cases[] = {
        {"rows", true, false, {"0,0 1x2", "0,2 1x1", "1,0 1x2", "1,2 1x1", "2,0 1x1", "2,1 1x1", "2,2 1x1"}},
        {"columns", false, true, {"0,0 2x1", "0,1 2x1", "0,2 1x1", "1,2 1x1", "2,0 1x1", "2,1 1x1", "2,2 1x1"}},
        {"both", true, true, {"0,0 1x1", "0,1 1x1", "0,2 1x1", "1,0 1x1", "1,1 1x1", "1,2 1x1", "2,0 1x1", "2,1 1x1",
                              "2,2 1x1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TableDoc td(3, 3);
        // The 2 × 2 merge is made directly and then cleared from the history, so the later undo
        // can only reverse the unmerge.
        td.table->mergeCells(0, 0, 2, 2);
        td.doc.textDocument()->clearUndoRedoStacks();
        QTextCursor c = td.caret(0, 0);
        // Unmerging by rows alone leaves two cells, each one row high and two columns wide. By
        // columns alone it leaves the reverse, and by both it leaves four single cells.
        ASSERT_TRUE(tables::unmergeCells(td.doc, c, k.rows, k.columns));
        EXPECT_EQ(grid(td.table), k.grid);
        EXPECT_EQ(Document::cellProperties(td.table->cellAt(1, 1)).borderColor, qRgb(0, 255, 0));
        td.doc.textDocument()->undo();
        // In each case, one undo brings back the whole 2 × 2 cell.
        EXPECT_EQ(grid(td.table), (QStringList{"0,0 2x2", "0,2 1x1", "1,2 1x1", "2,0 1x1", "2,1 1x1", "2,2 1x1"}));
    }
}

TEST(TableCommands, BorderWidthSetsEveryCellAndMinusItAsSpacing) {
    TableDoc td(2, 2);
    QTextCursor c = td.caret(1, 1);
    ASSERT_TRUE(tables::setBorderWidth(td.doc, c, 2));
    // The table's cell spacing is set to the negative of the width, so width 2 gives -2, while
    // every cell gets border 2.
    EXPECT_EQ(Document::tableProperties(td.table).cellSpacing, -2);
    for (int r = 0; r < 2; ++r) {
        for (int col = 0; col < 2; ++col) {
            EXPECT_EQ(Document::cellProperties(td.table->cellAt(r, col)).border, 2);
        }
    }
    // The stored document keeps it.
    auto reloaded = loadDocument(saveDocument(td.doc));
    // Saving and loading the document keeps the negative spacing.
    EXPECT_EQ(Document::tableProperties(onlyTable(*reloaded)).cellSpacing, -2);
}

TEST(TableCommands, CellPropertiesOfTheSelectedCellsOnly) {
    TableDoc td(2, 2);
    // Only row 0 is selected, so row 1 must keep the green border and top alignment it was made
    // with.
    QTextCursor c = td.cells(0, 0, 0, 1);
    ASSERT_TRUE(tables::setBorderColor(td.doc, c, qRgb(255, 255, 0)));
    ASSERT_TRUE(tables::setVerticalAlignment(td.doc, c, CellAlignment::Bottom));
    ASSERT_TRUE(tables::setHorizontalAlignment(td.doc, c, ParagraphAlignment::Right));
    for (int col = 0; col < 2; ++col) {
        EXPECT_EQ(Document::cellProperties(td.table->cellAt(0, col)).borderColor, qRgb(255, 255, 0));
        EXPECT_EQ(Document::cellProperties(td.table->cellAt(0, col)).alignment, CellAlignment::Bottom);
        const int pos = td.table->cellAt(0, col).firstCursorPosition().position();
        // Horizontal alignment is read from the paragraph style at the cell's first position, not
        // from the cell properties.
        EXPECT_EQ(td.doc.styles().paragraph(td.doc.paragraphStyleAt(pos)).alignment, ParagraphAlignment::Right);
        EXPECT_EQ(Document::cellProperties(td.table->cellAt(1, col)).borderColor, qRgb(0, 255, 0));
        EXPECT_EQ(Document::cellProperties(td.table->cellAt(1, col)).alignment, CellAlignment::Top);
    }
}

TEST(TableCommands, DoNothingOutsideATable) {
    TableDoc td;
    const QString text = td.doc.textDocument()->toPlainText();
    // A fresh cursor sits at position 0, inside "above" and outside the table.
    QTextCursor c(td.doc.textDocument());  // in "above"
    EXPECT_FALSE(tables::insertRow(td.doc, c, true));
    EXPECT_FALSE(tables::insertColumn(td.doc, c, true));
    EXPECT_FALSE(tables::deleteRows(td.doc, c));
    EXPECT_FALSE(tables::deleteColumns(td.doc, c));
    EXPECT_FALSE(tables::mergeCells(td.doc, c));
    EXPECT_FALSE(tables::splitCells(td.doc, c, Qt::Vertical, 2));
    EXPECT_FALSE(tables::unmergeCells(td.doc, c, true, true));
    EXPECT_FALSE(tables::setBorderColor(td.doc, c, qRgb(0, 0, 0)));
    EXPECT_FALSE(tables::setBorderWidth(td.doc, c, 3));
    // Refused commands change neither the text nor the undo history.
    EXPECT_EQ(td.doc.textDocument()->toPlainText(), text);
    EXPECT_FALSE(td.doc.textDocument()->isUndoAvailable());
}

}  // namespace
}  // namespace lumivex::test
