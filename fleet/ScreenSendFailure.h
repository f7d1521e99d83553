#pragma once

// Why a send to one screen failed, as a value: the link that could not be
// had, the transfer's failure, a deletion the card did not confirm, ... The
// operator's sentence for it is screenSendFailureText (words/FleetTexts.h).

#include "control/LinkFailure.h"
#include "link/TransferFailure.h"
#include "store/Store.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace lumivex {

struct ScreenSendFailure {
    enum class Kind {
        None,
        LinkNotOpened,       // the screen's link could not be had: `link`
        ProgramLinkClosed,   // the program's link, which the screen uses, is not open
        StoreFailed,         // the store failed: `storeError`
        Transfer,            // the transfer failed or was stopped: `transfer`
        Busy,                // the link was busy and the send was refused
        LinkLost,            // the connection broke: `lostReason`, the system's words
        DeletionUnanswered,  // deleting `first` .. `last` had no answer within `waitedMs`
    };

    Kind kind = Kind::None;
    LinkFailure link;
    std::optional<StoreError> storeError;
    TransferFailure transfer;
    QString lostReason;
    int first = 0;
    int last = 0;
    int waitedMs = 0;

    bool isNone() const { return kind == Kind::None; }

    static ScreenSendFailure linkNotOpened(const LinkFailure& link) {
        ScreenSendFailure f;
        f.kind = Kind::LinkNotOpened;
        f.link = link;
        return f;
    }
    static ScreenSendFailure programLinkClosed() {
        ScreenSendFailure f;
        f.kind = Kind::ProgramLinkClosed;
        return f;
    }
    static ScreenSendFailure store(const StoreError& error) {
        ScreenSendFailure f;
        f.kind = Kind::StoreFailed;
        f.storeError = error;
        return f;
    }
    static ScreenSendFailure transferFailed(const TransferFailure& transfer) {
        ScreenSendFailure f;
        f.kind = Kind::Transfer;
        f.transfer = transfer;
        return f;
    }
    static ScreenSendFailure stopped() {
        TransferFailure why;
        why.kind = TransferFailure::Kind::Stopped;
        return transferFailed(why);
    }
    static ScreenSendFailure busy() {
        ScreenSendFailure f;
        f.kind = Kind::Busy;
        return f;
    }
    static ScreenSendFailure linkLost(const QString& reason) {
        ScreenSendFailure f;
        f.kind = Kind::LinkLost;
        f.lostReason = reason;
        return f;
    }
    static ScreenSendFailure deletionUnanswered(int first, int last, int waitedMs) {
        ScreenSendFailure f;
        f.kind = Kind::DeletionUnanswered;
        f.first = first;
        f.last = last;
        f.waitedMs = waitedMs;
        return f;
    }
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::ScreenSendFailure)
