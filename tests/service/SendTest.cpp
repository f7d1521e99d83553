// lumivexd sending to virtual cards (pseudo-terminal and TCP) and running
// their console commands, with the HTTP thread free all the while.

#include "tests/service/ServiceFixture.h"

#include "fleet/Ledger.h"
#include "store/AppSettings.h"
#include "store/LinkLock.h"
#include "tests/support/VirtualCard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace lumivex::test {
namespace {

// Every ServiceSend test runs once per wire (see the instantiation at the end).
enum class Wire { Pty, Tcp };

// Same file layout as the card's program files elsewhere: the number is padded to three digits,
// and a missing file reads as empty.
QString cardProgramText(const VirtualCard& card, int number) {
    QFile f(QDir(card.stateDir()).filePath(QStringLiteral("program-%1.txt").arg(number, 3, 10, QLatin1Char('0'))));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ServiceSend : public ServiceFixture, public ::testing::WithParamInterface<Wire> {
protected:
    // A card on the wire of the test, the program's link (COM1) pointing at it.
    void startCard(const QStringList& options = {}) {
        // Must run before startService so the service finds the COM1 setting. The endpoint is kept
        // in link to compare with the port the service reports. A failed ASSERT here returns only
        // from this helper.
        const QString endpoint = GetParam() == Wire::Pty ? card.start(options) : card.startTcp(options);
        ASSERT_FALSE(endpoint.isEmpty());
        AppSettings(data.folder()).setPortDevice(1, endpoint);
        link = endpoint;
    }
    // With screen 3 and "/send", this gives "/screens/3/send".
    QByteArray screenPath(const QByteArray& rest = {}) { return "/screens/" + QByteArray::number(screen) + rest; }
    // Expects 201 Created and returns the new program's id, or 0 if the answer has none.
    qint64 makeProgram(const QByteArray& body) {
        const HttpAnswer a = service.post(screenPath("/programs"), body);
        EXPECT_EQ(a.status, 201) << a.body.constData();
        return a.json().value(QStringLiteral("id")).toInteger();
    }

    VirtualCard card;
    QString link;
};

// How many frames the card has once the service's start-up traffic is over
// (nothing new for 400 ms).
qsizetype settledFrames(const test::VirtualCard& card) {
    // Samples the frame count every 400 ms until two samples match, or 5 s pass. The first
    // comparison always fails because n starts at -1, and after 5 s the count returned may still
    // be rising.
    qsizetype n = -1;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        const qsizetype now = card.receivedLetters().size();
        if (now == n) {
            break;
        }
        n = now;
        QTest::qWait(400);
    }
    return n;
}

// What a send put on the line, without the health poll's reads and the
// clock it sets, which the service sends on its own at start.
// Frames before `from` (the service's own start-up work: bringing the card
// to its plan) are left out too.
QStringList sendLetters(const test::VirtualCard& card, qsizetype from = 0) {
    // mid(from) drops the start-up frames, then every g, m and H entry is removed wherever it
    // appears.
    QStringList letters = card.receivedLetters().mid(from);
    letters.removeIf([](const QString& l) { return l == QLatin1String("g") || l == QLatin1String("m") || l == QLatin1String("H"); });
    return letters;
}

TEST_P(ServiceSend, AProgramMadeAndSentReachesTheCard) {
    startCard();
    startService();
    const qint64 id = makeProgram(R"({"text":"Ticket 42","stay":3})");
    // The send answers 202 with a job id, which waitForJob polls until the job ends.
    const HttpAnswer a = service.post(screenPath("/send"), "{\"programs\":[" + QByteArray::number(id) + "]}");
    ASSERT_EQ(a.status, 202) << a.body.constData();
    const QString job = a.json().value(QStringLiteral("job")).toString();
    const QJsonObject done = service.waitForJob(job);
    EXPECT_EQ(done.value(QStringLiteral("state")).toString(), QStringLiteral("done")) << service.log().toStdString();
    // One program makes one block, which is acknowledged once, and the error is null.
    EXPECT_EQ(done.value(QStringLiteral("blocks")).toInt(), 1);
    EXPECT_EQ(done.value(QStringLiteral("acknowledged")).toInt(), 1);
    EXPECT_TRUE(done.value(QStringLiteral("error")).isNull());
    // The first program sent lands as card program 0.
    EXPECT_EQ(cardProgramText(card, 0), QStringLiteral("Ticket 42"));

    // The screen's state and the health answer both report the link under the same port string
    // that startCard wrote.
    const QJsonObject screenState = service.get(screenPath()).json().value(QStringLiteral("state")).toObject();
    EXPECT_EQ(screenState.value(QStringLiteral("result")).toString(), QStringLiteral("done"));
    EXPECT_EQ(screenState.value(QStringLiteral("port")).toString(), link);
    const QJsonArray links = httpRequest(service.port(), "GET", "/health").json().value(QStringLiteral("links")).toArray();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].toObject().value(QStringLiteral("port")).toString(), link);
}

