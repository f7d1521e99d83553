#pragma once

// Where the commands write their files (-o PATH).
//
// "-" is standard output. A path that names a FIFO, a device or a socket is
// written directly, as any tool writes into such a file: replacing it would
// put a regular file in the place of the pipe or device. A regular file, new
// or existing, is written to a temporary file in its folder and renamed over
// it, so that a failure never leaves half a file.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lumivex::cli {

bool isStandardOutput(const QString& path);

// Writes the bytes; false with a message in the language of the run.
bool writeOutput(const QString& path, const QByteArray& bytes, QString* error);

// Makes the folder a command writes its files into; says why on stderr when
// it cannot.
bool makeOutputFolder(const QString& dir);

// The picture as the bytes of a PNG file.
QByteArray pngBytes(const QImage& image);

}  // namespace lumivex::cli
