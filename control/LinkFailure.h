#pragma once

// Why the link asked for (a port, or the one that reaches a screen) is not
// there, as a value; the operator's sentence for it is linkFailureText
// (words/LinkTexts.h).

#include "link/EndpointRefusal.h"
#include "store/LockHolder.h"
#include "store/Store.h"

#include <QString>

#include <optional>

namespace lumivex {

struct LinkFailure {
    enum class Kind {
        None,
        NotOpened,    // the port names nothing or does not open: `refusal` says why
        Held,         // another program holds the link: `holder`
        StoreFailed,  // the screen's link could not be read: `storeError`
    };

    Kind kind = Kind::None;
    QString port;                // the port asked for
    bool screenOwnLink = false;  // the port is a screen's own link (named in the sentence)
    EndpointRefusal refusal;
    LockHolder holder;
    std::optional<StoreError> storeError;

    bool isNone() const { return kind == Kind::None; }

    static LinkFailure notOpened(const QString& port, const EndpointRefusal& refusal) {
        LinkFailure f;
        f.kind = Kind::NotOpened;
        f.port = port;
        f.refusal = refusal;
        return f;
    }
    static LinkFailure held(const QString& port, const LockHolder& holder) {
        LinkFailure f;
        f.kind = Kind::Held;
        f.port = port;
        f.holder = holder;
        return f;
    }
    static LinkFailure store(const StoreError& error) {
        LinkFailure f;
        f.kind = Kind::StoreFailed;
        f.storeError = error;
        return f;
    }
};

}  // namespace lumivex
