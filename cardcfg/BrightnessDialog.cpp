/*
 * A non-modal window builds a brightness schedule in one of three modes, sends it to the card, and
 * reads it back into the same controls. Fixed mode uses one level bar. By-period mode uses four
 * rows, each with a box, a start time and a level, and the rows are enabled only when that mode is
 * chosen and their box is ticked. After each send or read, the button stays disabled for a
 * single-shot pause. A 'U' answer that arrives during the send pause is recorded, so the send
 * button's mark is only set when the pause ends if no answer has come yet. A 'u' read-back reaches
 * applyReadBack through the link events.
 */
#include "cardcfg/BrightnessDialog.h"

#include "cardcfg/DialogTexts.h"
#include "link/ui/AnswerMark.h"
#include "link/commands/CommandTable.h"
#include "control/CardConsole.h"
#include "ui/DialogParts.h"
#include "ui/Shell.h"
#include "ui/Ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace lumivex {

using dialog_parts::button;
using dialog_parts::label;

namespace {

// A level bar of 1 .. 250 with a label that follows it.
QSlider* levelBar(QWidget* parent, const char* name, int value, QLabel** shown) {
    // Returns the bar and hands its value label back through shown, so the caller can place the
    // label in its own layout.
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromUtf8(name));
    bar->setRange(1, 250);
    bar->setPageStep(10);
    bar->setMinimumWidth(200);
    bar->setValue(value);
    auto* valueLabel = new QLabel(QString::number(value), parent);
    valueLabel->setObjectName(QString::fromUtf8(name) + QStringLiteral("Value"));
    // The width of the widest value, "250", is reserved, so the row does not shift as the value
    // goes from one digit to three.
    valueLabel->setMinimumWidth(valueLabel->fontMetrics().horizontalAdvance(QStringLiteral("250")));
    // qOverload picks the int overload of setNum, because QLabel also has a double one.
    QObject::connect(bar, &QSlider::valueChanged, valueLabel, qOverload<int>(&QLabel::setNum));
    *shown = valueLabel;
    return bar;
}

}  // namespace

