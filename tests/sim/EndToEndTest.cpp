// The program's link against the virtual card program, on a pseudo-terminal
// and on TCP: commands go out through the transport, the card answers, and
// the answers come back through the receive path and the dispatcher.

#include "link/CardLink.h"
#include "sim/Pty.h"
#include "store/AppSettings.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Wire.h"
#include "words/LinkStatusTexts.h"
#include "words/LinkTexts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace lumivex;
using lumivex::test::Wire;
using lumivex::test::gbk;
using lumivex::test::hex;
using lumivex::test::plane;
using lumivex::test::programData;

namespace {

constexpr int kCom = 3;

// The card on a pseudo-terminal (a serial line) or on TCP (behind a serial
// device server): the program must see no difference.

class EndToEnd : public ::testing::TestWithParam<Wire> {
protected:
    // Starts the card with the extra options and opens COM3 on it through
    // the settings file's port map.
    void start(const QStringList& extra = {}) {
        ASSERT_TRUE(dir.isValid());
        const QString endpoint = test::startOn(card, GetParam(), extra);
        ASSERT_FALSE(endpoint.isEmpty()) << "the virtual card did not start";

        AppSettings settings(dir.path());
        settings.setPortDevice(kCom, endpoint);
        link.setPortNames(PortNames::withInstalledPorts(settings.portMap()));
        texts.setSendOkText("sent");
        texts.setSendFailText("failed");
        texts.setAcknowledgedText("answered");
        EndpointRefusal error;
        ASSERT_TRUE(link.open(kCom, 115200, &error)) << error.text.toStdString();
        EXPECT_EQ(link.isNetwork(), GetParam() == Wire::Tcp);
    }

    void TearDown() override {
        link.close();
        card.stop();
    }

    // Sends one command and waits until `answered` holds.
    template <typename Pred>
    bool command(const CardCommand& c, Pred answered) {
        link.send(c);
        return QTest::qWaitFor(answered, 5000);
    }

    QTemporaryDir dir;
    test::VirtualCard card;
    CardLink link;
    LinkStatusTexts texts{link};
};


}  // namespace

INSTANTIATE_TEST_SUITE_P(Wires, EndToEnd, test::bothWires(), test::wireName);

