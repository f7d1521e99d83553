#pragma once

// Reading and writing whole files, the one way every part of the program
// does it.
//
// Writes: a regular file, new or existing, is written to a temporary file
// beside it; the bytes are flushed, checked and synced to the disk before
// the temporary file replaces the old one, so a full disk or a failing
// device leaves the old file as it was and is reported (a buffered
// QSaveFile alone can report a commit whose last flush failed). A FIFO, a
// device or a socket is written where it is, never replaced.
//
// Reads: at most a given number of bytes, counted while reading, so a
// device or FIFO without an end (which has no size) is refused once it has
// given more than the bound, instead of filling the memory.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace lumivex::files {

// Why a write failed: the system's error number (ENOSPC, EACCES, ...; 0 when
// unknown) and the system's words for it.
struct WriteFailure {
    int code = 0;
    QString text;
};

// True for an existing path that is neither a regular file nor a folder.
bool isSpecialFile(const QString& path);

// Writes the bytes to the path as described above; false, with why, when
// any byte did not reach the file.
bool writeFileSafely(const QString& path, QByteArrayView bytes, WriteFailure* failure = nullptr);

enum class ReadFailure {
    None,
    Unreadable,  // missing, not allowed, or a read error
    TooLarge,    // more bytes than the bound
    NotRegular,  // a FIFO, device, socket or folder where a regular file was asked for
};

enum class FileKinds { Any, RegularOnly };

// The file's bytes, at most maxBytes of them; nothing, with why, when the
// file cannot be read, gives more than maxBytes, or (RegularOnly) is not a
// regular file. A FIFO is never opened when only regular files are read.
std::optional<QByteArray> readFileBounded(const QString& path, qint64 maxBytes, ReadFailure* why = nullptr,
                                          FileKinds kinds = FileKinds::Any);

// What the operator is told, in the language of the run: the file that
// could not be written and why ("the disk is full", ...), or the file that
// could not be read, was too large for its bound of maxBytes or was not a
// regular file.
QString writeFailureText(const QString& shownPath, const WriteFailure& failure);
QString readFailureText(const QString& path, ReadFailure why, qint64 maxBytes);

}  // namespace lumivex::files
