#include "content/TableCommands.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace lumivex::tables {

namespace {

constexpr int kMaxParts = 100;
constexpr int kMaxGrid = 1000;

bool editable(const QTextCursor& cursor) { return !cursor.isNull() && cursor.currentTable(); }

// The top-left positions of the distinct cells inside a range.
std::vector<std::pair<int, int>> cellsIn(const CellRange& range) {
    std::vector<std::pair<int, int>> out;
    std::set<std::pair<int, int>> seen;
    for (int r = range.row; r < range.row + range.rows; ++r) {
        for (int c = range.column; c < range.column + range.columns; ++c) {
            const QTextTableCell cell = range.table->cellAt(r, c);
            const std::pair<int, int> origin{cell.row(), cell.column()};
            if (cell.isValid() && seen.insert(origin).second) {
                out.push_back(origin);
            }
        }
    }
    return out;
}

// What new cells copy from the cell they were made beside.
struct CellTemplate {
    CellProperties props;
    int paragraphStyle = 0;
    int textStyle = 0;
};

CellTemplate templateOf(const Document& doc, const QTextTableCell& cell) {
    CellTemplate t;
    t.props = Document::cellProperties(cell);
    const int pos = cell.firstCursorPosition().position();
    t.paragraphStyle = doc.paragraphStyleAt(pos);
    t.textStyle = doc.textStyleAt(pos);
    return t;
}

void prepareCell(Document& doc, QTextTableCell cell, const CellTemplate& t) {
    Document::setCellProperties(cell, t.props);
    // The first paragraph's character format holds the cell's own format:
    // the text style is merged into it, never put in its place.
    QTextCursor cc = cell.firstCursorPosition();
    cc.setBlockFormat(doc.blockFormat(t.paragraphStyle));
    cc.mergeBlockCharFormat(doc.charFormat(t.textStyle));
    cc.setCharFormat(doc.charFormat(t.textStyle));
}

// Prepares every cell that begins in the given rows or columns.
void prepareCellsIn(Document& doc, QTextTable* table, int row, int rows, int column, int columns,
                    const CellTemplate& t) {
    for (int r = row; r < row + rows; ++r) {
        for (int c = column; c < column + columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() == r && cell.column() == c) {
                prepareCell(doc, cell, t);
            }
        }
    }
}

bool rowIsEmpty(QTextTable* t, int r) {
    for (int c = 0; c < t->columns(); ++c) {
        if (t->cellAt(r, c).row() == r) {
            return false;
        }
    }
    return true;
}

bool columnIsEmpty(QTextTable* t, int c) {
    for (int r = 0; r < t->rows(); ++r) {
        if (t->cellAt(r, c).column() == c) {
            return false;
        }
    }
    return true;
}

// Removes `count` rows (or columns) from `at`. Qt's own removal shrinks a
// merged cell that reaches into the removed lines but leaves lines in which
// no cell begins in the grid, so such cells are taken apart first and put
// together again from what is left of them.
void removeLines(Document& doc, QTextTable* t, bool rows, int at, int count) {
    struct Cut {
        int row, column, rowSpan, columnSpan;
        CellTemplate tmpl;
    };
    QList<Cut> cuts;
    const int across = rows ? t->columns() : t->rows();
    for (int line = at; line < at + count; ++line) {
        for (int k = 0; k < across;) {
            const QTextTableCell cell = rows ? t->cellAt(line, k) : t->cellAt(k, line);
            const int first = rows ? cell.row() : cell.column();
            const int span = rows ? cell.rowSpan() : cell.columnSpan();
            const bool crosses = first < at || first + span > at + count;
            const bool seen = std::any_of(cuts.begin(), cuts.end(), [&](const Cut& c) {
                return c.row == cell.row() && c.column == cell.column();
            });
            if (crosses && !seen) {
                cuts.append({cell.row(), cell.column(), cell.rowSpan(), cell.columnSpan(), templateOf(doc, cell)});
            }
            k = (rows ? cell.column() + cell.columnSpan() : cell.row() + cell.rowSpan());
        }
    }
    for (const Cut& c : cuts) {
        t->splitCell(c.row, c.column, 1, 1);
    }
    if (rows) {
        t->removeRows(at, count);
    } else {
        t->removeColumns(at, count);
    }
    for (const Cut& c : cuts) {
        const int first = rows ? c.row : c.column;
        const int span = rows ? c.rowSpan : c.columnSpan;
        const int removed = std::min(first + span, at + count) - std::max(first, at);
        const int newFirst = first < at ? first : at;
        const int newSpan = span - removed;
        const int r = rows ? newFirst : c.row;
        const int col = rows ? c.column : newFirst;
        const int rs = rows ? newSpan : c.rowSpan;
        const int cs = rows ? c.columnSpan : newSpan;
        for (int rr = r; rr < r + rs; ++rr) {
            for (int cc = col; cc < col + cs; ++cc) {
                if (first >= at || rr != c.row || cc != c.column) {
                    prepareCell(doc, t->cellAt(rr, cc), c.tmpl);
                }
            }
        }
        if (rs > 1 || cs > 1) {
            t->mergeCells(r, col, rs, cs);
        }
    }
}

