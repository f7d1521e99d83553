#pragma once

// The document as plain text: what a text program sends to the card.

#include "content/Document.h"

#include <QByteArray>
#include <QString>

namespace lumivex {

// The characters of the document in order, with CR LF before every
// paragraph or line break after the first line and nothing after the last.
// Pictures give no characters; a separator line is an empty line.
QString plainText(const Document& doc);

// Text in GBK (code page 936). A character that GBK cannot encode becomes
// "?" (one for each such character, not dropped); `unencodable`, when
// given, receives each such character once, in the order they first occur.
QByteArray encodeGbk(const QString& text, QString* unencodable = nullptr);

// plainText in GBK.
QByteArray exportPlainTextGbk(const Document& doc);

}  // namespace lumivex
