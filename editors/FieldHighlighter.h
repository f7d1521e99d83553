#pragma once

// Marks the fields of a text program ({var:...}, {date:...}, {time:...} and
// "{{") where the operator types them: the text stays as typed, with a
// background, so a field reads as one part that the sign replaces. Only the
// view changes; the document and what is saved do not.

#include <QSyntaxHighlighter>

namespace lumivex {

class FieldHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit FieldHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

}  // namespace lumivex
