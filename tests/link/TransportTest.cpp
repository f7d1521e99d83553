// Endpoints and the TCP transport: a card behind a serial device server must
// work as one on a serial line, and a connection that fails or breaks must end
// in the same clear failures as a missing or pulled serial cable.

#include "link/CardLink.h"
#include "link/Transport.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

using namespace lumivex;
using lumivex::test::hex;

TEST(Endpoint, Parsing) {
    struct Case {
        QString text;
        bool ok;
        bool tcp;
        QString host;
        int port;
        QString back;  // text() of the parsed endpoint
    };
    const std::vector<Case> cases = {
        {"tcp://192.168.1.20:4001", true, true, "192.168.1.20", 4001, "tcp://192.168.1.20:4001"},
        {"  TCP://card-7.local:23 ", true, true, "card-7.local", 23, "tcp://card-7.local:23"},
        {"tcp://[::1]:5000", true, true, "::1", 5000, "tcp://[::1]:5000"},
        {"tcp://host:4001/", true, true, "host", 4001, "tcp://host:4001"},
        {"/dev/ttyUSB0", true, false, "", 0, "/dev/ttyUSB0"},
        {"COM3", true, false, "", 0, "COM3"},
        {"tcp://host", false, false, "", 0, ""},
        {"tcp://host:0", false, false, "", 0, ""},
        {"tcp://host:65536", false, false, "", 0, ""},
        {"tcp://:4001", false, false, "", 0, ""},
        {"tcp://host:4001/path", false, false, "", 0, ""},
        {"tcp://user@host:4001", false, false, "", 0, ""},
        {"tcp://host:40x1", false, false, "", 0, ""},
        // No transport serves another scheme: refused, never taken for a device.
        {"udp://10.0.0.7:4001", false, false, "", 0, ""},
        {"COM2 (udp://10.0.0.7:4001)", false, false, "", 0, ""},
        {"", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EndpointRefusal error;
        const std::optional<Endpoint> e = parseEndpoint(c.text, &error);
        ASSERT_EQ(e.has_value(), c.ok) << error.text.toStdString();
        if (!e) {
            EXPECT_FALSE(error.isNone());
            continue;
        }
        EXPECT_EQ(e->isTcp(), c.tcp);
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(int(e->port), c.port);
        EXPECT_EQ(e->text(), c.back);
    }
}

TEST(Endpoint, PortNamesResolveNumbersDevicesAndTcp) {
    const PortNames names({{1, "/dev/pts/9"}, {2, "tcp://10.1.1.1:4001"}, {3, "udp://10.1.1.1:4001"}}, {});
    struct Case {
        QString text;
        QString endpoint;  // empty: nothing
    };
    for (const Case& c : std::vector<Case>{{"COM1", "/dev/pts/9"},
                                           {"com2", "tcp://10.1.1.1:4001"},
                                           // What detection prints: the device in brackets,
                                           // whatever number the other run gave it.
                                           {"COM2 (tcp://10.1.1.3:4001)", "tcp://10.1.1.3:4001"},
#ifndef Q_OS_WIN
                                           {"COM1 (pts/9)", "/dev/pts/9"},
                                           {"COM8 (ttyUSB0)", "/dev/ttyUSB0"},
                                           {names.displayName(1), "/dev/pts/9"},
#endif
                                           {"/dev/ttyS4", "/dev/ttyS4"},
                                           {"tcp://10.1.1.2:23", "tcp://10.1.1.2:23"},
#ifndef Q_OS_WIN
                                           {"COM7", ""},
#endif
                                           {"tcp://x:", ""},
                                           // A number configured with an address no transport serves.
                                           {"COM3", ""},
                                           {"udp://10.1.1.1:4001", ""}}) {
        SCOPED_TRACE(c.text.toStdString());
        const auto e = names.resolve(c.text);
        EXPECT_EQ(e ? e->text() : QString(), c.endpoint);
    }
    EndpointRefusal why;
    EXPECT_FALSE(names.endpointFor(3, &why));
    EXPECT_EQ(why, EndpointRefusal::notTcpAddress(QStringLiteral("udp://10.1.1.1:4001")));
    EXPECT_FALSE(names.installedPortNames().join(' ').contains("udp"));
}

namespace {

// A device server played in the test: accepts one connection and keeps it.
class Peer : public QObject {
public:
    Peer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] { socket = server.nextPendingConnection(); });
    }
    QString endpoint() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()); }
    bool accepted() { return QTest::qWaitFor([&] { return socket != nullptr; }, 5000); }
    QByteArray received(qsizetype count) {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += socket->readAll();
                return got.size() >= count;
            },
            5000);
        return got;
    }
    // Ends the connection with a reset instead of an orderly close.
    void reset() {
        const linger l{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
        socket->abort();
    }

    QTcpServer server;
    QTcpSocket* socket = nullptr;
};

}  // namespace

