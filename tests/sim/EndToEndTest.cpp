// The program's link against the virtual card program on a pseudo-terminal:
// commands go out through the transport and QSerialPort, the card answers,
// and the answers come back through the receive path and the dispatcher.

#include "link/CardLink.h"
#include "sim/Pty.h"
#include "store/AppSettings.h"
#include "tests/sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace lumivex;
using lumivex::test::gbk;
using lumivex::test::hex;
using lumivex::test::plane;
using lumivex::test::programData;

namespace {

constexpr int kCom = 3;

class EndToEnd : public ::testing::Test {
protected:
    // Starts the card with the extra options and opens COM3 on it through
    // the settings file's port map.
    void start(const QStringList& extra = {}) {
        ASSERT_TRUE(dir.isValid());
        QStringList args{"--pty", "--log", dir.filePath("frames.log"), "--state-dir", dir.filePath("card")};
        args += extra;
        card.start(QStringLiteral(LUMIVEX_CARDSIM), args);
        ASSERT_TRUE(card.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return card.canReadLine(); }, 10000)) << "no device path from the card";
        const QString device = QString::fromUtf8(card.readLine()).trimmed();
        ASSERT_TRUE(device.startsWith("/dev/")) << device.toStdString();

        AppSettings settings(dir.path());
        settings.setPortDevice(kCom, device);
        link.setPortNames(PortNames::fromSettings(settings));
        link.setSendOkText("sent");
        link.setSendFailText("failed");
        link.setResponseText1("Card clock");
        link.setResponseText2("answered");
        link.setResponseText3("day");
        QString error;
        ASSERT_TRUE(link.open(kCom, 115200, &error)) << error.toStdString();
    }

    void TearDown() override {
        link.close();
        if (card.state() != QProcess::NotRunning) {
            card.terminate();
            if (!card.waitForFinished(5000)) {
                card.kill();
                card.waitForFinished(5000);
            }
        }
    }

    // Sends one command and waits until `answered` holds.
    template <typename Pred>
    bool command(char letter, const QByteArray& data, Pred answered) {
        link.SendCommand(data, letter);
        return QTest::qWaitFor(answered, 5000);
    }

    QTemporaryDir dir;
    QProcess card;
    CardLink link;
};

}  // namespace

