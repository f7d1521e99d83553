#include "content/TextKinds.h"

#include "content/BitmapPages.h"
#include "content/Compilers.h"
#include "content/DocumentFormat.h"
#include "content/Fields.h"
#include "content/PageRenderer.h"
#include "content/ProgramKinds.h"

#include <QPainter>

namespace lumivex {

namespace {

// A text program: one block with its text in GBK, fields carrying the
// values read for it.
int compileText(QByteArray& out, const ProgramToCompile& program, CompileReporter& reporter) {
    return compileTextItem(out, program.row, program.fields, reporter);
}

// A rich-text program: a block a page of its screen.
int compileRichText(QByteArray& out, const ProgramToCompile& program, CompileReporter& reporter) {
    if (!program.screen) {
        reporter.message(ContentMessage::of(ContentMessage::Kind::ScreenMissing));
        return 0;
    }
    return compileBitmapItem(out, program.row, *program.screen, reporter);
}

// The text as the card gets it (fields carry their values), laid out on
// pages of the screen's size without margins, on black, numbered from 1;
// the pause between pages is its page stop.
std::optional<int> previewText(const ItemRow& row, const PreviewTarget& target, CompileReporter&) {
    Document doc;
    loadDocument(doc, row.content);
    expandFieldsInDocument(*doc.textDocument(), FieldValues::fromStore(target.store, target.clock));
    PageRenderer renderer;
    renderer.load(doc);
    renderer.setBackground(Qt::black);
    renderer.layout(target.width, target.height);
    QImage page(renderer.pageWidth(), renderer.pageHeight(), QImage::Format_RGB32);
    for (int p = 0; p < renderer.pageCount(); ++p) {
        page.fill(Qt::black);
        {
            QPainter painter(&page);
            renderer.drawPage(painter, p, QPoint(0, 0), renderer.contentHeight(p));
        }
        if (!target.page(page, 1 + p)) {
            return std::nullopt;
        }
    }
    return row.pagestop;
}

// The pages of a rich-text program exactly as they are compiled: pages
// numbered from 1, or the slices of single-line mode from 0; the pause
// between pages is its stay + 1.
std::optional<int> previewRichText(const ItemRow& row, const PreviewTarget& target, CompileReporter& reporter) {
    BitmapPages pages;
    const PageLayout layout{QMargins(row.marginLeft, row.marginTop, row.marginRight, row.marginBottom),
                            target.width, target.height, row.valign, row.singleLine};
    if (!pages.layout(row.content, layout, reporter)) {
        return std::nullopt;
    }
    const int first = row.singleLine ? 0 : 1;
    QImage page(target.width, target.height, QImage::Format_RGB32);
    for (int p = 0; p < pages.count(); ++p) {
        pages.draw(p, page);
        if (!target.page(page, first + p)) {
            return std::nullopt;
        }
    }
    return row.laststop + 1;
}

// A text program: one program number, no show mode (NULL), its list
// values as character codes.
ItemValues saveText(const ItemRow& r) {
    return {
        {ItemColumn::Name, r.name},
        {ItemColumn::Card, r.card},
        {ItemColumn::Item, r.item},
        {ItemColumn::Type, storedType(ProgramKind::Text)},
        {ItemColumn::Color, r.color},
        {ItemColumn::Dmode, storedCharCode(r.dmode)},
        {ItemColumn::Fmode, storedCharCode(r.fmode)},
        {ItemColumn::Smode, ColumnValue()},
        {ItemColumn::Pagestop, r.pagestop},
        {ItemColumn::Speed, r.speed},
        {ItemColumn::Laststop, r.laststop},
        {ItemColumn::Content, r.content},
        {ItemColumn::Repeat, r.repeat},
        {ItemColumn::Filetype, storedFiletype(ContentKind::Text)},
        {ItemColumn::Border, storedCharCode(r.border)},
        {ItemColumn::Sides, storedCharCode(r.sides)},
        {ItemColumn::Font, storedCharCode(r.font)},
        {ItemColumn::Frame, 1},
    };
}

// A rich-text program: its pages, show mode, margins and layout; it has no
// side decoration (0) and keeps the font column as it is.
ItemValues saveRichText(const ItemRow& r) {
    return {
        {ItemColumn::Name, r.name},
        {ItemColumn::Card, r.card},
        {ItemColumn::Item, r.item},
        {ItemColumn::Type, storedType(ProgramKind::RichText)},
        {ItemColumn::Color, r.color},
        {ItemColumn::Dmode, storedCharCode(r.dmode)},
        {ItemColumn::Fmode, storedCharCode(r.fmode)},
        {ItemColumn::Smode, r.smode.value_or(0)},
        {ItemColumn::Pagestop, r.pagestop},
        {ItemColumn::Speed, r.speed},
        {ItemColumn::Laststop, r.laststop},
        {ItemColumn::Content, r.content},
        {ItemColumn::Repeat, r.repeat},
        {ItemColumn::Frame, r.frame},
        {ItemColumn::Filetype, storedFiletype(ContentKind::Bitmap)},
        {ItemColumn::Border, storedCharCode(r.border)},
        {ItemColumn::Sides, 0},
        {ItemColumn::MarginLeft, r.marginLeft},
        {ItemColumn::MarginRight, r.marginRight},
        {ItemColumn::MarginTop, r.marginTop},
        {ItemColumn::MarginBottom, r.marginBottom},
        {ItemColumn::Valign, r.valign},
        {ItemColumn::Threshold, r.threshold},
        {ItemColumn::SingleLine, r.singleLine},
    };
}

}  // namespace

void registerTextKinds(ProgramKindRegistry& kinds) {
    kinds.add({ProgramKind::Text, true, ContentKind::Text, "text", ProgramCompiler::Text, compileText, previewText,
               saveText});
    kinds.add({ProgramKind::RichText, true, ContentKind::Bitmap, "rich", ProgramCompiler::Bitmap, compileRichText,
               previewRichText, saveRichText});
}

}  // namespace lumivex
