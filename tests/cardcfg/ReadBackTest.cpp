// The card's answers filling the dialogs: screen parameters, speed levels,
// the clock and the brightness schedule.

#include "tests/cardcfg/ConsoleFixture.h"
#include "tests/support/Hex.h"
#include "tests/support/Controls.h"

#include "cardcfg/BrightnessDialog.h"
#include "cardcfg/ClockDialog.h"
#include "cardcfg/ScreenParametersDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::test::ConsoleFixture;
using lumivex::test::hex;

namespace {

// Wraps the hex bytes in a frame tagged with the command letter and feeds it to the link as
// received input, so the dialogs react as if the card had answered that command.
void answer(ConsoleFixture& fx, char letter, const char* data) { fx.link().receiveBytes(encodeFrame(hex(data), letter)); }

}  // namespace

// Each row gives bytes d0 to d13 of a 'g' answer, what the dialog must show afterwards, and
// whether a refusal message follows; fields are taken in order until one does not fit.
TEST(ReadBack, ScreenParametersFillTheFirstPageUntilAValueDoesNotFit) {
    ConsoleFixture fx;
    fx.start();
    auto* d = fx.dialog<ScreenParametersDialog>();
    struct Shown {
        int width, height, color;
        bool reverse;
        int oe, scan;
        bool mirror, use138;
        QString firmware;
    };
    // Every case starts from these values, so a refused answer is checked by what it left
    // unchanged: in the colour-7 case, every field after width and height still holds these
    // values.
    const Shown before{160, 48, 0, false, 0, 3, false, true, "固件版本："};
    const struct {
        const char* data;  // d0 .. d13
        Shown shown;
        bool refused;
    } cases[] = {
        {"00 08 04 31 31 31 61 31 0A 00 30 02 01 05", {64, 32, 1, true, 1, 10, true, true, "固件版本： 2.1.05"}, false},
        {"00 10 04 30 30 30 71 30 0A 00 31 03 00 11", {128, 32, 0, false, 0, 25, false, false, "固件版本： 3.0.17"}, false},
        // Colour 7: width and height are taken, nothing after them.
        {"00 08 04 37 31 31 61 31 0A 00 30 02 01 05", {64, 32, 0, false, 0, 3, false, true, "固件版本："}, true},
        // Scan mode 'p' does not exist: everything before it is taken.
        {"00 08 04 31 31 31 70 31 0A 00 30 02 01 05", {64, 32, 1, true, 1, 3, false, true, "固件版本："}, true},
        // A width of 0 fits no field: nothing is taken.
        {"00 00 04 31 31 31 61 31 0A 00 30 02 01 05", before, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // The controls are reset to the baseline before each case, since the previous case's
        // answer may have filled them.
        control<QSpinBox>(d, "kw")->setValue(before.width);
        control<QSpinBox>(d, "kh")->setValue(before.height);
        control<QComboBox>(d, "cl")->setCurrentIndex(before.color);
        control<QCheckBox>(d, "RzCheckBox2")->setChecked(before.reverse);
        control<QComboBox>(d, "RzComboBox4")->setCurrentIndex(before.oe);
        control<QComboBox>(d, "RzComboBox7")->setCurrentIndex(before.scan);
        control<QCheckBox>(d, "RzCheckBox3")->setChecked(before.mirror);
        control<QCheckBox>(d, "RzCheckBox12")->setChecked(before.use138);
        control<QLabel>(d, "cardver")->setText(before.firmware);
        // Pressing read sends the request and marks the button. Clearing the messages and the
        // paramsRead flag after that means the checks below see only what this one answer does.
        control<QPushButton>(d, "RzBitBtn9")->click();
        fx.messages.clear();
        fx.link().events().paramsRead = false;

        // Width and height follow d1 and d2 times eight here: 0x08 gives 64, 0x10 gives 128 and
        // 0x04 gives 32. The firmware label appends d11.d12.d13, with d13 in two decimal digits,
        // so 02 01 05 shows 2.1.05 and 03 00 11 shows 3.0.17.
        answer(fx, 'g', c.data);
        EXPECT_EQ(control<QSpinBox>(d, "kw")->value(), c.shown.width);
        EXPECT_EQ(control<QSpinBox>(d, "kh")->value(), c.shown.height);
        EXPECT_EQ(control<QComboBox>(d, "cl")->currentIndex(), c.shown.color);
        EXPECT_EQ(control<QCheckBox>(d, "RzCheckBox2")->isChecked(), c.shown.reverse);
        EXPECT_EQ(control<QComboBox>(d, "RzComboBox4")->currentIndex(), c.shown.oe);
        EXPECT_EQ(control<QComboBox>(d, "RzComboBox7")->currentIndex(), c.shown.scan);
        EXPECT_EQ(control<QCheckBox>(d, "RzCheckBox3")->isChecked(), c.shown.mirror);
        EXPECT_EQ(control<QCheckBox>(d, "RzCheckBox12")->isChecked(), c.shown.use138);
        EXPECT_EQ(control<QLabel>(d, "cardver")->text(), c.shown.firmware);
        // The button is answered and detection learns of the answer either way.
        EXPECT_TRUE(test::isWhite(control<QPushButton>(d, "RzBitBtn9")));
        EXPECT_TRUE(fx.link().events().paramsRead);
        // The message comes once the answer has been dealt with.
        EXPECT_TRUE(fx.messages.isEmpty());
        // The refusal message is not shown inside the receive path, so it appears only after the
        // event loop has run.
        QCoreApplication::processEvents();
        EXPECT_EQ(fx.messages, c.refused ? QStringList{"请先设置再读取"} : QStringList{});
    }
}

TEST(ReadBack, SpeedLevelsSetTheFiveFields) {
    ConsoleFixture fx;
    fx.start();
    auto* d = fx.dialog<ScreenParametersDialog>();
    control<QPushButton>(d, "RzBitBtn19")->click();
    // The five bytes after the leading 00 land in speed[0] to speed[4] in order: 1E is 30 and 0A
    // is 10.
    answer(fx, 'm', "00 1E 02 03 0A 01");
    EXPECT_EQ((QList<int>{d->speed[0]->value(), d->speed[1]->value(), d->speed[2]->value(), d->speed[3]->value(),
                          d->speed[4]->value()}),
              (QList<int>{30, 2, 3, 10, 1}));
    EXPECT_TRUE(test::isWhite(control<QPushButton>(d, "RzBitBtn19")));
}

TEST(ReadBack, TheCardsClockInTheInterfaceLanguage) {
    ConsoleFixture fx;
    MainWindow& f = fx.start();
    auto* d = fx.dialog<ClockDialog>();
    control<QPushButton>(d, "RzBitBtn2")->click();
    EXPECT_TRUE(test::isSkyBlue(control<QPushButton>(d, "RzBitBtn2")));
    // The year byte reads as two hex digits after 20, so 0x26 is 2026. Month, day, hour, minute
    // and second are plain numbers: 0C is month 12 and 0E is hour 14, and minute and second print
    // without a leading zero.
    answer(fx, 'h', "00 26 0C 0D 0E 05 09 00");
    EXPECT_EQ(control<QLabel>(d, "RzLabel3")->text(), QString("控制卡时间: 2026-12-13  14:5:9 星期: 0"));
    EXPECT_TRUE(test::isWhite(control<QPushButton>(d, "RzBitBtn2")));

    // Switching the interface language changes the label's wording and shows the weekday by name,
    // so 03 becomes Wed.
    f.findChild<QAction*>("English1")->trigger();
    answer(fx, 'h', "00 10 01 02 03 04 05 03");
    EXPECT_EQ(control<QLabel>(d, "RzLabel3")->text(), QString("Card time: 2010-1-2  3:4:5 Weekday: Wed"));

    // Month 13, hour 99, 30 February, a year digit above 9, weekday 7: no
    // time is shown as if it were one.
    for (const char* data : {"00 65 0D 2D 63 63 63 01", "00 26 02 1E 0C 00 00 01", "00 2A 01 01 0C 00 00 01",
                             "00 26 01 01 0C 00 00 07"}) {
        // Each invalid answer replaces the good time shown before it with the warning, rather than
        // leaving the old text in place.
        SCOPED_TRACE(data);
        answer(fx, 'h', data);
        EXPECT_EQ(control<QLabel>(d, "RzLabel3")->text(), QString("The card's clock holds no valid time; set it first."));
    }
}

TEST(ReadBack, BrightnessSetsTheModeTheFixedLevelAndThePeriods) {
    ConsoleFixture fx;
    fx.start();
    auto* d = fx.dialog<BrightnessDialog>();
    // Sums up period k as its checkbox, its time and its level, for example "on 06:30 248", so one
    // comparison covers all three controls.
    auto periodState = [&](std::size_t k) {
        const auto& p = d->periods[k];
        return QStringLiteral("%1 %2 %3")
            .arg(p.box->isChecked() ? "on" : "off", p.time->time().toString("HH:mm"))
            .arg(p.level->value());
    };

    // By period: the first triple fills period 1 and its hour the fixed bar.
    answer(fx, 'u', "00 33 06 1E F8 FF FF FF 16 00 14 FF 00 00");
    // Mode byte 0x33 selects the by-period radio button and enables the period panel. Each period
    // is an hour, minute and level triple, so 06 1E F8 is 06:30 at level 248, and an hour of FF
    // marks the period unused.
    EXPECT_TRUE(control<QRadioButton>(d, "RzRadioButton6")->isChecked());
    EXPECT_TRUE(d->periodPanel->isEnabled());
    // The fixed bar takes the first period's hour, 6, not its level.
    EXPECT_EQ(control<QSlider>(d, "RzTrackBar1")->value(), 6);
    EXPECT_EQ(periodState(0), QString("on 06:30 248"));
    EXPECT_EQ(periodState(1), QString("off 06:30 248"));  // unused: only unchecked
    EXPECT_EQ(periodState(2), QString("on 22:00 20"));
    EXPECT_EQ(periodState(3), QString("off 22:00 20"));

    // Fixed: the mode and the level only; the periods stay as they are.
    answer(fx, 'u', "00 31 64 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_TRUE(control<QRadioButton>(d, "RzRadioButton4")->isChecked());
    EXPECT_FALSE(d->periodPanel->isEnabled());
    EXPECT_EQ(control<QSlider>(d, "RzTrackBar1")->value(), 100);
    EXPECT_EQ(periodState(0), QString("on 06:30 248"));

    // A mode the dialog does not know, or a period at hour 248: reported
    // once the answer has been dealt with, nothing shown.
    for (const char* data : {"00 39 64 00 00 00 00 00 00 00 00 00 00 00", "00 33 06 1E F8 F8 00 10 16 00 14 FF 00 00"}) {
        SCOPED_TRACE(data);
        fx.messages.clear();
        // Clearing before each answer keeps the message count to this answer alone.
        answer(fx, 'u', data);
        EXPECT_TRUE(fx.messages.isEmpty());
        // The message arrives later, so the test waits up to two seconds for it. The controls must
        // still hold what the earlier fixed-mode answer set.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.messages.isEmpty(); }, 2000));
        EXPECT_EQ(fx.messages, QStringList{"请先设置再读取"});
        EXPECT_TRUE(control<QRadioButton>(d, "RzRadioButton4")->isChecked());
        EXPECT_EQ(control<QSlider>(d, "RzTrackBar1")->value(), 100);
        EXPECT_EQ(periodState(1), QString("off 06:30 248"));
    }
}
