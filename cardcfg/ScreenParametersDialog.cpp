/*
 * Edits, sends and reads back one screen's hardware parameters and global speed levels. It also
 * offers direct card commands: restart, screen off and on, clearing programs and output tests. The
 * constructor builds the two pages, then connectButtons ties each command button to an AnswerMark
 * for that command and to send. openFor or pointAt aims the dialog at a screen through aim, which
 * sets m_screenId and the title, and loadFields fills the widgets from the stored row. Answers to
 * the read commands arrive as LinkEvents signals and refill the fields. Every close goes through
 * done, which writes fieldsRow back to the store.
 */
#include "cardcfg/ScreenParametersDialog.h"

#include "cardcfg/DialogTexts.h"
#include "cardcfg/UploadPanel.h"
#include "link/ui/AnswerMark.h"
#include "link/commands/CommandTable.h"
#include "control/CardConsole.h"
#include "link/Choices.h"
#include "store/AppSettings.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/DialogParts.h"
#include "ui/Shell.h"
#include "ui/Ui.h"
#include "words/LinkTexts.h"
#include "words/ChoiceTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumivex {

using dialog_parts::button;
using dialog_parts::label;
using dialog_parts::list;

namespace {

// The range is set before the value, so a start value outside the range is pulled in to the
// nearest bound.
QSpinBox* spin(QWidget* parent, const char* name, int min, int max, int step, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool checked) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setChecked(checked);
    return c;
}

// A list index read from the store, or `fallback` when the list has no such entry.
int listIndex(const QComboBox* list, int index, int fallback) {
    // Example: a stored oe of 5 against the two OE entries gives the fallback 1. A negative index
    // also falls back.
    return index >= 0 && index < list->count() ? index : fallback;
}

}  // namespace

// Both pages are built before connectButtons runs, because it needs every button and field they
// create.
ScreenParametersDialog::ScreenParametersDialog(Store& store, CardConsole& console, Shell& shell, const AppSettings& settings,
                                               QWidget* parent)
    : QDialog(parent), m_store(store), m_console(console), m_shell(shell), m_settings(settings) {
    setObjectName(QStringLiteral("Thardsetf"));
    setWindowTitle(QStringLiteral("硬件设置"));
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the size its pages ask for, in every language.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("RzPageControl1"));
    pages->addTab(buildBasicPage(), QStringLiteral("基本设置"));
    pages->addTab(buildCommandsPage(), QStringLiteral("操作指令"));
    layout->addWidget(pages);

    closeButton = button(this, "RzBitBtn10", QStringLiteral("关闭"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);

    connectButtons();
}

