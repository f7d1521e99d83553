/*
 * Turns a Document into a versioned, checksummed binary stream and rebuilds a Document from one.
 * Saving walks the QTextDocument frame tree with DocumentWriter. It writes the content into its
 * own buffer first, so that the pictures used by runs are gathered. It then emits the style
 * tables, the deduplicated PNG pictures and that content behind an 18-byte header. Loading checks
 * the header, length and CRC-32, then DocumentParser reads the whole body into plain DocumentData
 * structs, checking every count, range and table grid; only when that succeeds does
 * DocumentBuilder reset and fill the target document. Selection saving, cloning and insertion all
 * reuse this save/load round trip.
 */
#include "content/DocumentFormat.h"

#include "content/DocumentProperties.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <array>
#include <cstring>
#include <optional>

namespace lumivex {

namespace {

constexpr char kMagic[8] = {'L', 'M', 'V', 'X', 'D', 'O', 'C', '\x1A'};
// The header is 8 magic bytes + 2 version bytes + 4 length bytes + 4 checksum bytes = 18; the body
// follows it directly.
constexpr int kHeaderSize = 18;  // magic, version, body length, body checksum

// Item kinds (paragraph, separator, table) and run kinds (text, picture) are read in different
// places, so kParagraph and kTextRun can share the value 1.
constexpr quint8 kParagraph = 1;
constexpr quint8 kSeparator = 2;
constexpr quint8 kTable = 3;
constexpr quint8 kTextRun = 1;
constexpr quint8 kPictureRun = 2;

// Bounds of what a stored document may hold; anything beyond is damage.
constexpr int kMaxTableDepth = 8;
constexpr quint32 kMaxTableSide = 1000;
// Both sides are at most 1000, so rows * cols is at most 1,000,000 and the product fits in quint32
// before it is compared to this limit.
constexpr quint32 kMaxTableCells = 100000;
constexpr int kMaxPictureSide = 32767;
constexpr quint32 kMaxStyles = 65535;

// CRC-32 (the common reflected polynomial 0xEDB88320).
constexpr std::array<quint32, 256> makeCrcTable() {
    // Each entry is the CRC register left after shifting the single byte value i through eight
    // steps, so crc32 can consume one byte per lookup.
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        t[i] = c;
    }
    return t;
}
constexpr auto kCrcTable = makeCrcTable();

quint32 crc32(const char* data, qsizetype size) {
    // The register starts at all ones and is inverted at the end; for an empty input the two
    // cancel and the result is 0.
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        c = kCrcTable[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// ------------------------------------------------------------------ writer

class Writer {
public:
    // All multi-byte integers are big-endian: u32(0x01020304) appends the bytes 01 02 03 04, which
    // is the order Reader expects.
    void u8(quint8 v) { m_out.append(char(v)); }
    void u16(quint16 v) {
        u8(quint8(v >> 8));
        u8(quint8(v));
    }
    void u32(quint32 v) {
        u16(quint16(v >> 16));
        u16(quint16(v));
    }
    void i32(qint32 v) { u32(quint32(v)); }
    // Only the low 24 bits are stored; Reader::rgb forces alpha to 0xFF, so transparency never
    // survives a round trip.
    void rgb(QRgb c) { u32(c & 0x00FFFFFFu); }
    // Every string or blob is a 32-bit length followed by the raw bytes, so an empty value costs
    // exactly four zero bytes.
    void bytes(const QByteArray& b) {
        u32(quint32(b.size()));
        m_out.append(b);
    }
    void str(const QString& s) { bytes(s.toUtf8()); }
    QByteArray& data() { return m_out; }

private:
    QByteArray m_out;
};

// Each save uses one instance; m_pictures and m_pictureIndex fill up only while the content is
// written.
class DocumentWriter {
public:
    explicit DocumentWriter(Document& doc) : m_doc(doc) {}

    // The picture table must come before the content in the body, but it is only known after the
    // content has been walked, so the content goes to a temporary buffer and is appended last.
    QByteArray run() {
        QByteArray content;
        {
            Writer w;
            writeFrame(w, m_doc.textDocument()->rootFrame()->begin());
            content = w.data();
        }
        Writer body;
        // Body order: background, margins (left, right, top, bottom), text styles, paragraph
        // styles, pictures, content; DocumentParser::parse reads them in exactly this order.
        body.rgb(m_doc.background().rgb());
        const QMargins m = m_doc.margins();
        body.i32(m.left());
        body.i32(m.right());
        body.i32(m.top());
        body.i32(m.bottom());
        const StyleSheet& s = m_doc.styles();
        body.u32(quint32(s.textStyleCount()));
        for (const TextStyle& t : s.textStyles()) {
            body.str(t.name);
            body.str(t.fontName);
            body.i32(t.size);
            body.rgb(t.color);
            // Bit 1 is bold, bit 2 italic and bit 4 underline, so the parser rejects any flags
            // value above 7.
            body.u8(quint8((t.bold ? 1 : 0) | (t.italic ? 2 : 0) | (t.underline ? 4 : 0)));
            body.i32(t.charSpacing);
        }
        body.u32(quint32(s.paragraphStyleCount()));
        for (const ParagraphStyle& p : s.paragraphStyles()) {
            body.str(p.name);
            body.u8(quint8(p.alignment));
            body.i32(p.lineSpacing);
            body.u8(quint8((p.keepLinesTogether ? 1 : 0) | (p.keepWithNext ? 2 : 0)));
        }
        // Only pictures that some run refers to are stored, numbered in the order they are first
        // met.
        body.u32(quint32(m_pictures.size()));
        for (const QByteArray& png : m_pictures) {
            body.bytes(png);
        }
        body.data().append(content);

        Writer out;
        out.data().append(kMagic, sizeof kMagic);
        out.u16(kDocumentFormatVersion);
        out.u32(quint32(body.data().size()));
        out.u32(crc32(body.data().constData(), body.data().size()));
        out.data().append(body.data());
        return out.data();
    }

private:
    // Returns the stored index for a picture name, encoding the image as PNG only the first time
    // that name appears; later runs with the same name share one entry.
    int pictureIndex(const QString& name) {
        const auto it = m_pictureIndex.constFind(name);
        if (it != m_pictureIndex.constEnd()) {
            return *it;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "PNG");
        writer.write(m_doc.picture(name));
        const int index = int(m_pictures.size());
        m_pictures.append(png);
        m_pictureIndex.insert(name, index);
        return index;
    }

    void writeBlock(Writer& w, const QTextBlock& b) {
        const QTextBlockFormat bf = b.blockFormat();
        // Negative style numbers, i.e. a format with no style, are written as style 0.
        const int para = std::max(0, Document::paragraphStyleOf(bf));
        const int blockStyle = std::max(0, Document::textStyleOf(b.charFormat()));
        // A separator record is just kind, paragraph style and text style (9 bytes) with no run
        // list; a paragraph adds a run count and its runs.
        if (Document::isSeparator(bf)) {
            w.u8(kSeparator);
            w.u32(quint32(para));
            w.u32(quint32(blockStyle));
            return;
        }
        w.u8(kParagraph);
        w.u32(quint32(para));
        w.u32(quint32(blockStyle));
        Writer runs;
        // The run count is written after the loop because fragments that are skipped are not known
        // in advance.
        quint32 count = 0;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const int style = std::max(0, Document::textStyleOf(f));
            if (f.isImageFormat()) {
                const QTextImageFormat img = f.toImageFormat();
                // Image fragments whose picture the document no longer has are dropped instead of
                // writing a dangling index.
                if (m_doc.picture(img.name()).isNull()) {
                    continue;
                }
                const int index = pictureIndex(img.name());
                // An image fragment of length n stands for n adjacent image characters with the
                // same format, so each one becomes its own picture run.
                for (int k = 0; k < frag.length(); ++k) {
                    runs.u8(kPictureRun);
                    runs.u32(quint32(style));
                    runs.u32(quint32(index));
                    runs.i32(qint32(std::lround(img.width())));
                    runs.i32(qint32(std::lround(img.height())));
                    ++count;
                }
                continue;
            }
            QString text = frag.text();
            // Object replacement characters mark embedded objects; they are stripped from text,
            // and a fragment made only of them writes nothing.
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty()) {
                continue;
            }
            runs.u8(kTextRun);
            runs.u32(quint32(style));
            runs.str(text);
            ++count;
        }
        w.u32(count);
        w.data().append(runs.data());
    }

    void writeTable(Writer& w, QTextTable* t) {
        w.u8(kTable);
        const TableProperties p = Document::tableProperties(t);
        w.i32(p.border);
        w.rgb(p.borderColor);
        w.i32(p.cellSpacing);
        w.i32(p.cellPadding);
        w.rgb(p.background);
        w.u32(quint32(t->rows()));
        w.u32(quint32(t->columns()));
        for (int c = 0; c < t->columns(); ++c) {
            // When fewer widths are stored than there are columns, the missing ones are written as
            // 0.
            w.i32(c < p.columnWidths.size() ? p.columnWidths[c] : 0);
        }
        QList<QTextTableCell> cells;
        // cellAt returns the spanning cell for every grid position it covers, so a cell is
        // recorded only at its top-left corner: a 2x2 merge at (0,0) is seen four times but
        // written once.
        for (int r = 0; r < t->rows(); ++r) {
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() == r && cell.column() == c) {
                    cells.append(cell);
                }
            }
        }
        w.u32(quint32(cells.size()));
        // Each cell record is at least 33 bytes: four u32 position/span fields (16), background,
        // border and border colour (12), alignment (1) and an item count (4).
        for (const QTextTableCell& cell : cells) {
            w.u32(quint32(cell.row()));
            w.u32(quint32(cell.column()));
            w.u32(quint32(cell.rowSpan()));
            w.u32(quint32(cell.columnSpan()));
            const CellProperties cp = Document::cellProperties(cell);
            w.rgb(cp.background);
            w.i32(cp.border);
            w.rgb(cp.borderColor);
            w.u8(quint8(cp.alignment));
            writeFrame(w, cell.begin());
        }
    }

    // The items of one frame (the document or a table cell): paragraphs,
    // separators and tables in order. Frames that are not tables hold no
    // properties of their own here; their content is written in line.
    void collect(Writer& items, quint32& count, QTextFrame::iterator it) {
        // Nested non-table frames add their items to the enclosing count, so the stream never
        // records them as frames.
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* f = it.currentFrame()) {
                if (auto* t = qobject_cast<QTextTable*>(f)) {
                    writeTable(items, t);
                    ++count;
                } else {
                    collect(items, count, f->begin());
                }
                continue;
            }
            writeBlock(items, it.currentBlock());
            ++count;
        }
    }

    // Writes the item count first and the items after it, since the count is known only once
    // collect has finished.
    void writeFrame(Writer& w, QTextFrame::iterator it) {
        Writer items;
        quint32 count = 0;
        collect(items, count, it);
        w.u32(count);
        w.data().append(items.data());
    }

    Document& m_doc;
    QList<QByteArray> m_pictures;
    QHash<QString, int> m_pictureIndex;
};

