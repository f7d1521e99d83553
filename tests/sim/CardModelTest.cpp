/*
 * Drives a sim::CardModel directly through handle(letter, data) and checks the optional answer
 * each command gets, along with the state the card keeps afterwards. One table-driven test walks
 * every command letter on a single card in order, so later steps see earlier ones: read-backs
 * follow their writes, and the delete clears the block stored before it. Further tests cover the
 * deferred rate switch, the clock bytes, program numbering and deletion, chunked font and firmware
 * uploads, and the files the card writes into its state folder once setStateDir has been called.
 */
#include "sim/CardModel.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace lumivex;
using namespace lumivex::sim;
using lumivex::test::gbk;
using lumivex::test::hex;
using lumivex::test::hexText;
using lumivex::test::plane;
using lumivex::test::programData;

namespace {

// One row of the walk: a label for SCOPED_TRACE, the command sent, and the expected answer in the
// same form describe() produces.
struct Step {
    const char* name;
    CardCommand command;
    const char* answer;  // "L: hex" or nullptr for no answer
};

// Differs from the card's starting parameters, so the read-back after the write shows different
// bytes (08 04 before, FE 40 after).
ScreenParameters wideTwoColour() {
    ScreenParameters p;
    p.width = 2032;
    p.height = 512;
    p.colorIndex = 1;
    p.scanValue = 'a';
    return p;
}

// Fills the second and fourth of the four periods; the read-back carries 6, 30, 248 as 06 1E F8
// and 22, 0, 20 as 16 00 14, with FF bytes after them.
BrightnessSchedule twoPeriods() {
    BrightnessSchedule b;
    b.mode = BrightnessSchedule::Mode::ByPeriod;
    b.periods = {{{}, {true, 6, 30, 248}, {}, {true, 22, 0, 20}}};
    return b;
}

// Only group 0 is used, from 8:00 to 12:00; card.power() later holds these as 08 00 0C 00 after
// its first byte.
PowerSchedule morning() {
    PowerSchedule p;
    p.automatic = true;
    p.groups[0] = {true, 8, 0, 12, 0};
    return p;
}

// A card screen of `w` x `h` single-coloured or two-coloured pixels.
ScreenParameters screen(int w, int h, bool dual) {
    ScreenParameters p;
    p.width = w;
    p.height = h;
    p.colorIndex = dual ? 1 : 0;
    return p;
}

// Renders an answer as its letter, a colon and its data in hex, or "none", so one string
// comparison checks the letter and the bytes together.
QString describe(const std::optional<CardModel::Answer>& a) {
    if (!a) {
        return "none";
    }
    return QString(QChar::fromLatin1(a->letter)) + ": " + hexText(a->data);
}

}  // namespace

// One card, commands in order, each with the answer the card gives.
TEST(CardModel, AnswersEveryCommand) {
    // Clock display settings are given as character codes; the card only acknowledges them with
    // "I: 00".
    TimeDisplaySettings oneLine;
    oneLine.format = '1';
    oneLine.entry = '0';
    oneLine.exit = '1';
    const std::vector<Step> steps = {
        {"read screen parameters", readScreenParametersCommand(), "g: 00 08 04 30 30 31 30 30 0A 00 30 02 01 05"},
        {"write screen parameters", screenParametersCommand(wideTwoColour()), "G: 00"},
        {"read them back", readScreenParametersCommand(), "g: 00 FE 40 31 30 31 61 30 0A 00 30 02 01 05"},
        {"too short to be screen parameters", {'G', hex("01 02 03")}, nullptr},
        {"screen off", screenControlCommand(ScreenControl::Off), "K: 00 32"},
        {"restart", screenControlCommand(ScreenControl::Restart), "K: 00 33"},
        {"outputs high", outputTestCommand(OutputTest::AllHigh), "P: 00 31"},
        {"speeds", speedLevelsCommand(SpeedLevels{{5, 6, 7, 8, 9}}), "M: 00"},
        {"speeds back", readSpeedLevelsCommand(), "m: 00 05 06 07 08 09 00 00 00 00 00"},
        {"brightness", brightnessCommand(twoPeriods()), "U: 00"},
        {"brightness back", readBrightnessCommand(), "u: 00 33 06 1E F8 16 00 14 FF FF FF FF FF FF"},
        {"power schedule", *powerScheduleCommand(morning()), "O: 00"},
        {"clock display", timeDisplayCommand(oneLine), "I: 00"},
        {"chunk size", fontChunkSizeRequestCommand(), "r: 00 00 00 0C 00"},
        {"firmware upgrade", firmwareUpgradeCommand(), "S: 00"},
        {"rate", rateCommand('5'), "Q: 00"},
        {"program block", {'A', programData(7, false, "AB")}, "A: 00 07"},
        {"program block without its header", {'A', hex("01 01 07")}, nullptr},
        {"delete", deleteAllProgramsCommand(), "D: 00"},
        {"alarm text has no answer", alarmTextCommand({5, 5, QStringLiteral("报警")}), nullptr},
        {"unknown letter", {'Z', hex("00")}, nullptr},
    };
    // One card serves all the steps, so its state carries over and each read-back depends on the
    // write before it.
    CardModel card;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const auto a = card.handle(s.command.letter, s.command.data);
        EXPECT_EQ(describe(a), s.answer ? QString::fromLatin1(s.answer) : QString("none"));
        // A frame without data cannot be received, so no answer is empty.
        if (a) {
            EXPECT_FALSE(a->data.isEmpty());
        }
    }
    EXPECT_TRUE(card.screenOn());  // off, then on again by the restart
    EXPECT_EQ(card.restarts(), 1);
    EXPECT_EQ(card.outputTest(), '1');
    // After the first byte come group 0's start and end times as 08 00 0C 00; the groups left
    // unset stay zero.
    EXPECT_EQ(hexText(card.power()), "31 08 00 0C 00 00 00 00 00");
    // The alarm record keeps twelve bytes ahead of the text, and only the GBK text is compared.
    EXPECT_EQ(card.alarm().mid(12), gbk("报警"));
    // Program 7 was stored by the block step and then removed by the later delete-all.
    EXPECT_TRUE(card.programs().empty());
    EXPECT_TRUE(card.firmwareUpgradeStarted());
}

