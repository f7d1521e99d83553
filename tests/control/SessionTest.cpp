// The control layer as a front end without windows uses it: a session with
// one sign sends programs and runs card commands against the virtual card,
// keeps its link to one operation at a time, and several sessions on
// several cards run at once in one process.

#include "control/SessionPool.h"
#include "control/SignSession.h"
#include "link/CardCommands.h"
#include "link/Protocol.h"
#include "tests/support/Frames.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Wire.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

using namespace lumivex;
using namespace std::chrono_literals;
using test::Wire;

namespace {

// Program 20 has two pages, every other program one; each page is a block
// numbered from the program's id.
int compileTestProgram(QByteArray& stream, qint64 id, SendMode) {
    const int pages = id == 20 ? 2 : 1;
    stream += test::textBlocks(pages, int(id));
    return pages;
}

QByteArray frameHash(const QByteArray& stream, int block) {
    return QCryptographicHash::hash(blockFrame(transferBlock(stream, block)), QCryptographicHash::Sha256);
}

Endpoint endpointOf(const QString& text) {
    const std::optional<Endpoint> e = parseEndpoint(text);
    return e ? *e : Endpoint{};
}

class Session : public ::testing::TestWithParam<Wire> {
protected:
    void openCard(const QStringList& options = {}) {
        const QString endpoint = test::startOn(card, GetParam(), options);
        ASSERT_FALSE(endpoint.isEmpty()) << "the virtual card did not start";
        EndpointRefusal error;
        ASSERT_TRUE(session.open(endpointOf(endpoint), 115200, &error)) << error.text.toStdString();
    }

    test::VirtualCard card;
    SignSession session;
};

INSTANTIATE_TEST_SUITE_P(Wires, Session, test::bothWires(), test::wireName);

}  // namespace

TEST_P(Session, SendsProgramsAndReportsEveryAcknowledgedBlock) {
    ASSERT_NO_FATAL_FAILURE(openCard());
    QList<int> progress;
    QObject::connect(&session, &SignSession::sendProgress, [&](int done, int) { progress << done; });

    const SendResult r = session.sendProgramsAndWait({10, 20}, SendMode::One, compileTestProgram);

    EXPECT_EQ(r.admission, SendResult::Admission::Started);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.failure.failed());
    EXPECT_EQ(r.programIds, (QList<qint64>{10, 20}));
    EXPECT_EQ(r.programs, 2);
    EXPECT_EQ(r.blocks, 3);
    EXPECT_EQ(r.acknowledged, 3);
    EXPECT_EQ(progress, (QList<int>{1, 2, 3}));
    // What a ledger keeps: each block's program, its number on the card and
    // the hash of exactly the frame the card took.
    QByteArray sent;
    compileTestProgram(sent, 10, SendMode::One);
    compileTestProgram(sent, 20, SendMode::One);
    ASSERT_EQ(r.acknowledgedBlocks.size(), 3);
    const QList<qint64> programs{10, 20, 20};
    const QList<int> numbers{10, 20, 21};
    for (int k = 0; k < 3; ++k) {
        const AcknowledgedBlock& b = r.acknowledgedBlocks[k];
        EXPECT_EQ(b.block, k + 1);
        EXPECT_EQ(b.programId, programs[k]);
        EXPECT_EQ(b.programNumber, numbers[k]);
        EXPECT_EQ(b.hash, frameHash(sent, k));
        EXPECT_EQ(b.hashHex().size(), 64);
    }
    QTest::qWait(50);
    EXPECT_EQ(card.receivedLetters(), (QStringList{"A", "A", "A"}));
}

TEST_P(Session, RunsCardCommandsWithTypedAnswers) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--width", "128", "--height", "48"}));
    const CommandResult params = session.runCommandAndWait(readScreenParametersCommand());
    ASSERT_EQ(params.outcome, CommandResult::Outcome::Answered);
    ASSERT_TRUE(params.answer.screenParams());
    EXPECT_EQ(params.answer.screenParams()->width, 128);
    EXPECT_EQ(params.answer.screenParams()->height, 48);
    EXPECT_FALSE(params.answer.clock());  // another letter's values are not there

    const CommandResult clock = session.runCommandAndWait(readClockCommand());
    ASSERT_EQ(clock.outcome, CommandResult::Outcome::Answered);
    ASSERT_TRUE(clock.answer.clock());
    EXPECT_GE(clock.answer.clock()->year, 2000);

    const CommandResult off = session.runCommandAndWait(screenControlCommand(ScreenControl::Off));
    EXPECT_EQ(off.outcome, CommandResult::Outcome::Answered);
    EXPECT_EQ(off.answer.sub, '2');
    EXPECT_EQ(card.receivedLetters(), (QStringList{"g", "h", "K2"}));
}

