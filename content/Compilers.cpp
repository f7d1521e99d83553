/*
 * Turns stored program rows into transfer blocks. A text program is flattened to plain text, its
 * fields are filled in, and it is encoded as GBK into one block. A rich-text program is laid out
 * by BitmapPages; each page is drawn into an RGB32 image and packed into red (and, on dual
 * screens, green) bit planes behind a program header, giving one block per page at consecutive
 * program numbers. compileForSending reads the row, screen and field values through
 * readProgramToCompile and hands them to the compile entry of the registered program kind. Every
 * block passes through programframe::encode and padToBlock, and each compiler returns the number
 * of blocks actually written.
 */
#include "content/Compilers.h"

#include "content/BitmapPages.h"
#include "content/DocumentFormat.h"
#include "content/PlainText.h"
#include "content/ProgramFrame.h"
#include "store/AllocateItemNumber.h"
#include "domain/ProgramKind.h"
#include "store/Tables.h"

#include <QBuffer>

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivex {


namespace {

// A block counts as written only when the device takes every byte of the padded frame; on a short
// write this returns false and the callers stop there.
bool writeBlock(QIODevice& out, const QByteArray& frame) {
    const QByteArray block = programframe::padToBlock(frame);
    return out.write(block) == block.size();
}

// Program numbers run from 0 to 200; the whole number is checked, so a
// number stored out of range never wraps onto another program's slot.
bool numberAllowed(qint64 number) { return number >= 0 && number <= kHighestProgramNumber; }

// Returns the number of blocks written. A bad screen or a failed layout writes nothing; a write
// failure or an out-of-range number stops the loop but keeps the blocks already appended.
int compileBitmap(QIODevice& out, const ItemRow* row, const ScreenCode* screen, CompileReporter& reporter) {
    const int W = screen->width;
    const int H = screen->height;
    const bool dual = screen->dual();
    // The planes hold one byte per eight pixels of a row, so a width that is not a multiple of 8
    // cannot be packed; this is refused before any layout work.
    if (W <= 0 || H <= 0 || W % 8 != 0) {
        reporter.message(ContentMessage::screen(ContentMessage::Kind::ScreenWidthNotPacked, W, H));
        return 0;
    }
    // D is W × H / 8 bytes, or W × H / 4 on a dual screen: 128 × 32 gives 512 bytes single-colour
    // and 1024 dual, which must not exceed kMaxPayload.
    const int D = packedPageSize(W, H, dual);
    if (D > kMaxPayload) {
        reporter.message(ContentMessage::screen(ContentMessage::Kind::ScreenTooLarge, W, H, dual));
        return 0;
    }

    BitmapPages pages;
    const PageLayout layout{QMargins(row->marginLeft, row->marginTop, row->marginRight, row->marginBottom), W, H,
                            row->valign, row->singleLine};
    // BitmapPages reports its own failure (a single line wider than 255 screen widths), so nothing
    // more is said here.
    if (!pages.layout(row->content, layout, reporter)) {
        return 0;
    }

    // One header and one data buffer serve every page: each page overwrites the header at the
    // front and the planes after it, so the buffer never grows. dataKind is 1 here and 0 in
    // compileTextItem.
    ProgramHeader header = programHeaderFromItem(*row);
    header.dataKind = 1;
    QByteArray data(kProgramHeaderSize + D, '\0');
    uchar* planes = reinterpret_cast<uchar*>(data.data()) + kProgramHeaderSize;
    // RGB32, so packBitmapPlanes reads the drawn page without converting it.
    QImage page(W, H, QImage::Format_RGB32);
    int written = 0;

    // Packs the drawn page and appends its block; false ends the item.
    auto emitPage = [&](int index, int count) {
        // Page m goes to program number item + m, summed in 64 bits so that the range check sees
        // the true value. For example, item 199 with three pages writes 199 and 200, stops at 201
        // with NumberOverLimit and returns 2.
        const qint64 number = qint64(row->item) + index;
        if (!numberAllowed(number)) {
            reporter.result(ContentMessage::of(ContentMessage::Kind::NumberOverLimit));
            return false;
        }
        header.number = quint8(number);
        // Pages are numbered from 1 in the header, against the total count.
        header.setPage(index + 1, count);
        const QByteArray h = header.encode();
        std::copy(h.begin(), h.end(), data.begin());
        packBitmapPlanes(page, planes, W, H, row->threshold, dual);
        if (!writeBlock(out, programframe::encode(data))) {
            return false;
        }
        ++written;
        return true;
    };

    const int n = pages.count();
    // Drawing and emitting alternate on the same image, so each page is packed right after it is
    // drawn; the first failed page ends the loop.
    for (int m = 0; m < n; ++m) {
        pages.draw(m, page);
        if (!emitPage(m, n)) {
            break;
        }
    }
    return written;
}

}  // namespace

// The offset is negative when the content is taller than the screen, so it moves up. For example,
// 40 content rows on a 32-row screen give (32 − 40) / 2 = −4 when centred and −8 at the bottom.
int verticalOffset(int alignment, int screenHeight, int contentHeight) {
    switch (alignment) {
    case 1:
        return (screenHeight - contentHeight) / 2;  // toward zero
    case 2:
        return screenHeight - contentHeight;
    default:
        return 0;
    }
}

// Field values are read only when the text compiler handles the program by either its content kind
// or its editor kind; other programs keep default FieldValues. screen is nullopt when the card has
// no geometry.
std::optional<ProgramToCompile> readProgramToCompile(Store& store, qint64 itemId, const Clock& clock) {
    std::optional<ItemRow> row = items::byId(store, itemId);
    if (!row) {
        return std::nullopt;
    }
    ProgramToCompile p;
    p.screen = readScreenGeometry(store, row->card);
    if (compilerForContent(row->filetype) == ProgramCompiler::Text || compilerForKind(row->type) == ProgramCompiler::Text) {
        p.fields = FieldValues::fromStore(store, clock);
    }
    p.row = std::move(*row);
    return p;
}

std::optional<ScreenCode> readScreenGeometry(Store& store, qint64 cardId) {
    const std::optional<ScreenGeometry> g = screens::geometry(store, cardId);
    if (!g) {
        return std::nullopt;
    }
    ScreenCode s;
    s.width = g->width;
    s.height = g->height;
    // The stored colour index becomes the code character: 0 gives '1' (red only) and 1 gives '2'
    // (red and green).
    s.colorCode = char('1' + g->color);
    return s;
}

int packedPageSize(int width, int height, bool dual) {
    // The product is taken in 64 bits so that a large screen cannot overflow int before the
    // division.
    const qint64 pixels = qint64(width) * height;
    return int(dual ? pixels / 4 : pixels / 8);
}

bool pageFitsBlock(int width, int height, bool dual) { return packedPageSize(width, height, dual) <= kMaxPayload; }

namespace {

// A 256-entry table built at compile time from reverseBits; the SSE2 path looks bytes up in it
// instead of reversing them bit by bit.
constexpr std::array<quint8, 256> makeReverseTable() {
    std::array<quint8, 256> t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = reverseBits(quint8(i));
    }
    return t;
}
constexpr auto kReversed = makeReverseTable();

// One row, eight pixels at a time: a 1 bit for each dark LED, the leftmost
// pixel in bit 7.
void packRowScalar(const QRgb* px, int rowBytes, int threshold, bool dual, uchar* red, uchar* green) {
    // Each pixel shifts in from the right, so the first of eight pixels ends up in bit 7. The
    // green byte is stored only on dual screens; otherwise its pointer is never written through.
    for (int bx = 0; bx < rowBytes; ++bx) {
        unsigned r = 0;
        unsigned g = 0;
        for (int k = 0; k < 8; ++k) {
            const QRgb p = px[bx * 8 + k];
            r = (r << 1) | unsigned(qRed(p) <= threshold);
            g = (g << 1) | unsigned(qGreen(p) <= threshold);
        }
        red[bx] = uchar(r);
        if (dual) {
            green[bx] = uchar(g);
        }
    }
}

#if defined(__SSE2__)
// Sixteen pixels at a time: the colour component of each pixel is gathered
// into a byte, compared with the threshold, and the comparison's sign bits
// give two bytes of the plane (in reverse order, hence the table).
int packRowSse2(const QRgb* px, int rowBytes, int threshold, bool dual, uchar* red, uchar* green) {
    // Only thresholds from 0 to 254 reach this point (packBitmapPlanes fills the planes itself
    // otherwise), so the threshold fits an unsigned byte.
    const __m128i t = _mm_set1_epi8(char(quint8(threshold)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi32(0xFF);
    // Shifts each 32-bit pixel right by 16 (red) or 8 (green) and keeps the low byte, then packs
    // four vectors of four pixels into sixteen bytes in pixel order. The values are already
    // 0..255, so the saturating packs leave them unchanged.
    auto component = [&](const __m128i* v, int shift) {
        const __m128i a = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(v + 0), shift), low);
        const __m128i b = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(v + 1), shift), low);
        const __m128i c = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(v + 2), shift), low);
        const __m128i d = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(v + 3), shift), low);
        return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    };
    // A dark LED: the component minus the threshold saturates at zero.
    auto dark = [&](__m128i bytes) { return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(bytes, t), zero)); };
    int bx = 0;
    // Handles two plane bytes (sixteen pixels) per step and returns how many bytes it finished;
    // the scalar loop does the rest. For example, width 24 gives rowBytes 3: SSE2 does 2 bytes and
    // the scalar loop does 1.
    for (; bx + 2 <= rowBytes; bx += 2) {
        const __m128i* v = reinterpret_cast<const __m128i*>(px + bx * 8);
        const int r = dark(component(v, 16));
        red[bx] = kReversed[r & 0xFF];
        red[bx + 1] = kReversed[r >> 8];
        if (dual) {
            const int g = dark(component(v, 8));
            green[bx] = kReversed[g & 0xFF];
            green[bx + 1] = kReversed[g >> 8];
        }
    }
    return bx;
}
#endif

}  // namespace

