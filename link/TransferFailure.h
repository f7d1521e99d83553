#pragma once

// Why a program transfer or an upload failed, as values for the result pane,
// the command line and the service: which block or chunk had no answer within how long, or the
// card did not take up the upload, or the port closed, or the device server
// went away, or the transfer was stopped; for uploads also what was wrong
// with the file or with the chunk size.

#include <QString>

namespace lumivex {

struct TransferFailure {
    enum class Kind {
        None,
        NoAnswer,          // no acknowledgement within the answer time
        PortClosed,        // the serial port closed (an adapter pulled out, the port closed meanwhile)
        NoPort,            // no port was open when the transfer began
        PeerGone,          // the device server closed or reset the connection
        Stopped,           // the program or the operator stopped the transfer
        // Uploads only:
        NoHandshake,       // the card did not answer the font or firmware request within `waitedMs`
        ChunkSizeRefused,  // the chunk size `chunkSize` is not within 1 .. `limit`
        TooManyChunks,     // `fileSize` bytes need more chunks of `chunkSize` than a chunk number holds
        FileUnreadable,    // `detail`: the file and why
        FileTooLarge,      // the file has more than `limit` bytes
        FileEmpty,
    };
    // What was on its way.
    enum class Subject { Program, Font, Firmware };

    Kind kind = Kind::None;
    int block = 0;           // the block or chunk that failed, from 1
    int blocks = 0;          // of how many
    int programNumber = -1;  // the number the card was to store it under
    int waitedMs = 0;        // the answer time that ran out
    Subject subject = Subject::Program;
    qint64 chunkSize = 0;
    qint64 limit = 0;
    qint64 fileSize = 0;
    QString detail{};

    bool failed() const { return kind != Kind::None; }
    // The operator's sentence is `transferFailureText` (words/LinkTexts.h).
};

}  // namespace lumivex
