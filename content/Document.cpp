/*
 * Keeps a QTextDocument in which every run and paragraph carries a style number from the
 * document's StyleSheet. charFormat and blockFormat build Qt formats from a style and tag them
 * with its number, and later edits go by that number rather than by Qt's own properties. Style
 * changes on a selection derive new styles through the sheet's findOrAdd and rewrite the affected
 * runs, while replacing a style rewrites every run that uses it. Pictures live in a name-to-image
 * table inside the QTextDocument subclass. adoptForeignFormats brings pasted or imported content
 * under this scheme by tagging tables, then runs, then paragraphs.
 */
#include "content/Document.h"

#include "content/DocumentProperties.h"
#include "content/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>

namespace lumivex {

namespace {

// A QTextDocument whose pictures come only from the document itself: a
// picture name it does not hold is never looked up as a file or a URL.
class PictureDocument : public QTextDocument {
public:
    // Picture name to image, filled by addPicture and read by loadResource whenever Qt lays out or
    // draws a picture.
    QHash<QString, QImage> pictures;

protected:
    // Any other resource type, or a name the table lacks, yields an empty QVariant, so Qt has
    // nothing to draw for it.
    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::ImageResource) {
            const auto it = pictures.constFind(name.toString());
            if (it != pictures.constEnd()) {
                return *it;
            }
        }
        return {};
    }
};

// setupDocument always creates m_doc as a PictureDocument, which is what makes this downcast hold.
PictureDocument* pictureDoc(QTextDocument* d) { return static_cast<PictureDocument*>(d); }

Qt::Alignment qtAlignment(ParagraphAlignment a) {
    switch (a) {
    case ParagraphAlignment::Center:
        return Qt::AlignHCenter;
    case ParagraphAlignment::Right:
        return Qt::AlignRight;
    case ParagraphAlignment::Justify:
        return Qt::AlignJustify;
    case ParagraphAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

// Centre is tested before right and justify, so a mask holding both AlignHCenter and AlignRight
// reads as Center; a mask with no horizontal flag reads as Left.
ParagraphAlignment fromQtAlignment(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) {
        return ParagraphAlignment::Center;
    }
    if (a & Qt::AlignRight) {
        return ParagraphAlignment::Right;
    }
    if (a & Qt::AlignJustify) {
        return ParagraphAlignment::Justify;
    }
    return ParagraphAlignment::Left;
}

QTextCharFormat::VerticalAlignment qtCellAlignment(CellAlignment a) {
    switch (a) {
    case CellAlignment::Middle:
        return QTextCharFormat::AlignMiddle;
    case CellAlignment::Bottom:
        return QTextCharFormat::AlignBottom;
    case CellAlignment::Top:
        break;
    }
    return QTextCharFormat::AlignTop;
}

// Forces full alpha, so colours taken from styles and formats never draw translucent.
QRgb opaque(QRgb c) { return c | 0xFF000000u; }

// A brush with NoBrush means no colour was set; the caller's fallback is used instead.
QRgb brushColor(const QBrush& b, QRgb fallback) {
    return b.style() == Qt::NoBrush ? fallback : opaque(b.color().rgb());
}

// A run (or part of one) inside one block whose text style changes.
struct Segment {
    int from;
    int to;
    QTextCharFormat format;
};

// Every table of a frame and of the frames inside it, outermost first.
void collectTables(QTextFrame* frame, QList<QTextTable*>& out) {
    // A table is appended before the tables nested inside its cells, because the recursion runs
    // after the append.
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(child)) {
            out.append(t);
        }
        collectTables(child, out);
    }
}

}  // namespace

// ------------------------------------------------------------------ set-up

Document::Document() : Document(StyleSheet::richTextDefault()) {}

Document::Document(const StyleSheet& styles) : m_styles(styles) { setupDocument(); }

Document::Document(TextOnly) : m_styles(StyleSheet::richTextDefault()) { setupDocument(false); }

Document::~Document() = default;

// TextOnly passes false and skips font installation, since that document is only read back as
// plain text.
void Document::setupDocument(bool drawn) {
    // The default Chinese font names draw with the CJK font of this system.
    if (drawn) {
        installDocumentFonts();
    }
    m_doc = std::make_unique<PictureDocument>();
    configure();
}