TEST_P(Session, UnacknowledgedBlockNamesItsProgram) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--drop-ack", "2"}));
    session.setAckTimeout(400ms);
    const SendResult r = session.sendProgramsAndWait({10, 20}, SendMode::One, compileTestProgram);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.blocks, 3);
    EXPECT_EQ(r.acknowledged, 1);
    EXPECT_EQ(r.failure.kind, TransferFailure::Kind::NoAnswer);
    EXPECT_EQ(r.failure.block, 2);
    EXPECT_EQ(r.failure.programNumber, 20);
    EXPECT_EQ(r.failedProgramId, 20);
    ASSERT_EQ(r.acknowledgedBlocks.size(), 1);
    EXPECT_EQ(r.acknowledgedBlocks[0].programId, 10);
}

// Stopped just after the card acknowledged a block, before the worker's
// report of it reached the session: the block is still reported one by one,
// so a ledger fed by blockAcknowledged holds every acknowledged block.
TEST_P(Session, AStopRightAfterAnAcknowledgementStillReportsTheBlock) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--ack-delay", "200"}));
    QList<int> reported;
    QObject::connect(&session, &SignSession::blockAcknowledged,
                     [&](const AcknowledgedBlock& b) { reported << b.block; });
    std::optional<SendResult> result;
    ASSERT_EQ(session.sendPrograms({10, 20}, SendMode::One, compileTestProgram,
                                   [&](const SendResult& r) { result = r; }),
              SendResult::Admission::Started);
    // Connected after the worker's own wait: when the first answer is
    // dispatched the worker takes it; the session is stopped before the
    // event loop carries the worker's report of it.
    bool stopped = false;
    QObject::connect(&session.link().events(), &LinkEvents::ackNumberSet, [&](quint16) {
        if (stopped) return;
        stopped = true;
        QDeadlineTimer taken(2000);
        while (session.sendProgressValue() == 0 && !taken.hasExpired()) {
            QThread::msleep(1);
        }
        session.stop();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->acknowledged, 1);
    EXPECT_EQ(reported, QList<int>{1});
}

// One operation at a time: a command asked for during a transfer is refused
// when the caller wants it so, or runs after the transfer when it queues.
TEST(SessionRule, ACommandDuringATransferIsRefusedOrWaitsItsTurn) {
    test::VirtualCard card;
    SignSession session;
    ASSERT_TRUE(session.open(endpointOf(card.start({"--ack-delay", "150"})), 115200));
    std::optional<SendResult> sent;
    ASSERT_EQ(session.sendPrograms({20}, SendMode::One, compileTestProgram, [&](const SendResult& r) { sent = r; }),
              SendResult::Admission::Started);
    EXPECT_TRUE(session.busy());

    QSignalSpy refused(&session, &SignSession::refused);
    std::optional<CommandResult> refusedCall;
    EXPECT_FALSE(session.runCommand(readClockCommand(), [&](const CommandResult& r) { refusedCall = r; }, 2s,
                                    SignSession::Admission::RefuseWhenBusy));
    ASSERT_TRUE(refusedCall);
    EXPECT_EQ(refusedCall->outcome, CommandResult::Outcome::Busy);
    EXPECT_EQ(refused.count(), 1);
    // A second send is refused as the window has always refused it.
    EXPECT_EQ(session.sendPrograms({10}, SendMode::One, compileTestProgram), SendResult::Admission::Busy);

    std::optional<CommandResult> queued;
    EXPECT_TRUE(session.runCommand(readClockCommand(), [&](const CommandResult& r) { queued = r; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queued.has_value(); }, 10000));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->ok);
    EXPECT_EQ(queued->outcome, CommandResult::Outcome::Answered);
    EXPECT_EQ(card.receivedLetters(), (QStringList{"A", "A", "h"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session.busy(); }, 1000));
}

