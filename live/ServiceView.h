#pragma once

// What the command-line tool and the window ask a running service
// (service/StateFile.h finds it): its view of a sign's health.

#include "live/ScreenHealth.h"
#include "service/StateFile.h"

#include <QString>

#include <optional>

namespace lumivex {

// Why the service could not be asked, as a value; serviceQueryFailureText
// (words/LiveTexts.h) words it.
struct ServiceQueryFailure {
    enum class Kind {
        None,
        NoAnswer,    // no answer within the time: `detail`, the network's own words
        Error,       // an answer other than 200: `status` and the start of its `detail`
        Unreadable,  // a status that cannot be read
    };
    Kind kind = Kind::None;
    QString url;  // the service's address
    int status = 0;
    QString detail;
};

// GET /screens/{id}/status with the service's token; nothing, with the
// reason, when the service does not answer within `timeoutMs` or answers
// with an error.
std::optional<ScreenHealth> serviceScreenStatus(const service::RunningService& service, qint64 screen,
                                                ServiceQueryFailure* error, int timeoutMs = 5000);

}  // namespace lumivex
