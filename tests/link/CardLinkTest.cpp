#include "link/CardLink.h"
#include "link/TransferFailure.h"
#include "words/LinkStatusTexts.h"
#include "sim/Pty.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <optional>
#include <set>
#include <latch>
#include <thread>

#include <cerrno>
#include <unistd.h>

using namespace lumivex;
using lumivex::test::frame;
using lumivex::test::hex;
using lumivex::test::hexText;
using lumivex::test::receiveAll;

namespace {

// The transport on the slave side of a pseudo-terminal; the test plays the
// card on the master side.
class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString ptyError;
        ASSERT_TRUE(sim::openPseudoTerminal(&pty, &ptyError)) << ptyError.toStdString();
        EndpointRefusal error;
        link = std::make_unique<CardLink>();
        ASSERT_TRUE(link->openEndpoint(pty.slavePath, 115200, &error)) << error.text.toStdString();
        texts = std::make_unique<LinkStatusTexts>(*link);
        texts->setSendOkText("sent");
        texts->setSendFailText("failed");
        texts->setAcknowledgedText("answered");
    }
    void TearDown() override {
        texts.reset();
        link.reset();
        sim::closePseudoTerminal(&pty);
    }

    // What the program has written so far.
    QByteArray drainWire() {
        QByteArray got;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(pty.masterFd, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            got.append(buf, n);
        }
        return got;
    }

    // What the program has written, once `count` bytes have come.
    QByteArray readWire(qsizetype count) {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += drainWire();
                return got.size() >= count;
            },
            5000);
        return got;
    }

    // Frames on the wire up to and including the marker frame.
    std::vector<QByteArray> framesUntilMarker() {
        const QByteArray marker = frame('K', hex("39"));
        QCoreApplication::processEvents();  // writes queued by worker threads
        link->sendCommand(hex("39"), 'K');
        QByteArray wire;
        FrameReceiver r;
        std::vector<QByteArray> frames;
        (void)QTest::qWaitFor(
            [&] {
                const QByteArray more = drainWire();
                for (const QByteArray& f : receiveAll(r, more)) {
                    frames.push_back(f);
                }
                wire += more;
                return !frames.empty() && frames.back() == marker;
            },
            5000);
        EXPECT_FALSE(frames.empty());
        if (!frames.empty()) {
            EXPECT_EQ(frames.back(), marker);
            frames.pop_back();
        }
        // Nothing but whole frames went out.
        qsizetype total = marker.size();
        for (const QByteArray& f : frames) {
            total += f.size();
        }
        EXPECT_EQ(wire.size(), total);
        return frames;
    }

    void writeWire(QByteArrayView bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(pty.masterFd, bytes.data() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
            } else if (errno != EAGAIN && errno != EINTR) {
                FAIL() << "write to the pseudo-terminal failed";
            }
        }
    }

    sim::PseudoTerminal pty;
    std::unique_ptr<CardLink> link;
    std::unique_ptr<LinkStatusTexts> texts;
};

}  // namespace

TEST_F(SerialLinkTest, SendCommandWritesTheFrameAndTheMonitorLine) {
    struct MonitorCase {
        const char* name;
        bool started;
        bool hexMode;
        std::optional<QString> line;
    };
    QString chars;
    for (char c : frame('K', hex("31"))) {
        chars += QChar(uint8_t(c));
    }
    const std::vector<MonitorCase> cases = {
        {"hex", true, true, QString("51 58 00 0D 0B 00 00 00 4B 31 01 3D AA ")},
        {"characters", true, false, chars},
        {"not started", false, true, std::nullopt},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        link->setMonitorStarted(c.started);
        link->setMonitorHex(c.hexMode);
        QSignalSpy lines(link.get(), &CardLink::monitorLine);
        link->send(screenControlCommand(ScreenControl::On));
        EXPECT_EQ(hexText(readWire(13)), "51 58 00 0D 0B 00 00 00 4B 31 01 3D AA");
        if (c.line) {
            ASSERT_EQ(lines.count(), 1);
            EXPECT_EQ(lines.at(0).at(0).toString(), *c.line);
        } else {
            EXPECT_EQ(lines.count(), 0);
        }
    }
}