TEST_P(ServiceSend, SendAllSwitchesTheScreenOffAndOnAroundThePrograms) {
    startCard();
    startService();
    // Counted once start-up traffic settles, so the letters below belong to this send alone.
    const qsizetype before = settledFrames(card);
    makeProgram(R"({"text":"one"})");
    makeProgram(R"({"text":"two"})");
    const HttpAnswer a = service.post(screenPath("/send"), R"({"all":true})");
    ASSERT_EQ(a.status, 202) << a.body.constData();
    const QJsonObject done = service.waitForJob(a.json().value(QStringLiteral("job")).toString());
    EXPECT_EQ(done.value(QStringLiteral("state")).toString(), QStringLiteral("done"));
    EXPECT_EQ(done.value(QStringLiteral("acknowledged")).toInt(), 2);
    const QStringList letters = sendLetters(card, before);
    // At least off, two programs and on: it begins with K2 and ends with K1.
    ASSERT_GE(letters.size(), 4);
    EXPECT_EQ(letters.first(), QStringLiteral("K2"));
    EXPECT_EQ(letters.last(), QStringLiteral("K1"));
    // The second program lands as card program 1.
    EXPECT_EQ(cardProgramText(card, 1), QStringLiteral("two"));
}

// The card waits 1.5 s before each acknowledgement, so the transfer blocks the link for seconds.
TEST_P(ServiceSend, StatusIsAnsweredWhileATransferRuns) {
    startCard({QStringLiteral("--ack-delay"), QStringLiteral("1500")});
    startService();
    // The count is ignored; only the wait matters.
    settledFrames(card);  // the link free of the service's start-up work
    const qint64 a1 = makeProgram(R"({"text":"slow one"})");
    const qint64 a2 = makeProgram(R"({"text":"slow two"})");
    const HttpAnswer a =
        service.post(screenPath("/send"), "{\"programs\":[" + QByteArray::number(a1) + "," + QByteArray::number(a2) + "]}");
    ASSERT_EQ(a.status, 202);
    const QString job = a.json().value(QStringLiteral("job")).toString();
    // A second send queues behind the first.
    const HttpAnswer b = service.post(screenPath("/send"), "{\"programs\":[" + QByteArray::number(a1) + "]}");
    // A send for a screen that is busy still answers 202 at once.
    ASSERT_EQ(b.status, 202);
    bool sawRunning = false;
    qint64 slowest = 0;
    // 40 rounds at least 25 ms apart span the first block's 1.5 s wait. Each job GET is timed, and
    // the screen GET must answer 200 in every round.
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        const HttpAnswer s = service.get("/jobs/" + job.toUtf8());
        slowest = std::max(slowest, t.elapsed());
        sawRunning = sawRunning || s.json().value(QStringLiteral("state")).toString() == QStringLiteral("running");
        EXPECT_EQ(service.get(screenPath()).status, 200);
        QThread::msleep(25);
    }
    EXPECT_TRUE(sawRunning);
    EXPECT_LT(slowest, 1000);  // never the card's 1.5 s
    // Both jobs end done, the queued one after the first.
    EXPECT_EQ(service.waitForJob(job).value(QStringLiteral("state")).toString(), QStringLiteral("done"));
    EXPECT_EQ(service.waitForJob(b.json().value(QStringLiteral("job")).toString()).value(QStringLiteral("state")).toString(),
              QStringLiteral("done"));
}