bool packBitmapPlanes(const QImage& bitmap, uchar* out, int width, int height, int threshold, bool dual) {
    if (width <= 0 || height <= 0 || width % 8 != 0 || bitmap.width() != width || bitmap.height() != height) {
        return false;
    }
    // Any other format is converted to RGB32 so that every scanline can be read as QRgb; ARGB32 is
    // read as it is, and its alpha is ignored.
    const QImage img = (bitmap.format() == QImage::Format_RGB32 || bitmap.format() == QImage::Format_ARGB32)
                           ? bitmap
                           : bitmap.convertToFormat(QImage::Format_RGB32);
    const int rowBytes = width / 8;
    const qsizetype plane = qsizetype(rowBytes) * height;
    if (threshold < 0 || threshold >= 255) {
        // Every LED lit (each component exceeds a negative threshold) or
        // none (no component exceeds 255).
        std::fill(out, out + (dual ? 2 * plane : plane), uchar(threshold < 0 ? 0x00 : 0xFF));
        return true;
    }
    for (int y = 0; y < height; ++y) {
        const QRgb* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // Row y of the red plane starts at y × rowBytes; the green plane follows the whole red
        // plane at the same row offset.
        uchar* red = out + qsizetype(y) * rowBytes;
        uchar* green = red + plane;
        int done = 0;
#if defined(__SSE2__)
        done = packRowSse2(px, rowBytes, threshold, dual, red, green);
#endif
        packRowScalar(px + done * 8, rowBytes - done, threshold, dual, red + done, green + done);
    }
    return true;
}