// A command issued while another is being written is lost: a worker holds
// the flag inside sendCommand while a second sender (another worker, then the
// UI thread) tries.
TEST_F(SerialLinkTest, SecondSenderLosesTheRace) {
    for (const bool secondOnUiThread : {false, true}) {
        SCOPED_TRACE(secondOnUiThread ? "second sender on the UI thread" : "second sender on a worker");
        std::latch inside(1);
        std::latch release(1);
        std::atomic<bool> first{true};
        link->setBusyHookForTest([&] {
            if (first.exchange(false)) {
                inside.count_down();
                release.wait();
            }
        });
        const int droppedBefore = link->droppedFrames();
        std::thread a([&] { link->send(screenControlCommand(ScreenControl::On)); });
        inside.wait();
        if (secondOnUiThread) {
            link->send(screenControlCommand(ScreenControl::Off));
        } else {
            std::thread b([&] { link->send(screenControlCommand(ScreenControl::Off)); });
            b.join();
        }
        release.count_down();
        a.join();
        link->setBusyHookForTest({});

        const std::vector<QByteArray> frames = framesUntilMarker();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], frame('K', hex("31")));
        EXPECT_EQ(link->droppedFrames(), droppedBefore + 1);
    }
}

// Many threads sending at once: every call either sends one whole frame or
// is dropped, and no frame is ever cut into or mixed with another.
TEST_F(SerialLinkTest, RacingSendersNeverMixFrames) {
    constexpr int kThreads = 4;
    constexpr int kCalls = 150;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kCalls; ++i) {
                const uint8_t data[3] = {uint8_t(t), uint8_t(i), 0x5A};
                link->sendCommand(data, 3, 'M');
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    const std::vector<QByteArray> frames = framesUntilMarker();
    EXPECT_EQ(int(frames.size()) + link->droppedFrames(), kThreads * kCalls);
    EXPECT_GT(frames.size(), 0u);
    std::set<QByteArray> seen;
    for (const QByteArray& f : frames) {
        EXPECT_EQ(f.size(), 15);
        EXPECT_TRUE(seen.insert(f).second) << "a frame went out twice";
    }
}

TEST_F(SerialLinkTest, WriteRawIgnoresTheBusyFlag) {
    std::latch inside(1);
    std::latch release(1);
    link->setBusyHookForTest([&] {
        inside.count_down();
        release.wait();
    });
    std::thread a([&] { link->send(screenControlCommand(ScreenControl::On)); });
    inside.wait();
    QByteArray block = frame('A', QByteArray(21, '\0') + "AB");
    QByteArray slot = block;
    slot.append(kTransferBlockSize - slot.size(), '\0');
    link->writeRaw(blockFrame(slot));
    release.count_down();
    a.join();
    link->setBusyHookForTest({});
    const std::vector<QByteArray> frames = framesUntilMarker();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], block);  // the padding never goes out
    EXPECT_EQ(frames[1], frame('K', hex("31")));
}

TEST_F(SerialLinkTest, EchoAndTheThreeHundredCharacterRule) {
    struct EchoCase {
        const char* name;
        QByteArray input;
        QString echoAfter;       // the echo when everything has been received
        QString echoAtDispatch;  // the echo when the frame was dispatched
    };
    const QByteArray ack = frame('A', hex("00 07"));
    const QString ackEcho = "51.58.00.0E.0B.00.00.00.41.00.07.01.0A.AA.";
    const QString noise80 = QString("00.").repeated(80);
    const std::vector<EchoCase> cases = {
        {"a frame alone stays", ack, ackEcho, ackEcho},
        {"under 300 characters at the end of the frame", QByteArray(80, '\0') + ack, noise80 + ackEcho,
         noise80 + ackEcho},
        {"350 bytes of noise and a frame", QByteArray(350, '\0') + ack, "", ""},
        {"what follows the emptying", QByteArray(350, '\0') + ack + hex("01 FE"), "01.FE.", ""},
    };
    for (const EchoCase& c : cases) {
        SCOPED_TRACE(c.name);
        link->clearEcho();
        QString atDispatch = "not dispatched";
        auto conn = QObject::connect(&link->events(), &LinkEvents::ackNumberSet,
                                     [&](quint16) { atDispatch = link->echo(); });
        QSignalSpy echo(link.get(), &CardLink::echoChanged);
        writeWire(c.input);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !echo.isEmpty() && echo.last().at(0).toString() == c.echoAfter; }, 5000))
            << link->echo().toStdString();
        EXPECT_EQ(link->echo(), c.echoAfter);
        EXPECT_EQ(atDispatch, c.echoAtDispatch);
        QObject::disconnect(conn);
    }
}