void removeColumnsKeepingWidths(Document& doc, QTextTable* t, int at, int count, bool giveWidthToLeft) {
    TableProperties p = Document::tableProperties(t);
    if (giveWidthToLeft && at > 0) {
        for (int c = at; c < at + count && c < p.columnWidths.size(); ++c) {
            if (p.columnWidths[c] > 0 && p.columnWidths[at - 1] > 0) {
                p.columnWidths[at - 1] += p.columnWidths[c];
            }
        }
    }
    p.columnWidths.remove(at, std::min<qsizetype>(count, p.columnWidths.size() - at));
    removeLines(doc, t, false, at, count);
    Document::setTableProperties(t, p);
}

// Removes the rows and columns in which no cell begins (every position in
// them belongs to a cell that spans into them). A removed column's width
// goes to the column before it, which the spanning cells share.
void removeEmptyRowsAndColumns(Document& doc, QTextTable* t) {
    for (int r = t->rows() - 1; r >= 1; --r) {
        if (rowIsEmpty(t, r)) {
            removeLines(doc, t, true, r, 1);
        }
    }
    for (int c = t->columns() - 1; c >= 1; --c) {
        if (columnIsEmpty(t, c)) {
            removeColumnsKeepingWidths(doc, t, c, 1, true);
        }
    }
}

// Removes the table with the place-holding paragraph around it and leaves
// the caret where the table stood.
void removeTable(QTextCursor& cursor, QTextTable* t) {
    const int from = t->firstPosition() - 1;
    QTextCursor c(cursor.document());
    c.setPosition(from);
    c.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    cursor.setPosition(from);
}

// Sizes of `parts` pieces that share `total`, larger pieces first.
QList<int> share(int total, int parts) {
    QList<int> out;
    for (int i = 0; i < parts; ++i) {
        out.append(total / parts + (i < total % parts ? 1 : 0));
    }
    return out;
}

// Splits the cell that begins at (row, column) into `parts` pieces along
// rows (or, transposed, along columns).
bool splitCell(Document& doc, QTextTable* t, int row, int column, bool alongRows, int parts) {
    const QTextTableCell cell = t->cellAt(row, column);
    const CellTemplate tmpl = templateOf(doc, cell);
    const int span = alongRows ? cell.rowSpan() : cell.columnSpan();
    const int across = alongRows ? cell.columnSpan() : cell.rowSpan();
    const int extra = std::max(0, parts - span);
    if ((alongRows ? t->rows() : t->columns()) + extra > kMaxGrid) {
        return false;
    }
    const int start = alongRows ? row : column;
    if (extra > 0) {
        // New rows (columns) after the cell; every other cell that ends
        // with the cell grows over them, so only this cell looks split.
        const int at = start + span;
        if (alongRows) {
            t->insertRows(at, extra);
        } else {
            TableProperties p = Document::tableProperties(t);
            // The split cell keeps its width: it is shared by its old and
            // new columns.
            int width = 0;
            for (int c = column; c < column + span; ++c) {
                width += p.columnWidths.value(c);
            }
            t->insertColumns(at, extra);
            if (width > 0) {
                const QList<int> widths = share(width, span + extra);
                p.columnWidths.remove(column, span);
                for (int i = 0; i < span + extra; ++i) {
                    p.columnWidths.insert(column + i, widths[i]);
                }
            } else {
                p.columnWidths.insert(at, extra, 0);
            }
            Document::setTableProperties(t, p);
        }
        const int others = alongRows ? t->columns() : t->rows();
        for (int k = 0; k < others;) {
            const int r = alongRows ? at - 1 : k;
            const int c = alongRows ? k : at - 1;
            const QTextTableCell other = t->cellAt(r, c);
            const int otherSpanAcross = alongRows ? other.columnSpan() : other.rowSpan();
            const bool isTarget = other.row() == row && other.column() == column;
            // A cell that reached past the new rows (columns) has grown
            // over them already.
            const bool endsBefore = alongRows ? other.row() + other.rowSpan() == at
                                              : other.column() + other.columnSpan() == at;
            if (!isTarget && endsBefore) {
                t->mergeCells(other.row(), other.column(), other.rowSpan() + (alongRows ? extra : 0),
                              other.columnSpan() + (alongRows ? 0 : extra));
            }
            k = (alongRows ? other.column() : other.row()) + otherSpanAcross;
        }
    }
    // The cell becomes single rows (columns) across its width, then the
    // pieces are merged again to their share of the rows.
    const int total = span + extra;
    if (alongRows) {
        t->splitCell(row, column, 1, across);
    } else {
        t->splitCell(row, column, across, 1);
    }
    const QList<int> pieces = share(total, parts);
    int offset = start;
    for (int i = 0; i < parts; ++i) {
        const int r = alongRows ? offset : row;
        const int c = alongRows ? column : offset;
        for (int k = 0; k < pieces[i]; ++k) {
            for (int a = 0; a < across; ++a) {
                const int pr = alongRows ? offset + k : row + a;
                const int pc = alongRows ? column + a : offset + k;
                if (pr != row || pc != column) {
                    const QTextTableCell piece = t->cellAt(pr, pc);
                    if (piece.row() == pr && piece.column() == pc) {
                        prepareCell(doc, piece, tmpl);
                    }
                }
            }
        }
        t->mergeCells(r, c, alongRows ? pieces[i] : across, alongRows ? across : pieces[i]);
        offset += pieces[i];
    }
    return true;
}

}  // namespace

