#pragma once

// Reading the command line's arguments of card commands, shared by the
// commands' verbs: numbers in a range, clock times, brightness periods,
// power groups, ASCII digits and code characters, and the fields of the
// printouts.

#include "link/CardCommands.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace lumivex::verbs {

// A whole number from min to max, nothing otherwise.
std::optional<int> number(const QString& text, int min, int max);
// The number when it is a multiple of `step`, nothing otherwise.
std::optional<int> stepped(std::optional<int> value, int step);
// "HH:MM" (hour 0-23, minute 0-59).
std::optional<std::pair<int, int>> clockTime(const QString& text);
// fixed LEVEL | auto | schedule (HH:MM=LEVEL | -)... (up to four periods in
// period order; missing ones unchecked); nothing with the usage error.
std::optional<BrightnessSchedule> brightness(const QStringList& arguments, QString* error);
// "HH:MM-HH:MM" (power on, power off) or "-" for an unchecked group.
std::optional<PowerSchedule::Group> powerGroup(const QString& text);
// off | on GROUP1 GROUP2 (each HH:MM-HH:MM or -). Nothing when the arguments
// are not of that form; `error` then names a malformed group and stays
// empty for any other shape.
std::optional<PowerSchedule> powerSchedule(const QStringList& arguments, QString* error);
// One ASCII digit from min to max, given as text ("0" .. "9").
std::optional<int> digit(const QString& text, int min, int max);
// A code character of an effect or border list.
std::optional<char> code(const QString& text);

// "07"
QString twoDigits(int v);
// "1" or "0"
QString flag(bool on);

}  // namespace lumivex::verbs
