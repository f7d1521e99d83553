#pragma once

// Times of day kept as text in the store (the power schedule's on and off
// times): written as "8:00:00", read back from that form or the system's
// own time formats.

#include <QString>
#include <QTime>

#include <optional>

namespace lumivex {

// "H:mm:ss", as the store keeps times of day.
QString storedTimeText(const QTime& time);
// The time in a stored text; nothing when it cannot be read.
std::optional<QTime> parseStoredTime(const QString& text);

}  // namespace lumivex
