#pragma once

// The card's brightness: a fixed level, automatic by the light sensor, or a
// level per time period, sent to the card and read back from it. Works on
// whatever card is on the link; nothing is stored. Not modal.

#include "link/CardCommands.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimeEdit;
class QTimer;
class QWidget;

namespace lumivex {

class AnswerMark;
class CardConsole;
class Shell;
struct BrightnessReadBack;

class BrightnessDialog : public QDialog {
    Q_OBJECT
public:
    // After "发送" and "读取" the button stays disabled this long; the window
    // keeps working meanwhile.
    static constexpr int kPauseMs = 520;

    BrightnessDialog(CardConsole& console, Shell& shell, QWidget* parent);

    void present();
    BrightnessSchedule schedule() const;
    // The 'u' answer.
    void applyReadBack(const BrightnessReadBack& answer);
    // True while "发送" or "读取" waits out its pause.
    bool pausing() const;

    struct Period {
        QCheckBox* box = nullptr;
        QTimeEdit* time = nullptr;
        QSlider* level = nullptr;
    };

    std::array<Period, 4> periods{};
    QWidget* periodPanel = nullptr;

private:
    QRadioButton* fixedButton = nullptr;  // 固定亮度
    QRadioButton* automaticButton = nullptr;  // 自动亮度
    QRadioButton* byPeriodButton = nullptr;  // 按时段亮度
    QSlider* fixedLevelBar = nullptr;  // fixed level
    QPushButton* sendButton = nullptr;  // 发送
    QPushButton* readButton = nullptr;  // 读取

    void sendSchedule();
    void readSchedule();
    QTimer* pauseTimer(QPushButton* button);
    void sendPauseEnded();
    void modeChosen();

    CardConsole& m_console;
    Shell& m_shell;
    AnswerMark* m_sendMark = nullptr;
    QTimer* m_sendPause = nullptr;
    QTimer* m_readPause = nullptr;
    bool m_answeredInPause = false;  // the card answered 'U' during the send pause
};

}  // namespace lumivex