TEST(SessionRule, UnansweredAndUnsentCommandsSayWhy) {
    SignSession closed;
    EXPECT_EQ(closed.runCommandAndWait(readClockCommand()).outcome, CommandResult::Outcome::NotOpen);

    test::VirtualCard card;
    SignSession session;
    ASSERT_TRUE(session.open(endpointOf(card.start({"--silent", "h"})), 115200));
    const CommandResult r = session.runCommandAndWait(readClockCommand(), 300ms);
    EXPECT_EQ(r.outcome, CommandResult::Outcome::TimedOut);
    EXPECT_EQ(r.waitedMs, 300);
    // The link is free again for the next one.
    EXPECT_EQ(session.runCommandAndWait(readScreenParametersCommand()).outcome, CommandResult::Outcome::Answered);
}

// Stopped between two blocks, a send-all switches the screen back on before
// stop() returns, and what waited behind it is dropped.
TEST(SessionRule, StopDuringASendAllSwitchesTheScreenBackOn) {
    test::VirtualCard card;
    SignSession session;
    session.setScreenOffPause(50ms);
    ASSERT_TRUE(session.open(endpointOf(card.start({"--ack-delay", "300"})), 115200));
    std::optional<SendResult> sent;
    session.sendPrograms({1, 2, 3}, SendMode::All, compileTestProgram, [&](const SendResult& r) { sent = r; });
    std::optional<CommandResult> waiting;
    session.runCommand(readClockCommand(), [&](const CommandResult& r) { waiting = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.receivedLetters().contains("A"); }, 5000));
    session.stop();
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->ok);
    EXPECT_EQ(sent->failure.kind, TransferFailure::Kind::Stopped);
    EXPECT_LT(sent->acknowledged, 3);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->outcome, CommandResult::Outcome::Stopped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.receivedLetters().contains("K1"); }, 3000));
    QTest::qWait(100);
    EXPECT_EQ(card.receivedLetters().last(), QString("K1"));
    EXPECT_FALSE(card.receivedLetters().contains("h"));
}

// Two signs on two links at once, in one process; a port named twice (by
// its number and by its device) is one session.
TEST(SessionPool, TwoSignsSendAtOnceAndOneEndpointIsOneSession) {
    test::VirtualCard serialCard;
    test::VirtualCard networkCard;
    const QString device = serialCard.start({"--ack-delay", "100"});
    const QString address = networkCard.startTcp({"--ack-delay", "100"});
    ASSERT_FALSE(device.isEmpty());
    ASSERT_FALSE(address.isEmpty());
    SessionPool pool(PortNames({{3, device}}, {}));

    EndpointRefusal error;
    SignSession* a = pool.open(QStringLiteral("COM3"), 115200, &error);
    ASSERT_NE(a, nullptr) << error.text.toStdString();
    SignSession* b = pool.open(address, 115200, &error);
    ASSERT_NE(b, nullptr) << error.text.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.session(device), a);
    EXPECT_EQ(pool.session(endpointOf(address)), b);
    EXPECT_EQ(pool.session(Endpoint::comNumber(3)), a);
    EXPECT_EQ(pool.sessions().size(), 2);
    EXPECT_EQ(pool.session(QStringLiteral("udp://127.0.0.1:1"), &error), nullptr);
    EXPECT_EQ(pool.session(Endpoint::comNumber(8), &error), nullptr);

    std::optional<SendResult> sentA;
    std::optional<SendResult> sentB;
    a->sendPrograms({20, 30}, SendMode::One, compileTestProgram, [&](const SendResult& r) { sentA = r; });
    b->sendPrograms({40, 20}, SendMode::One, compileTestProgram, [&](const SendResult& r) { sentB = r; });
    EXPECT_TRUE(a->sending());
    EXPECT_TRUE(b->sending());
    std::optional<CommandResult> clockA;
    std::optional<CommandResult> clockB;
    a->runCommand(readClockCommand(), [&](const CommandResult& r) { clockA = r; });
    b->runCommand(readClockCommand(), [&](const CommandResult& r) { clockB = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return clockA && clockB; }, 15000));
    ASSERT_TRUE(sentA && sentB);
    EXPECT_TRUE(sentA->ok);
    EXPECT_TRUE(sentB->ok);
    EXPECT_EQ(sentA->acknowledged, 3);
    EXPECT_EQ(sentB->acknowledged, 3);
    EXPECT_EQ(sentB->acknowledgedBlocks[0].programNumber, 40);
    EXPECT_TRUE(clockA->answered());
    EXPECT_TRUE(clockB->answered());
    EXPECT_EQ(serialCard.receivedLetters(), (QStringList{"A", "A", "A", "h"}));
    EXPECT_EQ(networkCard.receivedLetters(), (QStringList{"A", "A", "A", "h"}));
}
