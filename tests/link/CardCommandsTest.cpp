// The command encoders, the program header and the shared lists, on the
// examples the card's documentation gives.

#include "link/CardCommands.h"
#include "link/Choices.h"
#include "link/ProgramHeader.h"
#include "link/Protocol.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"
#include "linktexts/LinkTexts.h"

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::test::hex;
using lumivex::test::hexText;

namespace {

// data is spaced hex, turned into bytes by hex before comparing.
struct EncoderCase {
    const char* name;
    CardCommand command;
    char letter;
    const char* data;  // hex
};

// Comparing these strings instead of CardCommand values makes a mismatch print the letter and its
// bytes as readable hex.
QString dataOf(const CardCommand& c) { return QString(QChar::fromLatin1(c.letter)) + ": " + hexText(c.data); }

ScheduleEntry at(int hour, int minute, int level) { return ScheduleEntry{true, hour, minute, level}; }

PowerSchedule::Group group(int onHour, int onMinute, int offHour, int offMinute) {
    return PowerSchedule::Group{true, onHour, onMinute, offHour, offMinute};
}

}  // namespace

TEST(CardCommands, EveryCommandItsBytes) {
    // Widths and heights are sent divided by eight. Here 2032 / 8 = 254 = FE and 512 / 8 = 64 =
    // 40. For no138 below, 100 / 8 = 12 = 0C and 20 / 8 = 2 = 02.
    ScreenParameters wide;
    wide.width = 2032;
    wide.height = 512;
    wide.colorIndex = 1;
    wide.oeIndex = 1;
    wide.scanValue = scanModeValue(10);  // "1/4蛇形8行16点下"
    ScreenParameters no138 = wide;
    no138.use138 = false;
    no138.dataReverse = true;
    no138.mirror = true;
    no138.width = 100;  // sent as 100 / 8, truncated
    no138.height = 20;

    BrightnessSchedule fixed;
    fixed.level = 232;
    BrightnessSchedule automatic;
    automatic.mode = BrightnessSchedule::Mode::Automatic;
    automatic.level = 99;  // not sent in this mode
    BrightnessSchedule twoPeriods;
    twoPeriods.mode = BrightnessSchedule::Mode::ByPeriod;
    // Entries 1 and 3 are disabled and left out. Only 6:30 at 248 (06 1E F8) and 22:00 at 20 (16
    // 00 14) are sent, and the unused slots are FF.
    twoPeriods.periods = {{{false, 0, 0, 39}, at(6, 30, 248), {false, 19, 0, 70}, at(22, 0, 20)}};
    BrightnessSchedule unordered;
    unordered.mode = BrightnessSchedule::Mode::ByPeriod;
    // The same four times, all enabled but out of order, are expected back sorted by time.
    unordered.periods = {{at(22, 0, 20), at(6, 30, 248), at(19, 0, 70), at(0, 0, 39)}};

    TimeDisplaySettings hidden;
    hidden.shown = false;
    hidden.format = '1';
    TimeDisplaySettings yellow;
    yellow.format = '1';
    yellow.entry = 'a';
    yellow.exit = '3';
    yellow.border = '2';
    yellow.colorIndex = 2;
    yellow.speed = 9;
    yellow.stay = 0;
    yellow.repeat = 1;

    PowerSchedule morning;
    morning.automatic = true;
    morning.groups[0] = group(8, 0, 12, 0);
    PowerSchedule afternoon;
    afternoon.automatic = true;
    afternoon.groups[1] = group(14, 0, 22, 0);
    PowerSchedule never;
    never.groups[0] = group(8, 0, 12, 0);  // kept, not sent

    // The GBK text follows the twelve fixed bytes of the 'B' data, so the loop appends it to the
    // expected bytes for that letter only.
    const QByteArray alarmGbk = test::gbk(QStringLiteral("我被打劫请报警！"));

    // The clock cases send the year as its offset from 2000, up to FF. They send the weekday as 01
    // for Sunday through 07 for Saturday.
    const std::vector<EncoderCase> cases = {
        {"screen on", screenControlCommand(ScreenControl::On), 'K', "31"},
        {"screen off", screenControlCommand(ScreenControl::Off), 'K', "32"},
        {"restart", screenControlCommand(ScreenControl::Restart), 'K', "33"},
        {"outputs high", outputTestCommand(OutputTest::AllHigh), 'P', "31"},
        {"outputs low", outputTestCommand(OutputTest::AllLow), 'P', "32"},
        {"delete item 12 of 3 numbers", deleteProgramsCommand(12, 12 + 3 - 1), 'D', "0C 0E"},
        {"clear the card", deleteAllProgramsCommand(), 'D', "00 FF"},
        {"screen parameters", screenParametersCommand(wide), 'G', "FE 40 31 30 31 61 30 0A 00 30"},
        {"138 off, boxes on, sizes cut", screenParametersCommand(no138), 'G', "0C 02 31 31 31 61 31 0A 00 31"},
        {"read screen parameters", readScreenParametersCommand(), 'g', "FF"},
        {"speed levels", speedLevelsCommand(SpeedLevels{{1, 2, 30, 5, 3}}), 'M', "01 02 1E 05 03 00 00 00 00 00"},
        {"read speed levels", readSpeedLevelsCommand(), 'm', "32"},
        {"clock on a Sunday",
         clockCommand(ClockSetting::fromDateTime(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)))), 'H',
         "1A 0C 0D 0E 05 09 01 01"},
        {"clock on a Saturday", clockCommand(ClockSetting::fromDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)))),
         'H', "00 01 01 00 00 00 07 01"},
        {"clock on a Monday",
         clockCommand(ClockSetting::fromDateTime(QDateTime(QDate(2255, 12, 31), QTime(23, 59, 59)))), 'H',
         "FF 0C 1F 17 3B 3B 02 01"},
        {"read clock", readClockCommand(), 'h', "FF"},
        {"clock not shown", timeDisplayCommand(hidden), 'I', "30 30 30 31 31 35 33 31 30 00 00 00 00"},
        {"clock one line, yellow", timeDisplayCommand(yellow), 'I', "31 61 33 31 33 39 30 31 32 00 00 00 00"},
        {"fixed brightness", brightnessCommand(fixed), 'U', "31 E8 00 00 00 00 00 00 00 00 00 00 00"},
        {"automatic brightness", brightnessCommand(automatic), 'U', "32 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"periods 2 and 4", brightnessCommand(twoPeriods), 'U', "33 06 1E F8 16 00 14 FF FF FF FF FF FF"},
        {"periods in time order", brightnessCommand(unordered), 'U', "33 00 00 27 06 1E F8 13 00 46 16 00 14"},
        {"read brightness", readBrightnessCommand(), 'u', "FF"},
        {"power group 1", *powerScheduleCommand(morning), 'O', "31 08 00 0C 00 00 00 00 00"},
        {"power group 2", *powerScheduleCommand(afternoon), 'O', "31 00 00 00 00 0E 00 16 00"},
        {"no automatic power-off", *powerScheduleCommand(never), 'O', "30 00 00 00 00 00 00 00 00"},
        {"alarm text", alarmTextCommand({5, 5, QStringLiteral("我被打劫请报警！")}), 'B',
         "05 05 01 01 01 01 01 01 01 01 01 01"},
        {"rate 38,400", rateCommand('5'), 'Q', "35"},
        {"font chunk size", fontChunkSizeRequestCommand(), 'r', "FF"},
        {"firmware upgrade", firmwareUpgradeCommand(), 'S', "FF"},
    };
    for (const EncoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray expected = hex(c.data);
        if (c.letter == 'B') {
            expected += alarmGbk;
        }
        EXPECT_EQ(dataOf(c.command), dataOf(CardCommand{c.letter, expected}));
        // Each command has the data length of its letter.
        const CommandInfo* info = findCommand(c.letter);
        ASSERT_NE(info, nullptr);
        // A negative dataLength skips the size check, so only letters with a non-negative length
        // are held to it.
        if (info->dataLength >= 0) {
            EXPECT_EQ(c.command.data.size(), info->dataLength);
        }
    }
    // The documented frames.
    EXPECT_EQ(hexText(test::frame(screenControlCommand(ScreenControl::On))), "51 58 00 0D 0B 00 00 00 4B 31 01 3D AA");
    // Only two bytes of the longer frame are checked. 00 16 is 22, which is twelve more than its
    // ten data bytes, just as 00 0D (13) is for the one-byte command above.
    EXPECT_EQ(hexText(test::frame(screenParametersCommand(wide)).mid(2, 2)), "00 16");
}