TEST(TcpLink, CommandsOutAnswersInAndNoLocalRate) {
    Peer peer;
    CardLink link;
    EndpointRefusal error;
    ASSERT_TRUE(link.openEndpoint(peer.endpoint(), 9600, &error)) << error.text.toStdString();
    ASSERT_TRUE(peer.accepted());
    EXPECT_TRUE(link.isOpen());
    EXPECT_TRUE(link.isNetwork());
    EXPECT_EQ(link.endpointText(), peer.endpoint());

    link.send(screenControlCommand(ScreenControl::Off));
    EXPECT_EQ(peer.received(13), test::frame(screenControlCommand(ScreenControl::Off)));

    // The rate is the card's: remembered, 'Q' goes out, the connection stays.
    link.send(rateCommand('5'));
    link.setRate(38400);
    EXPECT_EQ(link.baudRate(), 38400);
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(peer.received(13), test::frame(rateCommand('5')));

    QSignalSpy answers(&link.events(), &LinkEvents::answered);
    peer.socket->write(test::frame('K', hex("00 32")) + test::frame('A', hex("00 07")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count() == 2; }, 5000));
    EXPECT_EQ(link.events().ackNumber.load(), 7);
    EXPECT_TRUE(link.echo().endsWith("41.00.07.01.0A.AA."));
}

// Opening fails with the reason, as opening a missing port does.
TEST(TcpLink, RefusedConnectionFailsToOpen) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString endpoint = QStringLiteral("tcp://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();  // nobody listens there now

    CardLink link;
    link.setPortNames(PortNames({{2, endpoint}}, {}));
    EndpointRefusal error;
    EXPECT_FALSE(link.open(2, 115200, &error));
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(error.kind, EndpointRefusal::Kind::System);
    EXPECT_FALSE(error.text.isEmpty());
    // What is sent meanwhile is lost without harm.
    link.send(screenControlCommand(ScreenControl::On));
    EXPECT_FALSE(link.openEndpoint("tcp://127.0.0.1:", 115200, &error));
}

// A peer that closes or resets the connection: the link closes and says so.
TEST(TcpLink, PeerClosingOrResettingIsALostConnection) {
    for (const bool hardReset : {false, true}) {
        SCOPED_TRACE(hardReset ? "reset" : "orderly close");
        Peer peer;
        CardLink link;
        ASSERT_TRUE(link.openEndpoint(peer.endpoint(), 115200));
        ASSERT_TRUE(peer.accepted());
        QSignalSpy lost(&link, &CardLink::connectionLost);
        QSignalSpy answers(&link.events(), &LinkEvents::answered);
        // An answer sent just before the end still counts.
        peer.socket->write(test::frame('K', hex("00 31")));
        peer.socket->flush();
        if (hardReset) {
            link.send(screenControlCommand(ScreenControl::On));  // unread on the peer's side
            QTest::qWait(50);
            peer.reset();
        } else {
            peer.socket->disconnectFromHost();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 1; }, 5000));
        EXPECT_FALSE(link.isOpen());
        EXPECT_FALSE(lost.at(0).at(0).toString().isEmpty());
        if (!hardReset) {
            EXPECT_EQ(answers.count(), 1);
        }
        // Sending afterwards loses the frame, like a pulled cable.
        link.send(screenControlCommand(ScreenControl::On));
        EXPECT_EQ(lost.count(), 1);
    }
}