// The card is told to stay silent to "u".
TEST_P(ServiceSend, ConsoleCommandsGiveTypedAnswersOr504) {
    startCard({QStringLiteral("--silent"), QStringLiteral("u")});
    startService();
    // An empty body and "{}" are both accepted for commands that take no arguments.
    HttpAnswer a = service.post(screenPath("/commands/off"), {});
    EXPECT_EQ(a.status, 200) << a.body.constData();
    a = service.post(screenPath("/commands/on"), "{}");
    EXPECT_EQ(a.status, 200) << a.body.constData();
    a = service.post(screenPath("/commands/time-get"), {});
    ASSERT_EQ(a.status, 200) << a.body.constData();
    // The time answer is a 19-character string.
    EXPECT_EQ(a.json().value(QStringLiteral("answer")).toObject().value(QStringLiteral("time")).toString().size(), 19);
    a = service.post(screenPath("/commands/brightness-set"), R"({"args":["fixed","120"]})");
    EXPECT_EQ(a.status, 200) << a.body.constData();
    a = service.post(screenPath("/commands/params-get"), {});
    ASSERT_EQ(a.status, 200) << a.body.constData();
    EXPECT_GT(a.json().value(QStringLiteral("answer")).toObject().value(QStringLiteral("width")).toInt(), 0);
    // The version reads as the parameters dialog, the tool and the health show it.
    EXPECT_EQ(a.json().value(QStringLiteral("answer")).toObject().value(QStringLiteral("firmware")).toString(),
              QStringLiteral("2.1.05"));
    // The card is silent to the brightness read-back.
    a = service.post(screenPath("/commands/brightness-get"), {});
    // A command the card never answers gives 504 with an error text.
    EXPECT_EQ(a.status, 504) << a.body.constData();
    EXPECT_FALSE(a.error().isEmpty());

    const QStringList before = card.receivedLetters();
    struct Case {
        QByteArray name;
        QByteArray body;
        int status;
    };
    // Refused with 400: brightness 999, args given as a string, args for on, the unknown field
    // "arguments", and these args for delete and power-set. An unknown command gives 404.
    const Case refused[] = {
        {"brightness-set", R"({"args":["fixed","999"]})", 400},
        {"brightness-set", R"({"args":"fixed"})", 400},
        {"on", R"({"args":["now"]})", 400},
        {"on", R"({"arguments":[]})", 400},
        {"delete", R"({"args":["5","1"]})", 400},
        {"power-set", R"({"args":["on","22:00-06:00","-"]})", 400},
        {"self-destruct", {}, 404},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(service.post(screenPath("/commands/" + c.name), c.body).status, c.status) << c.name.constData();
    }
    // An unknown screen gives 404 as well.
    EXPECT_EQ(service.post("/screens/999/commands/on", {}).status, 404);
    EXPECT_EQ(card.receivedLetters(), before);
}

TEST_P(ServiceSend, ALinkThatCannotOpenIs503AndOneHeldElsewhereIs409) {
    // Nothing answers on COM1.
    AppSettings(data.folder()).setPortDevice(1, GetParam() == Wire::Pty ? QStringLiteral("/dev/pts/999999")
                                                                         : QStringLiteral("tcp://127.0.0.1:1"));
    // Both endpoints lead nowhere: a pty number that does not exist, and TCP port 1 with nothing
    // listening.
    startService();
    const qint64 id = makeProgram(R"({"text":"x"})");
    HttpAnswer a = service.post(screenPath("/send"), "{\"programs\":[" + QByteArray::number(id) + "]}");
    EXPECT_EQ(a.status, 503) << a.body.constData();
    // Commands fail with 503 just like sends, and the screen state shows the link as unreachable.
    EXPECT_EQ(service.post(screenPath("/commands/on"), {}).status, 503);
    EXPECT_EQ(service.get(screenPath()).json().value(QStringLiteral("state")).toObject().value(QStringLiteral("link")).toString(),
              QStringLiteral("unreachable"));
    // The service stops before the card starts, so the next start reads the new COM1 setting.
    service.stop();

    // Another program (this test) holds the card's link.
    startCard();
    // The lock uses the same folder and link as the service. This process holds it, so the 409
    // error names this test's pid.
    LinkLock held(data.folder(), link);
    ASSERT_TRUE(held.tryLock());
    startService();
    a = service.post(screenPath("/send"), "{\"programs\":[" + QByteArray::number(id) + "]}");
    EXPECT_EQ(a.status, 409) << a.body.constData();
    EXPECT_TRUE(a.error().contains(QString::number(QCoreApplication::applicationPid()))) << a.error().toStdString();
    held.unlock();
    // After unlock, the same send is accepted without restarting the service.
    a = service.post(screenPath("/send"), "{\"programs\":[" + QByteArray::number(id) + "]}");
    EXPECT_EQ(a.status, 202) << a.body.constData();
}

