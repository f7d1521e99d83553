#pragma once

// The operator's words for schedules, in the language of the run
// (words/Messages.h).

#include "schedule/Schedule.h"

#include <QString>

namespace lumivex {

// The problem checkSchedule found, as a sentence.
QString scheduleProblemText(ScheduleProblem problem);

// One line: the days, the window, the dates and the exclusive mark
// ("周一至周五 07:00-10:30").
QString describeSchedule(const Schedule& schedule);

}  // namespace lumivex