// ------------------------------------------------------------------ reader

class Reader {
public:
    // Reads big-endian values in the order Writer writes them. After the first failure the reader
    // stays failed, and later reads return 0 or empty values, so callers can check ok() once after
    // a group of reads.
    Reader(const char* data, qsizetype size) : m_p(data), m_end(data + size) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_p == m_end; }
    qsizetype remaining() const { return m_end - m_p; }
    void fail() { m_ok = false; }

    quint8 u8() {
        if (!need(1)) {
            return 0;
        }
        return quint8(*m_p++);
    }
    quint16 u16() {
        const quint16 hi = u8();
        return quint16(hi << 8 | u8());
    }
    quint32 u32() {
        const quint32 hi = u16();
        return hi << 16 | u16();
    }
    qint32 i32() { return qint32(u32()); }
    // Stored colours carry no alpha, so every one is made fully opaque.
    QRgb rgb() { return u32() | 0xFF000000u; }
    QByteArray bytes() {
        const quint32 n = u32();
        // A length larger than the bytes left fails the whole reader instead of reading past the
        // end.
        if (!need(qsizetype(n))) {
            return {};
        }
        QByteArray b(m_p, qsizetype(n));
        m_p += n;
        return b;
    }
    QString str() {
        const QByteArray b = bytes();
        return QString::fromUtf8(b);
    }
    // A count of records, each at least `minSize` bytes long.
    quint32 count(qsizetype minSize) {
        // Rejects a count that could not fit in the bytes left, given each record's minimum size;
        // with 100 bytes left and minSize 9, at most 11 records are accepted. This keeps damaged
        // counts from driving huge loops.
        const quint32 n = u32();
        if (m_ok && qsizetype(n) > remaining() / minSize) {
            m_ok = false;
            return 0;
        }
        return m_ok ? n : 0;
    }