QWidget* ScreenParametersDialog::buildBasicPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(page);

    auto* group = new QGroupBox(QStringLiteral("屏参设定"), page);
    group->setObjectName(QStringLiteral("RzGroupBox2"));
    auto* grid = new QGridLayout(group);
    // Width runs from 16 to 2032 in steps of 16, and height from 16 to 512 in steps of 8.
    // roundWidth and roundHeight round typed values down to those steps.
    widthField = spin(group, "kw", 16, 2032, 16, 64);
    heightField = spin(group, "kh", 16, 512, 8, 32);
    colourList = list(group, "cl");
    colourList->addItem(QStringLiteral("单红色"), QStringLiteral("0"));
    colourList->addItem(QStringLiteral("双色"), QStringLiteral("1"));
    oeList = list(group, "RzComboBox4");
    oeList->addItem(QStringLiteral("OE低有效"), QStringLiteral("0"));
    oeList->addItem(QStringLiteral("OE高有效"), QStringLiteral("1"));
    // Index 1, active-high OE, is the default, and loadFields falls back to it too.
    oeList->setCurrentIndex(1);
    scanList = list(group, "RzComboBox7");
    const QStringList scanCaptions = scanModeCaptions();
    for (int i = 0; i < kScanModeCount; ++i) {
        // Each entry keeps the scan mode's value as a one-character text. The store keeps the list
        // index, and parameters sends the value.
        scanList->addItem(scanCaptions[i], QString(QLatin1Char(scanModeValue(i))));
    }
    dataReverseBox = checkBox(group, "RzCheckBox2", QStringLiteral("数据反向"), false);
    mirrorBox = checkBox(group, "RzCheckBox3", QStringLiteral("数据8点镜像"), false);
    decoder138Box = checkBox(group, "RzCheckBox12", QStringLiteral("138译码(常规模组都有138)"), true);
    // The help texts speak the language the run speaks when they are asked for.
    auto help = [group](const char* name, QString (*text)()) {
        auto* b = new QToolButton(group);
        b->setObjectName(QString::fromUtf8(name));
        b->setText(QStringLiteral("?"));
        QObject::connect(b, &QToolButton::clicked, group, [group, text] { ui::information(group, text()); });
        return b;
    };
    // The controller model is kept with the screen but never offered.
    auto* modelLabel = label(group, "RzLabel3", QStringLiteral("控制卡型号"));
    // loadFields selects the stored model here. fieldsRow reads it back, or takes m_ctype when the
    // stored value had no entry.
    modelList = list(group, "RzComboBox13");
    modelList->addItem(QStringLiteral("1"), QStringLiteral("1"));
    modelList->addItem(QStringLiteral("2"), QStringLiteral("2"));
    modelLabel->setVisible(false);
    modelList->setVisible(false);

    int row = 0;
    grid->addWidget(label(group, "RzLabel5", QStringLiteral("宽度")), row, 0);
    grid->addWidget(widthField, row, 1);
    grid->addWidget(label(group, "RzLabel1", QStringLiteral("高度")), row, 2);
    grid->addWidget(heightField, row++, 3);
    grid->addWidget(label(group, "RzLabel2", QStringLiteral("色彩")), row, 0);
    grid->addWidget(colourList, row, 1);
    grid->addWidget(label(group, "RzLabel4", QStringLiteral("OE")), row, 2);
    grid->addWidget(oeList, row++, 3);
    grid->addWidget(label(group, "RzLabel10", QStringLiteral("扫描")), row, 0);
    grid->addWidget(scanList, row++, 1, 1, 3);
    // Each call takes the next grid row and spans all four columns. info may be null for a box
    // that has no help.
    auto boxRow = [&](QCheckBox* box, QToolButton* info) {
        auto* h = new QHBoxLayout;
        h->addWidget(box);
        if (info) h->addWidget(info);
        h->addStretch();
        grid->addLayout(h, row++, 0, 1, 4);
    };
    auto* reverseHelp = help("RzBitBtn25", &cardcfg_texts::dataReverseHelp);
    auto* mirrorHelp = help("RzBitBtn24", &cardcfg_texts::mirrorHelp);
    boxRow(dataReverseBox, reverseHelp);
    boxRow(mirrorBox, mirrorHelp);
    boxRow(decoder138Box, nullptr);
    // Tab reaches each help button right after the box it explains.
    QWidget::setTabOrder(dataReverseBox, reverseHelp);
    QWidget::setTabOrder(reverseHelp, mirrorBox);
    QWidget::setTabOrder(mirrorBox, mirrorHelp);
    QWidget::setTabOrder(mirrorHelp, decoder138Box);
    grid->addWidget(modelLabel, row, 0);
    grid->addWidget(modelList, row++, 1);
    layout->addWidget(group);

    auto* note = label(page, "RzLabel50", QStringLiteral("按鈕變藍表示通訊失敗"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    // The version after the colon is filled in only by a complete read-back in applyReadBack.
    firmwareLabel = label(page, "cardver", QStringLiteral("固件版本："));
    auto* status = new QHBoxLayout;
    status->addWidget(note);
    status->addStretch();
    status->addWidget(firmwareLabel);
    layout->addLayout(status);

    // Read stays in the layout while hidden, so showEvent can show it without rebuilding anything.
    readButton = button(page, "RzBitBtn9", QStringLiteral("Read"));
    sendButton = button(page, "RzBitBtn7", QStringLiteral("发送"));
    // Reading the card's parameters is a service function (see showEvent).
    readButton->setVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(readButton);
    buttons->addWidget(sendButton);
    layout->addLayout(buttons);
    layout->addStretch();
    return page;
}

QWidget* ScreenParametersDialog::buildCommandsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* layout = new QVBoxLayout(page);

    auto* speeds = new QGroupBox(QStringLiteral("全局速度设置"), page);
    speeds->setObjectName(QStringLiteral("RzGroupBox9"));
    auto* grid = new QGridLayout(speeds);
    const struct {
        const char* spinName;
        const char* labelName;
        const char* text;
        int value;
    } levels[] = {{"RzSpinEdit1", "RzLabel52", "显示速度等级", 1},
                  {"RzSpinEdit2", "RzLabel53", "停留时间等级", 1},
                  {"RzSpinEdit3", "RzLabel54", "退出速度等级", 1},
                  {"RzSpinEdit4", "RzLabel56", "旋转边框速度", 5},
                  {"RzSpinEdit5", "RzLabel55", "单双线速度", 3}};
    for (int i = 0; i < 5; ++i) {
        speed[std::size_t(i)] = spin(speeds, levels[i].spinName, 1, 30, 1, levels[i].value);
        // There are three fields per row: field i goes to row i/3 and column pair (i%3)*2. So the
        // fourth and fifth fields sit on row 1 at columns 0 and 2, and the buttons take row 2.
        grid->addWidget(label(speeds, levels[i].labelName, QString::fromUtf8(levels[i].text)), i / 3, (i % 3) * 2);
        grid->addWidget(speed[std::size_t(i)], i / 3, (i % 3) * 2 + 1);
    }
    readSpeedsButton = button(speeds, "RzBitBtn19", QStringLiteral("读取"));
    sendSpeedsButton = button(speeds, "RzBitBtn20", QStringLiteral("发送"));
    auto* speedButtons = new QHBoxLayout;
    speedButtons->addWidget(label(speeds, "RzLabel61", QStringLiteral("最终显示速度为: 消息速度 x 速度等级")));
    speedButtons->addStretch();
    speedButtons->addWidget(readSpeedsButton);
    speedButtons->addWidget(sendSpeedsButton);
    grid->addLayout(speedButtons, 2, 0, 1, 6);
    layout->addWidget(speeds);

    restartButton = button(page, "重启", QStringLiteral("重启控制卡"));
    screenOffButton = button(page, "RzBitBtn5", QStringLiteral("黑屏"));
    screenOnButton = button(page, "RzBitBtn4", QStringLiteral("亮屏"));
    clearProgramsButton = button(page, "RzBitBtn28", QStringLiteral("清空节目"));
    auto* operations = new QHBoxLayout;
    // These four buttons share one row after the speed group. addUploadPanel puts the upload
    // widgets after clearProgramsButton in the Tab chain.
    for (QPushButton* b : {restartButton, screenOffButton, screenOnButton, clearProgramsButton}) {
        operations->addWidget(b);
    }
    operations->addStretch();
    layout->addLayout(operations);

    // Font and firmware uploads go here.
    m_uploadArea = new QVBoxLayout;
    m_uploadArea->setObjectName(QStringLiteral("uploadArea"));
    layout->addLayout(m_uploadArea);

    auto* test = new QGroupBox(QStringLiteral("测试"), page);
    test->setObjectName(QStringLiteral("RzGroupBox4"));
    auto* testLayout = new QGridLayout(test);
    allHighButton = button(test, "RzBitBtn17", QStringLiteral("输出全高"));
    allLowButton = button(test, "RzBitBtn18", QStringLiteral("输出全低"));
    testLayout->addWidget(allHighButton, 0, 0);
    testLayout->addWidget(allLowButton, 1, 0);
    testLayout->addWidget(label(test, "RzLabel6",
                                QStringLiteral("请先发送黑屏指令再发送全低或全高,然后用电压\n"
                                               "表测量控制卡输出口(OE极性可能会根据实际反转)")),
                          0, 1, 2, 1);
    testLayout->addWidget(
        label(test, "RzLabel57",
              QStringLiteral("测屏: 按住卡上按钮持续5秒左右, 卡上的小LED灯会点亮,此时已经进入了等待状态\n"
                             "(屏上还会继续显示原来信息),再按一次按钮,进入测试1(全红),测试2(全绿),测试3\n"
                             "(全黄),测试4(上移),测试5(左移),测试6(反斜), 继续按将会回到信息显示的正常状态")),
        2, 0, 1, 2);
    // The long instruction column takes the spare width.
    testLayout->setColumnStretch(1, 1);
    layout->addWidget(test);
    layout->addStretch();
    return page;
}

