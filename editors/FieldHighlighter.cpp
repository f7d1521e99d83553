/*
 * Paints each field that findFields reports in a block: escapes on a grey background, other fields
 * on blue with an underline. The highlighter runs again on a block whenever its text changes, so
 * the marks follow the typing.
 */
#include "editors/FieldHighlighter.h"

#include "content/Fields.h"

namespace lumivex {

FieldHighlighter::FieldHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    setObjectName(QStringLiteral("fieldHighlighter"));
}

void FieldHighlighter::highlightBlock(const QString& text) {
    for (const FieldToken& f : findFields(text)) {
        // Laid over the character's own format: its colour and font stay.
        QTextCharFormat format;
        if (f.kind == FieldToken::Kind::Escape) {
            format.setBackground(QColor(70, 70, 70));
        } else {
            format.setBackground(QColor(30, 60, 130));
            format.setFontUnderline(true);
        }
        setFormat(int(f.start), int(f.length), format);
    }
}

}  // namespace lumivex
