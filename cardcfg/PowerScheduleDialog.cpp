/*
 * Edits and sends one screen's automatic power-off schedule. openFor looks up the screen's row,
 * loadFields copies it into the mode radios and into each group's check box and time fields, and
 * the dialog runs modally. sendSchedule turns the fields into a PowerSchedule, asks
 * powerScheduleCommand for the card command and sends it through the console, marking the send
 * button until the answer comes. Every close goes through done, and done saves the fields only
 * when the same builder accepts the schedule. m_screenId links openFor to save.
 */
#include "cardcfg/PowerScheduleDialog.h"

#include "link/ui/AnswerMark.h"
#include "link/commands/CommandTable.h"
#include "control/CardConsole.h"
#include "store/StoredTime.h"
#include "store/Tables.h"
#include "ui/DialogParts.h"
#include "ui/Shell.h"
#include "ui/Ui.h"
#include "words/LinkTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace lumivex {

using dialog_parts::button;
using dialog_parts::label;

PowerScheduleDialog::PowerScheduleDialog(Store& store, CardConsole& console, Shell& shell, QWidget* parent)
    : QDialog(parent), m_store(store), m_console(console), m_shell(shell) {
    setObjectName(QStringLiteral("Tautodownf"));
    setWindowTitle(QStringLiteral("自动关机设置"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    noPowerOffButton = new QRadioButton(QStringLiteral("不自动关机"), this);
    noPowerOffButton->setObjectName(QStringLiteral("RzRadioButton1"));
    automaticPowerOffButton = new QRadioButton(QStringLiteral("自动关机"), this);
    automaticPowerOffButton->setObjectName(QStringLiteral("RzRadioButton2"));
    auto* modes = new QButtonGroup(this);
    modes->addButton(noPowerOffButton);
    modes->addButton(automaticPowerOffButton);
    // The dialog starts with no automatic power-off, so modeChosen at the end of the constructor
    // disables the group panel.
    noPowerOffButton->setChecked(true);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(noPowerOffButton);
    modeRow->addWidget(automaticPowerOffButton);
    modeRow->addStretch();
    layout->addLayout(modeRow);

    groupPanel = new QWidget(this);
    groupPanel->setObjectName(QStringLiteral("RzPanel1"));
    auto* grid = new QGridLayout(groupPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* box;
        const char* text;
        const char* onLabel;
        const char* on;
        const char* offLabel;
        const char* off;
        QTime onTime;
        QTime offTime;
    } defaults[] = {{"RzCheckBox6", "第一组", "RzLabel35", "RzDateTimePicker1", "RzLabel38", "RzDateTimePicker2",
                     QTime(8, 0), QTime(12, 0)},
                    {"RzCheckBox5", "第二组", "RzLabel37", "RzDateTimePicker3", "RzLabel39", "RzDateTimePicker4",
                     QTime(14, 0), QTime(22, 0)}};
    for (int g = 0; g < 2; ++g) {
        Group& group = groups[std::size_t(g)];
        group.box = new QCheckBox(QString::fromUtf8(defaults[g].text), groupPanel);
        group.box->setObjectName(QString::fromUtf8(defaults[g].box));
        group.box->setChecked(true);
        auto timeEdit = [&](const char* name, QTime value) {
            auto* e = new QTimeEdit(value, groupPanel);
            ui::typeableTimeField(e);
            e->setObjectName(QString::fromUtf8(name));
            e->setDisplayFormat(QStringLiteral("HH:mm"));
            return e;
        };
        group.on = timeEdit(defaults[g].on, defaults[g].onTime);
        group.off = timeEdit(defaults[g].off, defaults[g].offTime);
        grid->addWidget(group.box, g, 0);
        grid->addWidget(label(groupPanel, defaults[g].onLabel, QStringLiteral("开机时间")), g, 1);
        grid->addWidget(group.on, g, 2);
        grid->addWidget(label(groupPanel, defaults[g].offLabel, QStringLiteral("关机时间")), g, 3);
        grid->addWidget(group.off, g, 4);
        // A group's box enables its two times, at once when clicked.
        auto enable = [group](bool on) {
            group.on->setEnabled(on);
            group.off->setEnabled(on);
        };
        // toggled fires only on a change, so the boxes start checked with their times enabled.
        connect(group.box, &QCheckBox::toggled, this, enable);
    }
    layout->addWidget(groupPanel);
    layout->addWidget(label(this, "RzLabel40", QStringLiteral("（自动关机1分钟左右检测一次，因此可能稍有误差）")));

    sendButton = button(this, "RzBitBtn13", QStringLiteral("发送"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sendButton);
    layout->addLayout(buttons);

    m_sendMark = new AnswerMark(sendButton, console.events(), commands::powerSchedule());
    connect(sendButton, &QPushButton::clicked, this, &PowerScheduleDialog::sendSchedule);
    // buttonToggled fires for the button that loses the check as well as the one that gains it.
    // modeChosen reads the current state, so either call ends in the right state.
    connect(modes, &QButtonGroup::buttonToggled, this, &PowerScheduleDialog::modeChosen);
    modeChosen();
}

void PowerScheduleDialog::modeChosen() { groupPanel->setEnabled(automaticPowerOffButton->isChecked()); }

void PowerScheduleDialog::openFor(qint64 screenId) {
    const std::optional<CardRow> row = screens::byId(m_store, screenId);
    if (!row) {
        return;
    }
    m_screenId = screenId;
    setWindowTitle(QStringLiteral("ShutDown ") + row->card);
    // The fields are loaded before the dialog runs, so it never shows the previous screen's
    // values.
    loadFields(*row);
    ui::execDialog(this);
}

void PowerScheduleDialog::loadFields(const CardRow& row) {
    (row.powerMode == '1' ? automaticPowerOffButton : noPowerOffButton)->setChecked(true);
    const bool enabled[] = {row.firstEnabled, row.secondEnabled};
    const QString times[][2] = {{row.firstOn, row.firstOff}, {row.secondOn, row.secondOff}};
    for (std::size_t g = 0; g < 2; ++g) {
        groups[g].box->setChecked(enabled[g]);
        // A time this machine cannot read becomes the current time.
        groups[g].on->setTime(parseStoredTime(times[g][0]).value_or(QTime::currentTime()));
        groups[g].off->setTime(parseStoredTime(times[g][1]).value_or(QTime::currentTime()));
        groups[g].on->setEnabled(enabled[g]);
        groups[g].off->setEnabled(enabled[g]);
    }
}

PowerSchedule PowerScheduleDialog::schedule() const {
    PowerSchedule s;
    // Only the hour and minute are taken; the seconds in the time fields are dropped.
    s.automatic = automaticPowerOffButton->isChecked();
    for (std::size_t g = 0; g < 2; ++g) {
        const Group& group = groups[g];
        s.groups[g] = PowerSchedule::Group{group.box->isChecked(), group.on->time().hour(), group.on->time().minute(),
                                           group.off->time().hour(), group.off->time().minute()};
    }
    return s;
}

void PowerScheduleDialog::sendSchedule() {
    // The mark is set before the check so that a refused schedule can reset it at once.
    m_sendMark->sent();
    PowerSchedule::Problem problem = PowerSchedule::Problem::None;
    // The builder returns no command for a schedule the card cannot take, and it names the reason
    // in problem.
    const std::optional<CardCommand> command = powerScheduleCommand(schedule(), &problem);
    if (!command) {
        // Nothing went to the card: the button waits for no answer.
        m_sendMark->reset();
        ui::information(this, powerScheduleProblemText(problem));
        return;
    }
    m_console.send(*command);
    // An empty text clears the shell's result area before the card answers.
    m_shell.showResultText(QString());
}

void PowerScheduleDialog::done(int result) {
    save();
    QDialog::done(result);
}

void PowerScheduleDialog::save() {
    // A schedule the card cannot take (the send refused it) is not kept:
    // the U-disk export would fail on it later, far from its cause.
    if (m_screenId < 0 || !powerScheduleCommand(schedule(), nullptr)) {
        return;
    }
    // Only the id and the schedule columns are filled. storedTimeText writes each time in the form
    // that parseStoredTime reads back in loadFields.
    CardRow row;
    row.id = m_screenId;
    row.powerMode = automaticPowerOffButton->isChecked() ? '1' : '0';
    row.firstEnabled = groups[0].box->isChecked();
    row.firstOn = storedTimeText(groups[0].on->time());
    row.firstOff = storedTimeText(groups[0].off->time());
    row.secondEnabled = groups[1].box->isChecked();
    row.secondOn = storedTimeText(groups[1].on->time());
    row.secondOff = storedTimeText(groups[1].off->time());
    try {
        screens::updatePowerSchedule(m_store, row);
    } catch (const StoreError&) {
        // Saving on close has never reported a failure.
    }
}

}  // namespace lumivex