TEST_P(EndToEnd, MaintenanceCommandsAndTheirAnswers) {
    ASSERT_NO_FATAL_FAILURE(start());
    LinkEvents& e = link.events();
    ScreenParameters wideTwoColour;
    wideTwoColour.width = 2032;
    wideTwoColour.height = 512;
    wideTwoColour.colorIndex = 1;
    wideTwoColour.scanValue = 'a';
    BrightnessSchedule byPeriod;
    byPeriod.mode = BrightnessSchedule::Mode::ByPeriod;
    byPeriod.periods = {{{true, 22, 0, 20}, {}, {true, 6, 30, 248}, {}}};
    PowerSchedule morning;
    morning.automatic = true;
    morning.groups[0] = {true, 8, 0, 12, 0};
    QSignalSpy answers(&e, &LinkEvents::answered);
    QSignalSpy results(&texts, &LinkStatusTexts::resultTextChanged);
    QSignalSpy params(&e, &LinkEvents::screenParamsRead);
    QSignalSpy clock(&e, &LinkEvents::clockRead);
    QSignalSpy echo(&link, &CardLink::echoChanged);

    // The last answer as its letter and sub-command ("K2").
    auto last = [&] {
        if (answers.isEmpty()) return QString();
        const char sub = answers.last().at(1).value<char>();
        return QString(QChar::fromLatin1(answers.last().at(0).value<char>())) + (sub ? QString(QChar::fromLatin1(sub)) : QString());
    };

    // Port detection's probe: the answer sets paramsRead.
    e.paramsRead = false;
    ASSERT_TRUE(command(readScreenParametersCommand(), [&] { return e.paramsRead.load(); }));
    ASSERT_EQ(params.count(), 1);
    EXPECT_EQ(params.last().at(0).value<ScreenParamsReadBack>().width, 64);
    EXPECT_FALSE(echo.isEmpty());

    ASSERT_TRUE(command(screenParametersCommand(wideTwoColour),
                        [&] { return last() == "G"; }));
    EXPECT_EQ(results.last().at(0).toString(), "answered");

    e.paramsRead = false;
    ASSERT_TRUE(command(readScreenParametersCommand(), [&] { return e.paramsRead.load(); }));
    const auto p = params.last().at(0).value<ScreenParamsReadBack>();
    EXPECT_EQ(p.width, 2032);
    EXPECT_EQ(p.height, 512);
    EXPECT_EQ(p.colorIndex, 1);
    EXPECT_EQ(p.scanIndex, 10);
    EXPECT_TRUE(p.use138);
    EXPECT_EQ(firmwareVersionText(p), QStringLiteral("固件版本： 2.1.05"));

    ASSERT_TRUE(command(screenControlCommand(ScreenControl::Off), [&] { return last() == "K2"; }));
    ASSERT_TRUE(command(outputTestCommand(OutputTest::AllLow), [&] { return last() == "P2"; }));
    ASSERT_TRUE(command(speedLevelsCommand(SpeedLevels{{1, 2, 3, 4, 5}}),
                        [&] { return last() == "M"; }));
    QSignalSpy speeds(&e, &LinkEvents::speedLevelsRead);
    ASSERT_TRUE(command(readSpeedLevelsCommand(), [&] { return speeds.count() == 1; }));
    EXPECT_EQ(speeds.last().at(0).value<SpeedLevels>().levels, (std::array<int, 5>{1, 2, 3, 4, 5}));

    ASSERT_TRUE(command(clockCommand(ClockSetting::fromDateTime(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)))), [&] { return last() == "H"; }));
    ASSERT_TRUE(command(readClockCommand(), [&] { return clock.count() == 1; }));
    const QString clockShown = clockText(clock.last().at(0).value<CardClock>(), "Card clock", "day", false);
    EXPECT_TRUE(clockShown.startsWith("Card clock 2026-12-13  14:5:")) << clockShown.toStdString();
    ASSERT_TRUE(command(timeDisplayCommand(TimeDisplaySettings{}),
                        [&] { return last() == "I"; }));

    ASSERT_TRUE(command(brightnessCommand(byPeriod),
                        [&] { return last() == "U"; }));
    QSignalSpy brightness(&e, &LinkEvents::brightnessRead);
    ASSERT_TRUE(command(readBrightnessCommand(), [&] { return brightness.count() == 1; }));
    const auto b = brightness.last().at(0).value<BrightnessReadBack>();
    EXPECT_EQ(b.mode, '3');
    EXPECT_EQ(b.periods[0].hour, 6);
    EXPECT_EQ(b.periods[0].minute, 30);
    EXPECT_EQ(b.periods[0].level, 248);
    EXPECT_FALSE(b.periods[2].used);
    ASSERT_TRUE(command(*powerScheduleCommand(morning), [&] { return last() == "O"; }));

    e.fontChunkReply = 0;
    ASSERT_TRUE(command(fontChunkSizeRequestCommand(), [&] { return e.fontChunkReply.load() == 3072; }));
    e.firmwareReady = false;
    ASSERT_TRUE(command(firmwareUpgradeCommand(), [&] { return e.firmwareReady.load(); }));
    e.deleteAcked = false;
    ASSERT_TRUE(command(deleteAllProgramsCommand(), [&] { return e.deleteAcked.load(); }));
    ASSERT_TRUE(command(rateCommand('7'), [&] { return last() == "Q"; }));

    // Every command reached the card as a whole frame.
    QFile log(card.logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count('\n'), 17);
}

// A program transfer as the transfer worker runs it: blocks written from a
// worker thread, each acknowledgement polled from the shared value. The card
// loses the acknowledgement of the third block.
TEST_P(EndToEnd, ProgramTransferFromAWorkerThread) {
    ASSERT_NO_FATAL_FAILURE(start({"--drop-ack", "3", "--width", "16", "--height", "16"}));

    QByteArray stream;
    ASSERT_TRUE(appendTransferBlock(stream, encodeFrame(programData(10, true, plane(16, 16, {{0, 0}, {3, 5}}), 2, 1), 'A')));
    ASSERT_TRUE(appendTransferBlock(stream, encodeFrame(programData(11, true, plane(16, 16, {{15, 7}}), 2, 2), 'A')));
    ASSERT_TRUE(appendTransferBlock(stream, encodeFrame(programData(12, false, gbk("第三")), 'A')));
    ASSERT_TRUE(appendTransferBlock(stream, encodeFrame(programData(13, false, "4"), 'A')));

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < transferBlockCount(stream.size()); ++i) {
            const QByteArrayView block = transferBlock(stream, i);
            link.events().ackNumber = 0xFFFF;
            link.writeRaw(blockFrame(block));
            const int p = blockProgramNumber(block);
            bool matched = false;
            // A shorter wait than the real transfer's five seconds keeps the test quick.
            for (int k = 0; k < 200 && !matched; ++k) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                matched = link.events().ackNumber.load() == p;
            }
            if (!matched) {
                link.reportTransferFailed();
                break;
            }
            link.reportBlockOk();
        }
        done = true;
    });
    QSignalSpy result(&texts, &LinkStatusTexts::resultTextChanged);
    QSignalSpy ok(&texts, &LinkStatusTexts::okTextChanged);
    QSignalSpy lose(&texts, &LinkStatusTexts::loseTextChanged);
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
    const QString folder = card.stateDir();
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
    link.events().deleteAcked = false;
    link.send(deleteProgramsCommand(10, 11));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.events().deleteAcked.load(); }, 5000));
    EXPECT_FALSE(QFile::exists(folder + "/program-010.png"));
    EXPECT_FALSE(QFile::exists(folder + "/program-011.png"));
    EXPECT_TRUE(QFile::exists(folder + "/program-012.txt"));
}

