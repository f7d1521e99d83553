// lumivex-cli send and detect against the virtual card, on a pseudo-terminal
// and on TCP.

#include "store/AppSettings.h"
#include "tests/support/Cli.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace lumivex;
using lumivex::test::CliResult;

namespace {

class TransferCli : public ::testing::Test {
protected:
    CliResult cli(const QStringList& args) { return test::runCli(ts.folder(), args); }
    qint64 addText(const QString& text) {
        const CliResult r = cli({"add-text", QString::number(screen), text});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.toLongLong();
    }
    static QString stored(const test::VirtualCard& card, const QString& name) {
        QFile f(card.stateDir() + "/" + name);
        if (!QTest::qWaitFor([&] { return f.exists(); }, 3000) || !f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    test::TestStore ts;
    qint64 screen = ts.addScreen("S", 128, 32);
    test::VirtualCard card;
};

}  // namespace

// The same program reaches the card the same way over both wires.
TEST_F(TransferCli, SendReportsEveryBlockAndTheCardStoresIt) {
    ts.close();
    const qint64 id = addText("门口 LED");
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "tcp" : "pty");
        test::VirtualCard card;
        const QStringList options{"--width", "128", "--height", "32"};
        const QString port = tcp ? card.startTcp(options) : card.start(options);
        ASSERT_FALSE(port.isEmpty());
        const CliResult r = cli({"send", QString::number(id), "--port", port, "--all"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // The delivered store speaks Simplified Chinese.
        EXPECT_TRUE(r.err.contains("第 1/1 块已确认")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("ok: 1"));
        EXPECT_EQ(stored(card, "program-000.txt"), QString("门口 LED"));
        EXPECT_EQ(card.receivedLetters(), (QStringList{"K2", "A", "K1"}));
    }
}

// A port number of the settings file's map may stand for a device server.
TEST_F(TransferCli, SendThroughAConfiguredNetworkPort) {
    ts.close();
    const qint64 id = addText("x");
    AppSettings(ts.folder()).setPortDevice(5, card.startTcp());
    const CliResult r = cli({"send", QString::number(id), "--port", "COM5"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(stored(card, "program-000.txt"), QString("x"));
}

TEST_F(TransferCli, SendFailsWhenABlockIsNotAcknowledged) {
    ts.close();
    const qint64 id = addText("x");
    const QString device = card.start({"--drop-ack", "1"});
    const CliResult r = cli({"send", QString::number(id), "--port", device});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("lose: 1")) << r.err.toStdString();

    EXPECT_EQ(cli({"send", "--port", device}).code, 2);
    EXPECT_EQ(cli({"send", QString::number(id)}).code, 2);
    EXPECT_EQ(cli({"send", QString::number(id), "--port", "tcp://127.0.0.1"}).code, 2);
}

TEST_F(TransferCli, SendFailsWhenARequestedProgramIsNotSent) {
    ts.close();
    const qint64 id = addText("x");
    const QString device = card.start();
    // The program that is there reaches the card; the missing one fails the command.
    const CliResult some = cli({"send", QString::number(id), "4242", "--port", device});
    EXPECT_EQ(some.code, 1);
    EXPECT_TRUE(some.err.contains("没有此消息: 4242")) << some.err.toStdString();
    EXPECT_EQ(stored(card, "program-000.txt"), QString("x"));
    // Nothing at all to send, one by one or all together.
    for (const QStringList& args : {QStringList{"send", "4242", "--port", device},
                                    QStringList{"send", "4242", "4243", "--port", device, "--all"}}) {
        const CliResult none = cli(args);
        EXPECT_EQ(none.code, 1) << args.join(' ').toStdString() << none.err.toStdString();
    }
}

// Connection refused, a peer that goes away during the transfer and a peer
// that never answers all end in a clear failure, never a hang.
TEST_F(TransferCli, NetworkFailuresEndTheSend) {
    ts.close();
    const qint64 id = addText("x");

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString nobody = QStringLiteral("tcp://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    CliResult r = cli({"send", QString::number(id), "--port", nobody});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("无法打开 " + nobody)) << r.err.toStdString();

    // The card takes the block and never answers: the answer time runs out.
    test::VirtualCard silentCard;
    const QString silent = silentCard.startTcp({"--silent", "A"});
    r = cli({"send", QString::number(id), "--port", silent});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("lose: 1")) << r.err.toStdString();
    // Which block, and how long it waited.
    EXPECT_TRUE(r.err.contains("第 1/1 块(节目号 0)在 5 秒内没有应答")) << r.err.toStdString();

    // The card goes away while the send waits for its answer.
    const QString going = card.startTcp({"--ack-delay", "3000"});
    QProcess send;
    send.start(test::cliPath(), {"--data-dir", ts.folder(), "send", QString::number(id), "--port", going});
    ASSERT_TRUE(send.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.receivedLetters().contains("A"); }, 10000));
    card.kill();
    ASSERT_TRUE(send.waitForFinished(20000));
    EXPECT_EQ(send.exitCode(), 1);
    const QString err = QString::fromUtf8(send.readAllStandardError());
    EXPECT_TRUE(err.contains("发送第 1/1 块时对方断开了连接")) << err.toStdString();
    EXPECT_TRUE(err.contains("lose: 1")) << err.toStdString();
}

// A line that echoes what is written, with no card behind it: the echo of
// the block is no acknowledgement.
TEST_F(TransferCli, SendOverAnEchoingLineWithoutACardFails) {
    ts.close();
    addText("first");
    const qint64 second = addText("second");  // program number 1
    const QString device = card.start({"--echo", "--silent", "AK"});
    const CliResult r = cli({"send", QString::number(second), "--port", device});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("ok: 0")) << r.err.toStdString();
}