// The number is checked before any text work, so an out-of-range program appends nothing and
// returns 0.
int compileTextItem(QIODevice& out, const ItemRow& program, const FieldValues& fields, CompileReporter& reporter) {
    const ItemRow* row = &program;
    if (!numberAllowed(row->item)) {
        reporter.result(ContentMessage::of(ContentMessage::Kind::NumberOverLimit));
        return 0;
    }
    ProgramHeader header = programHeaderFromItem(*row);
    header.number = quint8(row->item);
    header.dataKind = 0;
    Document doc{Document::TextOnly{}};
    loadDocument(doc, row->content);  // an unreadable blob is an empty text
    QString unencodable;
    // Fields are expanded before encoding, so the length that is checked and cut is that of the
    // final GBK text; unencodable collects the characters that have no GBK code.
    const QByteArray text =
        encodeGbk(expandFields(plainText(doc), fields), &unencodable);
    // The card's limit: the text is cut, not refused.
    if (!writeBlock(out, programframe::encode(programData(header, text.left(kMaxPayload))))) {
        return 0;
    }
    // Warnings come only after a successful write; a failed write returns 0 without them.
    if (text.size() > kMaxPayload) {
        reporter.warning(ContentMessage::textCut(int(text.size())));
    }
    if (!unencodable.isEmpty()) {
        reporter.warning(ContentMessage::withText(ContentMessage::Kind::NotInGbk, unencodable));
    }
    return 1;
}

