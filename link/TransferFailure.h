#pragma once

// Why a program transfer failed, for the result pane and the command line:
// which block had no answer within how long, or the port closed, or the
// device server went away, or the transfer was stopped.

#include <QString>

namespace lumivex {

struct TransferFailure {
    enum class Kind {
        None,
        NoAnswer,    // no acknowledgement within the answer time
        PortClosed,  // the serial port closed (an adapter pulled out, the port closed meanwhile)
        PeerGone,    // the device server closed or reset the connection
        Stopped,     // the program or the operator stopped the transfer
    };
    Kind kind = Kind::None;
    int block = 0;           // the block that failed, from 1
    int blocks = 0;          // of how many
    int programNumber = -1;  // the number the card was to store it under
    int waitedMs = 0;        // the answer time that ran out

    bool failed() const { return kind != Kind::None; }
    // One sentence in the interface language (1 Simplified Chinese,
    // 2 Traditional Chinese, 3 English; anything else Simplified Chinese).
    QString text(int language) const;
};

}  // namespace lumivex