void Document::configure() {
    // Undo is switched off while the default formats are set, so configuring never shows up as an
    // undoable step; the previous setting is restored afterwards.
    const bool undo = m_doc->isUndoRedoEnabled();
    m_doc->setUndoRedoEnabled(false);
    // The margin is 0 because margins are kept in m_margins and applied by the renderer and the
    // view.
    m_doc->setDocumentMargin(0);
    m_doc->setDefaultFont(defaultFont());
    QTextCursor c(m_doc.get());
    // The first block's format, its block character format and the cursor's format all get style
    // 0, so an empty document types in style 0 and reads back as style 0.
    c.setBlockFormat(blockFormat(0));
    c.mergeBlockCharFormat(charFormat(0));
    c.setCharFormat(charFormat(0));
    m_doc->setUndoRedoEnabled(undo);
}

std::unique_ptr<Document> Document::textProgram(const QString& text, int colorIndex, int fontCode) {
    StyleSheet sheet;
    TextStyle t;
    // fontCode 1 gives size 20; any other code gives 10.
    t.size = (fontCode == 1 ? 1 : 0) * 10 + 10;
    t.color = listColor(colorIndex);
    ParagraphStyle plain;
    plain.name = QStringLiteral("Paragraph Style");
    ParagraphStyle centered;
    centered.name = QStringLiteral("Centered");
    centered.alignment = ParagraphAlignment::Center;
    // Paragraph style 0 is plain and style 1 is centred.
    sheet.assign({t}, {plain, centered});
    auto doc = std::make_unique<Document>(sheet);
    QTextCursor c(doc->textDocument());
    // Undo is off during the insertion, so the initial text cannot be undone away; afterwards undo
    // is enabled whatever it was before.
    doc->textDocument()->setUndoRedoEnabled(false);
    doc->insertText(c, text, 0);
    doc->textDocument()->setUndoRedoEnabled(true);
    return doc;
}

// Colour index 1 is green and 2 is yellow; any other index is red.
QRgb Document::listColor(int colorIndex) {
    switch (colorIndex) {
    case 1:
        return qRgb(0, 255, 0);
    case 2:
        return qRgb(255, 255, 0);
    default:
        return qRgb(255, 0, 0);
    }
}

void Document::setBackground(const QColor& color) { m_background = color; }

void Document::setMargins(const QMargins& margins) {
    // Kept with the document, not in its layout: the page renderer and the
    // editor's view each place the content between them.
    m_margins = margins;
}

// Unlike reset, this keeps the styles, margins, background and picture table.
void Document::clear() {
    // The QTextDocument object stays: an editor's view keeps showing it.
    m_doc->clear();
    configure();
}

void Document::reset(const StyleSheet& styles) {
    m_styles = styles;
    m_background = Qt::black;
    m_margins = QMargins();
    // Picture numbering restarts, because the picture table is emptied on the next line.
    m_nextPicture = 1;
    pictureDoc(m_doc.get())->pictures.clear();
    m_doc->clear();
    configure();
}

// Empty means no tables or other frames, a single block holding only its end-of-block character,
// and that block not a separator; a lone separator line counts as content.
bool Document::isEmpty() const {
    return m_doc->rootFrame()->childFrames().isEmpty() && m_doc->blockCount() == 1 && m_doc->begin().length() <= 1 &&
           !isSeparator(m_doc->begin().blockFormat());
}

// ---------------------------------------------------------------- formats