// Ctrl-C or SIGTERM during a send-all: the screen is switched back on before
// the command ends, whether a block waits for its answer or the screen is
// still going dark.
TEST_F(TransferCli, AnInterruptedSendAllSwitchesTheScreenBackOn) {
    ts.close();
    const qint64 id = addText("x");
    const struct {
        int signal;
        QString after;
    } cases[] = {{SIGTERM, "A"}, {SIGINT, "K2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after.toStdString());
        test::VirtualCard slow;
        const QString device = slow.start({"--ack-delay", "30000"});
        QProcess send;
        send.start(test::cliPath(), {"--data-dir", ts.folder(), "send", QString::number(id), "--port", device, "--all"});
        ASSERT_TRUE(send.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow.receivedLetters().contains(c.after); }, 10000));
        ::kill(pid_t(send.processId()), c.signal);
        ASSERT_TRUE(send.waitForFinished(10000));
        EXPECT_EQ(send.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(send.exitCode(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow.receivedLetters().contains("K1"); }, 3000));
        EXPECT_EQ(slow.receivedLetters().last(), QString("K1"));
        EXPECT_TRUE(QString::fromUtf8(send.readAllStandardError()).contains("中止"));
    }
}

// A serial device server puts the bytes on the card's line at its own
// rate: the screen-on command of a send-all must reach the card before the
// command closes the connection, also when it was stopped.
TEST_F(TransferCli, ASendAllOverTcpLeavesTheScreenOn) {
    ts.close();
    const qint64 id = addText("门口 LED");
    {
        test::VirtualCard server;
        const QString endpoint = server.startTcp({"--line-rate", "9600"});
        ASSERT_FALSE(endpoint.isEmpty());
        const CliResult r = cli({"send", QString::number(id), "--port", endpoint, "--all"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(server.receivedLetters(), (QStringList{"K2", "A", "K1"}));
    }
    // Stopped while a block waits for an answer that is late: the screen-on
    // goes out, reaches the card, and its missing answer is reported.
    test::VirtualCard server;
    const QString endpoint = server.startTcp({"--line-rate", "9600", "--ack-delay", "30000"});
    QProcess send;
    send.start(test::cliPath(), {"--data-dir", ts.folder(), "send", QString::number(id), "--port", endpoint, "--all"});
    ASSERT_TRUE(send.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.receivedLetters().contains("A"); }, 10000));
    ::kill(pid_t(send.processId()), SIGTERM);
    ASSERT_TRUE(send.waitForFinished(10000));
    EXPECT_EQ(send.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(send.readAllStandardError()).contains("控制卡在 2 秒内没有回应开屏命令"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.receivedLetters().contains("K1"); }, 3000));
    EXPECT_EQ(server.receivedLetters().last(), QString("K1"));
}

// What detection prints is a port that send takes.
TEST_F(TransferCli, SendTakesThePortDetectionPrints) {
    ts.close();
    const qint64 id = addText("x");
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "tcp" : "pty");
        test::VirtualCard found;
        const QString endpoint = tcp ? found.startTcp() : found.start();
        const CliResult detected = cli({"detect", "--port", endpoint});
        ASSERT_EQ(detected.code, 0) << detected.err.toStdString();
        const QStringList fields = detected.out.split('\t');
        ASSERT_EQ(fields.size(), 2) << detected.out.toStdString();
        const CliResult sent = cli({"send", QString::number(id), "--port", fields[0], "--baud", fields[1]});
        EXPECT_EQ(sent.code, 0) << fields[0].toStdString() << sent.err.toStdString();
        EXPECT_EQ(stored(found, "program-000.txt"), QString("x"));
    }
}

TEST_F(TransferCli, DetectFindsTheCardOnAConfiguredPort) {
    ts.close();
    const QString device = card.start({"--strict-rate", "--baud", "38400"});
    AppSettings(ts.folder()).setPortDevice(1, device);
    const CliResult r = cli({"detect"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("COM1")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("\t38400")) << r.out.toStdString();
}

TEST_F(TransferCli, DetectOnOneGivenPort) {
    ts.close();
    const QString endpoint = card.startTcp();
    const CliResult r = cli({"detect", "--port", endpoint});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(endpoint)) << r.out.toStdString();
    EXPECT_EQ(cli({"detect", "--port", "tcp://bad"}).code, 2);
    EXPECT_EQ(cli({"detect", "extra"}).code, 2);
}
