// The U-disk program file: header field by field, record size and cutting,
// the limits the file can hold, and the wizard's state after opening as the
// file takes it.

#include "media/UdiskExport.h"
#include "media/UdiskProgramFile.h"
#include "store/Tables.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"
#include "tests/support/TestStore.h"
#include "words/MediaTexts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace lumivex;
using lumivex::test::hex;
using lumivex::test::hexText;

namespace {

const QDateTime kNewYear(QDate(2026, 1, 1), QTime(0, 0));

// A block whose frame carries `contentBytes` bytes of text, numbered `number`.
QByteArray textBlock(int number, int contentBytes) {
    QByteArray stream;
    appendTransferBlock(stream, encodeFrame(test::programData(number, false, QByteArray(contentBytes, 'x')), 'A'));
    return stream;
}

QByteArray headerBytes(const QByteArray& file, int first, int last) { return file.mid(first, last - first + 1); }

}  // namespace

// The wizard opened on a 128 x 32 single-colour screen whose row holds the
// new-screen values, OE high and speeds 1, 1, 1, 5, 3, exported at once:
// every box as the wizard leaves it after opening.
TEST(UdiskProgramFile, CompleteHeaderOfAFreshlyOpenedWizard) {
    test::TestStore ts;
    const qint64 id = ts.addScreen("S", 128, 32, 0);
    CardRow row = *screens::byId(ts.store(), id);
    row.oe = 1;
    row.scanmode = 0;
    row.turnover = false;
    row.mirror = false;
    row.use138 = true;
    row.dspeed = row.dtime = row.lspeed = 1;
    row.bdspeed1 = 5;
    row.bdspeed2 = 3;
    row.powerMode = '0';

    UdiskSettings s = udiskDefaultSettings(UdiskChoiceLists::read(ts.store()));
    applyScreenRow(s, row, QTime(9, 0));
    UdiskProblem problem;
    const auto file = buildUdiskProgramFile(textBlock(0, 2), udiskScreen(row), s, kNewYear, &problem);
    ASSERT_TRUE(file) << udiskProblemText(problem).toStdString();
    ASSERT_EQ(file->size(), 1024 + 612);

    EXPECT_EQ(file->left(7), QByteArray("*qexil*"));
    const QByteArray expected = hex(
        "00 00 03 9D D3 25 84 00"                        // 7-14
        "61 61 61 61 61 61 61 61 61 61 61 61"            // 15-26
        "01 10 04 00"                                    // 27-30
        "00 30 31 30 30 30"                              // 31-36
        "00 01 01 01 05 03"                              // 37-42
        "00 00 00 00 00 00 00"                           // 43-49
        "00 31 E8 00 00 00 00 00 00 00 00 00 00 00"      // 50-63
        "00 00 00 00 00 00"                              // 64-69
        "00 30 00 00 00 00 00 00 00 00"                  // 70-79
        "00 00 00 00 00 00 00 00 00 00"                  // 80-89
        "00 32 30 31 31 31 35 33 31 30");                // 90-99
    EXPECT_EQ(hexText(headerBytes(*file, 7, 99)), hexText(expected));
    EXPECT_EQ(file->mid(100, 924), QByteArray(924, '\0'));
}

TEST(UdiskProgramFile, TimeStampCountsMillisecondsSince1899) {
    const struct {
        QDateTime at;
        qint64 ms;
    } cases[] = {
        {kNewYear, 46023LL * 86'400'000},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0, 0, 250)), 2 * 86'400'000LL + 43'200'250},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(udiskTimeStamp(c.at), c.ms) << c.at.toString().toStdString();
    }
    const QByteArray header = buildUdiskHeader({128, 32, 0}, {}, 1, kNewYear);
    EXPECT_EQ(hexText(headerBytes(header, 7, 14)), "00 00 03 9D D3 25 84 00");
}

TEST(UdiskProgramFile, RecordSizeOfScreens) {
    const struct {
        UdiskScreen screen;
        int size;
    } cases[] = {
        {{128, 32, 0}, 612}, {{256, 64, 1}, 4196}, {{64, 16, 0}, 228}, {{512, 64, 1}, 8292}, {{2032, 512, 1}, 260196},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(udiskRecordSize(c.screen), c.size) << c.screen.width << "x" << c.screen.height;
    }
}

// Records are the heads of their blocks, in stream order: a frame longer
// than R is cut (its length field untouched), a shorter one padded with the
// block's zeros.
TEST(UdiskProgramFile, RecordsAreCutFromTheirBlocks) {
    const UdiskScreen screen{64, 16, 0};  // R = 228
    QByteArray stream = textBlock(3, 300) + textBlock(4, 2);
    const auto file = buildUdiskProgramFile(stream, screen, {}, kNewYear);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->size(), 1024 + 2 * 228);
    EXPECT_EQ(uint8_t(file->at(27)), 2);
    const QByteArray first = file->mid(1024, 228);
    EXPECT_EQ(first, stream.left(228));
    EXPECT_EQ(hexText(first.mid(2, 2)), "01 4D");  // 300 + 33, the full length
    const QByteArray second = file->mid(1024 + 228, 228);
    EXPECT_EQ(second, stream.mid(kTransferBlockSize, 228));
    EXPECT_EQ(uint8_t(second.at(11)), 4);
    EXPECT_EQ(second.mid(35), QByteArray(228 - 35, '\0'));
}

