#pragma once

// What the command-line tool asks a running service: where it listens (the
// state file it keeps in its data folder) and its view of a sign's health.

#include "live/ScreenHealth.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace lumivex {

struct ServiceAddress {
    QUrl http;          // "http://127.0.0.1:8080"
    QByteArray token;   // the bearer token of the data folder
};

// The service that serves `dataFolder`, when one runs (its state file names
// a process that is alive); nothing otherwise.
std::optional<ServiceAddress> findService(const QString& dataFolder);

// GET /screens/{id}/status; nothing, with the reason, when the service does
// not answer within `timeoutMs` or answers with an error.
std::optional<ScreenHealth> serviceScreenStatus(const ServiceAddress& service, qint64 screen, QString* error,
                                                int timeoutMs = 5000);

}  // namespace lumivex