private:
    bool need(qsizetype n) {
        // Any shortfall, or a negative size, marks the reader failed for good.
        if (!m_ok || n < 0 || remaining() < n) {
            m_ok = false;
            return false;
        }
        return true;
    }

    const char* m_p;
    const char* m_end;
    bool m_ok = true;
};

// One run of a paragraph: either text (text is used) or a picture (pictureIndex, width and height
// are used).
struct RunData {
    bool picture = false;
    int style = 0;
    QString text;
    int pictureIndex = 0;
    int width = 0;
    int height = 0;
};

struct TableData;

// table is set only for kTable items; runs is used only for paragraphs. TableData is still
// incomplete at this point, so it is held through a pointer.
struct ItemData {
    quint8 kind = kParagraph;
    int paragraphStyle = 0;
    int textStyle = 0;
    QList<RunData> runs;
    std::shared_ptr<TableData> table;
};

struct CellData {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    CellProperties props;
    QList<ItemData> content;
};

struct TableData {
    TableProperties props;
    int rows = 0;
    int columns = 0;
    QList<CellData> cells;
};

// The whole parsed body. It is built completely before the target Document is touched, so a
// damaged stream cannot leave a half-loaded document.
struct DocumentData {
    QRgb background = qRgb(0, 0, 0);
    QMargins margins;
    QList<TextStyle> textStyles;
    QList<ParagraphStyle> paragraphStyles;
    QList<QImage> pictures;
    QList<ItemData> content;
};