// Programs compiling to 1, 4 and 2 blocks give seven records in list order;
// unchecked programs give none.
TEST(UdiskProgramFile, CheckedProgramsGiveTheirBlocksInListOrder) {
    const QMap<qint64, int> blocks{{10, 1}, {11, 4}, {12, 2}, {13, 5}};
    QByteArray stream;
    const int n = compileCheckedItems(stream, {12, 10, 11}, [&](QByteArray& out, qint64 id, SendMode mode) {
        EXPECT_EQ(mode, SendMode::All);
        out += test::textBlocks(blocks[id], int(id) * 10);
        return blocks[id];
    });
    EXPECT_EQ(n, 7);
    const auto file = buildUdiskProgramFile(stream, {128, 32, 0}, {}, kNewYear);
    ASSERT_TRUE(file);
    EXPECT_EQ(uint8_t(file->at(27)), 7);
    QList<int> numbers;
    for (int i = 0; i < 7; ++i) numbers.append(uint8_t(file->at(1024 + i * 612 + 11)));
    EXPECT_EQ(numbers, (QList<int>{120, 121, 100, 110, 111, 112, 113}));
}

// The header counts records in one byte and a record may not reach into
// the next block: files beyond either are refused with a message.
TEST(UdiskProgramFile, RefusesWhatTheFileCannotHold) {
    const UdiskScreen small{64, 16, 0};
    const auto full = buildUdiskProgramFile(test::textBlocks(255), small, {}, kNewYear);
    ASSERT_TRUE(full);
    EXPECT_EQ(uint8_t(full->at(27)), 255);
    EXPECT_EQ(full->size(), 1024 + 255 * 228);

    UdiskProblem problem;
    EXPECT_FALSE(buildUdiskProgramFile(test::textBlocks(256), small, {}, kNewYear, &problem));
    EXPECT_EQ(udiskProblemText(problem), QStringLiteral("所选节目共 256 页,超出U盘文件的上限 255 页,请减少选择的节目"));

    EXPECT_TRUE(buildUdiskProgramFile(textBlock(0, 2), {1008, 128, 0}, {}, kNewYear));  // R = 16,228
    EXPECT_FALSE(buildUdiskProgramFile(textBlock(0, 2), {512, 128, 1}, {}, kNewYear, &problem));  // R = 16,484
    EXPECT_EQ(udiskProblemText(problem),
              QStringLiteral("显示屏尺寸 512×128(双色)过大:U盘文件每个节目需要 16484 字节,超出上限 16384 字节,无法生成U盘文件"));
    EXPECT_EQ(udiskProblemText(udiskFileProblem({1024, 128, 0}, {}, 1)),
              QStringLiteral("显示屏尺寸 1024×128(单色)过大:U盘文件每个节目需要 16484 字节,超出上限 16384 字节,无法生成U盘文件"));

    // Nothing compiled: nothing to write, and nothing to say.
    EXPECT_FALSE(buildUdiskProgramFile(QByteArray(100, '\0'), small, {}, kNewYear, &problem));
    EXPECT_TRUE(problem.isNone());
    EXPECT_TRUE(udiskProblemText(problem).isEmpty());
}

TEST(UdiskProgramFile, PowerScheduleIsCheckedBeforeAnythingIsWritten) {
    using G = PowerSchedule::Group;
    const struct {
        const char* name;
        bool automatic;
        G first, second;
        const char* bytes;    // 71-79 when the file is made
        const char* problem;  // else the message
    } cases[] = {
        {"group 1 only", true, {true, 8, 0, 12, 0}, {false, 14, 0, 22, 0}, "31 08 00 0C 00 00 00 00 00", ""},
        {"group 2 only", true, {false, 8, 0, 12, 0}, {true, 14, 0, 22, 0}, "31 00 00 00 00 0E 00 16 00", ""},
        {"no power-off", false, {true, 8, 0, 12, 0}, {true, 14, 0, 22, 0}, "30 00 00 00 00 00 00 00 00", ""},
        {"equal times pass", true, {true, 8, 0, 8, 0}, {}, "31 08 00 08 00 00 00 00 00", ""},
        {"on after off", true, {true, 12, 0, 8, 0}, {true, 14, 0, 22, 0}, "", "关机时间必须大于开机时间"},
        {"midnight to midnight", true, {true, 0, 0, 0, 0}, {false, 14, 0, 22, 0}, "", "至少选择一组关机时间"},
        {"no group", true, {false, 8, 0, 12, 0}, {false, 14, 0, 22, 0}, "", "至少选择一组关机时间"},
    };
    for (const auto& c : cases) {
        UdiskSettings s;
        s.power.automatic = c.automatic;
        s.power.groups = {c.first, c.second};
        UdiskProblem problem;
        const auto file = buildUdiskProgramFile(textBlock(0, 2), {128, 32, 0}, s, kNewYear, &problem);
        EXPECT_EQ(udiskProblemText(problem), QString::fromUtf8(c.problem)) << c.name;
        if (*c.problem) {
            EXPECT_FALSE(file) << c.name;
        } else {
            ASSERT_TRUE(file) << c.name;
            EXPECT_EQ(hexText(headerBytes(*file, 71, 79)), c.bytes) << c.name;
        }
    }
}

