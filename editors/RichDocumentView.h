#pragma once

// The document area of the rich-text editor: the program's document on
// black, wrapped at the width the screen leaves between the margins, with
// the page (or slice) boundaries marked and the content aligned vertically
// as the program shows it. Holding Ctrl while moving the mouse drags the
// editor window. Copy and paste keep styles and pictures whole.

#include "content/Document.h"

#include <QMargins>
#include <QPoint>
#include <QTextEdit>

namespace lumivex {

class RichDocumentView : public QTextEdit {
    Q_OBJECT
public:
    RichDocumentView(Document& doc, QWidget* parent = nullptr);

    // Page size, margins and vertical alignment (0 top, 1 centre, 2 bottom)
    // of the program.
    void setPageLayout(const QSize& screen, const QMargins& margins, int valign);
    // The document on one line: no wrapping, and Enter adds no paragraph.
    void setSingleLine(bool on);
    bool singleLine() const { return m_singleLine; }

    // Rows above the content that the vertical alignment adds.
    int alignmentOffset() const { return m_alignmentOffset; }

    static constexpr const char* kClipboardFormat = "application/x-lumivex-document";

signals:
    // Enter was pressed in single-line mode and added nothing.
    void paragraphRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void updateLayout();
    QWidget* movedWindow() const;
    // Single-line mode: how many screen widths the line takes on the card.
    int singleLineWidths();

    Document& m_doc;
    QSize m_screen{128, 32};
    QMargins m_margins;
    int m_valign = 1;
    bool m_singleLine = false;
    int m_alignmentOffset = 0;
    QPoint m_dragFrom;
    bool m_dragging = false;
    // The last count of screen widths and what it was counted for.
    int m_widths = 0;
    int m_widthsRevision = -1;
    QSize m_widthsScreen;
    QMargins m_widthsMargins;
};

}  // namespace lumivex