// Characters that would change the structure of the document if inserted
// as text: paragraph and frame marks and object placeholders.
QString plainRunText(QString s) {
    // Removing these means a stored run such as "a\nb" is inserted as "ab" and cannot split
    // paragraphs or fake objects.
    static const QList<QChar> structural = {
        QChar(u'\n'), QChar(u'\r'), QChar(0x2029), QChar(QChar::ObjectReplacementCharacter),
        QChar(0xFDD0), QChar(0xFDD1), QChar(0xFDEF), QChar(0)};
    for (const QChar c : structural) {
        s.remove(c);
    }
    return s;
}

class DocumentParser {
public:
    explicit DocumentParser(Reader& r) : m_r(r) {}

    // Returns false on any damage. Success also requires the reader to end exactly at the end of
    // the body, so trailing bytes count as damage.
    bool parse(DocumentData& d) {
        d.background = m_r.rgb();
        const int l = m_r.i32();
        const int rt = m_r.i32();
        const int t = m_r.i32();
        const int b = m_r.i32();
        // QMargins takes (left, top, right, bottom), while the stream stores left, right, top,
        // bottom, hence the reordering.
        d.margins = QMargins(l, t, rt, b);

        // A text style record is at least 21 bytes: two empty strings (8), size (4), colour (4),
        // flags (1) and spacing (4). At least one style is required so that style 0 always exists.
        const quint32 textCount = m_r.count(21);
        if (!m_r.ok() || textCount < 1 || textCount > kMaxStyles) {
            return false;
        }
        for (quint32 i = 0; i < textCount && m_r.ok(); ++i) {
            TextStyle s;
            s.name = m_r.str();
            s.fontName = m_r.str();
            s.size = m_r.i32();
            s.color = m_r.rgb();
            const quint8 flags = m_r.u8();
            s.bold = flags & 1;
            s.italic = flags & 2;
            s.underline = flags & 4;
            s.charSpacing = m_r.i32();
            if (s.size < 1 || s.size > 1000 || s.charSpacing < -1000 || s.charSpacing > 1000 || flags > 7) {
                return false;
            }
            d.textStyles.append(s);
        }
        m_textCount = int(textCount);

        // A paragraph style record is at least 10 bytes: an empty name (4), alignment (1), line
        // spacing (4) and flags (1).
        const quint32 paraCount = m_r.count(10);
        if (!m_r.ok() || paraCount < 1 || paraCount > kMaxStyles) {
            return false;
        }
        for (quint32 i = 0; i < paraCount && m_r.ok(); ++i) {
            ParagraphStyle p;
            p.name = m_r.str();
            const quint8 align = m_r.u8();
            p.lineSpacing = m_r.i32();
            const quint8 flags = m_r.u8();
            if (align > 3 || flags > 3 || p.lineSpacing < 1 || p.lineSpacing > 1000) {
                return false;
            }
            p.alignment = ParagraphAlignment(align);
            p.keepLinesTogether = flags & 1;
            p.keepWithNext = flags & 2;
            d.paragraphStyles.append(p);
        }
        m_paraCount = int(paraCount);

        // Each picture is at least a 4-byte length prefix. Zero pictures is allowed, unlike
        // styles.
        const quint32 pictureCount = m_r.count(4);
        for (quint32 i = 0; i < pictureCount && m_r.ok(); ++i) {
            const QByteArray png = m_r.bytes();
            if (!m_r.ok()) {
                return false;
            }
            QBuffer buffer;
            buffer.setData(png);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "PNG");
            // size() reads only the PNG header, so pictures larger than kMaxPictureSide are
            // rejected before any pixels are decoded.
            const QSize size = reader.size();
            if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
                return false;
            }
            QImage img = reader.read();
            if (img.isNull()) {
                return false;
            }
            d.pictures.append(img.convertToFormat(QImage::Format_RGB32));
        }
        m_pictureCount = int(d.pictures.size());
        if (!m_r.ok() || !parseFrame(d.content, 0)) {
            return false;
        }
        return m_r.ok() && m_r.atEnd();
    }

