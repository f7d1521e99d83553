/*
 * Runs sim::CardServer against an in-memory device and a real CardModel. Bytes go in through
 * receive(), complete frames reach the card, and the answers are written to the device, where
 * framesIn splits them for checking. The tests cover frame reassembly across any split with junk
 * between frames, options that drop or suppress answers, the per-frame JSON log, delayed answers
 * that keep their order, and a rate switch that must follow the write of its answer.
 */
#include "sim/CardServer.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumivex;
using namespace lumivex::sim;
using lumivex::test::hex;
using lumivex::test::hexText;
using lumivex::test::frame;
using lumivex::test::framesIn;
using lumivex::test::programData;

namespace {

// Keeps what the server writes.
class Capture : public QIODevice {
public:
    // Opened unbuffered and sequential, so every server write lands in `written` at once and
    // nothing can be read back.
    Capture() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return 0; }
    qint64 writeData(const char* data, qint64 size) override {
        written.append(data, size);
        return size;
    }
};

}  // namespace

TEST(CardServer, AnswersFramesFedInAnyPieces) {
    Capture io;
    CardModel card;
    CardServer server(&io, &card, {});
    const QByteArray block = encodeFrame(programData(9, false, QByteArray(16000, 'a')), 'A');
    const QByteArray input = frame(screenControlCommand(ScreenControl::On)) + hex("00 13 58") + block + frame(readScreenParametersCommand());
    // Feeding one byte at a time, with three stray bytes between frames and a 16,000-byte program
    // block, checks that the server rebuilds each frame whatever the split; the stray bytes get no
    // answer.
    for (char c : input) {
        server.receive(QByteArrayView(&c, 1));
    }
    const auto frames = framesIn(io.written);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], encodeFrame(hex("00 31"), 'K'));
    EXPECT_EQ(frames[1], encodeFrame(hex("00 09"), 'A'));
    // Byte 8 of a frame is its letter, and only the letter is checked for the 'g' answer.
    EXPECT_EQ(frames[2][8], 'g');
    EXPECT_EQ(card.programs().at(9).content.size(), 16000);
}

TEST(CardServer, DroppedAcknowledgementsAndSilentLetters) {
    Capture io;
    CardModel card;
    ServerOptions options;
    // The acknowledgement of block 2 is withheld, and the letters 'h' and 'K' are never answered,
    // which leaves three answer frames.
    options.dropAcks = {2};
    options.silent = "hK";
    CardServer server(&io, &card, options);
    for (int n = 1; n <= 3; ++n) {
        server.receive(encodeFrame(programData(n, false, "x"), 'A'));
    }
    server.receive(frame(screenControlCommand(ScreenControl::Off)));
    server.receive(frame(readClockCommand()));
    server.receive(frame(readScreenParametersCommand()));
    const auto frames = framesIn(io.written);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], encodeFrame(hex("00 01"), 'A'));
    EXPECT_EQ(frames[1], encodeFrame(hex("00 03"), 'A'));
    EXPECT_EQ(frames[2][8], 'g');
    // The card still acted on what it did not answer.
    EXPECT_EQ(card.programs().size(), 3u);
    EXPECT_FALSE(card.screenOn());
}

TEST(CardServer, LogsEveryReceivedFrame) {
    QTemporaryDir dir;
    Capture io;
    CardModel card;
    ServerOptions options;
    options.logPath = dir.filePath("frames.log");
    {
        CardServer server(&io, &card, options);
        // logOk reports whether the log file could be opened for writing.
        ASSERT_TRUE(server.logOk());
        // The stray FF 00 is not logged, but the unknown letter 'Z' is, which gives two lines.
        server.receive(frame(screenControlCommand(ScreenControl::On)) + hex("FF 00") + encodeFrame(hex("01 02"), 'Z'));
    }
    // The file is read only after the server has gone out of scope.
    QFile f(options.logPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first.value("letter").toString(), "K");
    EXPECT_EQ(first.value("length").toInt(), 13);
    // In this 13-byte frame the letter 0x4B, 'K', sits at index 8, the place the other tests read.
    EXPECT_EQ(first.value("hex").toString(), "5158000D0B0000004B31013DAA");
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("letter").toString(), "Z");
}

TEST(CardServer, DelayedAndWireTimedAnswersKeepTheirOrder) {
    struct TimingCase {
        const char* name;
        int32_t lineRate;
        int ackDelay;
    };
    // A delay only, wire timing only, and both together.
    for (const TimingCase& c : {TimingCase{"ack delay", 0, 30}, TimingCase{"9600 baud wire", 9600, 0},
                                TimingCase{"both", 19200, 10}}) {
        SCOPED_TRACE(c.name);
        Capture io;
        CardModel card;
        ServerOptions options;
        options.lineRate = c.lineRate;
        options.ackDelayMs = c.ackDelay;
        CardServer server(&io, &card, options);
        QSignalSpy sent(&server, &CardServer::answerSent);
        server.receive(frame(screenControlCommand(ScreenControl::On)) + frame(readScreenParametersCommand()) + frame(rateCommand('4')));
        // Nothing goes out before its time.
        EXPECT_TRUE(io.written.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent.count() == 3; }, 5000));
        const auto frames = framesIn(io.written);
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0][8], 'K');
        EXPECT_EQ(frames[1][8], 'g');
        EXPECT_EQ(frames[2][8], 'Q');
        // Rate code '4' selects 19200.
        EXPECT_EQ(card.baud(), 19200);  // switched after its answer went out
    }
}

TEST(CardServer, RateSwitcherRunsAfterTheAnswer) {
    Capture io;
    CardModel card;
    CardServer server(&io, &card, {});
    qsizetype writtenAtSwitch = -1;
    int32_t rate = 0;
    // Records the rate and how many bytes had been written at the moment of the switch.
    server.setRateSwitcher([&](int32_t r) {
        rate = r;
        writtenAtSwitch = io.written.size();
    });
    server.receive(frame(rateCommand('3')));
    EXPECT_EQ(rate, 9600);
    // 13 bytes were already written, so the 'Q' answer was out before the switch; with no delay
    // options, all of this happens inside receive().
    EXPECT_EQ(writtenAtSwitch, 13);
}
