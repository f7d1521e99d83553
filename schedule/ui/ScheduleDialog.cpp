/*
 * Lets the operator edit one program's play schedule in a modal dialog and stores the choice. The
 * constructor builds the widgets and fills them from the stored schedule through showFields().
 * updateEnabled() keeps the time and date editors and the next-day label in step with the check
 * boxes and the times. On OK, tryAccept() checks the schedule built by fields() and keeps the
 * dialog open if checkSchedule refuses it; "Always" accepts with no schedule.
 * editProgramSchedule() opens the dialog, then either sets or removes the program's schedule and
 * reports the program as saved only when the store accepted the change.
 */
#include "schedule/ui/ScheduleDialog.h"

#include "schedule/ScheduleTables.h"
#include "words/Messages.h"
#include "ui/DialogParts.h"
#include "ui/EditorContext.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"
#include "words/ScheduleTexts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace lumivex {

using messages::pick;

namespace {

// Index 0 is Monday and 6 is Sunday, the same order the dialog uses for its day boxes and the bits
// of Schedule::days; i must be in 0..6.
QString dayName(int i) {
    static const char16_t* const simplified[7] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                                  u"星期五", u"星期六", u"星期日"};
    static const char* const english[7] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    // Traditional Chinese writes the day names the same way.
    return pick(QString::fromUtf16(simplified[i]), QString::fromUtf16(simplified[i]), QLatin1String(english[i]));
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// Minutes since midnight, the unit Schedule::from and Schedule::to hold: 18:30 gives 18 * 60 + 30
// = 1110.
int minuteOf(const QTimeEdit* edit) { return edit->time().hour() * 60 + edit->time().minute(); }

}  // namespace

QString scheduleButtonText() {
    return pick(QStringLiteral("播放时间段组"), QStringLiteral("播放時間段組"), QStringLiteral("Play times"));
}

