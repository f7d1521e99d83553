#include "content/PageRenderer.h"

#include "content/DocumentFormat.h"
#include "content/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>

namespace lumivex {

namespace {

// Positions come out of the layout as fractions; these guard against a
// rounding error putting content on the wrong page.
constexpr qreal kEpsilon = 1e-4;

}  // namespace

PageRenderer::PageRenderer() {
    installDocumentFonts();
    reset();
}

PageRenderer::~PageRenderer() = default;

void PageRenderer::reset() {
    m_doc = std::make_unique<Document>();
    m_margins = QMargins();
    m_background = QColor();
    m_pageWidth = 0;
    m_pageHeight = 0;
    m_pages.clear();
    m_items.clear();
    prepare();
}

void PageRenderer::setMargins(const QMargins& margins) { m_margins = margins; }

bool PageRenderer::load(const QByteArray& content) {
    m_doc = std::make_unique<Document>();
    const bool ok = loadDocument(*m_doc, content);
    prepare();
    return ok;
}

void PageRenderer::load(Document& doc) {
    m_doc = cloneDocument(doc);
    prepare();
}

void PageRenderer::prepare() {
    QTextDocument* d = m_doc->textDocument();
    d->setUndoRedoEnabled(false);
    // The renderer places the content between its own margins.
    QTextFrameFormat root = d->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    root.setBorder(0);
    d->rootFrame()->setFrameFormat(root);
    // One LED is lit or dark: draw glyphs without grey edges.
    QFont f = d->defaultFont();
    f.setStyleStrategy(QFont::NoAntialias);
    d->setDefaultFont(f);
    m_background = m_doc->background();
    m_pages.clear();
    m_items.clear();
}

namespace {

// The first font engine made for a bitmap-strike size of a font can report
// a row of leading that every later engine of that size does not, so line
// heights would depend on what was drawn before. An engine made here first,
// for each size the document uses and never used for drawing, takes that
// place and keeps the layout the same whatever ran earlier.
void settleFontMetrics(const StyleSheet& styles) {
    for (const TextStyle& s : styles.textStyles()) {
        QFont f(s.fontName);
        f.setPixelSize(s.pixelSize());
        f.setBold(s.bold);
        f.setItalic(s.italic);
        f.setHintingPreference(QFont::PreferNoHinting);
        QFontMetricsF(f).height();
    }
}

}  // namespace

void PageRenderer::layout(int pageWidth, int pageHeight) {
    settleFontMetrics(m_doc->styles());
    m_pageWidth = pageWidth;
    m_pageHeight = pageHeight;
    m_contentWidth = std::max(1, pageWidth - m_margins.left() - m_margins.right());
    m_contentHeight = std::max(1, pageHeight - m_margins.top() - m_margins.bottom());
    QTextDocument* d = m_doc->textDocument();
    d->setPageSize(QSizeF(m_contentWidth, m_contentHeight));
    QAbstractTextDocumentLayout* lay = d->documentLayout();
    lay->documentSize();  // lays the whole document out now

    // One pass over the laid-out content notes what lies on each page and
    // how far down it is filled; a page is then drawn from its own items.
    m_pages.clear();
    m_items.clear();
    const qreal P = m_contentHeight;
    auto addExtent = [this, P](qreal top, qreal bottom) {
        if (bottom - top <= kEpsilon) {
            return;
        }
        const int item = int(m_items.size()) - 1;
        const int first = std::max(0, int(std::floor((top + kEpsilon) / P)));
        const int last = std::max(first, int(std::floor((bottom - kEpsilon) / P)));
        if (last >= m_pages.size()) {
            m_pages.resize(last + 1);
        }
        for (int p = first; p <= last; ++p) {
            Page& page = m_pages[p];
            page.bottom = std::max(page.bottom, std::min(bottom, (p + 1) * P) - p * P);
            if (page.firstItem < 0 || item < page.firstItem) {
                page.firstItem = item;
            }
            page.lastItem = std::max(page.lastItem, item);
        }
    };
    QTextFrame* previousFrame = nullptr;
    for (auto it = d->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            const QRectF r = lay->frameBoundingRect(f);
            m_items.append({-1, f});
            // A table's first row line lies half above its frame: when the
            // table starts a page, the line is the last row of the page
            // before, as the editor shows it.
            qreal above = 0;
            if (auto* table = qobject_cast<QTextTable*>(f)) {
                for (int c = 0; c < table->columns(); ++c) {
                    above = std::max(above, table->cellAt(0, c).format().toTableCellFormat().topBorder());
                }
            }
            addExtent(r.top() - std::ceil(above / 2), r.bottom());
            previousFrame = f;
            continue;
        }
        const QTextBlock b = it.currentBlock();
        QTextFrame* after = previousFrame;
        previousFrame = nullptr;
        auto next = it;
        ++next;
        // The empty paragraphs that only hold a table's place are hidden in
        // the table's border by the layout; they take no room on a page.
        if (b.length() <= 1 && !Document::isSeparator(b.blockFormat())) {
            const bool beforeTable = !next.atEnd() && qobject_cast<QTextTable*>(next.currentFrame()) &&
                                     next.currentFrame()->firstPosition() == b.position() + 1;
            const bool afterTable = qobject_cast<QTextTable*>(after) && after->lastPosition() == b.position() - 1;
            if (beforeTable || afterTable) {
                continue;
            }
        }
        const QTextLayout* tl = b.layout();
        if (!tl) {
            continue;
        }
        m_items.append({b.blockNumber(), nullptr});
        const qreal base = tl->position().y();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            addExtent(base + line.y(), base + line.y() + line.height());
        }
    }
}