TEST_F(SerialLinkTest, EchoOfEndlessNoiseStaysBounded) {
    for (int i = 0; i < 20; ++i) {
        link->receiveBytes(QByteArray(4096, '\x13'));
    }
    EXPECT_LE(link->echo().size(), 3 * 4096);
    EXPECT_TRUE(link->echo().endsWith("13.13."));
    link->clearEcho();
    EXPECT_TRUE(link->echo().isEmpty());
}

// Each frame is dispatched before the next byte is fed, so two answers that
// arrive in one read are both acted on.
TEST_F(SerialLinkTest, BackToBackAnswersInOneReadAreBothDispatched) {
    QSignalSpy acks(&link->events(), &LinkEvents::ackNumberSet);
    QSignalSpy result(texts.get(), &LinkStatusTexts::resultTextChanged);
    writeWire(frame('A', hex("00 07")) + frame('A', hex("00 09")) + frame('K', hex("00 32")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.count() >= 1; }, 5000));
    ASSERT_EQ(acks.count(), 2);
    EXPECT_EQ(acks.at(0).at(0).toUInt(), 7u);
    EXPECT_EQ(acks.at(1).at(0).toUInt(), 9u);
    EXPECT_EQ(link->events().ackNumber.load(), 9);
    EXPECT_EQ(result.last().at(0).toString(), "answered");
}

// A line that repeats what is written: the echo of a frame just sent is not
// the card's answer, the card's answer still is.
TEST_F(SerialLinkTest, TheEchoOfAFrameJustSentIsNotAnAnswer) {
    QSignalSpy acks(&link->events(), &LinkEvents::ackNumberSet);
    QSignalSpy answered(&link->events(), &LinkEvents::answered);
    // A program block for number 1: its data start 01 01, which an 'A'
    // answer would read as "number 1 acknowledged".
    const QByteArray block = frame('A', hex("01 01 01 01 01 01 30 31 30 31 05 05 01 30 00 00 00 00 00 00 00 41"));
    link->writeRaw(block);
    const QByteArray command = frame('G', hex("10 04 30 30 31 30 30 0A 00 30"));
    link->sendCommand(hex("10 04 30 30 31 30 30 0A 00 30"), 'G');
    ASSERT_EQ(readWire(block.size() + command.size()), block + command);
    writeWire(block + command);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->echoedFrames() == 2; }, 5000));
    EXPECT_EQ(acks.count(), 0);
    EXPECT_EQ(answered.count(), 0);
    // An echo is taken once: the same bytes again are a frame like any other.
    writeWire(frame('A', hex("00 01")) + block);
    ASSERT_TRUE(QTest::qWaitFor([&] { return acks.count() == 2; }, 5000));
    EXPECT_EQ(acks.at(0).at(0).toUInt(), 1u);
    EXPECT_EQ(link->echoedFrames(), 2);
}

// A card may answer a command with the command's own bytes. On a line not
// known to echo that is the answer; on an echoing line the first copy is the
// echo and the second the answer; a line opened anew is not known to echo.
TEST_F(SerialLinkTest, ACardAnsweringWithTheCommandsBytesIsHeard) {
    const QByteArray data = hex("00 03");
    const QByteArray command = frame('D', data);
    const QByteArray block = frame('A', hex("01 01 01 01 01 01 30 31 30 31 05 05 01 30 00 00 00 00 00 00 00 41"));
    const struct {
        const char* what;
        bool blockFirst;  // a program block goes first and comes back
        int copies;       // copies of the command that come back
        int echoed;       // frames taken for the echo
        int deletes;      // deletions confirmed
    } cases[] = {
        {"verbatim card, quiet line", false, 1, 0, 1},
        {"echoing line, silent card", true, 1, 2, 0},
        {"echoing line, verbatim card", true, 2, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndpointRefusal error;
        ASSERT_TRUE(link->openEndpoint(pty.slavePath, 115200, &error)) << error.text.toStdString();
        const int echoedBefore = link->echoedFrames();
        QSignalSpy deletes(&link->events(), &LinkEvents::deleteAcknowledged);
        QSignalSpy result(texts.get(), &LinkStatusTexts::resultTextChanged);
        const QByteArray first = c.blockFirst ? block : QByteArray();
        if (c.blockFirst) {
            link->writeRaw(block);
        }
        link->sendCommand(data, 'D');
        ASSERT_EQ(readWire(first.size() + command.size()), first + command);
        // What comes back, and then an answer of another command to know
        // that everything before it was taken.
        writeWire(first + command.repeated(c.copies) + frame('K', hex("00 31")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.count() >= 1; }, 5000));
        EXPECT_EQ(link->echoedFrames() - echoedBefore, c.echoed);
        EXPECT_EQ(deletes.count(), c.deletes);
    }
}

