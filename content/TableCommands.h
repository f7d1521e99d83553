#pragma once

// The commands of the table menu. Each acts on the table at the caret (the
// innermost one when tables nest) and on its selected cells, or on the
// caret's cell when no cells are selected. Each is one undoable step of the
// document, and does nothing (returning false) when the caret is not in a
// table.

#include "content/Document.h"

#include <QTextCursor>

#include <optional>

class QTextTable;

namespace lumivex::tables {

// The rectangle of grid positions a command acts on.
struct CellRange {
    QTextTable* table = nullptr;
    int row = 0;
    int column = 0;
    int rows = 1;
    int columns = 1;
};

// The selected cells, or the caret's cell with all the positions it spans.
std::optional<CellRange> selectedCells(const QTextCursor& cursor);

// One row above or below the caret's cell, one column left or right of it.
// New cells take the borders, colours and styles of the caret's cell.
bool insertRow(Document& doc, QTextCursor& cursor, bool below);
bool insertColumn(Document& doc, QTextCursor& cursor, bool right);

// Deletes the selected rows (columns), then the rows and columns in which
// no cell begins any more. When every row (column) is selected the whole
// table goes, with the place-holding paragraph around it.
bool deleteRows(Document& doc, QTextCursor& cursor);
bool deleteColumns(Document& doc, QTextCursor& cursor);

// Merges the selected cells into one, then removes the rows and columns in
// which no cell begins any more.
bool mergeCells(Document& doc, QTextCursor& cursor);

// Splits each selected cell into `parts` rows (Qt::Vertical: one above the
// other) or columns (Qt::Horizontal: side by side), adding rows or columns
// to the table where the cell spans fewer; the other cells of those rows or
// columns grow over the new ones. At most 100 parts, and the table stays
// within 1,000 rows and columns.
bool splitCells(Document& doc, QTextCursor& cursor, Qt::Orientation direction, int parts);

// Takes merged cells apart: by rows (each row of the cell becomes a cell
// as wide as the merged one), by columns, or both (single cells).
bool unmergeCells(Document& doc, QTextCursor& cursor, bool byRows, bool byColumns);

// Properties of the selected cells.
bool setVerticalAlignment(Document& doc, QTextCursor& cursor, CellAlignment alignment);
bool setBorderColor(Document& doc, QTextCursor& cursor, QRgb color);
// Paragraph alignment of every paragraph in the selected cells, by derived
// paragraph styles.
bool setHorizontalAlignment(Document& doc, QTextCursor& cursor, ParagraphAlignment alignment);

// The cell border width of the whole table, with the cell spacing set to
// minus that width so that neighbouring borders lie on each other.
bool setBorderWidth(Document& doc, QTextCursor& cursor, int width);

}  // namespace lumivex::tables