void ScreenParametersDialog::connectButtons() {
    LinkEvents& events = m_console.events();
    // Each button gets an AnswerMark built from the command it sends, and send notifies that mark
    // before the command goes out.
    auto* paramsMark = new AnswerMark(sendButton, events, commands::writeScreenParameters());
    auto* readMark = new AnswerMark(readButton, events, commands::readScreenParameters());
    auto* speedsMark = new AnswerMark(sendSpeedsButton, events, commands::writeSpeedLevels());
    auto* speedsReadMark = new AnswerMark(readSpeedsButton, events, commands::readSpeedLevels());
    auto* restartMark = new AnswerMark(restartButton, events, screenControlCommand(ScreenControl::Restart));
    auto* offMark = new AnswerMark(screenOffButton, events, screenControlCommand(ScreenControl::Off));
    auto* onMark = new AnswerMark(screenOnButton, events, screenControlCommand(ScreenControl::On));
    auto* highMark = new AnswerMark(allHighButton, events, outputTestCommand(OutputTest::AllHigh));
    auto* lowMark = new AnswerMark(allLowButton, events, outputTestCommand(OutputTest::AllLow));

    // The lambdas copy the mark pointers, and the parameters and speed levels are read from the
    // fields at the moment of the click. The last argument of send decides whether the result text
    // is cleared: writes and screen off and on clear it, while reads, restart, clearing and the
    // output tests leave it.
    connect(sendButton, &QPushButton::clicked, this,
            [=, this] { send(paramsMark, screenParametersCommand(parameters()), true); });
    connect(readButton, &QPushButton::clicked, this,
            [=, this] { send(readMark, readScreenParametersCommand(), false); });
    connect(sendSpeedsButton, &QPushButton::clicked, this,
            [=, this] { send(speedsMark, speedLevelsCommand(speedLevels()), true); });
    connect(readSpeedsButton, &QPushButton::clicked, this,
            [=, this] { send(speedsReadMark, readSpeedLevelsCommand(), false); });
    connect(restartButton, &QPushButton::clicked, this,
            [=, this] { send(restartMark, screenControlCommand(ScreenControl::Restart), false); });
    connect(screenOffButton, &QPushButton::clicked, this,
            [=, this] { send(offMark, screenControlCommand(ScreenControl::Off), true); });
    connect(screenOnButton, &QPushButton::clicked, this,
            [=, this] { send(onMark, screenControlCommand(ScreenControl::On), true); });
    // Clearing the card's programs shows nothing of its answer.
    connect(clearProgramsButton, &QPushButton::clicked, this, [this] { send(nullptr, deleteAllProgramsCommand(), false); });
    connect(allHighButton, &QPushButton::clicked, this,
            [=, this] { send(highMark, outputTestCommand(OutputTest::AllHigh), false); });
    connect(allLowButton, &QPushButton::clicked, this,
            [=, this] { send(lowMark, outputTestCommand(OutputTest::AllLow), false); });
    // Close rejects, and reject also ends in done, so closing this way stores the fields.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // editingFinished fires when the field loses focus or Return is pressed, so the rounding
    // applies to typed values and not to each step.
    connect(widthField, &QSpinBox::editingFinished, this, &ScreenParametersDialog::roundWidth);
    connect(heightField, &QSpinBox::editingFinished, this, &ScreenParametersDialog::roundHeight);
    // The speed fields have always shared the width field's exit rule.
    for (QSpinBox* s : speed) {
        connect(s, &QSpinBox::editingFinished, this, &ScreenParametersDialog::roundWidth);
    }

    // These signals carry the card's answers to the read commands. They refill the fields whether
    // or not this dialog sent the request.
    connect(&events, &LinkEvents::screenParamsRead, this, &ScreenParametersDialog::applyReadBack);
    connect(&events, &LinkEvents::speedLevelsRead, this, &ScreenParametersDialog::applySpeedLevels);
}