TEST_F(EndToEnd, MaintenanceCommandsAndTheirAnswers) {
    ASSERT_NO_FATAL_FAILURE(start());
    LinkEvents& e = link.events();
    QSignalSpy buttons(&e, &LinkEvents::buttonAcknowledged);
    QSignalSpy results(&link, &CardLink::resultTextChanged);
    QSignalSpy params(&e, &LinkEvents::screenParamsRead);
    QSignalSpy clock(&e, &LinkEvents::clockRead);
    QSignalSpy echo(&link, &CardLink::echoChanged);

    auto lastButton = [&] { return buttons.isEmpty() ? -1 : int(buttons.last().at(0).value<AckButton>()); };

    // Port detection's probe: the answer sets paramsRead.
    e.paramsRead = false;
    ASSERT_TRUE(command('g', hex("FF"), [&] { return e.paramsRead.load(); }));
    ASSERT_EQ(params.count(), 1);
    EXPECT_EQ(params.last().at(0).value<ScreenParamsReadBack>().width, 64);
    EXPECT_FALSE(echo.isEmpty());

    ASSERT_TRUE(command('G', hex("FE 40 31 30 31 61 30 0A 00 30"),
                        [&] { return lastButton() == int(AckButton::HardwareSend); }));
    EXPECT_EQ(results.last().at(0).toString(), "answered");

    e.paramsRead = false;
    ASSERT_TRUE(command('g', hex("FF"), [&] { return e.paramsRead.load(); }));
    const auto p = params.last().at(0).value<ScreenParamsReadBack>();
    EXPECT_EQ(p.width, 2032);
    EXPECT_EQ(p.height, 512);
    EXPECT_EQ(p.colorIndex, 1);
    EXPECT_EQ(p.scanIndex, 10);
    EXPECT_TRUE(p.use138);
    EXPECT_EQ(p.firmwareText(), QStringLiteral("固件版本： 2.1.05"));

    ASSERT_TRUE(command('K', hex("32"), [&] { return lastButton() == int(AckButton::ScreenOff); }));
    ASSERT_TRUE(command('P', hex("32"), [&] { return lastButton() == int(AckButton::OutputLow); }));
    ASSERT_TRUE(command('M', hex("01 02 03 04 05 00 00 00 00 00"),
                        [&] { return lastButton() == int(AckButton::SpeedSend); }));
    QSignalSpy speeds(&e, &LinkEvents::speedLevelsRead);
    ASSERT_TRUE(command('m', hex("32"), [&] { return speeds.count() == 1; }));
    EXPECT_EQ(speeds.last().at(0).value<SpeedLevels>().levels, (std::array<int, 5>{1, 2, 3, 4, 5}));

    ASSERT_TRUE(command('H', hex("1A 0C 0D 0E 05 09 01 01"), [&] { return lastButton() == int(AckButton::ClockSend); }));
    ASSERT_TRUE(command('h', hex("FF"), [&] { return clock.count() == 1; }));
    EXPECT_TRUE(clock.last().at(1).toString().startsWith("Card clock 2026-12-13  14:5:")) << clock.last().at(1).toString().toStdString();
    ASSERT_TRUE(command('I', hex("32 30 31 31 31 35 33 31 30 00 00 00 00"),
                        [&] { return lastButton() == int(AckButton::ClockDisplaySend); }));

    ASSERT_TRUE(command('U', hex("33 06 1E F8 16 00 14 FF FF FF FF FF FF"),
                        [&] { return lastButton() == int(AckButton::BrightnessSend); }));
    QSignalSpy brightness(&e, &LinkEvents::brightnessRead);
    ASSERT_TRUE(command('u', hex("FF"), [&] { return brightness.count() == 1; }));
    const auto b = brightness.last().at(0).value<BrightnessReadBack>();
    EXPECT_EQ(b.mode, '3');
    EXPECT_EQ(b.periods[0].hour, 6);
    EXPECT_EQ(b.periods[0].minute, 30);
    EXPECT_EQ(b.periods[0].level, 248);
    EXPECT_FALSE(b.periods[2].used);
    ASSERT_TRUE(command('O', hex("31 08 00 0C 00 00 00 00 00"), [&] { return lastButton() == int(AckButton::PowerSend); }));

    e.fontChunkReply = 0;
    ASSERT_TRUE(command('r', hex("00"), [&] { return e.fontChunkReply.load() == 3072; }));
    e.firmwareReady = false;
    ASSERT_TRUE(command('S', hex("FF"), [&] { return e.firmwareReady.load(); }));
    e.deleteAckedDelmsg = false;
    ASSERT_TRUE(command('D', hex("00 FF"), [&] { return e.deleteAckedDelmsg.load(); }));
    ASSERT_TRUE(command('Q', hex("37"), [&] { return lastButton() == int(AckButton::RateSend); }));

    // Every command reached the card as a whole frame.
    QFile log(dir.filePath("frames.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count('\n'), 17);
}

// A program transfer as the transfer worker runs it: blocks written from a
// worker thread, each acknowledgement polled from the shared value. The card
// loses the acknowledgement of the third block.
TEST_F(EndToEnd, ProgramTransferFromAWorkerThread) {
    ASSERT_NO_FATAL_FAILURE(start({"--drop-ack", "3", "--width", "16", "--height", "16"}));

    QByteArray stream;
    ASSERT_TRUE(appendTransferBlock(stream, EncodeFrame(programData(10, true, plane(16, 16, {{0, 0}, {3, 5}}), 2, 1), 'A')));
    ASSERT_TRUE(appendTransferBlock(stream, EncodeFrame(programData(11, true, plane(16, 16, {{15, 7}}), 2, 2), 'A')));
    ASSERT_TRUE(appendTransferBlock(stream, EncodeFrame(programData(12, false, gbk("第三")), 'A')));
    ASSERT_TRUE(appendTransferBlock(stream, EncodeFrame(programData(13, false, "4"), 'A')));

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < transferBlockCount(stream.size()); ++i) {
            const QByteArrayView block = transferBlock(stream, i);
            link.events().ackNumber = 0xFFFF;
            link.WriteRaw(blockFrame(block));
            const int p = blockProgramNumber(block);
            bool matched = false;
            // A shorter wait than the real transfer's five seconds keeps the test quick.
            for (int k = 0; k < 200 && !matched; ++k) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                matched = link.events().ackNumber.load() == p;
            }
            if (!matched) {
                link.ReportTransferFailed();
                break;
            }
            link.ReportBlockOk();
        }
        done = true;
    });
    QSignalSpy result(&link, &CardLink::resultTextChanged);
    QSignalSpy ok(&link, &CardLink::okTextChanged);
    QSignalSpy lose(&link, &CardLink::loseTextChanged);
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10000);
    worker.join();
    ASSERT_TRUE(finished);

    EXPECT_EQ(link.okCount(), 2);
    EXPECT_EQ(link.loseCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result.isEmpty() && result.last().at(0).toString() == "failed"; }, 2000));
    EXPECT_EQ(ok.last().at(0).toString(), "ok: 2");
    EXPECT_EQ(lose.last().at(0).toString(), "lose: 1");

    // What the card now shows: two pictures and the third block's text (the
    // card stored it; only its acknowledgement was lost). Block four never went.
    const QString folder = dir.filePath("card");
    QImage first(folder + "/program-010.png");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(16, 16));
    EXPECT_EQ(first.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(first.pixel(3, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(first.pixel(1, 0) & 0xFFFFFF, 0x000000u);
    QImage second(folder + "/program-011.png");
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second.pixel(15, 7) & 0xFFFFFF, 0xFF0000u);
    QFile text(folder + "/program-012.txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(text.readAll()), QStringLiteral("第三"));
    EXPECT_FALSE(QFile::exists(folder + "/program-013.txt"));

    // Deleting on the card removes what it shows.
    link.events().deleteAckedSetid = false;
    link.SendCommand(hex("0A 0B"), 'D');
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.events().deleteAckedSetid.load(); }, 5000));
    EXPECT_FALSE(QFile::exists(folder + "/program-010.png"));
    EXPECT_FALSE(QFile::exists(folder + "/program-011.png"));
    EXPECT_TRUE(QFile::exists(folder + "/program-012.txt"));
}