// A card that answers late, over an emulated slow line, and never answers
// some letters: answers still come in order, and the silent letter changes
// nothing.
TEST_P(EndToEnd, SlowLineAndSilentLetters) {
    ASSERT_NO_FATAL_FAILURE(start({"--line-rate", "9600", "--ack-delay", "20", "--silent", "g"}));
    LinkEvents& e = link.events();
    QSignalSpy answers(&e, &LinkEvents::answered);
    e.paramsRead = false;
    link.send(readScreenParametersCommand());
    ASSERT_TRUE(command(screenControlCommand(ScreenControl::On), [&] { return answers.count() == 1; }));
    EXPECT_EQ(answers.last().at(0).value<char>(), 'K');
    EXPECT_EQ(answers.last().at(1).value<char>(), '1');
    // The card answers in order, so an answer to 'g' would have come first.
    EXPECT_FALSE(e.paramsRead.load());

    // A program block of 16,384 bytes takes about 17 s on a real 9,600 baud
    // line; a small one is acknowledged after its wire time.
    e.ackNumber = 0xFFFF;
    link.writeRaw(encodeFrame(programData(5, false, QByteArray(200, 'x')), 'A'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.ackNumber.load() == 5; }, 5000));
}

// --port serves on a device that already exists (here the slave side of a
// pseudo-terminal the test made; the test speaks on the master side).
TEST(CardSimProgram, ServesOnAnExistingDevice) {
    sim::PseudoTerminal pty;
    QString error;
    ASSERT_TRUE(sim::openPseudoTerminal(&pty, &error)) << error.toStdString();
    QProcess card;
    card.start(test::VirtualCard::executable(), {"--port", pty.slavePath, "--baud", "57600"});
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
                        receiver.feedByte(uint8_t(buf[i]));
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
    EXPECT_TRUE(answered(test::frame(screenControlCommand(ScreenControl::On)), encodeFrame(hex("00 31"), 'K')));
    EXPECT_TRUE(answered(test::frame(rateCommand('3')), encodeFrame(hex("00"), 'Q')));

    card.terminate();
    EXPECT_TRUE(card.waitForFinished(5000));
    EXPECT_EQ(card.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(card.exitCode(), 0);
    sim::closePseudoTerminal(&pty);
}

// On TCP the card serves one client at a time, as a serial device server
// does; the next one is served once the first has gone.
TEST(CardSimProgram, TcpServesOneClientAtATime) {
    test::VirtualCard card;
    const QString endpoint = card.startTcp();
    ASSERT_TRUE(endpoint.startsWith("tcp://127.0.0.1:")) << endpoint.toStdString();
    const std::optional<Endpoint> e = parseEndpoint(endpoint);
    ASSERT_TRUE(e);

    auto connectTo = [&](QTcpSocket& s) {
        s.connectToHost(e->host, e->port);
        return s.waitForConnected(5000);
    };
    auto answersOn = [](QTcpSocket& s, int ms) {
        FrameReceiver r;
        std::vector<QByteArray> got;
        (void)QTest::qWaitFor(
            [&] {
                for (const QByteArray& f : test::receiveAll(r, s.readAll())) got.push_back(f);
                return !got.empty();
            },
            ms);
        return got;
    };
    const QByteArray on = test::frame(screenControlCommand(ScreenControl::On));

    QTcpSocket first;
    ASSERT_TRUE(connectTo(first));
    first.write(on);
    ASSERT_EQ(answersOn(first, 5000).size(), 1u);

    QTcpSocket second;
    ASSERT_TRUE(connectTo(second));  // accepted by the system, not yet served
    second.write(on);
    EXPECT_TRUE(answersOn(second, 300).empty());

    first.disconnectFromHost();
    const auto later = answersOn(second, 5000);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0], encodeFrame(hex("00 31"), 'K'));
}