QFont Document::defaultFont() const {
    QFont f = charFormat(0).font();
    // Fonts are hinted vertically only: whole-pixel line heights without
    // the extra leading row that full hinting adds to some fonts.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

// validText maps an out-of-range number to a valid style, and the format records that valid number
// rather than the one asked for. The size is set in pixels, and letter spacing is absolute pixels.
QTextCharFormat Document::charFormat(int textStyle) const {
    const int n = m_styles.validText(textStyle);
    const TextStyle& s = m_styles.text(n);
    QTextCharFormat f;
    f.setFontFamilies(QStringList{s.fontName});
    f.setProperty(QTextFormat::FontPixelSize, s.pixelSize());
    f.setForeground(QColor(opaque(s.color)));
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    f.setFontLetterSpacing(s.charSpacing);
    f.setProperty(kTextStyleProperty, n);
    return f;
}

// Line spacing is a percentage of the normal line height, so 100 is single spacing.
QTextBlockFormat Document::blockFormat(int paragraphStyle) const {
    const int n = m_styles.validParagraph(paragraphStyle);
    const ParagraphStyle& s = m_styles.paragraph(n);
    QTextBlockFormat f;
    f.setAlignment(qtAlignment(s.alignment));
    f.setLineHeight(s.lineSpacing, QTextBlockFormat::ProportionalHeight);
    f.setProperty(kParagraphStyleProperty, n);
    return f;
}

// −1 marks a format without a style number. adoptForeignFormats treats it as foreign, while most
// other callers read it as style 0 through max(0, …).
int Document::textStyleOf(const QTextFormat& format) {
    return format.hasProperty(kTextStyleProperty) ? format.intProperty(kTextStyleProperty) : -1;
}

int Document::paragraphStyleOf(const QTextFormat& format) {
    return format.hasProperty(kParagraphStyleProperty) ? format.intProperty(kParagraphStyleProperty) : -1;
}

bool Document::isSeparator(const QTextBlockFormat& format) { return format.boolProperty(kSeparatorProperty); }

namespace {

// Adds the separator marker and a full-width rule trailing the block; the block keeps the rest of
// the paragraph style.
QTextBlockFormat separatorFormat(QTextBlockFormat f) {
    f.setProperty(kSeparatorProperty, true);
    f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    return f;
}

// A separator paragraph is as high as a tiny font: the line, not a line of text.
QTextCharFormat separatorCharFormat(QTextCharFormat f) {
    f.setProperty(QTextFormat::FontPixelSize, 3);
    return f;
}

// Starts from the style's character format and adds the picture's name plus only the sizes the
// picture sets, so a picture run keeps its style number.
QTextCharFormat withPicture(QTextCharFormat styled, const QTextImageFormat& picture) {
    QTextImageFormat img;
    img.merge(styled);
    img.setName(picture.name());
    if (picture.hasProperty(QTextFormat::ImageWidth)) {
        img.setWidth(picture.width());
    }
    if (picture.hasProperty(QTextFormat::ImageHeight)) {
        img.setHeight(picture.height());
    }
    return img;
}

}  // namespace

// ------------------------------------------------------------ derived styles

int Document::deriveTextStyle(int base, const std::function<void(TextStyle&)>& change) {
    // findOrAddText returns the existing number for an identical style, so applying the same
    // change again does not grow the sheet.
    TextStyle s = m_styles.text(base);
    change(s);
    return m_styles.findOrAddText(s);
}

int Document::deriveParagraphStyle(int base, const std::function<void(ParagraphStyle&)>& change) {
    ParagraphStyle s = m_styles.paragraph(base);
    change(s);
    return m_styles.findOrAddParagraph(s);
}

// Collects all changes first and applies them after the walk, because setting formats splits
// fragments under the iterator. Empty blocks have no fragment, so their block character format is
// changed instead, which keeps the style for typing there.
void Document::applyTextStyleToRange(int from, int to, const std::function<int(int)>& mapStyle) {
    QList<Segment> segments;
    QList<QPair<int, int>> emptyBlocks;  // position, new style
    for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        // A length of 1 is only the block's end character, so the block has no fragment to change.
        if (b.length() <= 1) {
            if (b.position() >= from && b.position() <= to) {
                emptyBlocks.append({b.position(), mapStyle(std::max(0, textStyleOf(b.charFormat())))});
            }
            continue;
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Only the overlap of the fragment and the range is changed: a selection from 5 to 8
            // over a fragment from 3 to 10 changes 5 to 8.
            const int s = std::max(from, frag.position());
            const int e = std::min(to, frag.position() + frag.length());
            if (s >= e) {
                continue;
            }
            const QTextCharFormat old = frag.charFormat();
            const int base = std::max(0, textStyleOf(old));
            const int n = mapStyle(base);
            // The new number is compared with the stored number, not with base, so an untagged run
            // (−1) that maps to 0 is still rewritten with a tag.
            if (n == textStyleOf(old)) {
                continue;
            }
            QTextCharFormat f = charFormat(n);
            // Pictures keep their name and shown size under the new style.
            if (old.isImageFormat()) {
                f = withPicture(f, old.toImageFormat());
            }
            segments.append({s, e, f});
        }
    }
    for (const Segment& seg : segments) {
        QTextCursor c(m_doc.get());
        c.setPosition(seg.from);
        c.setPosition(seg.to, QTextCursor::KeepAnchor);
        c.setCharFormat(seg.format);
    }
    for (const auto& [pos, style] : emptyBlocks) {
        QTextCursor c(m_doc.get());
        c.setPosition(pos);
        QTextCharFormat f = charFormat(style);
        // A separator's paragraph keeps its tiny font, so the line does not grow to text height.
        if (isSeparator(c.blockFormat())) {
            f = separatorCharFormat(f);
        }
        c.mergeBlockCharFormat(f);
    }
}

