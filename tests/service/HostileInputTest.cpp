// Hostile input against lumivexd, on loopback only and bounded in count and
// time: the service answers every refusal with its status, never changes
// the store for a refused request, and keeps answering others.

#include "tests/service/ServiceFixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumivex::test {
namespace {

class HostileInput : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        qputenv("LUMIVEX_HTTP_REQUEST_TIMEOUT_MS", "1500");
        startService();
        qunsetenv("LUMIVEX_HTTP_REQUEST_TIMEOUT_MS");
    }
    void expectAlive() {
        const HttpAnswer a = httpRequest(service.port(), "GET", "/health");
        EXPECT_EQ(a.status, 200);
        EXPECT_TRUE(service.running());
    }
    QByteArray programs() { return "/screens/" + QByteArray::number(screen) + "/programs"; }
};

TEST_F(HostileInput, BodiesThatAreNotWhatTheRouteTakes) {
    const QByteArray deep = QByteArray(400000, '[') + QByteArray(400000, ']');
    const QByteArray deepObject = "{\"text\":\"x\",\"name\":" + QByteArray(200000, '{') + "}";
    struct Case {
        QByteArray body;
        int status;
    };
    const Case cases[] = {
        {"\xff\xfe\x00garbage", 400},
        {"{\"text\":\"a\"", 400},
        {deep, 400},
        {deepObject, 400},
        {"{\"text\":\"x\",\"text\":5}", 400},
        {"{\"text\":[\"x\"]}", 400},
        {"{\"text\":\"x\",\"speed\":1e999}", 400},
        {"{\"text\":\"x\",\"__proto__\":{}}", 400},
        {"null", 400},
        {QByteArray(1024 * 1024 + 1, ' '), 413},
    };
    for (const Case& c : cases) {
        const HttpAnswer a = httpRequest(service.port(), "POST", programs(), c.body, service.token());
        EXPECT_EQ(a.status, c.status) << c.body.left(40).toHex().constData();
    }
    EXPECT_EQ(programCount(), 0);
    expectAlive();
}

TEST_F(HostileInput, HugeBodyIsRefusedByItsLengthBeforeItIsSent) {
    // Claims 200 MB and sends nothing of it: the answer comes at once.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, service.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("POST " + programs() + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + service.token() +
                 "\r\nContent-Length: 209715200\r\n\r\n");
    const HttpAnswer a = readHttpAnswer(socket, 5000);
    EXPECT_EQ(a.status, 413);
    // Chunked bodies have no length to check first.
    const HttpAnswer chunked = rawHttp(service.port(), "POST " + programs() + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                                                           service.token() + "\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.status, 411);
    EXPECT_EQ(programCount(), 0);
    expectAlive();
}

TEST_F(HostileInput, PathsThatTryToStepElsewhere) {
    const QByteArray s = QByteArray::number(screen);
    for (const QByteArray& path :
         {QByteArray("/screens/" + s + "/../programs/1"), QByteArray("/screens/" + s + "%2F..%2Fprograms"),
          QByteArray("/screens/%2e%2e/programs"), QByteArray("/screens/" + s + "%2Fprograms"),
          QByteArray("/screens/" + s + "/programs%00"), QByteArray("/screens/1e3"), QByteArray("/screens/0x10"),
          QByteArray("/screens/" + QByteArray(5000, '9')), QByteArray("/" + QByteArray(20000, 'a')),
          QByteArray("/screens//programs"), QByteArray("/programs/+1")}) {
        const HttpAnswer a = httpRequest(service.port(), "GET", path, {}, service.token());
        EXPECT_TRUE(a.status == 404 || a.status == 400 || a.status == 431) << path.left(60).constData() << " " << a.status;
    }
    expectAlive();
}

TEST_F(HostileInput, HeaderFloodIsCutOff) {
    QByteArray request = "GET /screens HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 20000; ++i) {
        request += "X-Flood-" + QByteArray::number(i) + ": " + QByteArray(20, 'v') + "\r\n";
    }
    request += "Authorization: Bearer " + service.token() + "\r\n\r\n";
    const HttpAnswer a = rawHttp(service.port(), request, 5000);
    // Refused with its status, or the connection ended: never served.
    EXPECT_TRUE(a.status == 431 || a.status == 400 || a.status == 0) << a.status;
    expectAlive();
}

TEST_F(HostileInput, SlowAndIdleClientsAreDroppedAndDoNotHoldUpOthers) {
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, service.port());
        ASSERT_TRUE(s->waitForConnected(5000));
        s->write("GET /scr");
        s->flush();
        slow.push_back(std::move(s));
    }
    // Others are answered at once while the slow ones dribble.
    for (int round = 0; round < 5; ++round) {
        for (auto& s : slow) {
            s->write("e");
            s->flush();
        }
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(service.get("/screens").status, 200);
        EXPECT_LT(t.elapsed(), 1000);
        QThread::msleep(100);
    }
    // The request time is over: the service has closed them all.
    QDeadlineTimer deadline(6000);
    int open = 0;
    do {
        QThread::msleep(100);
        open = 0;
        for (auto& s : slow) {
            s->waitForReadyRead(1);
            open += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        }
    } while (open > 0 && !deadline.hasExpired());
    EXPECT_EQ(open, 0);
    expectAlive();
}

TEST_F(HostileInput, ConnectionFloodIsBounded) {
    // With the usual request time, so that no connection ends on its own
    // while the flood is made.
    service.stop();
    startService();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 300; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, service.port());
        if (s->waitForConnected(2000)) {
            sockets.push_back(std::move(s));
        }
    }
    // Those over the limit are told so and closed.
    int refused = 0;
    for (auto& s : sockets) {
        s->waitForReadyRead(20);
        if (s->readAll().contains(" 503 ")) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
    sockets.clear();
    QThread::msleep(200);
    expectAlive();
}

}  // namespace
}  // namespace lumivex::test