private:
    // A style number out of range falls back to 0, which always exists because both style counts
    // were required to be at least 1.
    int styleNumber(quint32 n, int count) const { return n < quint32(count) ? int(n) : 0; }

    // depth is the number of tables around this frame: 0 for the document body, one more for each
    // table cell level. An unknown item kind rejects the document.
    bool parseFrame(QList<ItemData>& items, int depth) {
        const quint32 n = m_r.count(9);
        for (quint32 i = 0; i < n && m_r.ok(); ++i) {
            ItemData item;
            item.kind = m_r.u8();
            if (item.kind == kParagraph || item.kind == kSeparator) {
                item.paragraphStyle = styleNumber(m_r.u32(), m_paraCount);
                item.textStyle = styleNumber(m_r.u32(), m_textCount);
                if (item.kind == kParagraph && !parseRuns(item.runs)) {
                    return false;
                }
            } else if (item.kind == kTable) {
                // A table met at depth 8 is refused, so at most kMaxTableDepth levels of tables
                // can nest.
                if (depth >= kMaxTableDepth) {
                    return false;
                }
                item.table = std::make_shared<TableData>();
                if (!parseTable(*item.table, depth + 1)) {
                    return false;
                }
            } else {
                return false;
            }
            items.append(std::move(item));
        }
        return m_r.ok();
    }

    bool parseRuns(QList<RunData>& runs) {
        // Each run is at least 9 bytes: kind (1), style (4) and either an empty string (4) or a
        // picture index and more.
        const quint32 n = m_r.count(9);
        for (quint32 i = 0; i < n && m_r.ok(); ++i) {
            RunData run;
            const quint8 kind = m_r.u8();
            run.style = styleNumber(m_r.u32(), m_textCount);
            if (kind == kTextRun) {
                run.text = plainRunText(m_r.str());
            } else if (kind == kPictureRun) {
                run.picture = true;
                const quint32 index = m_r.u32();
                run.width = m_r.i32();
                run.height = m_r.i32();
                // The picture index must point into the pictures already parsed, which all come
                // before the content.
                if (index >= quint32(m_pictureCount) || run.width < 0 || run.height < 0 ||
                    run.width > kMaxPictureSide || run.height > kMaxPictureSide) {
                    return false;
                }
                run.pictureIndex = int(index);
            } else {
                return false;
            }
            runs.append(std::move(run));
        }
        return m_r.ok();
    }

    bool parseTable(TableData& t, int depth) {
        t.props.border = m_r.i32();
        t.props.borderColor = m_r.rgb();
        t.props.cellSpacing = m_r.i32();
        t.props.cellPadding = m_r.i32();
        t.props.background = m_r.rgb();
        const quint32 rows = m_r.u32();
        const quint32 cols = m_r.u32();
        // Validation happens before anything is allocated from rows * cols.
        if (!m_r.ok() || rows < 1 || cols < 1 || rows > kMaxTableSide || cols > kMaxTableSide ||
            rows * cols > kMaxTableCells) {
            return false;
        }
        const auto inRange = [](int v) { return v >= -1000 && v <= 1000; };
        if (!inRange(t.props.border) || !inRange(t.props.cellSpacing) || !inRange(t.props.cellPadding)) {
            return false;
        }
        t.rows = int(rows);
        t.columns = int(cols);
        for (quint32 c = 0; c < cols && m_r.ok(); ++c) {
            const int w = m_r.i32();
            if (w < 0 || w > 100000) {
                return false;
            }
            t.props.columnWidths.append(w);
        }
        const quint32 cellCount = m_r.count(33);
        // There cannot be more cells than grid positions, and there must be at least one.
        if (!m_r.ok() || cellCount < 1 || cellCount > rows * cols) {
            return false;
        }
        // Every grid position belongs to exactly one cell.
        QList<bool> covered(qsizetype(rows * cols), false);
        for (quint32 i = 0; i < cellCount && m_r.ok(); ++i) {
            CellData cell;
            const quint32 r = m_r.u32();
            const quint32 c = m_r.u32();
            const quint32 rs = m_r.u32();
            const quint32 cs = m_r.u32();
            // Span limits are checked as rs > rows - r so that r + rs cannot overflow; with rows 3
            // and r 2, only rs 1 passes.
            if (!m_r.ok() || r >= rows || c >= cols || rs < 1 || cs < 1 || rs > rows - r || cs > cols - c) {
                return false;
            }
            for (quint32 y = r; y < r + rs; ++y) {
                for (quint32 x = c; x < c + cs; ++x) {
                    bool& slot = covered[qsizetype(y * cols + x)];
                    // A position already claimed by an earlier cell means two cells overlap, and
                    // the document is rejected.
                    if (slot) {
                        return false;
                    }
                    slot = true;
                }
            }
            cell.row = int(r);
            cell.column = int(c);
            cell.rowSpan = int(rs);
            cell.columnSpan = int(cs);
            cell.props.background = m_r.rgb();
            cell.props.border = m_r.i32();
            cell.props.borderColor = m_r.rgb();
            const quint8 align = m_r.u8();
            if (align > 2 || !inRange(cell.props.border)) {
                return false;
            }
            cell.props.alignment = CellAlignment(align);
            if (!parseFrame(cell.content, depth)) {
                return false;
            }
            t.cells.append(std::move(cell));
        }
        // Any position left uncovered also rejects the document: a 2x2 table holding a single 1x1
        // cell fails here.
        for (bool b : covered) {
            if (!b) {
                return false;
            }
        }
        return m_r.ok();
    }

    Reader& m_r;
    int m_textCount = 0;
    int m_paraCount = 0;
    int m_pictureCount = 0;
};