void Document::changeTextStyle(QTextCursor& cursor, const std::function<void(TextStyle&)>& change) {
    QHash<int, int> derived;
    // Remembers the result per base style, so each distinct base is derived once per call and runs
    // sharing a base end up sharing the new style.
    auto map = [&](int base) {
        auto it = derived.constFind(base);
        if (it != derived.constEnd()) {
            return *it;
        }
        const int n = deriveTextStyle(base, change);
        derived.insert(base, n);
        return n;
    };
    // Without a selection, only the cursor's format for the next typed text changes.
    if (!cursor.hasSelection()) {
        cursor.setCharFormat(charFormat(map(std::max(0, textStyleOf(cursor.charFormat())))));
        return;
    }
    // One edit block, so the whole change undoes as a single step.
    cursor.beginEditBlock();
    applyTextStyleToRange(cursor.selectionStart(), cursor.selectionEnd(), map);
    cursor.endEditBlock();
}

void Document::changeParagraphStyle(QTextCursor& cursor, const std::function<void(ParagraphStyle&)>& change) {
    QHash<int, int> derived;
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    cursor.beginEditBlock();
    for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        const QTextBlockFormat old = b.blockFormat();
        const int base = std::max(0, paragraphStyleOf(old));
        auto it = derived.constFind(base);
        // Same memo as in changeTextStyle: paragraphs with the same base style share one derived
        // paragraph style.
        const int n = it != derived.constEnd() ? *it : deriveParagraphStyle(base, change);
        derived.insert(base, n);
        QTextBlockFormat f = blockFormat(n);
        // A separator keeps its marker and rule under the new paragraph style.
        if (isSeparator(old)) {
            f = separatorFormat(f);
        }
        QTextCursor c(b);
        c.setBlockFormat(f);
    }
    cursor.endEditBlock();
}

void Document::replaceTextStyle(int number, const TextStyle& style) {
    if (number < 0 || number >= m_styles.textStyleCount()) {
        return;
    }
    m_styles.replaceText(number, style);
    // Style 0 backs the document's default font, so that font follows the new style.
    if (number == 0) {
        m_doc->setDefaultFont(defaultFont());
    }
    // Runs without a style number read as style 0.
    auto uses = [number](const QTextFormat& f) { return std::max(0, textStyleOf(f)) == number; };
    QList<Segment> segments;
    QList<int> emptyBlocks;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        // The block character format is checked for every block, not only empty ones, and later
        // merged rather than replaced.
        if (uses(b.charFormat())) {
            emptyBlocks.append(b.position());
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!uses(frag.charFormat())) {
                continue;
            }
            QTextCharFormat f = charFormat(number);
            if (frag.charFormat().isImageFormat()) {
                f = withPicture(f, frag.charFormat().toImageFormat());
            }
            segments.append({frag.position(), frag.position() + frag.length(), f});
        }
    }
    // Everything is applied inside one edit block through a separate cursor, so the replacement
    // undoes as one step.
    QTextCursor editor(m_doc.get());
    editor.beginEditBlock();
    for (const Segment& seg : segments) {
        QTextCursor c(m_doc.get());
        c.setPosition(seg.from);
        c.setPosition(seg.to, QTextCursor::KeepAnchor);
        c.setCharFormat(seg.format);
    }
    for (int pos : emptyBlocks) {
        QTextCursor c(m_doc.get());
        c.setPosition(pos);
        const QTextCharFormat f = charFormat(number);
        c.mergeBlockCharFormat(isSeparator(c.blockFormat()) ? separatorCharFormat(f) : f);
    }
    editor.endEditBlock();
}

void Document::replaceParagraphStyle(int number, const ParagraphStyle& style) {
    if (number < 0 || number >= m_styles.paragraphStyleCount()) {
        return;
    }
    m_styles.replaceParagraph(number, style);
    // Only paragraph formats are rebuilt here; runs are left alone, and separators keep their
    // rule.
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        if (std::max(0, paragraphStyleOf(b.blockFormat())) == number) {
            QTextCursor c(b);
            c.setBlockFormat(isSeparator(b.blockFormat()) ? separatorFormat(blockFormat(number)) : blockFormat(number));
        }
    }
}

// Returns the style of the fragment containing the position; past the last fragment (an empty
// block or the block's end) it falls back to the block's character format.
int Document::textStyleAt(int position) const {
    const QTextBlock b = m_doc->findBlock(position);
    if (!b.isValid()) {
        return 0;
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (position >= f.position() && position < f.position() + f.length()) {
            return m_styles.validText(textStyleOf(f.charFormat()));
        }
    }
    return m_styles.validText(textStyleOf(b.charFormat()));
}

int Document::paragraphStyleAt(int position) const {
    const QTextBlock b = m_doc->findBlock(position);
    return b.isValid() ? m_styles.validParagraph(paragraphStyleOf(b.blockFormat())) : 0;
}