void ScreenParametersDialog::send(AnswerMark* mark, const CardCommand& command, bool clearResult) {
    // mark is null for the clear-programs button, which shows no answer.
    if (mark) {
        mark->sent();
    }
    m_console.send(command);
    if (clearResult) {
        m_shell.showResultText(QString());
    }
}

// Integer division rounds down to a multiple of 16, so 70 becomes 64. The minimum of 16 keeps the
// result inside the range.
void ScreenParametersDialog::roundWidth() { widthField->setValue(widthField->value() / 16 * 16); }

// Height works the same way in steps of 8: 37 becomes 32.
void ScreenParametersDialog::roundHeight() { heightField->setValue(heightField->value() / 8 * 8); }

// Aims the dialog at a screen without showing it, and returns false when the store has no such
// screen.
bool ScreenParametersDialog::pointAt(qint64 screenId) { return aim(screenId).has_value(); }

std::optional<CardRow> ScreenParametersDialog::aim(qint64 screenId) {
    std::optional<CardRow> row = screens::byId(m_store, screenId);
    if (row) {
        // A failed lookup leaves the previous screen id and title in place.
        m_screenId = screenId;
        // The title prefix comes in three texts, and messages::pick chooses one of them.
        setWindowTitle(messages::pick(QStringLiteral("屏参设置 -- "), QStringLiteral("屏參設定 -- "),
                                      QStringLiteral("Configuration -- ")) +
                       row->card);
    }
    return row;
}