// A card that answers late, over an emulated slow line, and never answers
// some letters: answers still come in order, and the silent letter changes
// nothing.
TEST_F(EndToEnd, SlowLineAndSilentLetters) {
    ASSERT_NO_FATAL_FAILURE(start({"--line-rate", "9600", "--ack-delay", "20", "--silent", "g"}));
    LinkEvents& e = link.events();
    QSignalSpy buttons(&e, &LinkEvents::buttonAcknowledged);
    e.paramsRead = false;
    link.SendCommand(hex("FF"), 'g');
    ASSERT_TRUE(command('K', hex("31"), [&] { return buttons.count() == 1; }));
    EXPECT_EQ(buttons.last().at(0).value<AckButton>(), AckButton::ScreenOn);
    // The card answers in order, so an answer to 'g' would have come first.
    EXPECT_FALSE(e.paramsRead.load());

    // A program block of 16,384 bytes takes about 17 s on a real 9,600 baud
    // line; a small one is acknowledged after its wire time.
    e.ackNumber = 0xFFFF;
    link.WriteRaw(EncodeFrame(programData(5, false, QByteArray(200, 'x')), 'A'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.ackNumber.load() == 5; }, 5000));
}

// --port serves on a device that already exists (here the slave side of a
// pseudo-terminal the test made; the test speaks on the master side).
TEST(CardSimProgram, ServesOnAnExistingDevice) {
    sim::PseudoTerminal pty;
    QString error;
    ASSERT_TRUE(sim::openPseudoTerminal(&pty, &error)) << error.toStdString();
    QProcess card;
    card.start(QStringLiteral(LUMIVEX_CARDSIM), {"--port", pty.slavePath, "--baud", "57600"});
    ASSERT_TRUE(card.waitForStarted(10000));

    // Sends a command until the expected answer comes back: the card may
    // not have opened the device yet when the first one goes.
    FrameReceiver receiver;
    auto answered = [&](const QByteArray& command, const QByteArray& answer) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            EXPECT_EQ(::write(pty.masterFd, command.constData(), size_t(command.size())), command.size());
            bool seen = false;
            (void)QTest::qWaitFor(
                [&] {
                    char buf[256];
                    const ssize_t n = ::read(pty.masterFd, buf, sizeof buf);
                    for (ssize_t i = 0; i < n; ++i) {
                        receiver.FeedByte(uint8_t(buf[i]));
                        if (receiver.frameReady) {
                            seen = seen || QByteArray(reinterpret_cast<const char*>(receiver.buffer.data()),
                                                      receiver.length) == answer;
                            receiver.frameReady = false;
                        }
                    }
                    return seen;
                },
                200);
            if (seen) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(answered(EncodeFrame(hex("31"), 'K'), EncodeFrame(hex("00 31"), 'K')));
    EXPECT_TRUE(answered(EncodeFrame(hex("33"), 'Q'), EncodeFrame(hex("00"), 'Q')));

    card.terminate();
    EXPECT_TRUE(card.waitForFinished(5000));
    EXPECT_EQ(card.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(card.exitCode(), 0);
    sim::closePseudoTerminal(&pty);
}