BrightnessDialog::BrightnessDialog(CardConsole& console, Shell& shell, QWidget* parent)
    : QDialog(parent), m_console(console), m_shell(shell) {
    setObjectName(QStringLiteral("Tlightsetf"));
    setWindowTitle(QStringLiteral("亮度调节"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    fixedButton = new QRadioButton(QStringLiteral("固定亮度"), this);
    fixedButton->setObjectName(QStringLiteral("RzRadioButton4"));
    automaticButton = new QRadioButton(QStringLiteral("自动亮度"), this);
    automaticButton->setObjectName(QStringLiteral("RzRadioButton5"));
    byPeriodButton = new QRadioButton(QStringLiteral("按时段亮度"), this);
    byPeriodButton->setObjectName(QStringLiteral("RzRadioButton6"));
    auto* modes = new QButtonGroup(this);
    modes->setObjectName(QStringLiteral("modes"));
    modes->addButton(fixedButton);
    modes->addButton(automaticButton);
    modes->addButton(byPeriodButton);
    fixedButton->setChecked(true);

    QLabel* fixedValue = nullptr;
    fixedLevelBar = levelBar(this, "RzTrackBar1", 232, &fixedValue);
    auto* fixedRow = new QHBoxLayout;
    fixedRow->addWidget(fixedButton);
    fixedRow->addWidget(fixedLevelBar, 1);
    fixedRow->addWidget(fixedValue);
    layout->addLayout(fixedRow);
    auto* autoRow = new QHBoxLayout;
    autoRow->addWidget(automaticButton);
    autoRow->addWidget(label(this, "RzLabel59", QStringLiteral("(只有带有光敏电阻才选择自动亮度)")));
    autoRow->addStretch();
    layout->addLayout(autoRow);
    layout->addWidget(byPeriodButton);

    periodPanel = new QWidget(this);
    periodPanel->setObjectName(QStringLiteral("RzPanel3"));
    auto* grid = new QGridLayout(periodPanel);
    grid->setContentsMargins(24, 0, 0, 0);
    grid->addWidget(label(periodPanel, "RzLabel75", QStringLiteral("时间")), 0, 1);
    grid->addWidget(label(periodPanel, "RzLabel41", QStringLiteral("亮度")), 0, 2);
    const struct {
        const char* box;
        const char* time;
        const char* bar;
        QTime start;
        int level;
    } defaults[] = {{"RzCheckBox13", "RzDateTimePicker1", "RzTrackBar2", QTime(0, 0), 39},
                    {"RzCheckBox14", "RzDateTimePicker2", "RzTrackBar3", QTime(6, 30), 248},
                    {"RzCheckBox15", "RzDateTimePicker3", "RzTrackBar4", QTime(19, 0), 70},
                    {"RzCheckBox16", "RzDateTimePicker4", "RzTrackBar5", QTime(22, 0), 20}};
    for (int k = 0; k < 4; ++k) {
        // A reference into the periods array, so the widgets are stored in place.
        Period& p = periods[std::size_t(k)];
        p.box = new QCheckBox(QString::number(k + 1), periodPanel);
        p.box->setObjectName(QString::fromUtf8(defaults[k].box));
        p.time = new QTimeEdit(defaults[k].start, periodPanel);
        ui::typeableTimeField(p.time);
        p.time->setObjectName(QString::fromUtf8(defaults[k].time));
        p.time->setDisplayFormat(QStringLiteral("HH:mm"));
        QLabel* value = nullptr;
        p.level = levelBar(periodPanel, defaults[k].bar, defaults[k].level, &value);
        grid->addWidget(p.box, k + 1, 0);
        grid->addWidget(p.time, k + 1, 1);
        grid->addWidget(p.level, k + 1, 2);
        grid->addWidget(value, k + 1, 3);
        // Each period's box enables its time and level.
        auto enable = [p, value](bool on) {
            p.time->setEnabled(on);
            p.level->setEnabled(on);
            value->setEnabled(on);
        };
        connect(p.box, &QCheckBox::toggled, this, enable);
        // The boxes start unticked, and toggled does not fire for that starting state, so the
        // fields are disabled by hand.
        enable(false);
    }
    layout->addWidget(periodPanel);

    readButton = button(this, "RzBitBtn23", QStringLiteral("读取"));
    sendButton = button(this, "RzBitBtn22", QStringLiteral("发送"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(readButton);
    buttons->addWidget(sendButton);
    layout->addLayout(buttons);

    m_sendPause = pauseTimer(sendButton);
    connect(m_sendPause, &QTimer::timeout, this, &BrightnessDialog::sendPauseEnded);
    // The read pause only re-enables its button; only the send pause has an end handler.
    m_readPause = pauseTimer(readButton);

    LinkEvents& events = console.events();
    m_sendMark = new AnswerMark(sendButton, events, commands::setBrightness());
    // Only a 'U' answer that arrives during the send pause counts. The second character is
    // ignored.
    connect(&events, &LinkEvents::answered, this, [this](char letter, char) {
        if (letter == 'U' && m_sendPause->isActive()) {
            m_answeredInPause = true;
        }
    });
    connect(&events, &LinkEvents::brightnessRead, this, &BrightnessDialog::applyReadBack);
    connect(sendButton, &QPushButton::clicked, this, &BrightnessDialog::sendSchedule);
    connect(readButton, &QPushButton::clicked, this, &BrightnessDialog::readSchedule);
    connect(modes, &QButtonGroup::buttonToggled, this, &BrightnessDialog::modeChosen);
    // The fixed button was checked before this connection existed, so the panel's starting state
    // is set here once.
    modeChosen();
}

// Shows the window or brings the already-open one to the front; it can be called again while the
// window is open.
void BrightnessDialog::present() {
    show();
    raise();
    activateWindow();
}

void BrightnessDialog::modeChosen() { periodPanel->setEnabled(byPeriodButton->isChecked()); }

// Only the chosen mode's fields are filled in; the rest keep BrightnessSchedule's defaults. In
// period mode, unticked rows are still copied, with the tick as the first field. For example, row
// 2 ticked at 06:30 with level 248 gives {true, 6, 30, 248}.
BrightnessSchedule BrightnessDialog::schedule() const {
    BrightnessSchedule s;
    if (fixedButton->isChecked()) {
        s.mode = BrightnessSchedule::Mode::Fixed;
        s.level = fixedLevelBar->value();
    } else if (automaticButton->isChecked()) {
        s.mode = BrightnessSchedule::Mode::Automatic;
    } else {
        s.mode = BrightnessSchedule::Mode::ByPeriod;
        for (std::size_t k = 0; k < 4; ++k) {
            const Period& p = periods[k];
            s.periods[k] = ScheduleEntry{p.box->isChecked(), p.time->time().hour(), p.time->time().minute(),
                                         p.level->value()};
        }
    }
    return s;
}

QTimer* BrightnessDialog::pauseTimer(QPushButton* button) {
    // The card needs a moment after each command: the button stays disabled
    // for it while the window goes on working.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(kPauseMs);
    connect(timer, &QTimer::timeout, button, [button] { button->setEnabled(true); });
    return timer;
}

void BrightnessDialog::sendSchedule() {
    m_console.send(brightnessCommand(schedule()));
    // Cleared now rather than after the pause, so that an answer that comes
    // meanwhile keeps its text in the pane.
    m_shell.showResultText(QString());
    // Reset before the pause starts, so an answer to an earlier send does not stop the mark.
    m_answeredInPause = false;
    sendButton->setEnabled(false);
    m_sendPause->start();
}

void BrightnessDialog::readSchedule() {
    // The answer arrives through brightnessRead, whether or not the pause is still running.
    m_console.send(readBrightnessCommand());
    readButton->setEnabled(false);
    m_readPause->start();
}

bool BrightnessDialog::pausing() const { return m_sendPause->isActive() || m_readPause->isActive(); }

void BrightnessDialog::sendPauseEnded() {
    // Blue until the card answers; an answer that came during the pause has
    // already turned the button white.
    if (!m_answeredInPause) {
        m_sendMark->sent();
    }
}

void BrightnessDialog::applyReadBack(const BrightnessReadBack& answer) {
    if (!answer.valid()) {
        // Shown after the answer has been dealt with, never inside the receive path.
        QTimer::singleShot(0, this, [this] { ui::information(this, cardcfg_texts::readBackRefused()); });
        return;
    }
    // A mode character the dialog does not know leaves no mode chosen.
    auto* modes = findChild<QButtonGroup*>(QStringLiteral("modes"));
    // While the group is exclusive, the checked button cannot be unchecked, so exclusivity is
    // lifted to let all three be cleared.
    modes->setExclusive(false);
    fixedButton->setChecked(answer.mode == '1');
    automaticButton->setChecked(answer.mode == '2');
    byPeriodButton->setChecked(answer.mode == '3');
    modes->setExclusive(true);
    // Called directly because, if the mode is unchanged, no button toggles and buttonToggled does
    // not fire.
    modeChosen();
    // The fixed level is taken in every mode; the slider clamps a value outside 1..250 to its
    // range.
    fixedLevelBar->setValue(answer.level);
    // In other modes, the period rows keep what they held.
    if (answer.mode != '3') {
        return;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const BrightnessReadBack::Slot& slot = answer.periods[k];
        Period& p = periods[k];
        // A slot that is not used only unticks its row and leaves its time and level as they were.
        if (!slot.used) {
            p.box->setChecked(false);
            continue;
        }
        const QTime t(slot.hour, slot.minute);
        // QTime is invalid for an hour above 23 or a minute above 59, such as 25:00; the field
        // then keeps its previous time.
        if (t.isValid()) {
            p.time->setTime(t);
        }
        p.level->setValue(slot.level);
        // Ticking the box last enables the row's fields through toggled, after their values are
        // already set.
        p.box->setChecked(true);
    }
}

}  // namespace lumivex
