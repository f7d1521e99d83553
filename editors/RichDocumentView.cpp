#include "editors/RichDocumentView.h"

#include "content/BitmapPages.h"
#include "content/DocumentFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <memory>

namespace lumivex {

RichDocumentView::RichDocumentView(Document& doc, QWidget* parent) : QTextEdit(parent), m_doc(doc) {
    setObjectName(QStringLiteral("rve"));
    setDocument(doc.textDocument());
    setAcceptRichText(true);
    setToolTip(QStringLiteral("按CTRL拖动"));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::Text, QColor(doc.styles().text(0).color));
    setPalette(p);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The caret must show on black.
    setCursorWidth(2);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateLayout(); });
    updateLayout();
}

void RichDocumentView::setPageLayout(const QSize& screen, const QMargins& margins, int valign) {
    m_screen = screen;
    m_margins = margins;
    m_valign = valign;
    updateLayout();
}

void RichDocumentView::setSingleLine(bool on) {
    m_singleLine = on;
    updateLayout();
}

void RichDocumentView::updateLayout() {
    // Lines break where the card's pages break them: at the width the
    // screen leaves between the margins.
    const int contentWidth = std::max(1, m_screen.width() - m_margins.left() - m_margins.right());
    const int pageHeight = std::max(1, m_screen.height() - m_margins.top() - m_margins.bottom());
    QTextDocument* d = document();
    if (m_singleLine) {
        // The line as the card gets it: the compiler takes the fewest screen
        // widths on which the text fits the screen's height, wrapping it
        // there; the document area wraps at the same width.
        const int widths = singleLineWidths();
        const int wrapWidth = std::max(1, widths * m_screen.width() - m_margins.left() - m_margins.right());
        if (widths == 0) {
            if (lineWrapMode() != NoWrap) {
                setLineWrapMode(NoWrap);
            }
        } else if (lineWrapMode() != FixedPixelWidth || lineWrapColumnOrWidth() != wrapWidth) {
            setLineWrapMode(FixedPixelWidth);
            setLineWrapColumnOrWidth(wrapWidth);
        }
        if (d->pageSize().height() > 0) {
            d->setPageSize(QSizeF(d->pageSize().width(), -1));
        }
    } else {
        if (lineWrapMode() != FixedPixelWidth || lineWrapColumnOrWidth() != contentWidth) {
            setLineWrapMode(FixedPixelWidth);
            setLineWrapColumnOrWidth(contentWidth);
        }
        // Pages break where the card's pages break: the same layout as the
        // page renderer's, a line or table row that would cross the bottom
        // of a page starting the next one.
        if (d->pageSize() != QSizeF(contentWidth, pageHeight)) {
            d->setPageSize(QSizeF(contentWidth, pageHeight));
        }
    }
    // Glyphs as the LEDs show them: without grey edges.
    if (!(d->defaultFont().styleStrategy() & QFont::NoAntialias)) {
        QFont f = d->defaultFont();
        f.setStyleStrategy(QFont::NoAntialias);
        d->setDefaultFont(f);
    }
    const int top = std::max(0, m_margins.top());
    const qreal docHeight = document()->documentLayout()->documentSize().height();
    // The document starts at the top of the area; a content shorter than a
    // page sits in its page as the card's vertical alignment puts it.
    const int available = pageHeight;
    int offset = 0;
    if (docHeight < available) {
        const int free = available - int(std::ceil(docHeight));
        offset = m_valign == 1 ? free / 2 : m_valign == 2 ? free : 0;
    }
    m_alignmentOffset = offset;
    const QMargins wanted(std::max(0, m_margins.left()), top + offset, 0, std::max(0, m_margins.bottom()));
    if (viewportMargins() != wanted) {
        setViewportMargins(wanted);
    }
    viewport()->update();
}

int RichDocumentView::singleLineWidths() {
    // Laid out again only when the text, the screen or the margins changed.
    const int revision = document()->revision();
    if (m_widthsRevision != revision || m_widthsScreen != m_screen || m_widthsMargins != m_margins) {
        m_widthsRevision = revision;
        m_widthsScreen = m_screen;
        m_widthsMargins = m_margins;
        m_widths = m_screen.isEmpty() ? 0 : singleLineScreenWidths(m_doc, m_screen, m_margins);
    }
    return m_widths;
}