// ----------------------------------------------------------------- content

void Document::insertText(QTextCursor& cursor, const QString& text, int textStyle) {
    // A negative textStyle means the style at the cursor.
    const int style = m_styles.validText(textStyle >= 0 ? textStyle : textStyleOf(cursor.charFormat()));
    const QTextCharFormat f = charFormat(style);
    QString normalized = text;
    // CRLF is replaced before lone CR, so a CRLF pair becomes one line break rather than two.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    cursor.beginEditBlock();
    // An empty paragraph takes the style as its block character format so that it reads back in
    // that style; a separator keeps its tiny font.
    if (cursor.block().length() <= 1 && !isSeparator(cursor.blockFormat())) {
        cursor.mergeBlockCharFormat(f);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            const int para = m_styles.validParagraph(paragraphStyleOf(cursor.blockFormat()));
            // Each new paragraph keeps the current paragraph's style.
            cursor.insertBlock(blockFormat(para), f);
        }
        if (!lines[i].isEmpty()) {
            cursor.insertText(lines[i], f);
        }
    }
    // The cursor is left in the style, so typing continues in it.
    cursor.setCharFormat(f);
    cursor.endEditBlock();
}

QString Document::addPicture(const QImage& picture) {
    auto& pictures = pictureDoc(m_doc.get())->pictures;
    QString name;
    // The counter skips names already taken, for example those added by addPicture(name, picture):
    // with picture1 present and the counter at 1, the new name is picture2, so an existing picture
    // is never replaced.
    do {
        name = QStringLiteral("picture%1").arg(m_nextPicture++);
    } while (pictures.contains(name));
    pictures.insert(name, picture);
    return name;
}

void Document::addPicture(const QString& name, const QImage& picture) {
    // An existing picture under the same name is replaced.
    pictureDoc(m_doc.get())->pictures.insert(name, picture);
}

QImage Document::picture(const QString& name) const { return pictureDoc(m_doc.get())->pictures.value(name); }

QStringList Document::pictureNames() const { return pictureDoc(m_doc.get())->pictures.keys(); }

void Document::insertPicture(QTextCursor& cursor, const QImage& picture) {
    insertPicture(cursor, picture, picture.size());
}

void Document::insertPicture(QTextCursor& cursor, const QImage& picture, const QSize& shownSize) {
    if (picture.isNull()) {
        return;
    }
    // The stored image is converted to RGB32, while the shown size may differ from the image's own
    // size.
    const QString name = addPicture(picture.convertToFormat(QImage::Format_RGB32));
    QTextImageFormat ref;
    ref.setName(name);
    ref.setWidth(shownSize.width());
    ref.setHeight(shownSize.height());
    const int style = m_styles.validText(textStyleOf(cursor.charFormat()));
    cursor.insertImage(withPicture(charFormat(style), ref).toImageFormat());
}

void Document::insertSeparator(QTextCursor& cursor) {
    const int para = m_styles.validParagraph(paragraphStyleOf(cursor.blockFormat()));
    const int style = m_styles.validText(textStyleOf(cursor.charFormat()));
    cursor.beginEditBlock();
    // The line takes a paragraph of its own.
    if (cursor.block().length() > 1 || isSeparator(cursor.blockFormat())) {
        cursor.insertBlock(blockFormat(para), charFormat(style));
    }
    cursor.setBlockFormat(separatorFormat(blockFormat(para)));
    cursor.mergeBlockCharFormat(separatorCharFormat(charFormat(style)));
    // A plain paragraph follows the rule, so the cursor ends up after it.
    cursor.insertBlock(blockFormat(para), charFormat(style));
    cursor.endEditBlock();
}

