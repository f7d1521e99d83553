#pragma once

// Lays a document out on pages of a screen's size and draws its pages.
// The document is laid out once per page size; drawing a page then draws
// only what lies on that page, so a long document costs in proportion to
// its length.

#include "content/Document.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPoint>

#include <memory>

class QPainter;
class QTextFrame;

namespace lumivex {

class PageRenderer {
public:
    PageRenderer();
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Forgets the document, the layout, the margins and the background.
    void reset();
    // Page margins in pixels; the content is laid out between them. A
    // negative margin moves the content past the page's edge.
    void setMargins(const QMargins& margins);
    const QMargins& margins() const { return m_margins; }

    // Clears the renderer and loads a stored document (empty when the data
    // is not a document; false then).
    bool load(const QByteArray& content);
    // Loads a copy of an open document.
    void load(Document& doc);

    // Lays the document out on pages of this size (the content area is the
    // page less the margins). Any earlier layout is replaced.
    void layout(int pageWidth, int pageHeight);
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }

    // Number of pages of the last layout (at least 1).
    int pageCount() const;
    // Height of the content on a page (0-based), margins not counted.
    int contentHeight(int page) const;

    // Colour the page is filled with before it is drawn; an invalid colour
    // leaves the surface as it is. Loading takes the document's background.
    void setBackground(const QColor& color) { m_background = color; }

    // Draws page `page` with its top-left corner at `offset`, showing at most
    // `height` rows of its content (counted from the top of the content).
    void drawPage(QPainter& painter, int page, const QPoint& offset, int height) const;

    const Document& document() const { return *m_doc; }

private:
    void prepare();

    std::unique_ptr<Document> m_doc;
    QMargins m_margins;
    QColor m_background;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_contentWidth = 1;
    int m_contentHeight = 1;
    // What lies on each page: the document's top-level paragraphs and
    // tables that reach into it, and how far down its content goes.
    struct Item {
        int block = -1;                // block number of a paragraph, or
        QTextFrame* frame = nullptr;   // a table
    };
    struct Page {
        qreal bottom = 0;  // page-relative
        int firstItem = -1;
        int lastItem = -1;
    };
    QList<Item> m_items;
    QList<Page> m_pages;
};

}  // namespace lumivex