TEST_P(ServiceSend, SigtermDuringASendAllLeavesTheScreenOn) {
    // A 400 ms acknowledgement delay across six programs keeps the send-all running long enough to
    // cut it short.
    startCard({QStringLiteral("--ack-delay"), QStringLiteral("400")});
    startService();
    const qsizetype before = settledFrames(card);
    for (int i = 0; i < 6; ++i) {
        makeProgram("{\"text\":\"p" + QByteArray::number(i) + "\"}");
    }
    const HttpAnswer a = service.post(screenPath("/send"), R"({"all":true})");
    ASSERT_EQ(a.status, 202);
    // Wait until blocks go out, then end the service.
    QDeadlineTimer deadline(10000);
    // Once the first A frame appears, blocks are on the line and stop lands mid-transfer.
    while (!card.receivedLetters().contains(QStringLiteral("A")) && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    // stop must end the service with exit code 0.
    EXPECT_EQ(service.stop(), 0);
    const QStringList letters = sendLetters(card, before);
    ASSERT_FALSE(letters.isEmpty());
    // Even cut short, the sequence begins with off (K2) and still ends with on (K1).
    EXPECT_EQ(letters.first(), QStringLiteral("K2"));
    EXPECT_EQ(letters.last(), QStringLiteral("K1")) << letters.join(QLatin1Char(' ')).toStdString();
    // Fewer than six A frames shows the send really was interrupted.
    EXPECT_LT(letters.count(QStringLiteral("A")), 6);
}

TEST_P(ServiceSend, KilledDuringASendTheStoreAndLedgerHoldOnlyWhatWasAcknowledged) {
    // A 300 ms delay per acknowledgement leaves time to kill the service between blocks.
    startCard({QStringLiteral("--ack-delay"), QStringLiteral("300")});
    startService();
    QList<qint64> ids;
    for (int i = 0; i < 6; ++i) {
        ids.append(makeProgram("{\"text\":\"first " + QByteArray::number(i) + "\"}"));
    }
    // A send-all the card acknowledges whole: the ledger knows the card.
    HttpAnswer a = service.post(screenPath("/send"), R"({"all":true})");
    // A first full send-all, acknowledged whole, gives the ledger all six programs.
    ASSERT_EQ(a.status, 202);
    ASSERT_EQ(service.waitForJob(a.json().value(QStringLiteral("job")).toString()).value(QStringLiteral("state")).toString(),
              QStringLiteral("done"));
    // Nothing changed since: nothing to send.
    a = service.post(screenPath("/send"), R"({"changed":true})");
    // With nothing changed, the answer is 200 with a null job and no transfer.
    EXPECT_EQ(a.status, 200) << a.body.constData();
    EXPECT_TRUE(a.json().value(QStringLiteral("job")).isNull());

    for (qint64 id : ids) {
        // Every program gets new text, so all six count as changed.
        ASSERT_EQ(service.put("/programs/" + QByteArray::number(id), R"({"text":"second"})").status, 200);
    }
    a = service.post(screenPath("/send"), R"({"changed":true})");
    ASSERT_EQ(a.status, 202) << a.body.constData();
    // Killed while the card acknowledges the changed programs one by one.
    const int before = int(card.receivedLetters().count(QStringLiteral("A")));
    // Counts the A frames so far, then waits for at least three more before the kill.
    QDeadlineTimer deadline(10000);
    while (card.receivedLetters().count(QStringLiteral("A")) < before + 3 && !deadline.hasExpired()) {
        QThread::msleep(10);
    }
    // kill gives the service no chance to finish or tidy up.
    service.kill();

    // The store opens as it was, and every ledger entry is a block the card
    // acknowledged.
    data.close();
    ASSERT_NO_THROW(data.reopen());
    // Still six programs and six ledger entries. The hashes come from every frame the card
    // received, including the first send-all's.
    EXPECT_EQ(programCount(), 6);
    QSet<QString> acknowledged;
    for (const QByteArray& frame : card.receivedFrames()) {
        acknowledged.insert(blockHash(frame));
    }
    const QList<LedgerEntry> entries = ledger::entries(data.store(), screen);
    EXPECT_EQ(entries.size(), 6);
    for (const LedgerEntry& e : entries) {
        EXPECT_TRUE(acknowledged.contains(e.hash)) << e.number;
    }
    {
        // (The statement ends here: a statement left open would hold a read
        // lock that keeps the service from writing the ledger.)
        auto check = data.store().prepare(QStringLiteral("pragma integrity_check"));
        // integrity_check answers with a single row reading "ok" for a sound database.
        ASSERT_TRUE(check.next());
        EXPECT_EQ(check.text("integrity_check"), QStringLiteral("ok"));
    }

    // A service started again sends what the card may lack.
    startService();
    // After the restart, a changed send must finish done.
    a = service.post(screenPath("/send"), R"({"changed":true})");
    ASSERT_EQ(a.status, 202) << a.body.constData();
    const QJsonObject again = service.waitForJob(a.json().value(QStringLiteral("job")).toString());
    EXPECT_EQ(again.value(QStringLiteral("state")).toString(), QStringLiteral("done"))
        << QJsonDocument(again).toJson().constData() << service.log().right(3000).toStdString();
    // Program 5, the last one, now holds the new text.
    EXPECT_EQ(cardProgramText(card, 5), QStringLiteral("second"));
}

// The suffix becomes part of each test's name, such as Wires/ServiceSend.SendAll…/Pty.
INSTANTIATE_TEST_SUITE_P(Wires, ServiceSend, ::testing::Values(Wire::Pty, Wire::Tcp),
                         [](const ::testing::TestParamInfo<Wire>& info) {
                             return info.param == Wire::Pty ? std::string("Pty") : std::string("Tcp");
                         });

}  // namespace
}  // namespace lumivex::test
