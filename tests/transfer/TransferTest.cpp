// Program transfer and port detection against the virtual card, on a
// pseudo-terminal and on TCP (as behind a serial device server).

#include "link/CardLink.h"
#include "link/PortDetector.h"
#include "link/Protocol.h"
#include "link/Transfer.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Wire.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace lumivex;
using lumivex::test::Wire;
using namespace std::chrono_literals;
using lumivex::test::textBlocks;

namespace {

// Waits for a signal that may already have come: a worker thread can emit
// before the test starts waiting.
bool signalled(QSignalSpy& spy, int ms) {
    return QTest::qWaitFor([&] { return spy.count() > 0; }, ms);
}


class Transfer : public ::testing::TestWithParam<Wire> {
protected:
    // Starts the virtual card with extra options and opens COM3 on it.
    void openCard(const QStringList& extra = {}) {
        const QString endpoint = test::startOn(card, GetParam(), extra);
        ASSERT_FALSE(endpoint.isEmpty()) << "the virtual card did not start";
        link.setPortNames(PortNames({{3, endpoint}}, {}));
        ASSERT_TRUE(link.open(3, 115200));
    }

    void TearDown() override {
        link.close();
        card.stop();
    }

    test::VirtualCard card;
    CardLink link;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Wires, Transfer, test::bothWires(), test::wireName);

TEST_P(Transfer, SendAllThreeBlocksAcknowledged) {
    ASSERT_NO_FATAL_FAILURE(openCard());
    ProgramSender sender(link);
    sender.setScreenOffPause(200ms);
    QList<int> progress;
    QElapsedTimer sinceLastAck;
    QObject::connect(&sender, &ProgramSender::progressChanged, [&](int done, int count) {
        progress << 100 * done / count;
        sinceLastAck.start();
    });
    qint64 screenOnAfter = -1;
    link.setMonitorStarted(true);
    QObject::connect(&link, &CardLink::monitorLine, [&](const QString& line) {
        if (line.contains(" 4B 31 ") && sinceLastAck.isValid()) screenOnAfter = sinceLastAck.elapsed();
    });
    QSignalSpy done(&sender, &ProgramSender::finished);
    ASSERT_TRUE(sender.sendAll({1, 2, 3}, [](QByteArray& s, qint64 id, SendMode mode) {
        EXPECT_EQ(mode, SendMode::All);
        s += textBlocks(1, int(id));
        return 1;
    }));
    EXPECT_TRUE(link.transferGate().busy());
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_EQ(link.okCount(), 3);
    EXPECT_EQ(link.loseCount(), 0);
    EXPECT_EQ(progress, (QList<int>{33, 66, 100}));
    QTest::qWait(100);
    EXPECT_EQ(card.receivedLetters(), (QStringList{"K2", "A", "A", "A", "K1"}));
    EXPECT_GE(screenOnAfter, 150);
    EXPECT_LE(screenOnAfter, 1000);
    EXPECT_FALSE(link.transferGate().busy());
}

TEST_P(Transfer, UnacknowledgedBlockStopsTheTransfer) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--drop-ack", "2"}));
    ProgramSender sender(link);
    sender.setScreenOffPause(100ms);
    sender.setAckTimeout(600ms);
    QSignalSpy done(&sender, &ProgramSender::finished);
    sender.sendAll({0}, [](QByteArray& s, qint64, SendMode) {
        s += textBlocks(3);
        return 3;
    });
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_EQ(link.okCount(), 1);
    EXPECT_EQ(link.loseCount(), 1);
    QTest::qWait(100);
    // Block three never goes; the screen comes back on at once.
    EXPECT_EQ(card.receivedLetters(), (QStringList{"K2", "A", "A", "K1"}));
}

