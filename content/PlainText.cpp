/*
 * Flattens a document into lines of plain text and encodes text as GBK. collect walks the frame
 * tree in document order. It reads tables row by row and cell by cell, descends into other frames,
 * splits paragraphs at line breaks, and skips the empty paragraphs that only hold a table's place.
 * plainText joins the lines with CR LF. encodeGbk first tries the whole text, and on failure
 * encodes it again one character at a time.
 */
#include "content/PlainText.h"

#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace lumivex {

namespace {

bool isTable(const QTextFrame::iterator& it) { return !it.atEnd() && qobject_cast<QTextTable*>(it.currentFrame()); }

void appendBlockText(QStringList& lines, const QTextBlock& b) {
    QString text = b.text();
    // Pictures are held as object replacement characters and give no text; no-break spaces become
    // plain spaces.
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    // A line break inside a paragraph starts a new line of its own.
    lines.append(text.split(QChar::LineSeparator));
}

void collect(QStringList& lines, QTextFrame::iterator it) {
    // A default iterator cannot be asked about, so havePrevious says whether `previous` is set
    // yet.
    QTextFrame::iterator previous;
    bool havePrevious = false;
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(f)) {
                for (int r = 0; r < t->rows(); ++r) {
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        // A merged cell is returned at every position it covers. It is collected
                        // only at its own top-left position, so its text appears once.
                        if (cell.row() == r && cell.column() == c) {
                            collect(lines, cell.begin());
                        }
                    }
                }
            } else {
                collect(lines, f->begin());
            }
            // A frame is also recorded as the previous item, so the paragraph after a table can
            // see that table.
            previous = it;
            havePrevious = true;
            continue;
        }
        const QTextBlock b = it.currentBlock();
        QTextFrame::iterator next = it;
        ++next;
        // Tables always sit between two paragraphs; the empty ones that
        // only hold a table's place are not lines of the text.
        const bool placeHolder = b.length() <= 1 && !Document::isSeparator(b.blockFormat()) &&
                                 (isTable(next) || (havePrevious && isTable(previous)));
        if (!placeHolder) {
            appendBlockText(lines, b);
        }
        previous = it;
        havePrevious = true;
    }
}

}  // namespace

QString plainText(const Document& doc) {
    QStringList lines;
    collect(lines, doc.textDocument()->rootFrame()->begin());
    return lines.join(QStringLiteral("\r\n"));
}

QByteArray encodeGbk(const QString& text, QString* unencodable) {
    // Stateless, so each call encodes its text on its own, with nothing carried over from an
    // earlier call.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray out = encoder.encode(text);
    if (!encoder.hasError()) {
        return out;
    }
    // Encode character by character so that each one GBK lacks gives
    // exactly one "?".
    out.clear();
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character. An emoji that GBK lacks therefore gives one "?", not
        // two.
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        QStringEncoder one("GBK", QStringConverter::Flag::Stateless);
        const QByteArray b = one.encode(QStringView(text).mid(i, len));
        // An empty result is also a failure, so no character is dropped without a mark.
        if (one.hasError() || b.isEmpty()) {
            out.append('?');
            const QString c = text.mid(i, len);
            // Each unencodable character is listed once, at the place where it first occurs.
            if (unencodable && !unencodable->contains(c)) {
                unencodable->append(c);
            }
        } else {
            out.append(b);
        }
        i += len;
    }
    return out;
}

QByteArray exportPlainTextGbk(const Document& doc) { return encodeGbk(plainText(doc)); }

}  // namespace lumivex
