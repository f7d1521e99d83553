#pragma once

// The service's log: one line per event on standard error, so that the
// journal (or whoever started the service) keeps it. Under systemd the lines
// carry the syslog priority prefix that the journal reads; elsewhere they
// start with the UTC time. Secrets (the token) are never passed here.

#include <QString>

namespace lumivex::service {

enum class LogLevel { Error, Warning, Info, Debug };

void logEvent(LogLevel level, const QString& text);
inline void logInfo(const QString& text) { logEvent(LogLevel::Info, text); }
inline void logWarning(const QString& text) { logEvent(LogLevel::Warning, text); }
inline void logError(const QString& text) { logEvent(LogLevel::Error, text); }

// Puts a text from outside (a topic, a path, a name) into a log line on one
// line and of bounded length: control characters become "?".
QString loggable(const QString& text, int maxLength = 200);

}  // namespace lumivex::service
