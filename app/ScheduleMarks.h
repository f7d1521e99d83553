#pragma once

// The tree's mark of a scheduled program: a small clock before its label
// and its play times as the tooltip.

#include "schedule/Schedule.h"

#include <QIcon>
#include <QString>

#include <optional>

namespace lumivex {

struct ScheduleMark {
    QIcon icon;       // null for a program that always plays
    QString tooltip;  // empty for a program that always plays
};

ScheduleMark scheduleMark(const std::optional<Schedule>& schedule);

}  // namespace lumivex