// ----------------------------------------------------------------- builder

class DocumentBuilder {
public:
    // Keeps a reference to the parsed data, which must outlive build().
    DocumentBuilder(Document& doc, const DocumentData& data) : m_doc(doc), m_data(data) {}

    void build() {
        StyleSheet sheet;
        sheet.assign(m_data.textStyles, m_data.paragraphStyles);
        // Replaces the document's whole content and styles, so everything below starts from an
        // empty document using the parsed style sheet.
        m_doc.reset(sheet);
        m_doc.setBackground(QColor(m_data.background));
        m_doc.setMargins(m_data.margins);
        for (const QImage& img : m_data.pictures) {
            // addPicture returns the name the document stores each picture under; a run's
            // pictureIndex is looked up in this list in stream order.
            m_pictureNames.append(m_doc.addPicture(img));
        }
        QTextDocument* td = m_doc.textDocument();
        // Undo is off while filling, so the load is not an undoable step, and the document ends
        // unmodified.
        td->setUndoRedoEnabled(false);
        QTextCursor c(td);
        c.beginEditBlock();
        fillFrame(c, m_data.content);
        c.endEditBlock();
        td->setUndoRedoEnabled(true);
        td->setModified(false);
    }

private:
    void fillFrame(QTextCursor& c, const QList<ItemData>& items) {
        // The frame starts with one empty paragraph; the first paragraph
        // item takes it, later ones add their own.
        bool fresh = true;
        for (const ItemData& item : items) {
            if (item.kind == kTable) {
                const TableData& t = *item.table;
                // All merges are applied before any cell is filled, so cellAt below finds each
                // cell at its stored top-left corner.
                QTextTable* table = c.insertTable(t.rows, t.columns);
                for (const CellData& cell : t.cells) {
                    if (cell.rowSpan > 1 || cell.columnSpan > 1) {
                        table->mergeCells(cell.row, cell.column, cell.rowSpan, cell.columnSpan);
                    }
                }
                Document::setTableProperties(table, t.props);
                for (const CellData& cell : t.cells) {
                    QTextTableCell qcell = table->cellAt(cell.row, cell.column);
                    Document::setCellProperties(qcell, cell.props);
                    QTextCursor cc = qcell.firstCursorPosition();
                    fillFrame(cc, cell.content);
                }
                // The cursor moves just past the table; fresh is set so the next paragraph item
                // takes the paragraph that follows the table rather than adding one.
                c.setPosition(table->lastPosition() + 1);
                fresh = true;
                continue;
            }
            QTextBlockFormat bf = m_doc.blockFormat(item.paragraphStyle);
            QTextCharFormat bcf = m_doc.charFormat(item.textStyle);
            if (item.kind == kSeparator) {
                // A separator is marked by the separator property and drawn as a full-width
                // horizontal rule in a tiny font; it has no runs.
                bf.setProperty(kSeparatorProperty, true);
                bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
                bcf.setProperty(QTextFormat::FontPixelSize, 3);
            }
            if (fresh) {
                c.setBlockFormat(bf);
                c.mergeBlockCharFormat(bcf);
                fresh = false;
            } else {
                c.insertBlock(bf, bcf);
            }
            for (const RunData& run : item.runs) {
                const QTextCharFormat f = m_doc.charFormat(run.style);
                if (run.picture) {
                    QTextImageFormat img;
                    img.merge(f);
                    img.setName(m_pictureNames.at(run.pictureIndex));
                    img.setWidth(run.width);
                    img.setHeight(run.height);
                    c.insertImage(img);
                } else if (!run.text.isEmpty()) {
                    c.insertText(run.text, f);
                }
            }
        }
    }