TEST(CardModel, RateChangeTakesEffectAfterTheAnswer) {
    // Each rate code is paired with the baud it selects; every pair gets a fresh card, so the
    // starting baud of 115200 is checked each time.
    const std::vector<std::pair<char, int32_t>> rates = {{'3', 9600}, {'5', 38400}, {'7', 115200}, {'1', 2400}};
    for (const auto& [value, baud] : rates) {
        CardModel card;
        const auto a = card.handle('Q', rateCommand(value).data);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->switchBaudAfter, baud);
        EXPECT_EQ(card.baud(), 115200);  // the server switches once the answer is out
    }
}

TEST(CardModel, ClockSetAndRead) {
    CardModel card;
    // 2026-12-13 14:05:09, a Sunday (1 in the command, 0 in the answer).
    const CardCommand set = clockCommand(ClockSetting::fromDateTime(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9))));
    ASSERT_TRUE(card.handle(set.letter, set.data));
    const auto a = card.handle('h', readClockCommand().data);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->data.size(), 8);
    // The year 2026 appears as 0x26, its last two digits written as decimal digits, while month
    // 12, day 13 and hour 14 appear as plain binary 0C 0D 0E. Byte 5 is the minute, byte 6 is not
    // checked, and byte 7 is the weekday.
    EXPECT_EQ(hexText(a->data.left(5)), "00 26 0C 0D 0E");
    EXPECT_EQ(uint8_t(a->data[5]), 5);
    EXPECT_EQ(uint8_t(a->data[7]), 0);
}

TEST(CardModel, ProgramsByNumberAndDeletion) {
    CardModel card;
    for (int n : {3, 4, 5, 200}) {
        const auto a = card.handle('A', programData(n, false, "x"));
        ASSERT_TRUE(a);
        // Byte 1 of each acknowledgement echoes the program number, 200 included.
        EXPECT_EQ(uint8_t(a->data[1]), n);
    }
    // A block for a number already there replaces it.
    card.handle('A', programData(4, false, "again"));
    EXPECT_EQ(card.programs().at(4).content, "again");

    auto handle = [&](const CardCommand& c) { return card.handle(c.letter, c.data); };
    // The range is first to last inclusive: 4..5 removes both, leaving 3 and 200.
    handle(deleteProgramsCommand(4, 5));
    EXPECT_EQ(card.programs().size(), 2u);
    EXPECT_TRUE(card.programs().count(3));
    EXPECT_TRUE(card.programs().count(200));
    handle(deleteProgramsCommand(5, 3));  // first above last deletes nothing
    EXPECT_EQ(card.programs().size(), 2u);
    handle(deleteAllProgramsCommand());
    EXPECT_TRUE(card.programs().empty());
}

