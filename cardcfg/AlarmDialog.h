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

private:
    QLineEdit* textEdit = nullptr;  // 内容
    QSpinBox* speedField = nullptr;  // 速度
    QSpinBox* stayField = nullptr;  // 停留
    QPushButton* sendButton = nullptr;  // 发送

    CardConsole& m_console;
};

}  // namespace lumivex