    Document& m_doc;
    const DocumentData& m_data;
    QStringList m_pictureNames;
};

}  // namespace

// Checks only the eight magic bytes; version, length and checksum are checked by loadDocument.
bool looksLikeDocument(const QByteArray& data) {
    return data.size() >= qsizetype(sizeof kMagic) && std::memcmp(data.constData(), kMagic, sizeof kMagic) == 0;
}

QByteArray saveDocument(Document& doc) {
    doc.adoptForeignFormats();
    return DocumentWriter(doc).run();
}

// On any failure the document is reset to the rich-text default styles and false is returned; on
// success it holds exactly the stored content.
bool loadDocument(Document& doc, const QByteArray& data) {
    auto fail = [&doc]() {
        doc.reset(StyleSheet::richTextDefault());
        return false;
    };
    if (data.size() < kHeaderSize || !looksLikeDocument(data)) {
        return fail();
    }
    // A second Reader covers the 10 header bytes after the magic: version, body length, checksum.
    Reader header(data.constData() + sizeof kMagic, kHeaderSize - qsizetype(sizeof kMagic));
    const quint16 version = header.u16();
    const quint32 length = header.u32();
    const quint32 checksum = header.u32();
    // The stored length must equal the bytes that actually follow the header, so truncated or
    // padded data is refused before the checksum is computed.
    if (version != kDocumentFormatVersion || qsizetype(length) != data.size() - kHeaderSize) {
        return fail();
    }
    const char* body = data.constData() + kHeaderSize;
    if (crc32(body, qsizetype(length)) != checksum) {
        return fail();
    }
    Reader r(body, qsizetype(length));
    DocumentData parsed;
    if (!DocumentParser(r).parse(parsed)) {
        return fail();
    }
    DocumentBuilder(doc, parsed).build();
    return true;
}

// Always returns a document; if loading fails, it is the reset default one.
std::unique_ptr<Document> loadDocument(const QByteArray& data) {
    auto doc = std::make_unique<Document>();
    loadDocument(*doc, data);
    return doc;
}

// The copy is made through a full save and load, so it is exactly what a stored file would give
// back.
std::unique_ptr<Document> cloneDocument(Document& doc) { return loadDocument(saveDocument(doc)); }