// A device server that goes away during a transfer: the transfer fails at
// once, as with a pulled serial adapter, instead of waiting out the
// acknowledgement time. (A serial line whose far end goes silent fails after
// the acknowledgement time, as the next test shows for both wires.)
TEST(TransferOverTcp, CardGoneMidTransferFailsTheTransfer) {
    test::VirtualCard card;
    CardLink link;
    ASSERT_TRUE(link.openEndpoint(card.startTcp({"--ack-delay", "400"}), 115200));
    ProgramSender sender(link);
    sender.setAckTimeout(60s);  // only the broken connection can end it soon
    QSignalSpy done(&sender, &ProgramSender::finished);
    QSignalSpy lost(&link, &CardLink::connectionLost);
    ASSERT_TRUE(sender.sendStream(textBlocks(3), SendMode::One, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.okCount() == 1; }, 5000));
    card.kill();
    ASSERT_TRUE(signalled(done, 20000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(link.okCount(), 1);
    EXPECT_EQ(link.loseCount(), 1);
    EXPECT_EQ(sender.failure().kind, TransferFailure::Kind::PeerGone);
    EXPECT_EQ(sender.failure().block, 2);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.transferGate().busy());
}

// A peer that takes the blocks but never answers: the transfer fails after
// the acknowledgement time, and the link stays usable.
TEST_P(Transfer, SilentCardFailsAfterTheAnswerTime) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--silent", "A"}));
    ProgramSender sender(link);
    sender.setAckTimeout(300ms);
    QSignalSpy done(&sender, &ProgramSender::finished);
    ASSERT_TRUE(sender.sendStream(textBlocks(2), SendMode::One, 1));
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_EQ(link.okCount(), 0);
    EXPECT_EQ(link.loseCount(), 1);
    // It says which block waited how long.
    EXPECT_EQ(sender.failure().kind, TransferFailure::Kind::NoAnswer);
    EXPECT_EQ(sender.failure().block, 1);
    EXPECT_EQ(sender.failure().blocks, 2);
    EXPECT_EQ(sender.failure().programNumber, 0);
    EXPECT_EQ(sender.failure().waitedMs, 300);
    EXPECT_TRUE(link.isOpen());
    link.events().paramsRead = false;
    link.send(readScreenParametersCommand());
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.events().paramsRead.load(); }, 5000));
}

// A line that repeats what is written (an RS-485 adapter): the echo of a
// block is not its acknowledgement, so with no card behind the echo the
// transfer fails; with a card it succeeds as on any line.
TEST_P(Transfer, AnEchoingLineAcknowledgesNothing) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--echo", "--silent", "A"}));
    ProgramSender sender(link);
    sender.setAckTimeout(500ms);
    QSignalSpy done(&sender, &ProgramSender::finished);
    // Number 1: the echoed block reads as "number 1 acknowledged".
    ASSERT_TRUE(sender.sendStream(textBlocks(1, 1), SendMode::One, 1));
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_EQ(link.okCount(), 0);
    EXPECT_GE(link.echoedFrames(), 1);
    EXPECT_EQ(sender.failure().kind, TransferFailure::Kind::NoAnswer);
    EXPECT_EQ(sender.failure().programNumber, 1);
    EXPECT_EQ(sender.failure().waitedMs, 500);
}

TEST_P(Transfer, ACardBehindAnEchoingLineStillAnswers) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--echo"}));
    ProgramSender sender(link);
    sender.setScreenOffPause(100ms);
    QSignalSpy done(&sender, &ProgramSender::finished);
    ASSERT_TRUE(sender.sendAll({1}, [](QByteArray& s, qint64, SendMode) {
        s += textBlocks(3, 1);
        return 3;
    }));
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_EQ(link.okCount(), 3);
}

// A send-all that is stopped (the window closes, the command line is
// interrupted) switches the screen back on before stop() returns, whether it
// was waiting for an answer or still waiting for the screen to go dark.
TEST_P(Transfer, AStoppedSendAllSwitchesTheScreenBackOn) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--silent", "A"}));
    for (const bool duringBlocks : {true, false}) {
        SCOPED_TRACE(duringBlocks ? "waiting for an answer" : "screen going dark");
        const int framesBefore = int(card.receivedLetters().size());
        ProgramSender sender(link);
        sender.setScreenOffPause(duringBlocks ? 50ms : 5s);
        sender.setAckTimeout(60s);
        QSignalSpy done(&sender, &ProgramSender::finished);
        ASSERT_TRUE(sender.sendAll({0}, [](QByteArray& s, qint64, SendMode) {
            s += textBlocks(2);
            return 2;
        }));
        const QString waitFor = duringBlocks ? "A" : "K2";
        ASSERT_TRUE(QTest::qWaitFor([&] { return card.receivedLetters().mid(framesBefore).contains(waitFor); }, 5000));
        sender.stop();
        EXPECT_EQ(done.count(), 1);
        EXPECT_FALSE(done.at(0).at(0).toBool());
        EXPECT_EQ(sender.failure().kind, TransferFailure::Kind::Stopped);
        EXPECT_FALSE(link.transferGate().busy());
        // Already on the wire when stop() returned; the card has it a moment later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return card.receivedLetters().mid(framesBefore).contains("K1"); }, 3000));
        EXPECT_EQ(card.receivedLetters().mid(framesBefore),
                  duringBlocks ? (QStringList{"K2", "A", "K1"}) : (QStringList{"K2", "K1"}));
    }
}

