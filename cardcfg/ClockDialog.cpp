/*
 * Builds a non-modal dialog with two groups: one sets the card's clock from the computer's time or
 * reads it back, the other collects how the card shows the time and sends that. Each send button
 * is paired with an AnswerMark on the console's link events for its command. A click marks the
 * send, hands the command to the console and clears the shell's result text. A clock read comes
 * back later through LinkEvents::clockRead, which rewrites the label; displaySettings gathers the
 * widgets' values only when the display settings are sent.
 */
#include "cardcfg/ClockDialog.h"

#include "content/EffectLists.h"
#include "cardcfg/DialogTexts.h"
#include "link/ui/AnswerMark.h"
#include "link/commands/CommandTable.h"
#include "control/CardConsole.h"
#include "ui/DialogParts.h"
#include "ui/Shell.h"
#include "words/LinkTexts.h"
#include "ui/InterfaceTexts.h"
#include "words/ChoiceTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lumivex {

using dialog_parts::button;
using dialog_parts::label;
using dialog_parts::list;

namespace {

// Chooses `chosen`, clamped to the last entry so a short list still gets a valid index: chosen 1
// with one entry gives index 0. With an empty list the index is -1 and no entry is chosen.
void fill(QComboBox* list, const QList<EffectEntry>& entries, int chosen) {
    dialog_parts::fillCodes(list, entries);
    list->setCurrentIndex(std::min(chosen, int(list->count()) - 1));
}

// A digit field of the clock display: `min` to 9.
QSpinBox* digit(QWidget* parent, const char* name, int min, int value) {
    return dialog_parts::number(parent, name, min, 9, value);
}

// Narrows the code that dialog_parts::codeOf gives for the list's current entry to a char, handing
// `fallback` through; displaySettings passes '2' for the format and '0' for the effect and border
// lists.
char chosenCode(const QComboBox* list, char fallback) { return char(dialog_parts::codeOf(list, fallback)); }

}  // namespace

