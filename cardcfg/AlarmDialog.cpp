/*
 * A fixed-size form collects an alarm text, a speed of 1 to 255 and a stay of 0 to 255, each with
 * a default. The send button reads the three current values through alarm(), turns them into one
 * command and passes it to the console. Nothing is read back from the card and nothing is kept, so
 * each click sends whatever the fields hold at that moment.
 */
#include "cardcfg/AlarmDialog.h"

#include "control/CardConsole.h"
#include "ui/DialogParts.h"
#include "ui/Ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace lumivex {

using dialog_parts::button;
using dialog_parts::label;

AlarmDialog::AlarmDialog(CardConsole& console, QWidget* parent) : QDialog(parent), m_console(console) {
    setObjectName(QStringLiteral("TAlarmf"));
    setWindowTitle(QStringLiteral("报警信息"));
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    textEdit = new QLineEdit(QStringLiteral("我被打劫请报警！"), this);
    textEdit->setObjectName(QStringLiteral("RzEdit1"));
    // The edit itself caps the text at kAlarmTextMaxLength, so alarm() never returns a longer
    // text.
    textEdit->setMaxLength(kAlarmTextMaxLength);
    textEdit->setMinimumWidth(360);
    speedField = new QSpinBox(this);
    speedField->setObjectName(QStringLiteral("sp2"));
    speedField->setRange(1, 255);
    speedField->setValue(5);
    stayField = new QSpinBox(this);
    stayField->setObjectName(QStringLiteral("cpb1"));
    stayField->setRange(0, 255);
    stayField->setValue(5);

    grid->addWidget(label(this, "RzLabel1", QStringLiteral("内容")), 0, 0);
    grid->addWidget(textEdit, 0, 1, 1, 4);
    grid->addWidget(label(this, "RzLabel12", QStringLiteral("速度")), 1, 0);
    grid->addWidget(speedField, 1, 1);
    grid->addWidget(label(this, "RzLabel10", QStringLiteral("停留")), 1, 2);
    grid->addWidget(stayField, 1, 3);
    grid->addWidget(label(this, "RzLabel2",
                          QStringLiteral("注：报警信息只适用于车载屏,公交屏\n报警信息发送后或者报警按钮按下后，\n"
                                         "只能通过重启控制卡，报警信息才会消失\n字数限制：100汉字\n"
                                         "显示效果固定为翻页")),
                    2, 0, 1, 5);
    sendButton = button(this, "RzBitBtn1", QStringLiteral("发送"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(sendButton);
    grid->addLayout(row, 3, 0, 1, 5);

    // The command is sent without waiting for any answer, and the dialog stays open, so the same
    // alarm can be sent again.
    connect(sendButton, &QPushButton::clicked, this, [this] { m_console.send(alarmTextCommand(alarm())); });
}

void AlarmDialog::openModal() { ui::execDialog(this); }

// The spin-box ranges bound speed to 1..255 and stay to 0..255.
AlarmText AlarmDialog::alarm() const { return AlarmText{speedField->value(), stayField->value(), textEdit->text()}; }

}  // namespace lumivex