int compileTextItem(QByteArray& out, const ItemRow& row, const FieldValues& fields, CompileReporter& reporter) {
    // The byte array is wrapped in a QBuffer opened for appending, so the new blocks follow
    // whatever out already holds.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    return compileTextItem(buffer, row, fields, reporter);
}

int compileBitmapItem(QIODevice& out, const ItemRow& row, const ScreenCode& screen, CompileReporter& reporter) {
    return compileBitmap(out, &row, &screen, reporter);
}

int compileBitmapItem(QByteArray& out, const ItemRow& row, const ScreenCode& screen, CompileReporter& reporter) {
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    return compileBitmapItem(buffer, row, screen, reporter);
}

int countItemPages(Document& doc, const QMargins& margins, int width, int height, bool singleLine,
                   CompileReporter& reporter) {
    // The document is saved to bytes first, so the count is taken from the same stored form that
    // the compiler lays out.
    return countItemPages(saveDocument(doc), margins, width, height, singleLine, reporter);
}

int countItemPages(const QByteArray& content, const QMargins& margins, int width, int height, bool singleLine,
                   CompileReporter& reporter) {
    BitmapPages pages;
    // Alignment 0 is passed because the vertical offset does not change how many pages there are.
    if (!pages.layout(content, PageLayout{margins, width, height, 0, singleLine}, reporter)) {
        return kCountTooWide;
    }
    return pages.count();
}

int compileForSending(QByteArray& out, Store& store, qint64 itemId, SendMode mode, CompileReporter& reporter,
                      const Clock& clock) {
    const std::optional<ProgramToCompile> program = readProgramToCompile(store, itemId, clock);
    if (!program) {
        reporter.message(ContentMessage::of(ContentMessage::Kind::NoSuchProgram));
        return 0;
    }
    const ItemRow* row = &program->row;
    // Send-all picks the kind by content (filetype) and a single send by editor kind (type); a
    // kind without a compile entry falls through.
    const ProgramKindDescriptor* kind =
        mode == SendMode::All ? programKinds().ofContent(row->filetype) : programKinds().ofType(row->type);
    if (kind && kind->compile) {
        return kind->compile(out, *program, reporter);
    }
    // One program asked for by name is not sent without a word; the lists
    // of send-all and the U-disk say it once for all they skip.
    if (mode == SendMode::One) {
        reporter.result(ContentMessage::picturesNotSent({row->name}));
    }
    return 0;
}

ProgramCompiler compilerForContent(int filetype) {
    const ProgramKindDescriptor* kind = programKinds().ofContent(filetype);
    return kind ? kind->compiler : ProgramCompiler::None;
}

ProgramCompiler compilerForKind(int type) {
    const ProgramKindDescriptor* kind = programKinds().ofType(type);
    // Unlike compilerForContent, this returns None for a kind that has no compile entry.
    return kind && kind->compile ? kind->compiler : ProgramCompiler::None;
}

}  // namespace lumivex