QTextTable* Document::insertTable(QTextCursor& cursor, const TableSpec& spec) {
    // Out-of-range sizes insert nothing and return null.
    if (spec.rows < 1 || spec.columns < 1 || spec.rows > 1000 || spec.columns > 1000 || spec.borderWidth < 0 ||
        spec.cellWidth < 1) {
        return nullptr;
    }
    const int para = m_styles.validParagraph(paragraphStyleOf(cursor.blockFormat()));
    const int style = m_styles.validText(textStyleOf(cursor.charFormat()));
    cursor.beginEditBlock();
    QTextTableFormat tf;
    QTextTable* table = cursor.insertTable(spec.rows, spec.columns, tf);
    TableProperties p;
    // The table itself draws no border. Each cell draws its own at borderWidth, and a cell spacing
    // of −borderWidth asks for neighbouring borders to lie on each other.
    p.border = 0;
    p.borderColor = spec.borderColor;
    p.cellSpacing = -spec.borderWidth;
    p.cellPadding = 0;
    p.background = qRgb(0, 0, 0);
    p.columnWidths = QList<int>(spec.columns, spec.cellWidth);
    setTableProperties(table, p);
    CellProperties cp;
    cp.background = qRgb(0, 0, 0);
    cp.border = spec.borderWidth;
    cp.borderColor = spec.borderColor;
    for (int r = 0; r < spec.rows; ++r) {
        for (int col = 0; col < spec.columns; ++col) {
            QTextTableCell cell = table->cellAt(r, col);
            setCellProperties(cell, cp);
            // The first paragraph's character format is the cell's own
            // format (borders, background): merge into it, never replace.
            QTextCursor cc = cell.firstCursorPosition();
            cc.setBlockFormat(blockFormat(para));
            cc.mergeBlockCharFormat(charFormat(style));
            cc.setCharFormat(charFormat(style));
        }
    }
    cursor.endEditBlock();
    // The caller's cursor is moved into the first cell.
    cursor = table->cellAt(0, 0).firstCursorPosition();
    return table;
}

// ------------------------------------------------------------------ tables

TableProperties Document::tableProperties(const QTextTable* table) {
    const QTextTableFormat f = table->format();
    TableProperties p;
    p.border = int(std::lround(f.border()));
    p.borderColor = brushColor(f.borderBrush(), qRgb(0, 0, 0));
    // The stored signed spacing is preferred, because Qt's own cell spacing is never negative.
    p.cellSpacing = f.hasProperty(kTableSpacingProperty) ? f.intProperty(kTableSpacingProperty)
                                                         : int(std::lround(f.cellSpacing()));
    p.cellPadding = int(std::lround(f.cellPadding()));
    p.background = brushColor(f.background(), qRgb(0, 0, 0));
    const auto constraints = f.columnWidthConstraints();
    for (int i = 0; i < table->columns(); ++i) {
        int w = 0;
        // Only fixed widths are read back; any other column reads as 0, meaning unconstrained.
        if (i < constraints.size() && constraints[i].type() == QTextLength::FixedLength) {
            w = int(std::lround(constraints[i].rawValue()));
        }
        p.columnWidths.append(w);
    }
    return p;
}

void Document::setTableProperties(QTextTable* table, const TableProperties& p) {
    QTextTableFormat f = table->format();
    f.setBorder(std::max(0, p.border));
    f.setBorderBrush(QColor(opaque(p.borderColor)));
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Cell borders are the cells' own, drawn collapsed so that neighbouring
    // borders lie on each other (what a negative cell spacing asks for).
    f.setBorderCollapse(true);
    // Qt gets max(0, spacing) while the signed value is kept in kTableSpacingProperty, which also
    // marks the table as one of this document's tables.
    f.setCellSpacing(std::max(0, p.cellSpacing));
    f.setProperty(kTableSpacingProperty, p.cellSpacing);
    f.setCellPadding(std::max(0, p.cellPadding));
    f.setBackground(QColor(opaque(p.background)));
    f.setMargin(0);
    f.setPadding(0);
    QList<QTextLength> widths;
    for (int i = 0; i < table->columns(); ++i) {
        const int w = i < p.columnWidths.size() ? p.columnWidths[i] : 0;
        // A width of 0 or less leaves the column without a constraint.
        widths.append(w > 0 ? QTextLength(QTextLength::FixedLength, w) : QTextLength());
    }
    f.setColumnWidthConstraints(widths);
    table->setFormat(f);
}

CellProperties Document::cellProperties(const QTextTableCell& cell) {
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    CellProperties p;
    p.background = brushColor(f.background(), qRgb(0, 0, 0));
    // The top border stands for the whole cell, because setCellProperties sets every side alike.
    p.border = int(std::lround(f.topBorder()));
    p.borderColor = brushColor(f.topBorderBrush(), qRgb(0, 0, 0));
    switch (f.verticalAlignment()) {
    case QTextCharFormat::AlignMiddle:
        p.alignment = CellAlignment::Middle;
        break;
    case QTextCharFormat::AlignBottom:
        p.alignment = CellAlignment::Bottom;
        break;
    default:
        p.alignment = CellAlignment::Top;
        break;
    }
    return p;
}

void Document::setCellProperties(QTextTableCell& cell, const CellProperties& p) {
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    f.setBackground(QColor(opaque(p.background)));
    f.setBorder(std::max(0, p.border));
    f.setBorderBrush(QColor(opaque(p.borderColor)));
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setVerticalAlignment(qtCellAlignment(p.alignment));
    cell.setFormat(f);
}

