#pragma once

// The card console's arguments as operators type them, shared by
// `lumivex-cli card` / `encode` and the service's command endpoints and
// topics: levels and numbers, "HH:MM" times, brightness periods
// "HH:MM=LEVEL" and power groups "HH:MM-HH:MM" ("-" leaves one unchecked).

#include "link/CardCommands.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace lumivex::console {

// A whole number from min to max, nothing otherwise.
std::optional<int> number(const QString& text, int min, int max);
// "HH:MM" (hour 0-23, minute 0-59).
std::optional<std::pair<int, int>> clockTime(const QString& text);
// "HH:MM=LEVEL" or "-" for an unchecked period.
std::optional<ScheduleEntry> period(const QString& text);
// fixed LEVEL | auto | schedule (HH:MM=LEVEL | -)... (up to four periods in
// period order; missing ones unchecked).
std::optional<BrightnessSchedule> brightness(const QStringList& a, QString* error);
// "HH:MM-HH:MM" (power on, power off) or "-" for an unchecked group.
std::optional<PowerSchedule::Group> powerGroup(const QString& text);
// off | on GROUP1 GROUP2 (each HH:MM-HH:MM or -).
std::optional<PowerSchedule> powerSchedule(const QStringList& a, QString* error);

}  // namespace lumivex::console
