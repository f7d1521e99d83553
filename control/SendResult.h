#pragma once

// What a send to a sign gives back: how many programs and blocks went, how
// many the card acknowledged, which block of which program failed and why,
// how long it took, and for every acknowledged block the number the card
// stores it under and a hash of the frame it took, so a caller can keep a
// ledger of what each card holds.

#include "link/Choices.h"
#include "link/TransferFailure.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

namespace lumivex {

struct AcknowledgedBlock {
    int block = 0;            // its place in the stream, from 1
    qint64 programId = -1;    // the program it belongs to (-1 for a stream given whole)
    int programNumber = -1;   // byte 11 of the block: the number the card stores it under
    QByteArray hash;          // SHA-256 of the frame as written (without the slot's padding)
    int frameLength = 0;

    QString hashHex() const { return QString::fromLatin1(hash.toHex()); }
    bool operator==(const AcknowledgedBlock&) const = default;
};

struct SendResult {
    // How the request was taken.
    enum class Admission {
        Started,        // it ran (ok says how it ended)
        Queued,         // it waits for the operations before it (never in a finished result)
        Busy,           // refused: another operation held the link
        NothingToSend,  // the programs gave no blocks; nothing went on the wire
    };

    Admission admission = Admission::Started;
    bool ok = false;                 // every block acknowledged (and, for a send-all, the screen back on)
    SendMode mode = SendMode::One;
    QList<qint64> programIds;        // the programs that gave blocks, in the order sent
    int programs = 0;                // programIds.size()
    int blocks = 0;
    int acknowledged = 0;
    // Why not; failure.block is the failed block (from 1) and
    // failure.programNumber its number on the card.
    TransferFailure failure;
    qint64 failedProgramId = -1;     // the program of the failed block
    double seconds = 0;              // from the request to the end
    QList<AcknowledgedBlock> acknowledgedBlocks;

    bool refused() const { return admission == Admission::Busy; }
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::SendResult)
