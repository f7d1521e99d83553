#pragma once

// The vehicle alarm text: a text of at most 100 characters that the card
// shows page by page until it is restarted. Modal; the card does not answer.

#include "link/CardCommands.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace lumivex {

class CardConsole;

class AlarmDialog : public QDialog {
    Q_OBJECT
public:
    AlarmDialog(CardConsole& console, QWidget* parent);

    void openModal();
    AlarmText alarm() const;

    QLineEdit* RzEdit1 = nullptr;     // 内容
    QSpinBox* sp2 = nullptr;          // 速度
    QSpinBox* cpb1 = nullptr;         // 停留
    QPushButton* RzBitBtn1 = nullptr;  // 发送

private:
    CardConsole& m_console;
};

}  // namespace lumivex