void Document::setCellBorderWidth(QTextTable* table, int width) {
    TableProperties p = tableProperties(table);
    // The negative spacing keeps neighbouring cell borders on top of each other at the new width.
    p.cellSpacing = -width;
    setTableProperties(table, p);
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            // At a position covered by a spanned cell, cellAt returns the spanning cell, whose row
            // and column are its top-left; only that position changes it, so each cell is set
            // once.
            if (cell.row() != r || cell.column() != c) {
                continue;
            }
            CellProperties cp = cellProperties(cell);
            cp.border = width;
            setCellProperties(cell, cp);
        }
    }
}

// ---------------------------------------------------------------- adoption

TextStyle Document::styleFromFormat(const QTextCharFormat& f) const {
    // Starts from style 0, so any property the format lacks falls back to that style.
    TextStyle s = m_styles.text(0);
    const QFont font = f.font();
    const QStringList families = font.families();
    if (!families.isEmpty() && !families.first().isEmpty()) {
        s.fontName = families.first();
    } else if (!font.family().isEmpty()) {
        s.fontName = font.family();
    }
    if (font.pointSizeF() > 0) {
        s.size = int(std::lround(font.pointSizeF()));
    } else if (font.pixelSize() > 0) {
        // Pixels are converted to points at 96 per inch, so 16 px gives 12.
        s.size = int(std::lround(font.pixelSize() * 72.0 / 96.0));
    }
    s.size = std::max(1, s.size);
    // DemiBold or heavier counts as bold.
    s.bold = font.weight() >= QFont::DemiBold;
    s.italic = font.italic();
    s.underline = font.underline();
    s.charSpacing =
        font.letterSpacingType() == QFont::AbsoluteSpacing ? int(std::lround(font.letterSpacing())) : 0;
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
        s.color = opaque(f.foreground().color().rgb());
    }
    return s;
}

ParagraphStyle Document::styleFromFormat(const QTextBlockFormat& f) const {
    ParagraphStyle s = m_styles.paragraph(0);
    if (f.hasProperty(QTextFormat::BlockAlignment)) {
        s.alignment = fromQtAlignment(f.alignment());
    }
    // Only proportional heights are taken as they are; single height means 100, and any other type
    // keeps style 0's spacing.
    if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight && f.lineHeight() > 0) {
        s.lineSpacing = int(std::lround(f.lineHeight()));
    } else if (f.lineHeightType() == QTextBlockFormat::SingleHeight) {
        s.lineSpacing = 100;
    }
    return s;
}

