#pragma once

// The store's statements of schedules and alerts (tables `schedules` and
// `alerts`), in the manner of store/Tables.h: one function per statement,
// values bound by name, failures as StoreError.

#include "schedule/Plan.h"
#include "schedule/Schedule.h"
#include "store/Store.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace lumivex {

// A schedule that checkSchedule() refuses, offered to the store: nothing is
// stored. The front ends check before they store, and word the problem with
// scheduleProblemText (words/ScheduleTexts.h).
class ScheduleRefused : public StoreError {
public:
    ScheduleRefused(const QString& path, ScheduleProblem problem);
    ScheduleProblem problem() const { return m_problem; }

private:
    ScheduleProblem m_problem;
};

namespace schedules {
// The program's schedule; none when it always plays.
std::optional<Schedule> forProgram(Store& store, qint64 programId);
// Sets the program's schedule. A schedule checkSchedule() refuses is a
// ScheduleRefused and nothing is stored; a program that does not exist is
// Kind::ProgramGone.
void set(Store& store, qint64 programId, const Schedule& schedule);
// The program always plays again.
void remove(Store& store, qint64 programId);
// The scheduled programs of a screen, by program id.
QHash<qint64, Schedule> forScreen(Store& store, qint64 cardId);
// Every program of the screen with its schedule: the input of the plan.
QList<PlanProgram> planOf(Store& store, qint64 cardId);
}  // namespace schedules

// An emergency message on some screens until a time.
struct AlertRow {
    qint64 id = -1;
    QList<qint64> screens;
    QString text;
    qint64 starts = 0;  // seconds since 1970 UTC
    qint64 ends = 0;
    bool ended = false;
};

namespace alerts {
// Stores a new alert and returns its id.
qint64 insert(Store& store, const AlertRow& row);
std::optional<AlertRow> byId(Store& store, qint64 id);
// The alerts not ended yet, oldest first.
QList<AlertRow> open(Store& store);
// Marks the alert ended; Kind::Failed when there is no such alert.
void markEnded(Store& store, qint64 id);
}  // namespace alerts

}  // namespace lumivex
