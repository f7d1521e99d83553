#pragma once

// The power on/off schedule of one screen: two groups of power-on and
// power-off times, sent to the card and kept in the screen's row of `cards`
// (stored whenever the dialog closes, sent or not). Modal.

#include "link/CardCommands.h"

#include <QDialog>
#include <QString>
#include <QTime>

#include <array>
#include <optional>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QWidget;

namespace lumivex {

class AnswerMark;
class CardConsole;
class Shell;
class Store;
struct CardRow;

class PowerScheduleDialog : public QDialog {
    Q_OBJECT
public:
    PowerScheduleDialog(Store& store, CardConsole& console, Shell& shell, QWidget* parent);

    // Loads the screen's schedule and runs the dialog modally; nothing
    // happens when the screen is not in the store.
    void openFor(qint64 screenId);
    qint64 screenId() const { return m_screenId; }

    void loadFields(const CardRow& row);
    PowerSchedule schedule() const;
    // "发送": sky blue, then the schedule goes to the card unless it is
    // refused (the message is shown and nothing is sent).
    void sendSchedule();

    // Closing, whichever way, stores the schedule.
    void done(int result) override;

    struct Group {
        QCheckBox* box = nullptr;
        QTimeEdit* on = nullptr;
        QTimeEdit* off = nullptr;
    };
    std::array<Group, 2> groups{};
    QWidget* groupPanel = nullptr;

private:
    QRadioButton* noPowerOffButton = nullptr;  // 不自动关机
    QRadioButton* automaticPowerOffButton = nullptr;  // 自动关机
    QPushButton* sendButton = nullptr;  // 发送

    void modeChosen();
    void save();

    Store& m_store;
    CardConsole& m_console;
    Shell& m_shell;
    AnswerMark* m_sendMark = nullptr;
    qint64 m_screenId = -1;
};

}  // namespace lumivex
