// What the card's dialogs send, what they round, check and store.

#include "tests/support/Controls.h"
#include "tests/cardcfg/ConsoleFixture.h"
#include "tests/support/Hex.h"
#include "tests/support/Controls.h"

#include "cardcfg/AlarmDialog.h"
#include "cardcfg/BrightnessDialog.h"
#include "cardcfg/ClockDialog.h"
#include "cardcfg/PowerScheduleDialog.h"
#include "cardcfg/ScreenParametersDialog.h"
#include "store/Tables.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;
using lumivex::test::ConsoleFixture;
using lumivex::test::hex;
using lumivex::test::hexText;
using lumivex::test::isSkyBlue;
using lumivex::test::SentCommands;

namespace {

// Writes a command as its letter, a space and the hex text of its data, such as "K 31", so a whole
// command compares as one string.
QString sent(const CardCommand& c) { return QString(QLatin1Char(c.letter)) + QLatin1Char(' ') + hexText(c.data); }

}  // namespace

TEST(ScreenParameters, StoresEveryFieldOnCloseAndSendsThemAsTheCardTakesThem) {
    ConsoleFixture fx;
    // With the service marker present no password dialog appears, so onDialog receives the screen
    // parameters dialog directly.
    fx.serviceMode(true);
    const qint64 id = fx.ts.addScreen("门口屏");
    MainWindow& f = fx.start();
    SentCommands commands(fx.link());
    f.tree()->setCurrentIndex(screenNode(f, id));

    // First opening: change every field and close without sending.
    QStringList captions;
    // Runs while the dialog is open modally; the trigger below returns only after this handler has
    // closed it.
    fx.onDialog = [&](QDialog* d) {
        auto* dialog = qobject_cast<ScreenParametersDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        captions << dialog->windowTitle();
        control<QSpinBox>(dialog, "kw")->setValue(2032);
        control<QSpinBox>(dialog, "kh")->setValue(512);
        control<QComboBox>(dialog, "cl")->setCurrentIndex(1);
        control<QComboBox>(dialog, "RzComboBox4")->setCurrentIndex(1);
        // Index 10 of this list is the value 'a', which shows up as byte 0x61 in the command
        // further down.
        control<QComboBox>(dialog, "RzComboBox7")->setCurrentIndex(10);  // value 'a'
        control<QCheckBox>(dialog, "RzCheckBox2")->setChecked(false);
        control<QCheckBox>(dialog, "RzCheckBox3")->setChecked(false);
        control<QCheckBox>(dialog, "RzCheckBox12")->setChecked(false);
        for (int i = 0; i < 5; ++i) dialog->speed[std::size_t(i)]->setValue(10 + i);
        // Rejecting still stores every field, but sends nothing, as the checks right after the
        // trigger show.
        dialog->reject();  // the window's close box or Escape
    };
    f.findChild<QAction*>("BtnUtilities")->trigger();
    EXPECT_TRUE(commands.list.isEmpty());
    auto row = screens::byId(fx.app->store(), id);
    ASSERT_TRUE(row);
    EXPECT_EQ((QList<int>{row->width, row->height, row->color, row->oe, row->scanmode}),
              (QList<int>{2032, 512, 1, 1, 10}));
    EXPECT_FALSE(row->use138);
    EXPECT_EQ((QList<int>{row->dspeed, row->dtime, row->lspeed, row->bdspeed1, row->bdspeed2}),
              (QList<int>{10, 11, 12, 13, 14}));

    // Second opening: the stored fields come back and go to the card.
    fx.onDialog = [&](QDialog* d) {
        auto* dialog = qobject_cast<ScreenParametersDialog*>(d);
        captions << dialog->windowTitle();
        EXPECT_FALSE(control<QCheckBox>(dialog, "RzCheckBox12")->isChecked());
        // Set to a non-empty text so the check below can show that sending clears the result pane.
        control<QLabel>(&f, "RzStatusPane2")->setText("old");
        control<QPushButton>(dialog, "RzBitBtn7")->click();
        // A sent command marks its button sky blue until an answer arrives; the test's virtual
        // link sends no answer here.
        EXPECT_TRUE(isSkyBlue(control<QPushButton>(dialog, "RzBitBtn7")));
        EXPECT_TRUE(control<QLabel>(&f, "RzStatusPane2")->text().isEmpty());
        // Matches the fields stored in the first opening: 0x61 is the scan value 'a', and the last
        // byte is '1' while the 138 box is unchecked.
        EXPECT_EQ(sent(commands.last()), "G FE 40 31 30 31 61 30 0A 00 31");  // 138 off: '1'
        control<QCheckBox>(dialog, "RzCheckBox12")->setChecked(true);
        control<QPushButton>(dialog, "RzBitBtn7")->click();
        // Checking the 138 box changes only the last byte, to '0'.
        EXPECT_EQ(sent(commands.last()), "G FE 40 31 30 31 61 30 0A 00 30");
        control<QPushButton>(dialog, "RzBitBtn10")->click();  // 关闭
    };
    // N1 is a second route to the same dialog; both openings carry the screen's name in the
    // caption.
    f.findChild<QAction*>("N1")->trigger();
    EXPECT_EQ(captions, (QStringList{"屏参设置 -- 门口屏", "屏参设置 -- 门口屏"}));
    // Closing with RzBitBtn10 also stores the fields, so use138 is true after the check made in
    // the second opening.
    EXPECT_TRUE(screens::byId(fx.app->store(), id)->use138);
}

