#include "content/BitmapPages.h"

#include <QPainter>

namespace lumivex {

namespace {

// The fewest screen widths on which the whole document fits one page of
// the screen's height, or 0 when even 255 widths are not enough.
int fitSingleLine(PageRenderer& r, int width, int height) {
    // Wider pages never need more lines: when the widest allowed page does
    // not hold the document on one page, no narrower one does.
    r.layout(kMaxSingleLineWidths * width, height);
    if (r.pageCount() > 1) {
        return 0;
    }
    for (int k = 1; k <= kMaxSingleLineWidths; ++k) {
        r.layout(k * width, height);
        if (r.pageCount() <= 1) {
            return k;
        }
    }
    return 0;
}

}  // namespace

int singleLineScreenWidths(Document& doc, const QSize& screen, const QMargins& margins) {
    PageRenderer r;
    r.setMargins(margins);
    r.load(doc);
    return fitSingleLine(r, std::max(1, screen.width()), std::max(1, screen.height()));
}

bool BitmapPages::layout(const QByteArray& content, const PageLayout& layout, CompileReporter& reporter) {
    m_layout = layout;
    m_renderer.reset();
    m_renderer.setMargins(layout.margins);
    m_renderer.load(content);
    m_renderer.setBackground(Qt::black);
    m_count = 0;
    if (layout.singleLine) {
        const int k = fitSingleLine(m_renderer, layout.width, layout.height);
        if (k == 0) {
            reporter.message(compile_messages::removeLineBreaks());
            return false;
        }
        m_count = k;
        m_lineHeight = m_renderer.contentHeight(0);
        m_offset = verticalOffset(layout.valign, layout.height, m_lineHeight);
        return true;
    }
    m_renderer.layout(layout.width, layout.height);
    m_count = m_renderer.pageCount();
    // One offset for every page, from the content of the last one.
    m_offset = verticalOffset(layout.valign, layout.height, m_renderer.contentHeight(m_count - 1));
    return true;
}

void BitmapPages::draw(int index, QImage& page) const {
    page.fill(Qt::black);
    if (index < 0 || index >= m_count) {
        return;
    }
    QPainter p(&page);
    if (m_layout.singleLine) {
        m_renderer.drawPage(p, 0, QPoint(-index * m_layout.width, m_offset), m_lineHeight);
    } else {
        // The offset comes from the last page; a fuller page moves down only
        // as far as it still fits, so none of its rows falls off the screen.
        const int height = m_renderer.contentHeight(index);
        const int offset = std::min(m_offset, std::max(0, m_layout.height - height));
        m_renderer.drawPage(p, index, QPoint(0, offset), height);
    }
}

}  // namespace lumivex