int PageRenderer::pageCount() const { return std::max<int>(1, int(m_pages.size())); }

int PageRenderer::contentHeight(int page) const {
    if (page < 0 || page >= m_pages.size()) {
        return 0;
    }
    return int(std::ceil(m_pages[page].bottom - kEpsilon));
}

void PageRenderer::drawPage(QPainter& painter, int page, const QPoint& offset, int height) const {
    if (page < 0 || page >= pageCount() || m_pageWidth <= 0) {
        return;
    }
    const int shown = std::clamp(height, 0, m_contentHeight);
    painter.save();
    if (m_background.isValid()) {
        painter.fillRect(QRect(offset, QSize(m_pageWidth, m_pageHeight)), m_background);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const qreal top = qreal(page) * m_contentHeight;
    // The page's content rows, in document coordinates.
    const QRectF clip(-m_margins.left(), top, m_pageWidth, shown);
    painter.translate(offset.x() + m_margins.left(), offset.y() + m_margins.top() - top);
    painter.setClipRect(clip, Qt::IntersectClip);
    // Separator lines have no colour of their own: they take the colour
    // of the document's normal text, as does text without a colour.
    const QColor normal(m_doc->styles().text(0).color);
    painter.setPen(normal);
    if (shown > 0 && page < m_pages.size() && m_pages[page].firstItem >= 0) {
        const QTextDocument* d = m_doc->textDocument();
        const Page& p = m_pages[page];
        for (int i = p.firstItem; i <= p.lastItem; ++i) {
            const Item& item = m_items[i];
            if (item.frame) {
                // Tables are drawn by the document's layout: it draws what
                // lies on this page (paragraphs beside the table come out
                // the same a second time).
                QAbstractTextDocumentLayout::PaintContext ctx;
                // The layout leaves out a table row that lies wholly outside
                // its clip, borders and all; a row that starts the next page
                // has its top border on this page's last row, where the
                // editor shows it. So the layout gets the pages around this
                // one too; the painter's clip keeps to this page.
                ctx.clip = clip.adjusted(0, -m_contentHeight, 0, m_contentHeight);
                ctx.palette.setColor(QPalette::Text, normal);
                ctx.palette.setColor(QPalette::WindowText, normal);
                ctx.palette.setColor(QPalette::Dark, normal);
                d->documentLayout()->draw(&painter, ctx);
                continue;
            }
            const QTextBlock b = d->findBlockByNumber(item.block);
            QTextLayout* tl = b.layout();
            tl->draw(&painter, QPointF(), {}, clip);
            if (Document::isSeparator(b.blockFormat())) {
                // A one-pixel line across the paragraph, in its middle.
                const QRectF r = tl->boundingRect().translated(tl->position());
                const qreal y = r.top() + r.height() / 2;
                painter.drawLine(QLineF(r.left(), y, r.right(), y));
            }
        }
    }
    painter.restore();
}

}  // namespace lumivex