TEST(ScreenParameters, LeavingAFieldCutsItDownToTheModuleSize) {
    ConsoleFixture fx;
    // No screen is selected; the dialog already exists as a direct child of the window and is used
    // without being opened.
    fx.start();
    auto* d = fx.dialog<ScreenParametersDialog>();
    const struct {
        QSpinBox* typedInto;
        QSpinBox* left;
        int typed;
        int width;
        int height;
    } cases[] = {{control<QSpinBox>(d, "kw"), control<QSpinBox>(d, "kw"), 100, 96, 32},         {control<QSpinBox>(d, "kw"), control<QSpinBox>(d, "kw"), 70, 64, 32},
                 {control<QSpinBox>(d, "kh"), control<QSpinBox>(d, "kh"), 20, 64, 16},          {control<QSpinBox>(d, "kh"), control<QSpinBox>(d, "kh"), 37, 64, 32},
                 {control<QSpinBox>(d, "kw"), d->speed[2], 104, 96, 32}};  // the speed fields share the width's rule
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Both sizes go back to 64 by 32 before each case, so every case starts from the same
        // dialog.
        control<QSpinBox>(d, "kw")->setValue(64);
        control<QSpinBox>(d, "kh")->setValue(32);
        c.typedInto->setValue(c.typed);
        // Leaving the field is simulated with the signal alone, without moving the focus.
        emit c.left->editingFinished();
        EXPECT_EQ(control<QSpinBox>(d, "kw")->value(), c.width);
        EXPECT_EQ(control<QSpinBox>(d, "kh")->value(), c.height);
    }
}