TEST(CardCommands, PowerScheduleChecks) {
    struct CheckCase {
        const char* name;
        PowerSchedule::Group first;
        PowerSchedule::Group second;
        QString problem;
    };
    // A group from midnight to midnight counts as no group. Equal non-zero times pass, and a
    // disabled group is skipped even with off before on.
    const std::vector<CheckCase> cases = {
        {"on after off", group(12, 0, 8, 0), {}, QStringLiteral("关机时间必须大于开机时间")},
        {"on after off in group 2", group(8, 0, 12, 0), group(14, 1, 14, 0),
         QStringLiteral("关机时间必须大于开机时间")},
        {"no group", {}, {}, QStringLiteral("至少选择一组关机时间")},
        {"only midnight to midnight", group(0, 0, 0, 0), {}, QStringLiteral("至少选择一组关机时间")},
        {"equal times pass", group(8, 0, 8, 0), {}, QString()},
        {"a disabled group is not checked", group(8, 0, 12, 0), {false, 22, 0, 6, 0}, QString()},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        PowerSchedule s;
        s.automatic = true;
        s.groups = {c.first, c.second};
        // Starting from -1 lets the next check prove that powerScheduleCommand writes a problem on
        // every call, success included.
        auto problem = PowerSchedule::Problem(-1);  // untouched
        const auto command = powerScheduleCommand(s, &problem);
        EXPECT_NE(int(problem), -1);
        EXPECT_EQ(powerScheduleProblemText(problem), c.problem);
        // A command exists exactly when the problem text is empty.
        EXPECT_EQ(command.has_value(), c.problem.isEmpty());
    }
}