TEST(CardModel, ChunkedUploads) {
    QTemporaryDir dir;
    CardModel card;
    card.setStateDir(dir.path());

    // Encodes chunk `number`, counting from 1, of `file` cut into pieces of `chunkSize` bytes.
    auto chunk = [](const QByteArray& file, int chunkSize, int number) {
        return uploadChunk(file, chunkSize, number).encode();
    };
    QByteArray font(10000, '\0');
    // The bytes i*7 wrap into a varying pattern, so a chunk stored at the wrong offset changes the
    // result.
    for (int i = 0; i < font.size(); ++i) {
        font[i] = char(i * 7);
    }
    // Four chunks: three of 3,072 bytes and one of 784.
    for (int n = 1; n <= 4; ++n) {
        const auto a = card.handle('R', chunk(font, 3072, n));
        ASSERT_TRUE(a);
        // The acknowledgement is 00 00 followed by the chunk number; for 1..4 the two-digit
        // decimal text equals the hex.
        EXPECT_EQ(hexText(a->data), QStringLiteral("00 00 %1").arg(n, 2, 10, QLatin1Char('0')));
    }
    // In the chunk header 27 10 is 10000, the file size, and 04 is the chunk count (3 × 3072 +
    // 784).
    EXPECT_EQ(hexText(chunk(font, 3072, 1).left(7)), "00 00 00 27 10 00 04");
    // After the last chunk the font is complete and is also written to font.bin in the state
    // folder.
    ASSERT_TRUE(card.font().complete());
    EXPECT_EQ(card.font().bytes, font);
    QFile fontFile(dir.filePath("font.bin"));
    ASSERT_TRUE(fontFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(fontFile.readAll(), font);

    // A chunk outside the announced file is not acknowledged.
    QByteArray bad = chunk(font, 3072, 4);
    bad[8] = 9;
    EXPECT_FALSE(card.handle('R', bad));

    const QByteArray firmware(5000, '\x42');
    // Firmware chunks ('s') follow the 'S' command; 5000 bytes at 3072 per chunk make two chunks,
    // so the image is still incomplete after the first.
    ASSERT_TRUE(card.handle('S', firmwareUpgradeCommand().data));
    ASSERT_TRUE(card.handle('s', chunk(firmware, 3072, 1)));
    EXPECT_FALSE(card.firmwareImage().complete());
    ASSERT_TRUE(card.handle('s', chunk(firmware, 3072, 2)));
    EXPECT_TRUE(card.firmwareImage().complete());
    EXPECT_EQ(card.firmwareImage().bytes, firmware);
}

// What a person sees in the state folder: the lit LEDs of bitmap programs and
// the text of text programs.
TEST(CardModel, StateFolderShowsWhatTheCardShows) {
    QTemporaryDir dir;
    CardModel card;
    card.setStateDir(dir.path());

    // One screen setup and one program content, with the pixels to check in the PNG they produce.
    struct PixelCase {
        const char* name;
        QByteArray screen;  // 'G' data
        QByteArray content;
        std::vector<std::tuple<int, int, QRgb>> pixels;
    };
    const QByteArray red = plane(16, 8, {{0, 0}, {15, 7}});
    const QByteArray green = plane(16, 8, {{0, 0}, {1, 0}});
    // With two colours the red plane comes first and the green plane second: (0,0), lit in both,
    // is yellow, (1,0) is green and (15,7) is red. In the third case, (0,0) is bit 7 of 7F, its
    // one cleared bit, and is drawn red, while (7,0), bit 0 and set, stays dark.
    const std::vector<PixelCase> cases = {
        {"single colour", screen(16, 8, false).encode(), red,
         {{0, 0, qRgb(255, 0, 0)}, {1, 0, qRgb(0, 0, 0)}, {15, 7, qRgb(255, 0, 0)}, {8, 3, qRgb(0, 0, 0)}}},
        {"two colours", screen(16, 8, true).encode(), red + green,
         {{0, 0, qRgb(255, 255, 0)}, {1, 0, qRgb(0, 255, 0)}, {15, 7, qRgb(255, 0, 0)}, {2, 0, qRgb(0, 0, 0)}}},
        {"leftmost pixel is bit 7", screen(16, 8, false).encode(), hex("7F FF") + QByteArray(14, char(0xFF)),
         {{0, 0, qRgb(255, 0, 0)}, {7, 0, qRgb(0, 0, 0)}}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 'G' sets the size and colour count the PNG is drawn with; program 12 is rewritten in
        // every case and named with three digits.
        ASSERT_TRUE(card.handle('G', c.screen));
        ASSERT_TRUE(card.handle('A', programData(12, true, c.content)));
        QImage image(dir.filePath("program-012.png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(16, 8));
        for (const auto& [x, y, rgb] : c.pixels) {
            // Only RGB is compared; the alpha byte is masked off.
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, rgb & 0xFFFFFF) << x << "," << y;
        }
    }

    const QString text = QStringLiteral("Lumivex 亮屏\r\n第二行");
    // The text program arrives in GBK and is saved as UTF-8 text, line break included.
    ASSERT_TRUE(card.handle('A', programData(13, false, gbk(text))));
    QFile t(dir.filePath("program-013.txt"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(t.readAll()), text);

    // A text program now under number 12 takes the place of the picture.
    ASSERT_TRUE(card.handle('A', programData(12, false, "T")));
    EXPECT_FALSE(QFile::exists(dir.filePath("program-012.png")));
    EXPECT_TRUE(QFile::exists(dir.filePath("program-012.txt")));

    ASSERT_TRUE(card.handle('D', deleteProgramsCommand(12, 13).data));
    EXPECT_FALSE(QFile::exists(dir.filePath("program-012.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("program-013.txt")));

    // card.json follows the latest state: the last 'G' set width 16, and every program has been
    // deleted.
    QFile summary(dir.filePath("card.json"));
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(summary.readAll()).object();
    EXPECT_EQ(root.value("screen").toObject().value("width").toInt(), 16);
    EXPECT_TRUE(root.value("programs").toArray().isEmpty());
}
