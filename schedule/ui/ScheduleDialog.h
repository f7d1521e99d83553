#pragma once

// The schedule dialog of the editors' "播放时间段组": the days a window
// starts on, the window, the range of days and whether the program is
// exclusive (docs/schedules.md).

#include "schedule/Schedule.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QTimeEdit;

namespace lumivex {

class EditorContext;

class ScheduleDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the program's schedule; none means it always plays.
    ScheduleDialog(QWidget* parent, const std::optional<Schedule>& current);

    // What the operator chose once the dialog was accepted: none when the
    // program plays always.
    std::optional<Schedule> schedule() const;

    // OK: accepts a schedule that can hold, otherwise says why and stays.
    void tryAccept();
    // "不限时": the program plays always.
    void chooseAlways();

private:
    Schedule fields() const;
    void showFields(const Schedule& s);
    void updateEnabled();

    std::array<QCheckBox*, 7> m_days{};
    QCheckBox* m_window = nullptr;
    QTimeEdit* m_from = nullptr;
    QTimeEdit* m_to = nullptr;
    QLabel* m_nextDay = nullptr;
    QCheckBox* m_hasFirstDay = nullptr;
    QDateEdit* m_firstDay = nullptr;
    QCheckBox* m_hasLastDay = nullptr;
    QDateEdit* m_lastDay = nullptr;
    QCheckBox* m_exclusive = nullptr;
    bool m_always = false;
};

// "播放时间段组" of an editor: opens the dialog on the stored program,
// stores the choice and lets the tree show it. A program never saved has no
// schedule yet: the operator is asked to save it first.
void editProgramSchedule(QWidget* editor, EditorContext& context, qint64 programId);

// The editors' button, in the run's language.
QString scheduleButtonText();

}  // namespace lumivex