// Each value packs hour, minute and level one byte apiece, so 6:30 at level 10 is 06 1E 0A and
// sorts before 6:30 at 248. The unused default entry is FFFFFF and goes last.
TEST(CardCommands, SchedulePeriodsSortByTimeThenLevelUnusedLast) {
    std::array<ScheduleEntry, 4> e = {{ScheduleEntry{}, at(19, 0, 70), at(6, 30, 248), at(6, 30, 10)}};
    sortScheduleEntries(e);
    EXPECT_EQ(e[0].value(), 0x061E0Au);
    EXPECT_EQ(e[1].value(), 0x061EF8u);
    EXPECT_EQ(e[2].value(), 0x130046u);
    EXPECT_EQ(e[3].value(), 0xFFFFFFu);
}

TEST(CardCommands, AlarmTextIsCutAtOneHundredCharacters) {
    // 101 characters go in and 100 come out: 12 fixed bytes plus two GBK bytes each, 212 in all.
    const QString text = QString(101, QChar(0x8B66));  // "警" x 101
    const CardCommand c = alarmTextCommand({1, 0, text});
    EXPECT_EQ(c.data.size(), 12 + 100 * 2);  // two GBK bytes a character
    EXPECT_EQ(c.data.mid(12), test::gbk(text.left(100)));
}