ClockDialog::ClockDialog(Store& store, CardConsole& console, Shell& shell, const InterfaceTexts& texts, QWidget* parent)
    : QDialog(parent), m_console(console), m_shell(shell) {
    setObjectName(QStringLiteral("TTimeF"));
    setWindowTitle(QStringLiteral("时间设置"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // ---- the card's clock
    auto* clockGroup = new QGroupBox(QStringLiteral("时间较对"), this);
    clockGroup->setObjectName(QStringLiteral("RzGroupBox6"));
    auto* clockLayout = new QVBoxLayout(clockGroup);
    clockLabel = label(clockGroup, "RzLabel3", QString());
    // The label starts empty, so this keeps room for the clock text before the first read fills
    // it.
    clockLabel->setMinimumWidth(320);
    sendClockButton = button(clockGroup, "RzBitBtn3", QStringLiteral("发送时间"));
    readClockButton = button(clockGroup, "RzBitBtn2", QStringLiteral("获取时间"));
    auto* clockButtons = new QHBoxLayout;
    clockButtons->addWidget(sendClockButton);
    clockButtons->addWidget(readClockButton);
    clockButtons->addStretch();
    clockLayout->addLayout(clockButtons);
    clockLayout->addWidget(clockLabel);
    layout->addWidget(clockGroup);

    // ---- how the card shows it
    auto* displayGroup = new QGroupBox(QStringLiteral("时间显示设置"), this);
    displayGroup->setObjectName(QStringLiteral("RzGroupBox7"));
    auto* displayLayout = new QVBoxLayout(displayGroup);
    showList = list(displayGroup, "RzComboBox2");
    showList->addItem(QStringLiteral("显示时间"), QStringLiteral("1"));
    showList->addItem(QStringLiteral("不显示时间"), QStringLiteral("2"));
    auto* showRow = new QHBoxLayout;
    showRow->addWidget(label(displayGroup, "RzLabel13", QStringLiteral("时间显示")));
    showRow->addWidget(showList);
    showRow->addStretch();
    displayLayout->addLayout(showRow);

    settingsPanel = new QWidget(displayGroup);
    settingsPanel->setObjectName(QStringLiteral("RzPanel1"));
    auto* grid = new QGridLayout(settingsPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    formatList = list(settingsPanel, "RzComboBox1");
    formatList->addItem(QStringLiteral("单行居中"), QStringLiteral("1"));
    formatList->addItem(QStringLiteral("双行居中"), QStringLiteral("2"));
    // The second entry carries the value "2", the same code displaySettings falls back to for the
    // format.
    formatList->setCurrentIndex(1);
    entryList = list(settingsPanel, "RzComboBox3");
    exitList = list(settingsPanel, "RzComboBox5");
    borderList = list(settingsPanel, "RzComboBox4");
    // The effects the card can show its clock with: the picture effects.
    fill(entryList, entryEffects(store, EditorKind::Rich), 0);
    // Exit starts on its second entry (clamped when the list is shorter); entry and border start
    // on their first.
    fill(exitList, exitEffects(store, EditorKind::Rich), 1);
    fill(borderList, borderEffects(store, EditorKind::Rich), 0);
    colorList = list(settingsPanel, "RzComboBox6");
    // Captions follow the interface language; only the chosen index is sent, not the caption.
    colorList->addItems(colourCaptions(texts.LanguageSetting));
    // Speed runs 1 to 9 from 5, stay 0 to 9 from 3, repeat 1 to 9 from 1.
    speedField = digit(settingsPanel, "RzSpinEdit1", 1, 5);
    stayField = digit(settingsPanel, "RzSpinEdit2", 0, 3);
    repeatField = digit(settingsPanel, "RzSpinEdit3", 1, 1);
    int row = 0;
    // Logical column 0 takes grid columns 0 and 1, column 1 takes 2 and 3; `row` is captured by
    // reference, so each ++row below moves the next pair of fields down, giving four rows.
    auto add = [&](const char* name, const char* text, QWidget* field, int column) {
        grid->addWidget(label(settingsPanel, name, QString::fromUtf8(text)), row, column * 2);
        grid->addWidget(field, row, column * 2 + 1);
    };
    add("RzLabel36", "显示格式", formatList, 0);
    add("RzLabel31", "颜色", colorList, 1);
    ++row;
    add("RzLabel18", "显示方式", entryList, 0);
    add("RzLabel17", "速度", speedField, 1);
    ++row;
    add("RzLabel25", "退出方式", exitList, 0);
    add("RzLabel9", "停留", stayField, 1);
    ++row;
    add("RzLabel16", "边框", borderList, 0);
    add("RzLabel4", "重复", repeatField, 1);
    displayLayout->addWidget(settingsPanel);

    readDisplayButton = button(displayGroup, "RzBitBtn8", QStringLiteral("读取"));
    readDisplayButton->setVisible(false);
    sendDisplayButton = button(displayGroup, "RzBitBtn6", QStringLiteral("发送"));
    auto* displayButtons = new QHBoxLayout;
    displayButtons->addStretch();
    displayButtons->addWidget(readDisplayButton);
    displayButtons->addWidget(sendDisplayButton);
    displayLayout->addLayout(displayButtons);
    layout->addWidget(displayGroup);

    // Each mark watches the link events for its own command and is told of every click before that
    // command goes out.
    LinkEvents& events = console.events();
    auto* clockMark = new AnswerMark(sendClockButton, events, commands::setClock());
    auto* readMark = new AnswerMark(readClockButton, events, commands::readClock());
    auto* displayMark = new AnswerMark(sendDisplayButton, events, commands::timeDisplay());
    connect(sendClockButton, &QPushButton::clicked, this, [this, clockMark] {
        clockMark->sent();
        sendClock(QDateTime::currentDateTime());
    });
    connect(readClockButton, &QPushButton::clicked, this, [this, readMark] {
        readMark->sent();
        m_console.send(readClockCommand());
        m_shell.showResultText(QString());
    });
    connect(sendDisplayButton, &QPushButton::clicked, this, [this, displayMark] {
        displayMark->sent();
        m_console.send(timeDisplayCommand(displaySettings()));
        m_shell.showResultText(QString());
    });
    // The label is the connection's context, so the connection ends with the label; `texts` is
    // captured by reference and must outlive the dialog. A clock that is not valid shows the
    // invalid-clock message instead of a time.
    connect(&events, &LinkEvents::clockRead, clockLabel, [this, &texts](const CardClock& clock) {
        clockLabel->setText(clock.valid() ? clockText(clock, texts.ResponseText1, texts.ResponseText3, texts.english())
                                        : cardcfg_texts::invalidClock());
    });
    connect(showList, &QComboBox::currentIndexChanged, this, &ClockDialog::showChosen);
    // Runs once here so the panel's enabled state matches the first entry ("show the time") before
    // any change.
    showChosen();
}

void ClockDialog::present() {
    show();
    raise();
    activateWindow();
}

// Public so a caller can send a chosen moment; the button passes the current date and time.
void ClockDialog::sendClock(const QDateTime& moment) {
    m_console.send(clockCommand(ClockSetting::fromDateTime(moment)));
    m_shell.showResultText(QString());
}

// Called on each change of the show list and once at construction.
void ClockDialog::showChosen() {
    // The settings apply only while the time is shown (the first entry).
    settingsPanel->setEnabled(showList->currentIndex() == 0);
}

TimeDisplaySettings ClockDialog::displaySettings() const {
    TimeDisplaySettings s;
    // Any index other than 1, including -1 with nothing chosen, counts as shown.
    s.shown = showList->currentIndex() != 1;
    s.format = chosenCode(formatList, '2');
    s.entry = chosenCode(entryList, '0');
    s.exit = chosenCode(exitList, '0');
    s.border = chosenCode(borderList, '0');
    // With nothing chosen (-1) the first colour is sent.
    s.colorIndex = std::max(colorList->currentIndex(), 0);
    s.speed = speedField->value();
    s.stay = stayField->value();
    s.repeat = repeatField->value();
    return s;
}

}  // namespace lumivex