// The port closed while the transfer waits (the link dialog closed it): the
// answer time runs out, and the failure says the port closed.
TEST_P(Transfer, APortClosedMeanwhileIsTheReason) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--silent", "A"}));
    ProgramSender sender(link);
    sender.setAckTimeout(500ms);
    QSignalSpy done(&sender, &ProgramSender::finished);
    ASSERT_TRUE(sender.sendStream(textBlocks(1), SendMode::One, 1));
    link.close();
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_EQ(sender.failure().kind, TransferFailure::Kind::PortClosed);
}

TEST_P(Transfer, SecondTransferIsRefusedWhileOneRuns) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--ack-delay", "300"}));
    ProgramSender first(link);
    ProgramSender second(link);
    QSignalSpy refused(&second, &ProgramSender::refused);
    QSignalSpy done(&first, &ProgramSender::finished);
    ASSERT_TRUE(first.sendStream(textBlocks(2), SendMode::One, 7));
    EXPECT_FALSE(second.sendStream(textBlocks(1, 9), SendMode::One, 8));
    EXPECT_FALSE(second.sendOne(9, [](QByteArray&, qint64, SendMode) { return 0; }));
    EXPECT_EQ(refused.count(), 2);
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_EQ(link.okCount(), 2);
    // Free again afterwards.
    QSignalSpy done2(&second, &ProgramSender::finished);
    EXPECT_TRUE(second.sendStream(textBlocks(1, 9), SendMode::One, 8));
    ASSERT_TRUE(signalled(done2, 10000));
    EXPECT_EQ(link.okCount(), 3);
}

// The one-at-a-time rule is each link's own: a transfer on one link does not
// hold back another link, and an upload takes the same gate as a transfer.
TEST(TransferGates, BelongToTheirLink) {
    CardLink a;
    CardLink b;
    {
        TransferGate::Hold upload(a.transferGate());
        ASSERT_TRUE(upload.acquired());
        ProgramSender onA(a);
        ProgramSender onB(b);
        QSignalSpy refused(&onA, &ProgramSender::refused);
        EXPECT_FALSE(onA.sendStream(textBlocks(1), SendMode::One, 1));
        EXPECT_EQ(refused.count(), 1);
        QSignalSpy doneB(&onB, &ProgramSender::finished);
        onB.setAckTimeout(50ms);
        EXPECT_TRUE(onB.sendStream(QByteArray(), SendMode::One, 1));
        ASSERT_TRUE(signalled(doneB, 5000));
        EXPECT_FALSE(TransferGate::Hold(a.transferGate()).acquired());
    }
    EXPECT_FALSE(a.transferGate().busy());
    EXPECT_TRUE(TransferGate::Hold(a.transferGate()).acquired());
}

TEST(TransferWorkerAcks, AcknowledgementMustMatchAsSixteenBits) {
    CardLink link;  // no card: the answers are fed into the receive path by hand
    struct Case {
        QByteArray answer;
        bool acknowledges;
    } cases[] = {
        {encodeFrame(test::hex("00 01 05"), 'R'), false},
        {encodeFrame(test::hex("00 00 05"), 'R'), true},
        {encodeFrame(test::hex("00 05"), 'A'), true},
        {encodeFrame(test::hex("00 06"), 'A'), false},
    };
    for (const auto& c : cases) {
        TransferWorker worker(link, textBlocks(1, 5), SendMode::One, 1);
        worker.setAckTimeout(400ms);
        QSignalSpy ended(&worker, &TransferWorker::transferEnded);
        // The worker clears the value before it writes the block; answer after that.
        link.events().ackNumber.store(0x1234);
        worker.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return link.events().ackNumber.load() == 0xFFFF; }, 3000));
        link.receiveBytes(c.answer);
        ASSERT_TRUE(signalled(ended, 3000));
        EXPECT_EQ(worker.succeeded(), c.acknowledges) << test::hexText(c.answer).toStdString();
    }
}

