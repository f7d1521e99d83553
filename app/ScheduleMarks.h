#pragma once

// The tree's mark of a scheduled program: a small clock before its label
// and its play times as the tooltip.

#include "schedule/Schedule.h"

#include <optional>

class QTreeWidgetItem;

namespace lumivex {

// Marks the program's node, or clears the mark of a program that always plays.
void markSchedule(QTreeWidgetItem* node, const std::optional<Schedule>& schedule);

}  // namespace lumivex
