#pragma once

// What the command-line tool and the window ask a running service
// (service/StateFile.h finds it): its view of a sign's health.

#include "live/ScreenHealth.h"
#include "service/StateFile.h"

#include <QString>

#include <optional>

namespace lumivex {

// GET /screens/{id}/status with the service's token; nothing, with the
// reason, when the service does not answer within `timeoutMs` or answers
// with an error.
std::optional<ScreenHealth> serviceScreenStatus(const service::RunningService& service, qint64 screen,
                                                QString* error, int timeoutMs = 5000);

}  // namespace lumivex