void RichDocumentView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    updateLayout();
}

void RichDocumentView::keyPressEvent(QKeyEvent* event) {
    if (m_singleLine && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        emit paragraphRefused();
        return;
    }
    // In a table, Tab and Shift+Tab go from cell to cell.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QTextCursor c = textCursor();
        if (QTextTable* table = c.currentTable()) {
            const QTextTableCell cell = table->cellAt(c);
            const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
            int index = cell.row() * table->columns() + cell.column();
            const int count = table->rows() * table->columns();
            // The next (previous) grid position where a cell begins.
            for (index += back ? -1 : 1; index >= 0 && index < count; index += back ? -1 : 1) {
                const QTextTableCell next = table->cellAt(index / table->columns(), index % table->columns());
                if (next.row() == index / table->columns() && next.column() == index % table->columns()) {
                    setTextCursor(next.lastCursorPosition());
                    break;
                }
            }
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

QWidget* RichDocumentView::movedWindow() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w) || w->isWindow()) {
            return w;
        }
    }
    return nullptr;
}

void RichDocumentView::mousePressEvent(QMouseEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        m_dragFrom = event->globalPosition().toPoint();
        m_dragging = true;
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void RichDocumentView::mouseMoveEvent(QMouseEvent* event) {
    // Moving the mouse with Ctrl held drags the editor window, button or not.
    if (event->modifiers() & Qt::ControlModifier) {
        const QPoint now = event->globalPosition().toPoint();
        if (!m_dragging) {
            m_dragFrom = now;
            m_dragging = true;
        }
        if (QWidget* w = movedWindow()) {
            w->move(w->pos() + now - m_dragFrom);
        }
        m_dragFrom = now;
        event->accept();
        return;
    }
    m_dragging = false;
    QTextEdit::mouseMoveEvent(event);
}

void RichDocumentView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    // Where the card's pages (or slices) meet.
    QPainter p(viewport());
    QPen pen(QColor(90, 90, 90));
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    const QSizeF size = document()->documentLayout()->documentSize();
    if (m_singleLine) {
        for (int x = m_screen.width() - m_margins.left(); x < size.width(); x += std::max(1, m_screen.width())) {
            p.drawLine(x - dx, 0, x - dx, viewport()->height());
        }
        return;
    }
    const int pageHeight = m_screen.height() - m_margins.top() - m_margins.bottom();
    const int width = std::max(1, m_screen.width() - m_margins.left() - m_margins.right());
    // The screen's right edge, and the bottom of each page.
    p.drawLine(width - dx, 0, width - dx, viewport()->height());
    if (pageHeight > 0) {
        for (int y = pageHeight; y < size.height(); y += pageHeight) {
            p.drawLine(-dx, y - dy, width - dx, y - dy);
        }
    }
}

QMimeData* RichDocumentView::createMimeDataFromSelection() const {
    // Qt's own data lists only its own formats: ours goes into a copy.
    std::unique_ptr<QMimeData> own(QTextEdit::createMimeDataFromSelection());
    auto* data = new QMimeData;
    data->setText(own->text());
    data->setHtml(own->html());
    data->setData(QString::fromLatin1(kClipboardFormat), saveSelection(m_doc, textCursor()));
    return data;
}

bool RichDocumentView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(QString::fromLatin1(kClipboardFormat)) || source->hasImage() ||
           QTextEdit::canInsertFromMimeData(source);
}

void RichDocumentView::insertFromMimeData(const QMimeData* source) {
    QTextCursor c = textCursor();
    if (source->hasFormat(QString::fromLatin1(kClipboardFormat))) {
        if (!insertDocument(m_doc, c, source->data(QString::fromLatin1(kClipboardFormat)))) {
            // Refused (tables too deep): the text alone.
            m_doc.insertText(c, source->text());
        }
        setTextCursor(c);
        return;
    }
    if (source->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(source->imageData());
        if (!picture.isNull()) {
            m_doc.insertPicture(c, picture);
            setTextCursor(c);
            return;
        }
    }
    // Text from elsewhere comes in with its own formats; it joins the
    // style sheet at once.
    c.beginEditBlock();
    QTextEdit::insertFromMimeData(source);
    m_doc.adoptForeignFormats();
    c.endEditBlock();
}

}  // namespace lumivex
