#pragma once

// Bringing outside files into documents: document files, HTML (with its
// pictures embedded) and plain text.

#include "content/Document.h"

#include <QString>
#include <QStringList>

namespace lumivex {

// Text of a text file: UTF-8 (or UTF-16 with a byte-order mark) when the
// bytes are that, otherwise GBK, the code page these files are written in.
// For HTML the document's own charset declaration comes first.
QString decodeTextFile(const QByteArray& bytes, bool html);

// Replaces the content of `doc` by the HTML. Pictures named by a path or a
// file URL, relative to `baseFolder` or absolute, are embedded when they are
// regular files of at most kMaxHtmlPictureSize bytes in `baseFolder` or
// below it; any other picture is left out and named in `warnings`. Formats
// are brought into the document's style sheet.
void importHtml(Document& doc, const QString& html, const QString& baseFolder, QStringList* warnings = nullptr);

// Replaces the content of `doc` by the text, a paragraph for each line, in
// text style 0 and paragraph style 0. A final line break ends the last line.
void importPlainText(Document& doc, const QString& text);

// Largest file importDocumentFile reads: 4 MiB, far more text than the 201
// pages of a program can show.
constexpr qint64 kMaxImportFileSize = 4 * 1024 * 1024;
// Largest document file (the stored format, pictures embedded) it reads.
constexpr qint64 kMaxDocumentFileSize = 64 * 1024 * 1024;
// Largest picture file an HTML file may embed.
constexpr qint64 kMaxHtmlPictureSize = 16 * 1024 * 1024;

// Whether the bytes are text: no NUL byte (unless a byte-order mark says
// UTF-16 or UTF-32), and, decoded, no control characters other than TAB,
// line breaks and form feeds.
bool looksLikeText(const QByteArray& bytes);

// Reads a document file (the stored format, as the rich-text editor saves
// it), an .htm/.html file or a plain-text file into `doc`. False, with
// `error` set, when the file cannot be read, is larger than
// kMaxImportFileSize (kMaxDocumentFileSize for a document file; devices and
// pipes that never end included), is a damaged document or is not text.
bool importDocumentFile(Document& doc, const QString& path, QString* error, QStringList* warnings = nullptr);

}  // namespace lumivex
