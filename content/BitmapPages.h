#pragma once

// The pages of a rich-text program as its screen shows them: the document
// laid out with the program's margins on pages of the screen's size (or on
// one line as wide as it needs, cut into screen-wide slices), each drawn on
// black at the program's vertical offset. The compiler packs these pictures
// into LED planes and the editor's preview shows them, so both show the
// same thing.

#include "content/Compilers.h"
#include "content/PageRenderer.h"

#include <QImage>
#include <QMargins>

namespace lumivex {

struct PageLayout {
    QMargins margins;
    int width = 0;         // screen size in pixels
    int height = 0;
    int valign = 0;        // 0 top, 1 centre, 2 bottom
    bool singleLine = false;
};

// Single-line mode: the fewest screen widths on which the whole document
// fits one page of the screen's height between the margins, or 0 when 255
// widths are not enough. The compiler cuts that many slices; the editor
// wraps its lines at that width so that it shows what the card gets.
int singleLineScreenWidths(Document& doc, const QSize& screen, const QMargins& margins);

class BitmapPages {
public:
    // Lays the stored document out. False, with "请选择连续左移时先去除回车符"
    // told to the reporter, when a single line needs more than 255 screen
    // widths.
    bool layout(const QByteArray& content, const PageLayout& layout, CompileReporter& reporter);

    // Pages (page mode) or slices (single-line mode); at least 1.
    int count() const { return m_count; }

    // Draws page or slice `index` (from 0) into `page`, which must be a
    // width × height 32-bit image; it is filled black first.
    void draw(int index, QImage& page) const;

private:
    PageRenderer m_renderer;
    PageLayout m_layout;
    int m_count = 0;
    int m_offset = 0;        // rows the content moves down
    int m_lineHeight = 0;    // single-line mode: the line's height
};

}  // namespace lumivex