TEST(ScreenParameters, SpeedCardOperationAndTestButtonsSendTheirCommands) {
    ConsoleFixture fx;
    fx.start();
    SentCommands commands(fx.link());
    auto* d = fx.dialog<ScreenParametersDialog>();
    // Speeds 1 to 5 appear as the first five data bytes of the 'M' command, followed by five zero
    // bytes.
    for (int i = 0; i < 5; ++i) d->speed[std::size_t(i)]->setValue(i + 1);
    const struct {
        QPushButton* button;
        QString command;
        bool marked;
    } cases[] = {
        {control<QPushButton>(d, "RzBitBtn9"), "g FF", true},
        {control<QPushButton>(d, "RzBitBtn20"), "M 01 02 03 04 05 00 00 00 00 00", true},
        {control<QPushButton>(d, "RzBitBtn19"), "m 32", true},
        {d->restartButton, "K 33", true},
        {control<QPushButton>(d, "RzBitBtn5"), "K 32", true},
        {control<QPushButton>(d, "RzBitBtn4"), "K 31", true},
        {control<QPushButton>(d, "RzBitBtn28"), "D 00 FF", false},  // clearing shows nothing of its answer
        {control<QPushButton>(d, "RzBitBtn17"), "P 31", true},
        {control<QPushButton>(d, "RzBitBtn18"), "P 32", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        c.button->click();
        EXPECT_EQ(sent(commands.last()), c.command);
        // Each button that sends is marked sky blue to await its answer; the clearing button
        // RzBitBtn28 is the one that stays unmarked.
        EXPECT_EQ(isSkyBlue(c.button), c.marked);
    }
}

TEST(Clock, SendsTheComputersClockAndHowTheCardShowsIt) {
    ConsoleFixture fx;
    fx.start();
    SentCommands commands(fx.link());
    auto* d = fx.dialog<ClockDialog>();

    // A Sunday: weekday 1.
    d->sendClock(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)));
    // The bytes trace the given time: 0x1A is 26 (the year within the century), then 12, 13, 14, 5
    // and 9, and then weekday 1 for the Sunday.
    EXPECT_EQ(sent(commands.last()), "H 1A 0C 0D 0E 05 09 01 01");
    // The button sends the computer's clock at the moment of the click, which the test cannot
    // know, so only the letter and the length are checked.
    control<QPushButton>(d, "RzBitBtn3")->click();
    EXPECT_EQ(commands.last().letter, 'H');
    ASSERT_EQ(commands.last().data.size(), 8);
    EXPECT_TRUE(isSkyBlue(control<QPushButton>(d, "RzBitBtn3")));

    // Defaults: shown, two lines, first entry effect, second exit effect
    // (code '1'), first border, red, speed 5, stay 3, repeat 1.
    control<QPushButton>(d, "RzBitBtn6")->click();
    // The defaults read as first byte '2' (two lines), entry '0', exit '1', border '1', red '1',
    // speed '5', stay '3', repeat '1', then '0' and four zero bytes.
    EXPECT_EQ(sent(commands.last()), "I 32 30 31 31 31 35 33 31 30 00 00 00 00");

    // Hiding the time disables the settings panel and sends '0' as the first byte.
    control<QComboBox>(d, "RzComboBox2")->setCurrentIndex(1);  // 不显示时间
    EXPECT_FALSE(d->settingsPanel->isEnabled());
    control<QPushButton>(d, "RzBitBtn6")->click();
    EXPECT_EQ(commands.last().data.left(1), QByteArray("0"));

    control<QComboBox>(d, "RzComboBox2")->setCurrentIndex(0);
    EXPECT_TRUE(d->settingsPanel->isEnabled());
    control<QComboBox>(d, "RzComboBox1")->setCurrentIndex(0);  // 单行居中
    // Bytes 4 to 7 are colour, speed, stay and repeat: yellow at index 2 gives '3', followed by
    // '9', '0' and '1'.
    d->colorList->setCurrentIndex(2);    // yellow
    d->speedField->setValue(9);
    d->stayField->setValue(0);
    d->repeatField->setValue(1);
    control<QPushButton>(d, "RzBitBtn6")->click();
    EXPECT_EQ(commands.last().data.left(1), QByteArray("1"));
    EXPECT_EQ(commands.last().data.mid(4, 4), QByteArray("3901"));
}

