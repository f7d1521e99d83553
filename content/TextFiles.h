#pragma once

// Plain-text files that operators load into a text program and save from it.

#include <QByteArray>
#include <QString>

namespace lumivex {

// The text of a file's bytes as decodeTextFile(bytes, false) reads it
// (UTF-8, or UTF-16 with a byte-order mark, else GBK, the code page such
// files were written in), with line ends (CR LF, LF or CR) made "\n".
QString decodeTextFile(const QByteArray& bytes);

// Reads a text file; false, with the reason, when it cannot be read.
bool readTextFile(const QString& path, QString* text, QString* error);

// Text as this platform's text files hold it: lines ("\n" or CR LF in the
// text) ended by CR LF in the system code page on Windows, by LF in UTF-8
// elsewhere.
QByteArray encodeTextFileForPlatform(const QString& text);

// Writes a text file as encodeTextFileForPlatform does; false, with the
// reason, when it cannot be written.
bool writeTextFile(const QString& path, const QString& text, QString* error);

}  // namespace lumivex