// Each section's bytes are those of its card command, behind the flag of
// its "更新原配置" box.
TEST(UdiskProgramFile, SectionsAndTheirUpdateFlags) {
    UdiskSettings s;
    s.updateParams = true;
    s.params.dataReverse = true;
    s.params.oeIndex = 0;
    s.params.scanValue = 'a';
    s.params.mirror = true;
    s.params.use138 = false;
    s.updateSpeeds = true;
    s.speeds.levels = {30, 2, 3, 4, 5};
    s.updateBrightness = true;
    s.brightness.mode = BrightnessSchedule::Mode::ByPeriod;
    s.brightness.periods = {{{false, 0, 0, 39}, {true, 6, 30, 248}, {false, 19, 0, 70}, {true, 22, 0, 20}}};
    s.updatePower = false;
    s.updateClock = true;
    s.clock.shown = false;
    s.clock.format = '2';
    const QByteArray h = buildUdiskHeader({256, 64, 1}, s, 3, kNewYear);
    EXPECT_EQ(hexText(headerBytes(h, 27, 30)), "03 20 08 01");
    EXPECT_EQ(hexText(headerBytes(h, 31, 36)), "01 31 30 61 31 31");
    EXPECT_EQ(hexText(headerBytes(h, 37, 42)), "01 1E 02 03 04 05");
    EXPECT_EQ(hexText(headerBytes(h, 50, 63)), "01 33 06 1E F8 16 00 14 FF FF FF FF FF FF");
    EXPECT_EQ(uint8_t(h.at(70)), 0);
    EXPECT_EQ(hexText(headerBytes(h, 90, 91)), "01 30");  // not shown, whatever the format
}

// Opening on a screen takes parameters, speeds and the power schedule from
// its row; a stored time that cannot be read becomes the current time.
TEST(UdiskProgramFile, OpeningTakesTheScreensRow) {
    UdiskSettings s;
    s.updateParams = s.updateClock = true;
    CardRow row;
    row.oe = 0;
    row.scanmode = 10;
    row.turnover = true;
    row.use138 = false;
    row.dspeed = 0;  // below the field's range
    row.dtime = 7;
    row.powerMode = '1';
    row.firstEnabled = true;
    row.firstOn = "7:30:00";
    row.firstOff = "not a time";
    row.secondEnabled = false;
    row.secondOn = "14:00:00";
    row.secondOff = "22:15:00";
    applyScreenRow(s, row, QTime(16, 45));
    EXPECT_FALSE(s.updateParams || s.updateClock);
    EXPECT_EQ(hexText(s.params.encode()).mid(9), "31 30 61 30 0A 00 31");
    EXPECT_EQ(s.speeds.levels[0], 1);
    EXPECT_EQ(s.speeds.levels[1], 7);
    EXPECT_TRUE(s.power.automatic);
    EXPECT_EQ(hexText(s.power.encode()), "31 07 1E 10 2D 00 00 00 00");
    EXPECT_EQ(s.power.groups[1].offMinute, 15);
}

TEST(UdiskProgramFile, RemovableDrivesAndTheirListTexts) {
    const struct {
        const char* root;
        const char* text;
    } cases[] = {
        {"E:\\", "可移动磁盘 (E:)"},
        {"f:/", "可移动磁盘 (F:)"},
        {"/media/op/STICK/", "可移动磁盘 (/media/op/STICK)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(removableDriveText(removableDrive(QString::fromUtf8(c.root))).toStdString(), c.text);
    }

    // The override presents folders as drives, in its order.
    const QByteArray saved = qgetenv("LUMIVEX_REMOVABLE_DRIVES");
    qputenv("LUMIVEX_REMOVABLE_DRIVES", QStringLiteral("/b%1/a").arg(QDir::listSeparator()).toUtf8());
    const QList<RemovableDrive> drives = listRemovableDrives();
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[0].root, "/b");
    EXPECT_EQ(removableDriveText(drives[1]), "可移动磁盘 (/a)");
    // What this machine reports: mounted folders, if any.
    qunsetenv("LUMIVEX_REMOVABLE_DRIVES");
    for (const RemovableDrive& d : listRemovableDrives()) {
        EXPECT_TRUE(QFileInfo(d.root).isDir()) << d.root.toStdString();
    }
    qputenv("LUMIVEX_REMOVABLE_DRIVES", saved);
}