std::optional<CellRange> selectedCells(const QTextCursor& cursor) {
    QTextTable* t = cursor.currentTable();
    if (!t) {
        return std::nullopt;
    }
    CellRange range;
    range.table = t;
    int row = -1;
    int rows = 0;
    int column = -1;
    int columns = 0;
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&row, &rows, &column, &columns);
    }
    if (row >= 0 && rows > 0 && columns > 0) {
        range.row = row;
        range.rows = rows;
        range.column = column;
        range.columns = columns;
        return range;
    }
    const QTextTableCell cell = t->cellAt(cursor.position());
    if (!cell.isValid()) {
        return std::nullopt;
    }
    range.row = cell.row();
    range.rows = cell.rowSpan();
    range.column = cell.column();
    range.columns = cell.columnSpan();
    return range;
}

namespace {

// Runs `work` on the selected cells as one undoable step; false when the
// caret is not in a table or `work` changed nothing.
template <typename Work>
bool onSelectedCells(QTextCursor& cursor, Work&& work) {
    if (!editable(cursor)) {
        return false;
    }
    const auto range = selectedCells(cursor);
    if (!range) {
        return false;
    }
    QTextCursor step(cursor.document());
    step.beginEditBlock();
    const bool changed = work(*range);
    step.endEditBlock();
    return changed;
}

// Inserts one row (column) before or after the range's first cell; the
// new cells copy it. A new column is as wide as the cell's first column.
bool insertLine(Document& doc, QTextCursor& cursor, bool rows, bool after) {
    return onSelectedCells(cursor, [&](const CellRange& range) {
        QTextTable* t = range.table;
        if ((rows ? t->rows() : t->columns()) >= kMaxGrid) {
            return false;
        }
        const QTextTableCell cell = t->cellAt(range.row, range.column);
        const CellTemplate tmpl = templateOf(doc, cell);
        if (rows) {
            const int at = after ? cell.row() + cell.rowSpan() : cell.row();
            t->insertRows(at, 1);
            prepareCellsIn(doc, t, at, 1, 0, t->columns(), tmpl);
            return true;
        }
        const int at = after ? cell.column() + cell.columnSpan() : cell.column();
        TableProperties p = Document::tableProperties(t);
        t->insertColumns(at, 1);
        p.columnWidths.insert(at, p.columnWidths.value(cell.column()));
        Document::setTableProperties(t, p);
        prepareCellsIn(doc, t, 0, t->rows(), at, 1, tmpl);
        return true;
    });
}

// Deletes the range's rows (columns); all of them take the table.
bool deleteLines(Document& doc, QTextCursor& cursor, bool rows) {
    return onSelectedCells(cursor, [&](const CellRange& range) {
        QTextTable* t = range.table;
        const int first = rows ? range.row : range.column;
        const int count = rows ? range.rows : range.columns;
        if (first == 0 && count >= (rows ? t->rows() : t->columns())) {
            removeTable(cursor, t);
            return true;
        }
        if (rows) {
            removeLines(doc, t, true, first, count);
        } else {
            removeColumnsKeepingWidths(doc, t, first, count, false);
        }
        removeEmptyRowsAndColumns(doc, t);
        const int next = std::min(first, (rows ? t->rows() : t->columns()) - 1);
        cursor = (rows ? t->cellAt(next, 0) : t->cellAt(0, next)).firstCursorPosition();
        return true;
    });
}

bool changeCells(QTextCursor& cursor, const std::function<void(CellProperties&)>& change) {
    return onSelectedCells(cursor, [&](const CellRange& range) {
        for (const auto& [r, c] : cellsIn(range)) {
            QTextTableCell cell = range.table->cellAt(r, c);
            CellProperties p = Document::cellProperties(cell);
            change(p);
            Document::setCellProperties(cell, p);
        }
        return true;
    });
}

}  // namespace

