#pragma once

// What running one card command gives back: whether the card answered, and
// the answer with its typed values.

#include "link/CardAnswer.h"
#include "link/CardCommands.h"

#include <QMetaType>
#include <QString>

namespace lumivex {

struct CommandResult {
    enum class Outcome {
        Answered,  // the card answered the command
        Refused,   // the card answered that it did not carry it out (a display command without its sub-command)
        TimedOut,  // no answer within the time
        LinkLost,  // the connection broke while waiting (lostReason says how)
        NotOpen,   // the link was not open; nothing was sent
        Busy,      // another operation held the link and the call asked to be refused
        Stopped,   // the session was stopped before the answer came (or before the command went)
    };

    Outcome outcome = Outcome::TimedOut;
    CardCommand command;
    CardAnswer answer;      // meaningful for Answered and Refused
    int waitedMs = 0;       // the answer time
    QString lostReason;     // LinkLost: the transport's words

    bool answered() const { return outcome == Outcome::Answered; }
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::CommandResult)