TEST(TransferWorkerAcks, StreamsAreSentInWholeBlocksOnly) {
    CardLink link;
    QByteArray stream = textBlocks(2);
    stream.append(QByteArray(40000 - stream.size(), '\0'));  // 40,000 bytes: two blocks and a rest
    TransferWorker worker(link, stream, SendMode::One, 1);
    EXPECT_EQ(worker.blockCount(), 2);
}

TEST(Detection, FindsTheCardAtItsRate) {
    test::VirtualCard card;
    const QString device = card.start({"--strict-rate", "--baud", "19200"});
    CardLink link;
    link.setPortNames(PortNames({}, {device}));
    const QStringList ports = link.portNames().installedPortNames();
    ASSERT_EQ(ports.size(), 1);
    PortDetector detector(link, ports);
    QSignalSpy found(&detector, &PortDetector::found);
    QSignalSpy finished(&detector, &QThread::finished);
    detector.start();
    ASSERT_TRUE(signalled(finished, 15000));
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0).at(2).toInt(), 19200);
    EXPECT_EQ(detector.attempts(), 4);  // 115,200, 57,600 and 38,400 fail first
    EXPECT_FALSE(link.detectionGate().busy());
}

TEST(Detection, ReportsNothingFound) {
    test::VirtualCard card;
    const QString device = card.start({"--strict-rate", "--baud", "2400"});
    CardLink link;
    link.setPortNames(PortNames({}, {device}));
    PortDetector detector(link, link.portNames().installedPortNames());
    detector.setPolls(50);
    QSignalSpy notFound(&detector, &PortDetector::notFound);
    QSignalSpy finished(&detector, &QThread::finished);
    detector.start();
    ASSERT_TRUE(signalled(finished, 15000));
    EXPECT_EQ(notFound.count(), 1);
    EXPECT_EQ(detector.attempts(), 5);
}

// A configured device server is searched like an installed port; its rate is
// the card's, so the first attempt finds it.
TEST(Detection, FindsACardBehindADeviceServer) {
    test::VirtualCard card;
    const QString endpoint = card.startTcp();
    CardLink link;
    link.setPortNames(PortNames({{4, endpoint}}, {}));
    PortDetector detector(link, link.portNames().installedPortNames());
    QSignalSpy found(&detector, &PortDetector::found);
    QSignalSpy finished(&detector, &QThread::finished);
    detector.start();
    ASSERT_TRUE(signalled(finished, 15000));
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0).at(1).toInt(), 4);
    EXPECT_EQ(detector.attempts(), 1);
}

// Ports are searched in list order: with nothing on the first, the card is
// found on the second, and the search stops there.
TEST(Detection, FindsTheCardOnTheSecondPortInListOrder) {
    test::VirtualCard quiet;
    const QString first = quiet.start({"--silent", "g"});
    test::VirtualCard card;
    const QString second = card.start();
    CardLink link;
    link.setPortNames(PortNames({{1, first}, {2, second}}, {}));
    const QStringList ports = link.portNames().installedPortNames();
    ASSERT_EQ(ports.size(), 2);
    PortDetector detector(link, ports);
    // Long enough for a busy machine to answer at once on the second port.
    detector.setPolls(1000);
    QSignalSpy found(&detector, &PortDetector::found);
    QSignalSpy finished(&detector, &QThread::finished);
    detector.start();
    ASSERT_TRUE(signalled(finished, 60000));
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0).at(1).toInt(), 2);
    EXPECT_EQ(found.at(0).at(2).toInt(), 115200);
    // Every rate on COM1, then the first on COM2.
    EXPECT_EQ(detector.attempts(), 6);
    EXPECT_TRUE(quiet.receivedLetters().contains("g"));
}

// A second detection on the same link does not start while one runs.
TEST(Detection, OneAtATimePerLink) {
    CardLink link;
    TransferGate::Hold running(link.detectionGate());
    PortDetector detector(link, {"COM1"});
    QSignalSpy finished(&detector, &QThread::finished);
    detector.start();
    ASSERT_TRUE(signalled(finished, 5000));
    EXPECT_EQ(detector.attempts(), 0);
}
