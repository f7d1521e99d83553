/*
 * Turns packed LED bit planes into pictures, and a stored program into the pictures of its pages.
 * renderProgramPages reads the item row and the card's screen geometry, reports through the
 * reporter and returns an empty list when either is missing or the width cannot be packed. It then
 * picks a path by the content's compiler. Text is laid out again with PageRenderer, and each page
 * is packed to planes and decoded back. Rich text is compiled into transfer blocks, and each block
 * is decoded by litLedImageOfBlock.
 */
#include "content/LedPreview.h"

#include "content/DocumentFormat.h"
#include "content/PageRenderer.h"
#include "content/PlainText.h"
#include "content/ProgramFrame.h"
#include "store/Tables.h"

#include <QPainter>
#include <QTextCursor>

namespace lumivex {

QImage litLedImage(const uchar* planes, int width, int height, bool dual) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::black);
    // Eight LEDs share each byte, most significant bit first. For width 512 and height 64, a row
    // is 64 bytes and one plane is 4096 bytes; the green plane starts straight after the red one.
    const int rowBytes = width / 8;
    const qsizetype plane = qsizetype(rowBytes) * height;
    for (int y = 0; y < height; ++y) {
        QRgb* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < rowBytes * 8; ++x) {
            const qsizetype i = qsizetype(y) * rowBytes + x / 8;
            const uchar bit = uchar(0x80u >> (x % 8));
            // A cleared bit lights the LED. When both planes are clear the pixel is red plus
            // green, which is yellow.
            const bool red = !(planes[i] & bit);
            const bool green = dual && !(planes[plane + i] & bit);
            px[x] = qRgb(red ? 255 : 0, green ? 255 : 0, 0);
        }
    }
    return img;
}

QImage litLedImageOfBlock(const QByteArray& block, int width, int height, bool dual) {
    // A block too short to hold the header and every plane gives a null image instead of a read
    // past its end.
    if (block.size() < kPayloadOffset + packedPageSize(width, height, dual)) {
        return {};
    }
    return litLedImage(reinterpret_cast<const uchar*>(block.constData()) + kPayloadOffset, width, height, dual);
}

namespace {

QList<QImage> textPages(const ItemRow& row, const ScreenCode& screen) {
    Document stored;
    loadDocument(stored, row.content);
    // The card's fonts are 16 and 32 dots high: 12 and 24 points here.
    TextStyle style;
    style.size = row.font == '1' ? 24 : 12;
    // A single-colour screen always shows red, whatever colour the row holds.
    style.color = screen.dual() ? Document::listColor(row.color) : qRgb(255, 0, 0);
    StyleSheet sheet;
    sheet.assign({style}, {ParagraphStyle{}});
    Document shown(sheet);
    QTextCursor c(shown.textDocument());
    // plainText ends each line with CR LF. Only the LF is kept, so each line break of the stored
    // text becomes a single newline.
    shown.insertText(c, plainText(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), 0);

    PageRenderer renderer;
    renderer.load(shown);
    renderer.setBackground(Qt::black);
    renderer.layout(screen.width, screen.height);
    QList<QImage> pages;
    // One buffer serves every page; each packing overwrites it before it is decoded.
    QByteArray planes(packedPageSize(screen.width, screen.height, screen.dual()), '\0');
    QImage page(screen.width, screen.height, QImage::Format_RGB32);
    for (int p = 0; p < renderer.pageCount(); ++p) {
        page.fill(Qt::black);
        {
            // The painter lives in its own scope so that it ends before the page is packed.
            QPainter painter(&page);
            renderer.drawPage(painter, p, QPoint(0, 0), renderer.contentHeight(p));
        }
        uchar* out = reinterpret_cast<uchar*>(planes.data());
        // Packing and then decoding keeps only what the planes can hold, so the picture shows each
        // LED either lit or dark.
        packBitmapPlanes(page, out, screen.width, screen.height, 127, screen.dual());
        pages.append(litLedImage(out, screen.width, screen.height, screen.dual()));
    }
    return pages;
}

}  // namespace

QList<QImage> renderProgramPages(Store& store, qint64 itemId, CompileReporter& reporter) {
    const std::optional<ItemRow> row = items::byId(store, itemId);
    if (!row) {
        reporter.message(compile_messages::noSuchProgram());
        return {};
    }
    const std::optional<ScreenCode> screen = readScreenGeometry(store, row->card);
    if (!screen) {
        reporter.message(compile_messages::screenMissing());
        return {};
    }
    // The packed rows need a width that is a whole number of bytes. For example, 500 is refused
    // and 504 is accepted.
    if (screen->width <= 0 || screen->height <= 0 || screen->width % 8 != 0) {
        reporter.message(compile_messages::screenWidthNotPacked(screen->width, screen->height));
        return {};
    }
    switch (compilerForContent(row->filetype)) {
    case ProgramCompiler::Text:
        return textPages(*row, *screen);
    case ProgramCompiler::None:
        return {};
    case ProgramCompiler::Bitmap:
        break;
    }
    QByteArray stream;
    const int blocks = compileBitmapItem(stream, *row, *screen, reporter);
    QList<QImage> pages;
    for (int b = 0; b < blocks; ++b) {
        // Blocks are cut at fixed 16,384-byte steps. A block that comes out short still adds a
        // page, as a null image.
        pages.append(litLedImageOfBlock(stream.mid(qsizetype(b) * programframe::kBlockSize, programframe::kBlockSize),
                                        screen->width, screen->height, screen->dual()));
    }
    return pages;
}

}  // namespace lumivex
