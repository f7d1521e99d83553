#pragma once

// The document of a program: text with per-run styles, paragraphs, pictures,
// separator lines and tables, held in a QTextDocument that the editors edit
// and the page renderer lays out, together with its style sheet, background
// and margins.
//
// Every run carries the number of its text style and every paragraph the
// number of its paragraph style (as user properties of the Qt formats), so
// the style sheet stays the one source of the formatting. Content that comes
// in with formats of its own (HTML import, a paste) is brought into the sheet
// by adoptForeignFormats().

#include "content/Styles.h"

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextTableFormat>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;
class QTextCursor;
class QTextTable;
class QTextTableCell;
class QTextFrame;

namespace lumivex {

enum class CellAlignment : quint8 { Top = 0, Middle = 1, Bottom = 2 };

// What the insert-table command hands over.
struct TableSpec {
    int rows = 2;
    int columns = 4;
    int borderWidth = 1;
    int cellWidth = 60;
    QRgb borderColor = qRgb(255, 0, 0);
};

// The properties of a table that the document keeps.
struct TableProperties {
    int border = 0;           // width of the table's own outer border
    QRgb borderColor = qRgb(0, 0, 0);
    int cellSpacing = 0;      // negative: neighbouring cell borders overlap
    int cellPadding = 0;
    QRgb background = qRgb(0, 0, 0);
    QList<int> columnWidths;  // preferred width of each column in pixels; 0 lets the column size itself
    bool operator==(const TableProperties&) const = default;
};

// The properties of one table cell.
struct CellProperties {
    QRgb background = qRgb(0, 0, 0);
    int border = 1;
    QRgb borderColor = qRgb(255, 0, 0);  // black draws nothing on the LEDs
    CellAlignment alignment = CellAlignment::Top;
    bool operator==(const CellProperties&) const = default;
};

class Document {
public:
    // A new, empty rich-text document (style sheet of a new rich-text item,
    // black background, no margins).
    Document();
    explicit Document(const StyleSheet& styles);
    // A document that is only read for its text (the text compiler): it is
    // never laid out or drawn, so the system's font configuration, which a
    // fresh process would otherwise load for it, is not looked at.
    struct TextOnly {};
    explicit Document(TextOnly);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The document of a new text item: one text style in the colour (0 red,
    // 1 green, 2 yellow) and size (font "0" 10, "1" 20) of the item, the
    // paragraph styles "Paragraph Style" and "Centered", black background,
    // and `text` with a paragraph for each line.
    static std::unique_ptr<Document> textProgram(const QString& text, int colorIndex, int fontCode);
    // The text colour that the colour lists give: 0 red, 1 green, 2 yellow.
    static QRgb listColor(int colorIndex);

    QTextDocument* textDocument() const { return m_doc.get(); }
    const StyleSheet& styles() const { return m_styles; }

    QColor background() const { return m_background; }
    void setBackground(const QColor& color);
    QMargins margins() const { return m_margins; }
    void setMargins(const QMargins& margins);

    // Removes all content; the style sheet, pictures, background and
    // margins stay. The QTextDocument object is kept (a view may show it).
    void clear();
    // Removes content, pictures and style sheet: a new document again.
    void reset(const StyleSheet& styles);
    bool isEmpty() const;

    // Qt formats of the styles; they carry the style number.
    QTextCharFormat charFormat(int textStyle) const;
    QTextBlockFormat blockFormat(int paragraphStyle) const;
    static int textStyleOf(const QTextFormat& format);       // -1 when none
    static int paragraphStyleOf(const QTextFormat& format);  // -1 when none
    static bool isSeparator(const QTextBlockFormat& format);

    // The derived-style rule: each run of the selection (or the caret's
    // typing format) takes its style, changed by `change`, as an existing
    // equal style or as a new one appended to the sheet.
    void changeTextStyle(QTextCursor& cursor, const std::function<void(TextStyle&)>& change);
    void changeParagraphStyle(QTextCursor& cursor, const std::function<void(ParagraphStyle&)>& change);
    // The style that `change` derives from `base`, added when new.
    int deriveTextStyle(int base, const std::function<void(TextStyle&)>& change);
    int deriveParagraphStyle(int base, const std::function<void(ParagraphStyle&)>& change);
    // The number of a style equal to `style`, added when the sheet has none.
    int findOrAddTextStyle(const TextStyle& style) { return m_styles.findOrAddText(style); }
    int findOrAddParagraphStyle(const ParagraphStyle& style) { return m_styles.findOrAddParagraph(style); }

    void setBold(QTextCursor& c, bool on) { changeTextStyle(c, [on](TextStyle& s) { s.bold = on; }); }
    void setItalic(QTextCursor& c, bool on) { changeTextStyle(c, [on](TextStyle& s) { s.italic = on; }); }
    void setUnderline(QTextCursor& c, bool on) { changeTextStyle(c, [on](TextStyle& s) { s.underline = on; }); }
    void setFontName(QTextCursor& c, const QString& n) { changeTextStyle(c, [&n](TextStyle& s) { s.fontName = n; }); }
    void setFontSize(QTextCursor& c, int size) { changeTextStyle(c, [size](TextStyle& s) { s.size = size; }); }
    void setColor(QTextCursor& c, QRgb color) { changeTextStyle(c, [color](TextStyle& s) { s.color = color; }); }
    void setCharSpacing(QTextCursor& c, int px) { changeTextStyle(c, [px](TextStyle& s) { s.charSpacing = px; }); }
    void setAlignment(QTextCursor& c, ParagraphAlignment a) {
        changeParagraphStyle(c, [a](ParagraphStyle& s) { s.alignment = a; });
    }
    void setLineSpacing(QTextCursor& c, int percent) {
        changeParagraphStyle(c, [percent](ParagraphStyle& s) { s.lineSpacing = percent; });
    }

    // Replaces a style of the sheet and reformats every run or paragraph
    // that uses it.
    void replaceTextStyle(int number, const TextStyle& style);
    void replaceParagraphStyle(int number, const ParagraphStyle& style);

    // Text in the given style (the cursor's own when -1); "\n" starts a new
    // paragraph in the current paragraph style.
    void insertText(QTextCursor& cursor, const QString& text, int textStyle = -1);
    // Inserts the picture at its own size; the document keeps its pixels.
    void insertPicture(QTextCursor& cursor, const QImage& picture);
    // A picture shown at the given size.
    void insertPicture(QTextCursor& cursor, const QImage& picture, const QSize& shownSize);
    // A paragraph holding a one-pixel horizontal line across the text width.
    void insertSeparator(QTextCursor& cursor);
    // A table built as the insert-table command builds it; null if refused.
    QTextTable* insertTable(QTextCursor& cursor, const TableSpec& spec);

    static TableProperties tableProperties(const QTextTable* table);
    static void setTableProperties(QTextTable* table, const TableProperties& p);
    static CellProperties cellProperties(const QTextTableCell& cell);
    static void setCellProperties(QTextTableCell& cell, const CellProperties& p);
    // Cell border width of every cell, and cell spacing minus that width.
    static void setCellBorderWidth(QTextTable* table, int width);

    // Pictures by their name in the document.
    QImage picture(const QString& name) const;
    QString addPicture(const QImage& picture);
    // Registers a picture under a name read from a stored document.
    void addPicture(const QString& name, const QImage& picture);
    QStringList pictureNames() const;

    // Brings runs and paragraphs without a style number into the style
    // sheet, finding or adding the style that matches their formats, and
    // embeds pictures the document has not got yet (loaded through
    // `loadImage`, which may return a null image for a missing file).
    void adoptForeignFormats(const std::function<QImage(const QString&)>& loadImage = {});

    // Style numbers as the run or paragraph at the position uses them.
    int textStyleAt(int position) const;
    int paragraphStyleAt(int position) const;

private:
    void setupDocument(bool drawn = true);
    void configure();
    QFont defaultFont() const;
    TextStyle styleFromFormat(const QTextCharFormat& f) const;
    ParagraphStyle styleFromFormat(const QTextBlockFormat& f) const;
    void applyTextStyleToRange(int from, int to, const std::function<int(int)>& mapStyle);
    void reformatAll();

    std::unique_ptr<QTextDocument> m_doc;
    StyleSheet m_styles;
    QColor m_background = Qt::black;
    QMargins m_margins;
    int m_nextPicture = 1;
};

}  // namespace lumivex