void ScreenParametersDialog::openFor(qint64 screenId) {
    const std::optional<CardRow> row = aim(screenId);
    if (!row) {
        return;
    }
    loadFields(*row);
    // Each opening starts on the basic page.
    pages->setCurrentIndex(0);
    // loadFields runs before the dialog is shown, so the fields never show the previous screen.
    ui::execDialog(this);
}

void ScreenParametersDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The service marker is looked for again each time the dialog shows.
    readButton->setVisible(m_settings.serviceMarkerPresent());
}

void ScreenParametersDialog::loadFields(const CardRow& row) {
    // The raw stored model is kept so that fieldsRow can return it when the hidden list has no
    // entry for it.
    m_ctype = row.ctype;
    // Example: a stored ctype of 1 selects the second entry. A ctype of 7 has no entry, so the
    // list shows nothing and m_ctype holds 7.
    modelList->setCurrentIndex(listIndex(modelList, row.ctype, -1));
    // The spin boxes clamp stored sizes that fall out of range. The values are not rounded to the
    // steps here.
    widthField->setValue(row.width);
    heightField->setValue(row.height);
    oeList->setCurrentIndex(listIndex(oeList, row.oe, 1));
    colourList->setCurrentIndex(listIndex(colourList, row.color, 0));
    // scanmode is the list index; parameters later turns it into the card's value.
    scanList->setCurrentIndex(listIndex(scanList, row.scanmode, 0));
    mirrorBox->setChecked(row.mirror);
    dataReverseBox->setChecked(row.turnover);
    // The five stored levels go to the fields in label order: dspeed, dtime, lspeed, bdspeed1,
    // bdspeed2.
    const int levels[] = {row.dspeed, row.dtime, row.lspeed, row.bdspeed1, row.bdspeed2};
    for (int i = 0; i < 5; ++i) {
        speed[std::size_t(i)]->setValue(levels[i]);
    }
    decoder138Box->setChecked(row.use138);
}

CardRow ScreenParametersDialog::fieldsRow() const {
    CardRow row;
    row.id = m_screenId;
    // The model is not offered: it goes back as it came.
    row.ctype = modelList->currentIndex() >= 0 ? modelList->currentIndex() : m_ctype;
    row.width = widthField->value();
    row.height = heightField->value();
    // std::max turns a list with no selection (index -1) into entry 0.
    row.oe = std::max(oeList->currentIndex(), 0);
    row.color = std::max(colourList->currentIndex(), 0);
    row.scanmode = std::max(scanList->currentIndex(), 0);
    row.mirror = mirrorBox->isChecked();
    row.turnover = dataReverseBox->isChecked();
    row.dspeed = speed[0]->value();
    row.dtime = speed[1]->value();
    row.lspeed = speed[2]->value();
    row.bdspeed1 = speed[3]->value();
    row.bdspeed2 = speed[4]->value();
    row.use138 = decoder138Box->isChecked();
    return row;
}