ScheduleDialog::ScheduleDialog(QWidget* parent, const std::optional<Schedule>& current) : QDialog(parent) {
    using dialog_parts::button;
    setObjectName(QStringLiteral("scheduleDialog"));
    setWindowTitle(scheduleButtonText());

    auto* daysGroup = new QGroupBox(pick(QStringLiteral("播放日 (时间段开始的日子)"),
                                         QStringLiteral("播放日 (時間段開始的日子)"),
                                         QStringLiteral("Days (on which the window starts)")),
                                    this);
    daysGroup->setObjectName(QStringLiteral("daysGroup"));
    auto* daysLayout = new QGridLayout(daysGroup);
    // Seven boxes in a grid of four columns: i / 4 and i % 4 put Monday to Thursday on row 0 and
    // Friday to Sunday on row 1.
    for (int i = 0; i < 7; ++i) {
        m_days[size_t(i)] = checkBox(daysGroup, QStringLiteral("day%1").arg(i + 1), dayName(i));
        daysLayout->addWidget(m_days[size_t(i)], i / 4, i % 4);
    }

    auto* timeGroup = new QGroupBox(pick(QStringLiteral("时间段"), QStringLiteral("時間段"), QStringLiteral("Window")),
                                    this);
    timeGroup->setObjectName(QStringLiteral("timeGroup"));
    m_window = checkBox(timeGroup, QStringLiteral("windowBox"),
                        pick(QStringLiteral("只在以下时间播放"), QStringLiteral("只在以下時間播放"),
                             QStringLiteral("Only between these times")));
    m_from = new QTimeEdit(timeGroup);
    m_from->setObjectName(QStringLiteral("fromTime"));
    m_from->setDisplayFormat(QStringLiteral("HH:mm"));
    m_to = new QTimeEdit(timeGroup);
    m_to->setObjectName(QStringLiteral("toTime"));
    m_to->setDisplayFormat(QStringLiteral("HH:mm"));
    m_nextDay = dialog_parts::label(timeGroup, "nextDayLabel",
                                    pick(QStringLiteral("(次日)"), QStringLiteral("(次日)"),
                                         QStringLiteral("(next day)")));
    auto* timeLayout = new QGridLayout(timeGroup);
    // The window box spans the four time columns; column 4 of row 1 is left for the next-day
    // label.
    timeLayout->addWidget(m_window, 0, 0, 1, 4);
    timeLayout->addWidget(dialog_parts::label(timeGroup, "fromLabel",
                                              pick(QStringLiteral("开始"), QStringLiteral("開始"), QStringLiteral("From"))),
                          1, 0);
    timeLayout->addWidget(m_from, 1, 1);
    timeLayout->addWidget(dialog_parts::label(timeGroup, "toLabel",
                                              pick(QStringLiteral("结束"), QStringLiteral("結束"), QStringLiteral("To"))),
                          1, 2);
    timeLayout->addWidget(m_to, 1, 3);
    timeLayout->addWidget(m_nextDay, 1, 4);

    auto* dateGroup = new QGroupBox(pick(QStringLiteral("日期范围"), QStringLiteral("日期範圍"),
                                         QStringLiteral("Dates")),
                                    this);
    dateGroup->setObjectName(QStringLiteral("dateGroup"));
    m_hasFirstDay = checkBox(dateGroup, QStringLiteral("firstDayBox"),
                             pick(QStringLiteral("开始日期"), QStringLiteral("開始日期"), QStringLiteral("First day")));
    m_hasLastDay = checkBox(dateGroup, QStringLiteral("lastDayBox"),
                            pick(QStringLiteral("结束日期"), QStringLiteral("結束日期"), QStringLiteral("Last day")));
    m_firstDay = new QDateEdit(QDate::currentDate(), dateGroup);
    m_firstDay->setObjectName(QStringLiteral("firstDay"));
    m_lastDay = new QDateEdit(QDate::currentDate(), dateGroup);
    m_lastDay->setObjectName(QStringLiteral("lastDay"));
    for (QDateEdit* d : {m_firstDay, m_lastDay}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    auto* dateLayout = new QGridLayout(dateGroup);
    dateLayout->addWidget(m_hasFirstDay, 0, 0);
    dateLayout->addWidget(m_firstDay, 0, 1);
    dateLayout->addWidget(m_hasLastDay, 1, 0);
    dateLayout->addWidget(m_lastDay, 1, 1);

    m_exclusive = checkBox(this, QStringLiteral("exclusiveBox"),
                           pick(QStringLiteral("独占 (播放时只播放独占节目)"), QStringLiteral("獨佔 (播放時只播放獨佔節目)"),
                                QStringLiteral("Exclusive (while it plays, only exclusive programs play)")));

    auto* always = button(this, "alwaysButton",
                          pick(QStringLiteral("不限时"), QStringLiteral("不限時"), QStringLiteral("Always")));
    auto* ok = button(this, "okButton", pick(QStringLiteral("确定"), QStringLiteral("確定"), QStringLiteral("OK")));
    auto* cancel = button(this, "cancelButton",
                          pick(QStringLiteral("取消"), QStringLiteral("取消"), QStringLiteral("Cancel")));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(always);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(daysGroup);
    layout->addWidget(timeGroup);
    layout->addWidget(dateGroup);
    layout->addWidget(m_exclusive);
    layout->addLayout(buttons);
    // The dialog's size follows its contents, so it grows and shrinks when the next-day label is
    // shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &ScheduleDialog::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(always, &QPushButton::clicked, this, &ScheduleDialog::chooseAlways);
    // Every control that updateEnabled() reads is connected here, so the editors and the next-day
    // label follow each change at once.
    for (QCheckBox* box : {m_window, m_hasFirstDay, m_hasLastDay}) {
        connect(box, &QCheckBox::toggled, this, &ScheduleDialog::updateEnabled);
    }
    connect(m_from, &QTimeEdit::timeChanged, this, &ScheduleDialog::updateEnabled);
    connect(m_to, &QTimeEdit::timeChanged, this, &ScheduleDialog::updateEnabled);

    // A program without a schedule opens on every day, the whole day.
    Schedule shown;
    // Without a stored schedule the time editors open on 08:00 to 18:00 as a starting suggestion;
    // the line after showFields() leaves the window box unchecked in that case.
    shown.from = 8 * 60;
    shown.to = 18 * 60;
    if (current) {
        shown = *current;
    }
    showFields(shown);
    // Runs after showFields(), which has already checked the box if the shown schedule has a
    // window; this sets it again from the stored schedule alone, so the default 08:00 to 18:00
    // never arrives checked.
    m_window->setChecked(current && current->hasWindow());
}

void ScheduleDialog::showFields(const Schedule& s) {
    for (int i = 0; i < 7; ++i) {
        m_days[size_t(i)]->setChecked(s.startsOn(i + 1));
    }
    m_window->setChecked(s.hasWindow());
    // With no window the time editors keep their previous times; fields() ignores them while the
    // box is unchecked.
    if (s.hasWindow()) {
        m_from->setTime(QTime(*s.from / 60, *s.from % 60));
        m_to->setTime(QTime(*s.to / 60, *s.to % 60));
    }
    m_hasFirstDay->setChecked(s.firstDay.has_value());
    m_hasLastDay->setChecked(s.lastDay.has_value());
    if (s.firstDay) {
        m_firstDay->setDate(*s.firstDay);
    }
    if (s.lastDay) {
        m_lastDay->setDate(*s.lastDay);
    }
    m_exclusive->setChecked(s.exclusive);
    updateEnabled();
}

void ScheduleDialog::updateEnabled() {
    m_from->setEnabled(m_window->isChecked());
    m_to->setEnabled(m_window->isChecked());
    // The label shows when the end comes before the start, meaning the window runs past midnight:
    // from 22:00 (1320) to 06:00 (360) shows it, 06:00 to 22:00 does not.
    m_nextDay->setVisible(m_window->isChecked() && minuteOf(m_to) < minuteOf(m_from));
    m_firstDay->setEnabled(m_hasFirstDay->isChecked());
    m_lastDay->setEnabled(m_hasLastDay->isChecked());
}

Schedule ScheduleDialog::fields() const {
    Schedule s;
    // Bit i is set for box i, so Monday and Wednesday give 1 | 4 = 5, and no checked day gives 0,
    // which checkSchedule() then judges.
    s.days = 0;
    for (int i = 0; i < 7; ++i) {
        if (m_days[size_t(i)]->isChecked()) {
            s.days |= 1 << i;
        }
    }
    // An unchecked window leaves from and to unset, so the schedule has no window whatever the
    // time editors show.
    if (m_window->isChecked()) {
        s.from = minuteOf(m_from);
        s.to = minuteOf(m_to);
    }
    if (m_hasFirstDay->isChecked()) {
        s.firstDay = m_firstDay->date();
    }
    if (m_hasLastDay->isChecked()) {
        s.lastDay = m_lastDay->date();
    }
    s.exclusive = m_exclusive->isChecked();
    return s;
}

std::optional<Schedule> ScheduleDialog::schedule() const {
    // Set only by the two accepting paths, so this is meaningful only after the dialog was
    // accepted.
    if (m_always) {
        return std::nullopt;
    }
    return fields();
}

void ScheduleDialog::tryAccept() {
    // The same check the store applies in schedules::set, so a refused schedule is caught here
    // with a warning and the dialog stays open for correction.
    const ScheduleProblem problem = checkSchedule(fields());
    if (problem != ScheduleProblem::None) {
        ui::warning(this, scheduleProblemText(problem));
        return;
    }
    // Reset because an earlier chooseAlways() could have set it on this dialog.
    m_always = false;
    accept();
}

void ScheduleDialog::chooseAlways() {
    m_always = true;
    accept();
}

void editProgramSchedule(QWidget* editor, EditorContext& context, qint64 programId) {
    // A negative id is a program not yet stored, so there is no row to attach a schedule to.
    if (programId < 0) {
        ui::information(editor, messages::saveFirst());
        return;
    }
    // Reading, setting and removing can all throw StoreError, including ScheduleRefused from set;
    // any of them ends with an error message and without programSaved().
    try {
        ScheduleDialog dialog(editor, schedules::forProgram(context.store(), programId));
        if (ui::execDialog(&dialog) != QDialog::Accepted) {
            return;
        }
        // An accepted dialog with no schedule means "Always": the stored schedule is removed
        // rather than set.
        if (const auto chosen = dialog.schedule()) {
            schedules::set(context.store(), programId, *chosen);
        } else {
            schedules::remove(context.store(), programId);
        }
    } catch (const StoreError& e) {
        ui::error(editor, storeErrorText(e));
        return;
    }
    // Reached only after the store was changed; cancelling or an error returns earlier.
    context.programSaved(programId, false);
}

}  // namespace lumivex