TEST(Brightness, SendsTheScheduleTheCardTakes) {
    ConsoleFixture fx;
    fx.start();
    SentCommands commands(fx.link());
    auto* d = fx.dialog<BrightnessDialog>();
    using Period = std::tuple<bool, QTime, int>;
    const struct {
        QRadioButton* mode;
        std::array<Period, 4> periods;
        QString data;
    } cases[] = {
        {control<QRadioButton>(d, "RzRadioButton4"), {}, "31 E8 00 00 00 00 00 00 00 00 00 00 00"},
        {control<QRadioButton>(d, "RzRadioButton5"), {}, "32 00 00 00 00 00 00 00 00 00 00 00 00"},
        {control<QRadioButton>(d, "RzRadioButton6"),
         {Period{false, QTime(0, 0), 39}, Period{true, QTime(6, 30), 248}, Period{false, QTime(19, 0), 70},
          Period{true, QTime(22, 0), 20}},
         "33 06 1E F8 16 00 14 FF FF FF FF FF FF"},
        // Checked out of time order: sent in time order.
        {control<QRadioButton>(d, "RzRadioButton6"),
         {Period{true, QTime(22, 0), 20}, Period{true, QTime(6, 30), 248}, Period{true, QTime(19, 0), 70},
          Period{true, QTime(0, 0), 39}},
         "33 00 00 27 06 1E F8 13 00 46 16 00 14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        c.mode->setChecked(true);
        // The four time periods can be edited only in the mode of RzRadioButton6.
        EXPECT_EQ(d->periodPanel->isEnabled(), c.mode == control<QRadioButton>(d, "RzRadioButton6"));
        for (std::size_t k = 0; k < 4; ++k) {
            d->periods[k].box->setChecked(std::get<0>(c.periods[k]));
            d->periods[k].time->setTime(std::get<1>(c.periods[k]));
            d->periods[k].level->setValue(std::get<2>(c.periods[k]));
        }
        // The fixed level is read from the slider only in the mode of RzRadioButton4: 232 is 0xE8,
        // the second byte of the first case.
        if (c.mode == control<QRadioButton>(d, "RzRadioButton4")) control<QSlider>(d, "RzTrackBar1")->setValue(232);
        control<QPushButton>(d, "RzBitBtn22")->click();
        // In the third case only the checked periods are sent, as hour, minute and level (06 1E F8
        // is 6:30 at 248, 16 00 14 is 22:00 at 20), and the unused slots are filled with FF.
        EXPECT_EQ(sent(commands.last()), "U " + c.data);
        // The send button stays disabled through a pause after each click, so the next case must
        // wait until it is enabled again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return control<QPushButton>(d, "RzBitBtn22")->isEnabled(); }, 3000));
    }
}

TEST(Brightness, ThePauseKeepsTheButtonDisabledAndAnAnswerMeanwhileLeavesItWhite) {
    ConsoleFixture fx;
    fx.start();
    auto* d = fx.dialog<BrightnessDialog>();
    QPushButton* send = control<QPushButton>(d, "RzBitBtn22");
    // An answer frame of letter 'U' built from the protocol's own encoder, fed to the link as if
    // the card had sent it.
    const QByteArray answer = encodeFrame(hex("00"), 'U');

    // No answer: disabled during the pause, then sky blue.
    send->click();
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(isSkyBlue(send));
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled(); }, 3000));
    EXPECT_TRUE(isSkyBlue(send));
    // A late answer turns it white.
    fx.link().receiveBytes(answer);
    EXPECT_TRUE(test::isWhite(send));

    // The answer comes while the window waits: the button ends white, and the
    // answer's text stays in the result pane.
    send->click();
    // An answer that arrives during the pause is recorded and applied when the pause ends, so the
    // button finishes white instead of sky blue.
    fx.link().receiveBytes(answer);
    EXPECT_TRUE(d->pausing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled(); }, 3000));
    EXPECT_TRUE(test::isWhite(send));
    EXPECT_EQ(control<QLabel>(&fx.app->window(), "RzStatusPane2")->text(), fx.texts().ResponseText2);

    // "读取" pauses on its own.
    control<QPushButton>(d, "RzBitBtn23")->click();
    // The read button has its own pause; during it the send button stays enabled.
    EXPECT_FALSE(control<QPushButton>(d, "RzBitBtn23")->isEnabled());
    EXPECT_TRUE(send->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QPushButton>(d, "RzBitBtn23")->isEnabled(); }, 3000));
}

