#pragma once

// The card's clock: set it to the computer's clock, read it back, and send
// how the card shows it between programs. Not modal; nothing is stored.

#include "link/CardCommands.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

namespace lumivex {

class CardConsole;
class Shell;
struct InterfaceTexts;
class Store;

class ClockDialog : public QDialog {
    Q_OBJECT
public:
    // Fills the effect and border lists from the store in the stored
    // language (StoreError when it cannot be read) and the colour list in
    // the interface language; the card's clock is worded in the language
    // `texts` holds when it is read.
    ClockDialog(Store& store, CardConsole& console, Shell& shell, const InterfaceTexts& texts, QWidget* parent);

    void present();
    // "发送时间" with this moment as the computer's clock.
    void sendClock(const QDateTime& moment);
    TimeDisplaySettings displaySettings() const;

    QComboBox* entryList = nullptr;
    QComboBox* exitList = nullptr;
    QComboBox* borderList = nullptr;
    QComboBox* colorList = nullptr;
    QSpinBox* speedField = nullptr;
    QSpinBox* stayField = nullptr;
    QSpinBox* repeatField = nullptr;
    QWidget* settingsPanel = nullptr;

private:
    QPushButton* sendClockButton = nullptr;  // 发送时间
    QPushButton* readClockButton = nullptr;  // 获取时间
    QPushButton* sendDisplayButton = nullptr;  // 发送 (clock display)
    QPushButton* readDisplayButton = nullptr;  // 读取: the card cannot report its clock display; never shown
    QLabel* clockLabel = nullptr;  // the card's clock as read
    QComboBox* showList = nullptr;  // show the time or not (values "1", "2")
    QComboBox* formatList = nullptr;  // format (values "1", "2")

    void showChosen();

    CardConsole& m_console;
    Shell& m_shell;
};

}  // namespace lumivex
