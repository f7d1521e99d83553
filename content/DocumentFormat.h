#pragma once

// The stored form of a document: the `content` blob of a program and the
// editors' document files. Self-contained (pictures are embedded), with a
// versioned magic header and a checksum over the body; described in
// docs/document-format.md.

#include "content/Document.h"

#include <QByteArray>
#include <QTextCursor>

#include <memory>

namespace lumivex {

// Current version of the format written by saveDocument.
constexpr quint16 kDocumentFormatVersion = 1;

// Serialises the document. Runs or paragraphs that came in with formats of
// their own are first brought into the style sheet.
QByteArray saveDocument(Document& doc);

// Replaces the content, style sheet, background and margins of `doc` by the
// stored document. Data that is empty, truncated, damaged or not a document
// leaves `doc` as a new empty document and returns false; nothing of it is
// half loaded.
bool loadDocument(Document& doc, const QByteArray& data);

// Convenience: a new document read from `data` (empty when unreadable).
std::unique_ptr<Document> loadDocument(const QByteArray& data);

// A copy of the document, made through its stored form.
std::unique_ptr<Document> cloneDocument(Document& doc);

// The selected part of a document as a stored document of its own, with
// the styles and pictures it shows: what the editor puts on the clipboard.
QByteArray saveSelection(Document& doc, const QTextCursor& selection);

// Inserts a stored document at the cursor as one undoable step: its styles
// become equal styles of `doc`'s sheet (added where the sheet has none) and
// its pictures are added under new names. False, with nothing inserted,
// when `data` is not a document or its tables would nest deeper than a
// stored document may hold (8).
bool insertDocument(Document& doc, QTextCursor& cursor, const QByteArray& data);

// True when `data` starts with the format's magic bytes.
bool looksLikeDocument(const QByteArray& data);

}  // namespace lumivex