TEST(PowerSchedule, ChecksTheGroupsSendsAndStoresOnClose) {
    ConsoleFixture fx;
    const qint64 id = fx.ts.addScreen("S");
    MainWindow& f = fx.start();
    SentCommands commands(fx.link());
    f.tree()->setCurrentIndex(screenNode(f, id));
    // A snapshot taken before any change; the schedule that is refused on close must leave these
    // fields as they were.
    const std::optional<CardRow> before = screens::byId(fx.app->store(), id);
    ASSERT_TRUE(before);
    using Group = std::tuple<bool, QTime, QTime>;
    const struct {
        bool automatic;
        Group first;
        Group second;
        // In the third case on and off may be equal (9:15 to 9:15), but 0:00 to 0:00 counts as no
        // group at all.
        QString data;  // empty: refused with `message`
        QString message;
    } cases[] = {
        {true, {true, QTime(8, 0), QTime(12, 0)}, {false, QTime(14, 0), QTime(22, 0)}, "31 08 00 0C 00 00 00 00 00", ""},
        {true, {false, QTime(8, 0), QTime(12, 0)}, {true, QTime(14, 0), QTime(22, 0)}, "31 00 00 00 00 0E 00 16 00", ""},
        {true, {true, QTime(9, 15), QTime(9, 15)}, {false, {}, {}}, "31 09 0F 09 0F 00 00 00 00", ""},
        {false, {true, QTime(8, 0), QTime(12, 0)}, {true, QTime(14, 0), QTime(22, 0)}, "30 00 00 00 00 00 00 00 00", ""},
        {true, {true, QTime(12, 0), QTime(8, 0)}, {false, {}, {}}, "", "关机时间必须大于开机时间"},
        {true, {false, QTime(8, 0), QTime(12, 0)}, {false, {}, {}}, "", "至少选择一组关机时间"},
        {true, {true, QTime(0, 0), QTime(0, 0)}, {false, {}, {}}, "", "至少选择一组关机时间"},
    };
    fx.onDialog = [&](QDialog* dialog) {
        auto* d = qobject_cast<PowerScheduleDialog*>(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QString("ShutDown S"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.data.toStdString() + c.message.toStdString());
            (c.automatic ? control<QRadioButton>(d, "RzRadioButton2") : control<QRadioButton>(d, "RzRadioButton1"))->setChecked(true);
            EXPECT_EQ(d->groupPanel->isEnabled(), c.automatic);
            const Group* groups[] = {&c.first, &c.second};
            for (std::size_t g = 0; g < 2; ++g) {
                d->groups[g].box->setChecked(std::get<0>(*groups[g]));
                // isEnabledTo checks the time field against the group panel only, so it follows
                // the group's check box even when the panel itself is disabled.
                EXPECT_EQ(d->groups[g].on->isEnabledTo(d->groupPanel), std::get<0>(*groups[g]));
                d->groups[g].on->setTime(std::get<1>(*groups[g]));
                d->groups[g].off->setTime(std::get<2>(*groups[g]));
            }
            commands.list.clear();
            fx.messages.clear();
            control<QPushButton>(d, "RzBitBtn13")->click();
            // A schedule the dialog refuses never went out: no answer is awaited.
            EXPECT_EQ(isSkyBlue(control<QPushButton>(d, "RzBitBtn13")), !c.data.isEmpty());
            if (c.data.isEmpty()) {
                EXPECT_TRUE(commands.list.isEmpty());
                EXPECT_EQ(fx.messages, QStringList{c.message});
            } else {
                EXPECT_EQ(sent(commands.last()), "O " + c.data);
                EXPECT_TRUE(fx.messages.isEmpty());
            }
        }
        // Left on automatic power-off with group 1 only, 00:00 to 00:00, which
        // the send refused; closed: a schedule the card cannot take is not kept.
        d->reject();
    };
    // The action named "Error" opens the power schedule dialog for the selected screen.
    f.findChild<QAction*>("Error")->trigger();
    auto row = screens::byId(fx.app->store(), id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->powerMode, before->powerMode);
    EXPECT_EQ(row->firstEnabled, before->firstEnabled);
    EXPECT_EQ(row->firstOn, before->firstOn);
    EXPECT_EQ(row->firstOff, before->firstOff);

    // One it can take is kept on close, sent or not.
    fx.onDialog = [&](QDialog* dialog) {
        auto* d = qobject_cast<PowerScheduleDialog*>(dialog);
        control<QRadioButton>(d, "RzRadioButton2")->setChecked(true);
        d->groups[0].box->setChecked(true);
        d->groups[0].on->setTime(QTime(0, 0));
        d->groups[0].off->setTime(QTime(7, 30));
        d->groups[1].box->setChecked(false);
        d->reject();
    };
    f.findChild<QAction*>("Error")->trigger();
    row = screens::byId(fx.app->store(), id);
    // 49 is 0x31, the same mode byte the send uses for automatic power-off.
    EXPECT_EQ(row->powerMode, 49);
    EXPECT_TRUE(row->firstEnabled);
    EXPECT_FALSE(row->secondEnabled);
    // Times are stored as text with an unpadded hour, such as "0:00:00".
    EXPECT_EQ(row->firstOn, QString("0:00:00"));
    EXPECT_EQ(row->firstOff, QString("7:30:00"));

    // The next opening reads the stored schedule back.
    f.store().execScript("update cards set 第二组使能=1, 第二组开机='6:05:00', 第二组关机='23:59:00'");
    fx.onDialog = [&](QDialog* dialog) {
        auto* d = qobject_cast<PowerScheduleDialog*>(dialog);
        EXPECT_TRUE(control<QRadioButton>(d, "RzRadioButton2")->isChecked());
        EXPECT_TRUE(d->groups[1].box->isChecked());
        EXPECT_EQ(d->groups[1].on->time(), QTime(6, 5));
        EXPECT_EQ(d->groups[1].off->time(), QTime(23, 59));
    };
    f.findChild<QAction*>("Error")->trigger();
}