TEST_F(SerialLinkTest, AFailedTransferSaysWhyInTheResultPane) {
    QSignalSpy result(texts.get(), &LinkStatusTexts::resultTextChanged);
    texts->setLanguage(3);
    link->reportTransferFailed(TransferFailure{TransferFailure::Kind::NoAnswer, 2, 3, 8, 5000});
    link->refreshStatus();
    EXPECT_EQ(result.last().at(0).toString(),
              "failed: Block 2 of 3 (program number 8) was not acknowledged within 5 s.");
    EXPECT_EQ(link->lastFailure().kind, TransferFailure::Kind::NoAnswer);
    texts->setLanguage(1);
    link->reportTransferFailed(TransferFailure{TransferFailure::Kind::PortClosed, 1, 1, 0, 5000});
    link->refreshStatus();
    EXPECT_EQ(result.last().at(0).toString(), QString("failed: 发送第 1/1 块时端口关闭了"));
}

TEST_F(SerialLinkTest, CountersAndTheStatusTimer) {
    EXPECT_TRUE(link->sendstatt().isActive());
    EXPECT_EQ(link->sendstatt().interval(), 100);

    QSignalSpy result(texts.get(), &LinkStatusTexts::resultTextChanged);
    QSignalSpy ok(texts.get(), &LinkStatusTexts::okTextChanged);
    QSignalSpy lose(texts.get(), &LinkStatusTexts::loseTextChanged);

    // Reported from a worker, shown by the timer on the UI thread.
    std::thread worker([&] {
        link->reportBlockOk();
        link->reportBlockOk();
        link->reportTransferFailed();
    });
    worker.join();
    EXPECT_EQ(link->statusCodePending(), 2);
    ASSERT_TRUE(result.wait(2000));
    EXPECT_EQ(result.last().at(0).toString(), "failed");
    EXPECT_EQ(ok.last().at(0).toString(), "ok: 2");
    EXPECT_EQ(lose.last().at(0).toString(), "lose: 1");
    EXPECT_EQ(link->statusCodePending(), 0);

    // Nothing pending: the result pane keeps its text.
    result.clear();
    link->refreshStatus();
    EXPECT_TRUE(result.isEmpty());

    link->reportBlockOk();
    link->refreshStatus();
    EXPECT_EQ(result.last().at(0).toString(), "sent");
    EXPECT_EQ(ok.last().at(0).toString(), "ok: 3");

    // The double click on a counter pane.
    link->reportTransferFailed();
    link->clearCounters();
    EXPECT_EQ(result.last().at(0).toString(), "");
    EXPECT_EQ(ok.last().at(0).toString(), "");
    EXPECT_EQ(lose.last().at(0).toString(), "");
    EXPECT_EQ(link->okCount(), 0);
    EXPECT_EQ(link->loseCount(), 0);
    EXPECT_EQ(link->statusCodePending(), 0);
    result.clear();
    link->refreshStatus();
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(ok.last().at(0).toString(), "ok: 0");
    EXPECT_EQ(lose.last().at(0).toString(), "lose: 0");
}

TEST(SerialLinkPort, OpenByNumberThroughThePortNames) {
    sim::PseudoTerminal pty;
    QString ptyError;
    ASSERT_TRUE(sim::openPseudoTerminal(&pty, &ptyError));
    EndpointRefusal error;
    CardLink link;
    link.setPortNames(PortNames({{4, pty.slavePath}}, {}));
    QSignalSpy caption(&link, &CardLink::linkCaptionChanged);
    ASSERT_TRUE(link.open(4, 57600, &error)) << error.text.toStdString();
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(link.portNumber(), 4);
    EXPECT_EQ(link.baudRate(), 57600);
    ASSERT_EQ(caption.count(), 1);
    EXPECT_EQ(caption.at(0).at(0).toString(), "COM4, 57600");

    EXPECT_FALSE(link.open(7, 115200, &error));
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(error, EndpointRefusal::comNotPresent(7));
    // Sending on a closed port loses the frame without harm.
    link.send(screenControlCommand(ScreenControl::On));
    sim::closePseudoTerminal(&pty);
}