ScreenParameters ScreenParametersDialog::parameters() const {
    ScreenParameters p;
    p.width = widthField->value();
    p.height = heightField->value();
    p.colorIndex = std::max(colourList->currentIndex(), 0);
    p.dataReverse = dataReverseBox->isChecked();
    p.oeIndex = std::max(oeList->currentIndex(), 0);
    // Unlike the store row, the card gets the scan mode's value rather than its list index.
    p.scanValue = scanModeValue(scanList->currentIndex());
    p.mirror = mirrorBox->isChecked();
    p.use138 = decoder138Box->isChecked();
    return p;
}

SpeedLevels ScreenParametersDialog::speedLevels() const {
    SpeedLevels s;
    for (std::size_t i = 0; i < 5; ++i) {
        // The five levels are taken in field order, the same order that applySpeedLevels uses to
        // write them back.
        s.levels[i] = speed[i]->value();
    }
    return s;
}

void ScreenParametersDialog::applyReadBack(const ScreenParamsReadBack& p) {
    // The answer is checked against each control's own range or entry count, so no value is
    // clamped and no list is left with an invalid selection.
    auto fits = [](const QSpinBox* s, int v) { return v >= s->minimum() && v <= s->maximum(); };
    auto fitsList = [](const QComboBox* l, int i) { return i >= 0 && i < l->count(); };
    // The fields in the answer's order; the first one a control cannot take
    // ends the filling.
    const bool filled = [&] {
        // Filling can stop part way. With a valid size but a colour index of 3, width and height
        // have already changed, while the rest keep their values, the firmware label included.
        if (!fits(widthField, p.width) || !fits(heightField, p.height)) return false;
        widthField->setValue(p.width);
        heightField->setValue(p.height);
        if (!fitsList(colourList, p.colorIndex)) return false;
        colourList->setCurrentIndex(p.colorIndex);
        dataReverseBox->setChecked(p.dataReverse);
        if (!fitsList(oeList, p.oeIndex)) return false;
        oeList->setCurrentIndex(p.oeIndex);
        if (!fitsList(scanList, p.scanIndex)) return false;
        scanList->setCurrentIndex(p.scanIndex);
        mirrorBox->setChecked(p.mirror);
        decoder138Box->setChecked(p.use138);
        firmwareLabel->setText(firmwareVersionText(p));
        return true;
    }();
    if (!filled) {
        // Shown after the answer has been dealt with: a message box must not
        // wait inside the receive path.
        QTimer::singleShot(0, this, [this] { ui::information(this, cardcfg_texts::readBackRefused()); });
    }
}

void ScreenParametersDialog::applySpeedLevels(const SpeedLevels& levels) {
    for (std::size_t i = 0; i < 5; ++i) {
        // The spin boxes clamp levels outside 1 to 30.
        speed[i]->setValue(levels.levels[i]);
    }
}

void ScreenParametersDialog::done(int result) {
    // done runs for accept, reject and closing the window alike, so the fields are stored however
    // the dialog ends.
    save();
    QDialog::done(result);
}

void ScreenParametersDialog::save() {
    // m_screenId stays -1 until aim has found a screen.
    if (m_screenId < 0) {
        return;
    }
    try {
        // fieldsRow gives the parameter and speed columns together with the current screen id.
        screens::updateParameters(m_store, fieldsRow());
    } catch (const StoreError&) {
        // Saving on close has never reported a failure; the next opening
        // shows what the store holds.
    }
}

void ScreenParametersDialog::addUploadPanel(UploadPanel* panel) {
    // Panels are stacked in the order they are added.
    m_uploadArea->addWidget(panel);
    // The panel is made after its page: its buttons join the Tab chain after
    // the card commands and before the output test.
    QWidget* before = clearProgramsButton;
    for (QWidget* w : panel->tabChain()) {
        // Each widget is chained after the one before it, starting from the clear-programs button.
        QWidget::setTabOrder(before, w);
        before = w;
    }
    // For a panel with no tab chain, the clear-programs button leads straight to the output test.
    QWidget::setTabOrder(before, allHighButton);
}

}  // namespace lumivex