TEST(Alarm, SendsSpeedStayTenOnesAndTheTextInGbk) {
    ConsoleFixture fx;
    fx.serviceMode(true);
    fx.start();
    SentCommands commands(fx.link());
    auto* d = fx.dialog<AlarmDialog>();
    // The alarm text field takes at most 100 characters.
    EXPECT_EQ(control<QLineEdit>(d, "RzEdit1")->maxLength(), 100);
    fx.onDialog = [&](QDialog* dialog) {
        ASSERT_EQ(dialog, d);
        control<QSpinBox>(d, "sp2")->setValue(7);
        control<QSpinBox>(d, "cpb1")->setValue(0);
        control<QPushButton>(d, "RzBitBtn1")->click();
    };
    // The request shows the alarm dialog modally; the handler sets speed 7 and stay 0 and sends
    // the text before it returns.
    emit fx.app->commands().alarmRequested();
    QStringEncoder gbk("GBK");
    // The expected text is encoded to GBK here, so the check compares bytes rather than
    // characters.
    const QByteArray text = gbk.encode(QStringLiteral("我被打劫请报警！"));
    ASSERT_EQ(commands.list.size(), 1);
    EXPECT_EQ(commands.last().letter, 'B');
    // Speed 7 and stay 0 come first, then ten bytes of 01, then the GBK text with nothing after
    // it.
    EXPECT_EQ(commands.last().data, hex("07 00 01 01 01 01 01 01 01 01 01 01") + text);
}

TEST(CardCommands, ScreenControlMenuAndClearingTheCard) {
    ConsoleFixture fx;
    const qint64 id = fx.ts.addScreen("S");
    MainWindow& f = fx.start();
    SentCommands commands(fx.link());
    const struct {
        const char* action;
        const char* command;
        bool clearsPane;
    } cases[] = {{"N11", "K 31", true}, {"N12", "K 32", true}, {"N13", "K 33", false}, {"N6", "D 00 FF", false}};
    f.tree()->setCurrentIndex(screenNode(f, id));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        control<QLabel>(&f, "RzStatusPane2")->setText("old");
        f.findChild<QAction*>(c.action)->trigger();
        EXPECT_EQ(sent(commands.last()), QString(c.command));
        EXPECT_EQ(control<QLabel>(&f, "RzStatusPane2")->text().isEmpty(), c.clearsPane);
    }
    // Clearing the card leaves the store alone.
    EXPECT_TRUE(screens::byId(fx.app->store(), id));
}

TEST(ScreenParameters, AScreenCanBePointedAtWithoutOpeningTheDialog) {
    ConsoleFixture fx;
    const qint64 id = fx.ts.addScreen("车载屏");
    fx.start();
    QStringList opened;
    fx.onDialog = [&](QDialog* d) { opened << d->objectName(); };
    // Pointing the dialog at a screen sets its screen and caption without opening it, so onDialog
    // never runs.
    emit fx.app->commands().screenParametersTargetRequested(id);
    auto* d = fx.dialog<ScreenParametersDialog>();
    EXPECT_EQ(d->screenId(), id);
    EXPECT_EQ(d->windowTitle(), QString("屏参设置 -- 车载屏"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(d->isVisible());
}

TEST(Clock, WithoutItsListsTheProgramEndsWithTheMessage) {
    ConsoleFixture fx;
    // The list table is there, but not its text column.
    fx.ts.store().execScript(
        "create table lists as select 属性, 排序, 序号 from 方式; drop table 方式; alter table lists rename to 方式;");
    // Starting must fail with a StoreError; a start that returns normally is reported as a
    // failure.
    try {
        fx.start();
        ADD_FAILURE() << "the program started without its lists";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.text(), QString("请将软件复制到硬盘后再使用!\n点击OK关闭软件"));
    }
}