QByteArray saveSelection(Document& doc, const QTextCursor& selection) {
    doc.adoptForeignFormats();
    // The part document starts with the source's style sheet, so the style numbers in the copied
    // fragment stay valid in it.
    Document part(doc.styles());
    part.setBackground(doc.background());
    // Every picture is copied, but the writer stores only the pictures the selection actually
    // uses.
    for (const QString& name : doc.pictureNames()) {
        part.addPicture(name, doc.picture(name));
    }
    QTextCursor c(part.textDocument());
    c.insertFragment(selection.selection());
    return saveDocument(part);
}

namespace {

// How many tables deep the frame's content nests.
int tableDepth(QTextFrame* frame) {
    // Example: a table holding a table gives 2 for the frame that holds the outer table; plain
    // frames add nothing themselves.
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames()) {
        deepest = std::max(deepest, tableDepth(child) + (qobject_cast<QTextTable*>(child) ? 1 : 0));
    }
    return deepest;
}

}  // namespace

// Returns false, leaving doc unchanged, if the data does not load or the nesting would be too
// deep. Otherwise the stored content is inserted at cursor as one undo step.
bool insertDocument(Document& doc, QTextCursor& cursor, const QByteArray& data) {
    Document part;
    if (!loadDocument(part, data)) {
        return false;
    }
    // Tables inside tables no deeper than a stored document may hold.
    int around = 0;
    // Counts the tables that already enclose the cursor by walking up from its frame.
    for (QTextFrame* f = cursor.currentFrame(); f; f = f->parentFrame()) {
        around += qobject_cast<QTextTable*>(f) ? 1 : 0;
    }
    // Example: a cursor inside 3 nested tables cannot take a part nesting 6 deep, since 3 + 6 = 9
    // is more than 8.
    if (around + tableDepth(part.textDocument()->rootFrame()) > kMaxTableDepth) {
        return false;
    }
    // The part's formats are the formats of styles equal to `doc`'s: only
    // their numbers and the picture names change.
    QHash<QString, QString> pictures;
    for (const QString& name : part.pictureNames()) {
        // Pictures are added to doc under new names, and this map renames every image reference in
        // the part.
        pictures.insert(name, doc.addPicture(part.picture(name)));
    }
    QTextDocument* pd = part.textDocument();
    // The part is scratch, so its reformatting is kept out of undo history.
    pd->setUndoRedoEnabled(false);
    auto textStyle = [&](QTextFormat& f) {
        // The part's style number is checked against its own sheet, and replaced by the number of
        // an equal style in doc, which is added to doc if missing.
        const int n = part.styles().validText(Document::textStyleOf(f));
        f.setProperty(kTextStyleProperty, doc.findOrAddTextStyle(part.styles().text(n)));
    };
    for (QTextBlock b = pd->begin(); b.isValid(); b = b.next()) {
        QTextCursor bc(b);
        QTextBlockFormat bf = b.blockFormat();
        const int p = part.styles().validParagraph(Document::paragraphStyleOf(bf));
        bf.setProperty(kParagraphStyleProperty, doc.findOrAddParagraphStyle(part.styles().paragraph(p)));
        bc.setBlockFormat(bf);
        QTextCharFormat bcf = b.charFormat();
        textStyle(bcf);
        bc.setBlockCharFormat(bcf);
        struct Run {
            int from, to;
            QTextCharFormat format;
        };
        // Ranges and formats are gathered first and applied afterwards, since setting formats
        // while iterating could reshape the fragments being iterated.
        QList<Run> runs;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QTextCharFormat f = frag.charFormat();
            // Object formats other than images are left alone.
            if (f.objectType() != QTextFormat::NoObject && !f.isImageFormat()) {
                continue;
            }
            textStyle(f);
            if (f.isImageFormat()) {
                QTextImageFormat img = f.toImageFormat();
                img.setName(pictures.value(img.name()));
                f = img;
            }
            runs.append({frag.position(), frag.position() + frag.length(), f});
        }
        for (const Run& r : runs) {
            QTextCursor rc(pd);
            rc.setPosition(r.from);
            rc.setPosition(r.to, QTextCursor::KeepAnchor);
            rc.setCharFormat(r.format);
        }
    }
    cursor.beginEditBlock();
    // The whole restyled part goes in inside one edit block, so undo removes it in one step.
    cursor.insertFragment(QTextDocumentFragment(pd));
    cursor.endEditBlock();
    return true;
}

}  // namespace lumivex