// A format counts as foreign when it has no style number (−1). Each foreign format is mapped to a
// matching style, found or added, and already tagged runs are left alone unless their picture is
// renamed.
void Document::adoptForeignFormats(const std::function<QImage(const QString&)>& loadImage) {
    auto& pictures = pictureDoc(m_doc.get())->pictures;
    QTextCursor editor(m_doc.get());
    editor.beginEditBlock();

    // Tables first: their cells are frames whose formats the text pass
    // below leaves alone.
    QList<QTextTable*> tables;
    collectTables(m_doc->rootFrame(), tables);
    for (QTextTable* t : tables) {
        const QTextTableFormat tf = t->format();
        // A table that carries the signed spacing property already follows this scheme, so it is
        // skipped.
        if (tf.hasProperty(kTableSpacingProperty)) {
            continue;
        }
        TableProperties p;
        p.border = int(std::lround(tf.border()));
        // Missing colours fall back to the text colour of style 0 for the border and to the
        // document background for the table.
        p.borderColor = brushColor(tf.borderBrush(), m_styles.text(0).color);
        p.cellSpacing = int(std::lround(tf.cellSpacing()));
        p.cellPadding = int(std::lround(tf.cellPadding()));
        p.background = brushColor(tf.background(), opaque(m_background.rgb()));
        const auto constraints = tf.columnWidthConstraints();
        for (int i = 0; i < t->columns(); ++i) {
            const bool fixed = i < constraints.size() && constraints[i].type() == QTextLength::FixedLength;
            p.columnWidths.append(fixed ? int(std::lround(constraints[i].rawValue())) : 0);
        }
        for (int r = 0; r < t->rows(); ++r) {
            for (int c = 0; c < t->columns(); ++c) {
                QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c) {
                    continue;
                }
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                CellProperties cp;
                cp.background = brushColor(cf.background(), p.background);
                // A cell without a border of its own takes the table's border and colour.
                const bool ownBorder = cf.hasProperty(QTextFormat::TableCellTopBorder);
                cp.border = ownBorder ? int(std::lround(cf.topBorder())) : p.border;
                cp.borderColor = ownBorder ? brushColor(cf.topBorderBrush(), p.borderColor) : p.borderColor;
                switch (cf.verticalAlignment()) {
                case QTextCharFormat::AlignMiddle:
                    cp.alignment = CellAlignment::Middle;
                    break;
                case QTextCharFormat::AlignBottom:
                    cp.alignment = CellAlignment::Bottom;
                    break;
                default:
                    cp.alignment = CellAlignment::Top;
                    break;
                }
                setCellProperties(cell, cp);
            }
        }
        // The table's properties are set after its cells, from the values read before any change.
        setTableProperties(t, p);
    }

    struct Change {
        int from;
        int to;
        QTextCharFormat format;  // invalid: remove the characters
    };
    QList<Change> changes;
    QHash<QString, QString> embedded;  // foreign picture name -> our name

    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const int from = frag.position();
            const int to = from + frag.length();
            if (f.isImageFormat()) {
                QTextImageFormat img = f.toImageFormat();
                const QString name = img.name();
                // Names the document already holds are kept. Other names are loaded once each
                // through embedded, so a picture used twice is loaded and stored only once.
                if (!pictures.contains(name)) {
                    QString ours = embedded.value(name);
                    if (ours.isEmpty()) {
                        const QImage loaded = loadImage ? loadImage(name) : QImage();
                        if (!loaded.isNull()) {
                            ours = addPicture(loaded.convertToFormat(QImage::Format_RGB32));
                            embedded.insert(name, ours);
                        }
                    }
                    if (ours.isEmpty()) {
                        // A picture that cannot be loaded is removed from the text.
                        changes.append({from, to, QTextCharFormat()});
                        continue;
                    }
                    const QImage pic = pictures.value(ours);
                    // The shown size follows the width or height asked for, keeping the shape.
                    qreal w = img.hasProperty(QTextFormat::ImageWidth) ? img.width() : 0;
                    qreal h = img.hasProperty(QTextFormat::ImageHeight) ? img.height() : 0;
                    if (w <= 0 && h <= 0) {
                        w = pic.width();
                        h = pic.height();
                    } else if (w <= 0) {
                        // For example, a 200 × 100 picture asked for at height 50 gets width 100.
                        w = pic.width() * h / std::max(1, pic.height());
                    } else if (h <= 0) {
                        h = pic.height() * w / std::max(1, pic.width());
                    }
                    img.setName(ours);
                    img.setWidth(std::lround(w));
                    img.setHeight(std::lround(h));
                }
                // The run is rewritten when it has no style number or its picture was renamed;
                // otherwise it is left as it is.
                if (textStyleOf(f) < 0 || img.name() != f.toImageFormat().name()) {
                    const int n = textStyleOf(f) >= 0 ? m_styles.validText(textStyleOf(f))
                                                      : m_styles.findOrAddText(styleFromFormat(f));
                    changes.append({from, to, withPicture(charFormat(n), img)});
                }
                continue;
            }
            // Any other embedded object is removed.
            if (f.objectType() != QTextFormat::NoObject) {
                changes.append({from, to, QTextCharFormat()});
                continue;
            }
            if (textStyleOf(f) < 0) {
                changes.append({from, to, charFormat(m_styles.findOrAddText(styleFromFormat(f)))});
            }
        }
    }
    // Apply from the end so that removals do not move earlier positions.
    for (qsizetype i = changes.size() - 1; i >= 0; --i) {
        QTextCursor c(m_doc.get());
        c.setPosition(changes[i].from);
        c.setPosition(changes[i].to, QTextCursor::KeepAnchor);
        if (changes[i].format.isValid()) {
            c.setCharFormat(changes[i].format);
        } else {
            c.removeSelectedText();
        }
    }
    // Paragraph formats after the runs: removals have moved positions, so
    // the blocks are walked again.
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        const QTextBlockFormat bf = b.blockFormat();
        // A foreign horizontal rule becomes a separator paragraph.
        const bool rule = bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        if (paragraphStyleOf(bf) < 0) {
            const int n = m_styles.findOrAddParagraph(styleFromFormat(bf));
            c.setBlockFormat(rule ? separatorFormat(blockFormat(n)) : blockFormat(n));
        }
        if (textStyleOf(b.charFormat()) < 0) {
            const QTextCharFormat f = charFormat(m_styles.findOrAddText(styleFromFormat(b.charFormat())));
            c.mergeBlockCharFormat(rule ? separatorCharFormat(f) : f);
        }
    }
    editor.endEditBlock();
}

}  // namespace lumivex