bool insertRow(Document& doc, QTextCursor& cursor, bool below) { return insertLine(doc, cursor, true, below); }

bool insertColumn(Document& doc, QTextCursor& cursor, bool right) { return insertLine(doc, cursor, false, right); }

bool deleteRows(Document& doc, QTextCursor& cursor) { return deleteLines(doc, cursor, true); }

bool deleteColumns(Document& doc, QTextCursor& cursor) { return deleteLines(doc, cursor, false); }

bool mergeCells(Document& doc, QTextCursor& cursor) {
    return onSelectedCells(cursor, [&](const CellRange& range) {
        if (range.rows < 2 && range.columns < 2) {
            return false;
        }
        QTextTable* t = range.table;
        t->mergeCells(range.row, range.column, range.rows, range.columns);
        removeEmptyRowsAndColumns(doc, t);
        cursor = t->cellAt(std::min(range.row, t->rows() - 1), std::min(range.column, t->columns() - 1))
                     .firstCursorPosition();
        return true;
    });
}

bool splitCells(Document& doc, QTextCursor& cursor, Qt::Orientation direction, int parts) {
    if (parts < 1 || parts > kMaxParts) {
        return false;
    }
    const bool alongRows = direction == Qt::Vertical;
    return onSelectedCells(cursor, [&](const CellRange& range) {
        QTextTable* t = range.table;
        // Later cells first: splitting a cell adds rows or columns after it,
        // which would move cells not yet split.
        auto cells = cellsIn(range);
        std::sort(cells.begin(), cells.end(), std::greater<>());
        bool changed = false;
        for (const auto& [r, c] : cells) {
            changed = splitCell(doc, t, r, c, alongRows, parts) || changed;
        }
        cursor = t->cellAt(range.row, range.column).firstCursorPosition();
        return changed;
    });
}

bool unmergeCells(Document& doc, QTextCursor& cursor, bool byRows, bool byColumns) {
    if (!byRows && !byColumns) {
        return false;
    }
    return onSelectedCells(cursor, [&](const CellRange& range) {
        QTextTable* t = range.table;
        bool changed = false;
        for (const auto& [r, c] : cellsIn(range)) {
            const QTextTableCell cell = t->cellAt(r, c);
            const int rs = cell.rowSpan();
            const int cs = cell.columnSpan();
            if ((rs < 2 || !byRows) && (cs < 2 || !byColumns)) {
                continue;
            }
            const CellTemplate tmpl = templateOf(doc, cell);
            const int keepRows = byRows ? 1 : rs;
            const int keepColumns = byColumns ? 1 : cs;
            t->splitCell(r, c, 1, 1);
            for (int rr = r; rr < r + rs; ++rr) {
                for (int cc = c; cc < c + cs; ++cc) {
                    if (rr != r || cc != c) {
                        prepareCell(doc, t->cellAt(rr, cc), tmpl);
                    }
                }
            }
            // Put back together what stays merged: whole rows of the cell
            // when taken apart by rows, whole columns when by columns.
            for (int rr = r; rr < r + rs; rr += keepRows) {
                for (int cc = c; cc < c + cs; cc += keepColumns) {
                    if (keepRows > 1 || keepColumns > 1) {
                        t->mergeCells(rr, cc, keepRows, keepColumns);
                    }
                }
            }
            changed = true;
        }
        cursor = t->cellAt(range.row, range.column).firstCursorPosition();
        return changed;
    });
}

bool setVerticalAlignment(Document& doc, QTextCursor& cursor, CellAlignment alignment) {
    Q_UNUSED(doc);
    return changeCells(cursor, [alignment](CellProperties& p) { p.alignment = alignment; });
}

bool setBorderColor(Document& doc, QTextCursor& cursor, QRgb color) {
    Q_UNUSED(doc);
    return changeCells(cursor, [color](CellProperties& p) { p.borderColor = color; });
}

bool setHorizontalAlignment(Document& doc, QTextCursor& cursor, ParagraphAlignment alignment) {
    return onSelectedCells(cursor, [&](const CellRange& range) {
        for (const auto& [r, c] : cellsIn(range)) {
            const QTextTableCell cell = range.table->cellAt(r, c);
            QTextCursor inCell = cell.firstCursorPosition();
            inCell.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            doc.setAlignment(inCell, alignment);
        }
        return true;
    });
}

bool setBorderWidth(Document& doc, QTextCursor& cursor, int width) {
    Q_UNUSED(doc);
    if (width < 0) {
        return false;
    }
    return onSelectedCells(cursor, [&](const CellRange& range) {
        Document::setCellBorderWidth(range.table, width);
        return true;
    });
}

}  // namespace lumivex::tables