TEST(CardCommands, UploadChunks) {
    QByteArray font(10000, '\0');
    // A varied byte pattern makes a chunk placed at the wrong offset show up in the joined
    // comparison.
    for (int i = 0; i < font.size(); ++i) {
        font[i] = char(i * 7);
    }
    // 10000 bytes in chunks of 3072 give three full chunks holding 9216, leaving 784 for a fourth.
    ASSERT_EQ(uploadChunkCount(font.size(), 3072), 4);
    QByteArray joined;
    for (int n = 1; n <= 4; ++n) {
        const CardCommand c = fontChunkCommand(uploadChunk(font, 3072, n));
        EXPECT_EQ(c.letter, 'R');
        // Only the last prefix byte varies, and it equals the chunk number. The 27 10 equals
        // 10000, the file size, and 04 equals the chunk count.
        EXPECT_EQ(hexText(c.data.left(9)), QStringLiteral("00 00 00 27 10 00 04 00 %1").arg(n, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(c.data.size(), 9 + (n < 4 ? 3072 : 784));
        joined += c.data.mid(9);
    }
    EXPECT_EQ(joined, font);

    // A file of whole chunks has no partial one.
    const QByteArray firmware(3 * 1024, 'x');
    EXPECT_EQ(uploadChunkCount(firmware.size(), 1024), 3);
    const CardCommand last = firmwareChunkCommand(uploadChunk(firmware, 1024, 3));
    EXPECT_EQ(last.letter, 's');
    EXPECT_EQ(last.data.size(), 9 + 1024);
    // Empty input or a zero chunk size yields no chunks. Asking past the last chunk gives empty
    // bytes.
    EXPECT_EQ(uploadChunkCount(0, 1024), 0);
    EXPECT_EQ(uploadChunkCount(10, 0), 0);
    EXPECT_TRUE(uploadChunk(firmware, 1024, 4).bytes.isEmpty());
}

// A header encodes to 21 bytes and decodes back equal. decode ignores trailing content but rejects
// input one byte short.
TEST(ProgramHeader, EncodesAndDecodesTheTwentyOneBytes) {
    ProgramHeader h;
    h.number = 12;
    h.setPage(2, 3);
    h.entry = 'a';
    h.exit = '5';
    h.font = '1';
    h.color = '3';
    h.speed = 4;
    h.stay = 9;
    h.repeat = 2;
    h.border = 'c';
    h.dataKind = 1;
    // The character fields appear as their ASCII codes, such as 'a' as 61 and '5' as 35.
    EXPECT_EQ(hexText(h.encode()), "01 01 0C 02 03 02 61 35 31 33 04 09 02 63 01 00 00 00 00 00 00");
    const auto back = ProgramHeader::decode(h.encode() + "content");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, h);
    EXPECT_TRUE(back->bitmap());

    ProgramHeader single;
    single.setPage(1, 1);
    EXPECT_EQ(single.pageMode, 1);
    EXPECT_FALSE(ProgramHeader::decode(h.encode().left(20)));
    // programData puts the header first, so the content starts at kProgramHeaderSize.
    EXPECT_EQ(programData(h, "AB").mid(kProgramHeaderSize), "AB");
}

// Each scan mode has a caption and a one-character value. Every index must round-trip through its
// value, while 'p', which no mode uses, gives -1.
TEST(Choices, ScanModesAndRates) {
    ASSERT_EQ(scanModeCaptions().size(), kScanModeCount);
    EXPECT_EQ(scanModeCaptions()[10], QStringLiteral("1/4蛇形8行16点下"));
    EXPECT_EQ(scanModeCaptions()[25], QStringLiteral("静态16点8行上"));
    EXPECT_EQ(scanModeIndexForValue('a'), 10);
    EXPECT_EQ(scanModeIndexForValue('q'), 25);
    EXPECT_EQ(scanModeIndexForValue('r'), 26);
    EXPECT_EQ(scanModeIndexForValue('p'), -1);
    for (int i = 0; i < kScanModeCount; ++i) {
        EXPECT_EQ(scanModeIndexForValue(scanModeValue(i)), i);
    }

    QList<int32_t> offered;
    for (const LinkRate& r : offeredRates()) {
        offered << r.baud;
    }
    EXPECT_EQ(offered, (QList<int32_t>{115200, 57600, 38400, 19200, 9600}));
    // Rates are offered fastest first, and 2400 and 4800 are not offered, yet both still map to
    // and from their values.
    const std::vector<std::pair<char, int32_t>> rates = {
        {'7', 115200}, {'6', 57600}, {'5', 38400}, {'4', 19200}, {'3', 9600}, {'1', 2400}, {'2', 4800}};
    for (const auto& [value, baud] : rates) {
        EXPECT_EQ(baudForRateValue(value), baud);
        EXPECT_EQ(rateValueForBaud(baud), value);
    }
    // An unknown value reads as 115200, while an unknown rate gives value 0.
    EXPECT_EQ(baudForRateValue('9'), 115200);
    EXPECT_EQ(rateValueForBaud(1200), 0);
}
