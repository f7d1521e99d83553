// lumivexd on a real broker: two services of two sites, each with its own
// virtual card, reached by their own topics, by lumivex/all/... and by
// groups; retained state and status with the last will; discovery.

#include "service/Mqtt.h"
#include "store/AppSettings.h"
#include "store/Tables.h"
#include "tests/support/Broker.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace lumivex::test {
namespace {

using service::MqttClient;

// One site: a data folder with a screen, its card, and lumivexd on the broker.
struct Site {
    // The site's name goes into the screen's title, the --site argument and the second topic
    // level, so it must be set before start() is called.
    QString name;
    TestStore data;
    // Stays -1 until start() adds the screen, so any topic built from it before then carries -1.
    qint64 screen = -1;
    VirtualCard card;
    ServiceProcess service;

    // The steps run in a fixed order: add the screen to the store, start the card, write the
    // card's endpoint as the COM1 device, and only then launch the service so that it finds that
    // setting. If the card gives no endpoint, this returns false and the service is never started.
    bool start(const Broker& broker, const QStringList& cardOptions = {}) {
        screen = data.addScreen(QStringLiteral("Screen of ") + name, 128, 32);
        const QString endpoint = card.startTcp(cardOptions);
        if (endpoint.isEmpty()) {
            return false;
        }
        AppSettings(data.folder()).setPortDevice(1, endpoint);
        return service.start(data.folder(), {QStringLiteral("--mqtt"), broker.url(), QStringLiteral("--site"), name});
    }
    // For example, name "north" with rest "status" gives "lumivex/north/status".
    QString topic(const QString& rest) const { return QStringLiteral("lumivex/%1/%2").arg(name, rest); }
    // Reads the card's saved text for a program, with the number padded to three digits (5 becomes
    // "program-005.txt"). A missing file reads as an empty string, so a program that was never
    // written looks the same as an empty text.
    QString cardText(int number = 0) const {
        QFile f(QDir(card.stateDir()).filePath(QStringLiteral("program-%1.txt").arg(number, 3, 10, QLatin1Char('0'))));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// A client of the test that sees everything on the broker.
class Watcher {
public:
    // Blocks until the client connects or waitUntil's 15 s run out. Neither start's result nor the
    // wait's result is checked here; SetUp asserts isConnected afterwards.
    explicit Watcher(quint16 port) {
        MqttClient::Options o;
        o.port = port;
        o.reconnectMaxSeconds = 1;
        m_client = std::make_unique<MqttClient>(o);
        // Each message is recorded twice: m_last keeps only the newest payload per topic for last,
        // waitFor and json, while m_all keeps every message in arrival order for count. The
        // retained flag is ignored.
        QObject::connect(m_client.get(), &MqttClient::messageReceived,
                         [this](const QString& topic, const QByteArray& payload, bool) {
                             m_last[topic] = payload;
                             m_all.append({topic, payload});
                         });
        // The "#" subscription covers every topic, so retained discovery, status and state
        // messages of both sites all land in m_last.
        m_client->subscribe(QStringLiteral("#"));
        QString error;
        m_client->start(&error);
        waitUntil([this] { return m_client->isConnected(); });
    }
    MqttClient& client() { return *m_client; }
    void publish(const QString& topic, const QByteArray& payload) { m_client->publish(topic, payload, 1, false); }
    // Waits until `check` holds, handling messages meanwhile.
    static bool waitUntil(const std::function<bool()>& check, int timeoutMs = 15000) {
        QDeadlineTimer deadline(timeoutMs);
        // The condition is checked first, so one that already holds returns at once without
        // waiting.
        while (!check()) {
            if (deadline.hasExpired()) {
                return false;
            }
            // qWait runs the event loop, so socket reads and the messageReceived handler run
            // between checks. A plain sleep would never see a new message.
            QTest::qWait(20);
        }
        return true;
    }
    std::optional<QByteArray> last(const QString& topic) const {
        const auto it = m_last.find(topic);
        return it == m_last.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }
    // Only the newest payload is tested. If a matching payload was replaced by one that does not
    // match, the wait goes on.
    bool waitFor(const QString& topic, const std::function<bool(const QByteArray&)>& check, int timeoutMs = 15000) {
        return waitUntil([&] {
            const auto p = last(topic);
            return p && check(*p);
        }, timeoutMs);
    }
    // A topic with no message, or a payload that is not a JSON object, gives an empty object, so
    // later value() lookups compare as undefined instead of failing hard.
    QJsonObject json(const QString& topic) const {
        return QJsonDocument::fromJson(last(topic).value_or(QByteArray())).object();
    }
    // Counts every message seen on the topic, repeats included, not just the latest one.
    int count(const QString& topic) const {
        return int(std::count_if(m_all.begin(), m_all.end(), [&](const auto& m) { return m.first == topic; }));
    }

private:
    std::unique_ptr<MqttClient> m_client;
    std::map<QString, QByteArray> m_last;
    QList<QPair<QString, QByteArray>> m_all;
};

class ServiceMqtt : public ::testing::Test {
protected:
    // The broker starts first because both sites need its URL, and the watcher comes last. An
    // ASSERT failing here skips the test body, and a site that fails to start prints its service
    // log.
    void SetUp() override {
        ASSERT_TRUE(broker.start()) << "mosquitto did not start";
        north.name = QStringLiteral("north");
        south.name = QStringLiteral("south");
        ASSERT_TRUE(north.start(broker)) << north.service.log().toStdString();
        ASSERT_TRUE(south.start(broker)) << south.service.log().toStdString();
        watcher = std::make_unique<Watcher>(broker.port());
        ASSERT_TRUE(watcher->client().isConnected());
    }
    // Members are destroyed in reverse order (watcher, south, north, broker), so the services end
    // while the broker is still running.
    Broker broker;
    Site north;
    Site south;
    std::unique_ptr<Watcher> watcher;
};

TEST_F(ServiceMqtt, TwoSitesOnOneBrokerByTheirOwnTopicsAllAndGroups) {
    for (Site* site : {&north, &south}) {
        // Both services must report online before anything else is checked.
        EXPECT_TRUE(watcher->waitFor(site->topic(QStringLiteral("status")), [](const QByteArray& p) { return p == "online"; }));
    }
    // Discovery: the screen's text entity, its buttons and its status sensor.
    const QString object = QStringLiteral("lumivex_north_%1").arg(north.screen);
    // With screen 1, the object is "lumivex_north_1" and the topic is
    // "homeassistant/text/lumivex_north_1/text/config".
    const QString textConfig = QStringLiteral("homeassistant/text/%1/text/config").arg(object);
    ASSERT_TRUE(watcher->waitFor(textConfig, [](const QByteArray& p) { return !p.isEmpty(); }));
    const QJsonObject config = watcher->json(textConfig);
    EXPECT_EQ(config.value(QStringLiteral("command_topic")).toString(),
              north.topic(QStringLiteral("screens/%1/text/set").arg(north.screen)));
    EXPECT_EQ(config.value(QStringLiteral("availability_topic")).toString(), north.topic(QStringLiteral("status")));
    for (const QString& suffix : {QStringLiteral("button/%1/on"), QStringLiteral("button/%1/off"), QStringLiteral("sensor/%1/status")}) {
        // These configs are looked up without waiting, so they must already have arrived by the
        // time the text config did. A present but empty payload still counts, because only the
        // optional itself is tested.
        EXPECT_TRUE(watcher->last(QStringLiteral("homeassistant/") + suffix.arg(object) + QStringLiteral("/config"))) << suffix.toStdString();
    }

    // The site's own topic reaches only its screen.
    const QString northState = north.topic(QStringLiteral("screens/%1/state").arg(north.screen));
    // A plain-text payload. Success is judged first by the card's program file, which proves the
    // text reached the card, and only then by the retained state.
    watcher->publish(north.topic(QStringLiteral("screens/%1/text/set").arg(north.screen)), "Gate 7");
    ASSERT_TRUE(Watcher::waitUntil([&] { return north.cardText() == QStringLiteral("Gate 7"); })) << north.service.log().toStdString();
    EXPECT_TRUE(watcher->waitFor(northState, [](const QByteArray& p) {
        return QJsonDocument::fromJson(p).object().value(QStringLiteral("result")).toString() == QStringLiteral("done");
    }));
    EXPECT_EQ(watcher->json(northState).value(QStringLiteral("text")).toString(), QStringLiteral("Gate 7"));
    // South's card has no program file, so the north topic did not reach it.
    EXPECT_TRUE(south.cardText().isEmpty());

    // The JSON of POST .../programs works as a payload too; the program
    // "mqtt" is changed, not made again.
    watcher->publish(north.topic(QStringLiteral("screens/%1/text/set").arg(north.screen)), R"({"text":"Gate 8","stay":2})");
    ASSERT_TRUE(Watcher::waitUntil([&] { return north.cardText() == QStringLiteral("Gate 8"); }));
    // The screen's tree still holds one item after two texts, which shows the second payload
    // updated the existing program instead of adding one.
    EXPECT_EQ(items::forTree(north.data.store(), north.screen).size(), 1);

    // lumivex/all/... reaches both sites.
    watcher->publish(QStringLiteral("lumivex/all/text/set"), "Closing soon");
    EXPECT_TRUE(Watcher::waitUntil([&] {
        return north.cardText() == QStringLiteral("Closing soon") && south.cardText() == QStringLiteral("Closing soon");
    }));

    // A group reaches only the screens that have it.
    groups::insert(south.data.store(), south.screen, QStringLiteral("lobby"));
    // Only south's screen belongs to "lobby", because the group was inserted into south's store
    // alone.
    watcher->publish(QStringLiteral("lumivex/group/lobby/text/set"), "Lobby only");
    EXPECT_TRUE(Watcher::waitUntil([&] { return south.cardText() == QStringLiteral("Lobby only"); }));
    // The 300 ms pause gives a wrongly routed message time to reach north. Without it, the check
    // below could pass only because the message had not arrived yet.
    QTest::qWait(300);
    EXPECT_EQ(north.cardText(), QStringLiteral("Closing soon"));

    // A command by topic, with its outcome.
    watcher->publish(south.topic(QStringLiteral("screens/%1/command/off").arg(south.screen)), QByteArray());
    const QString result = south.topic(QStringLiteral("screens/%1/result").arg(south.screen));
    ASSERT_TRUE(watcher->waitFor(result, [](const QByteArray& p) { return !p.isEmpty(); }));
    EXPECT_EQ(watcher->json(result).value(QStringLiteral("status")).toInt(), 200);
    EXPECT_TRUE(south.card.receivedLetters().contains(QStringLiteral("K2")));
}

TEST_F(ServiceMqtt, OfflineByTheWillWhenKilledAndByTheServiceWhenStopped) {
    // Both sites must be online first, so that offline later is a real change.
    ASSERT_TRUE(watcher->waitFor(north.topic(QStringLiteral("status")), [](const QByteArray& p) { return p == "online"; }));
    ASSERT_TRUE(watcher->waitFor(south.topic(QStringLiteral("status")), [](const QByteArray& p) { return p == "online"; }));
    // kill gives the service no chance to publish anything, so north's offline can only come from
    // the will, hence the 60 s limit. stop, by contrast, must exit with code 0 and leave south's
    // offline published by the service itself.
    north.service.kill();
    // The broker notices the vanished client after its keep-alive at the
    // latest; the service's socket closing makes it at once.
    EXPECT_TRUE(watcher->waitFor(north.topic(QStringLiteral("status")), [](const QByteArray& p) { return p == "offline"; }, 60000));
    EXPECT_EQ(south.service.stop(), 0);
    EXPECT_TRUE(watcher->waitFor(south.topic(QStringLiteral("status")), [](const QByteArray& p) { return p == "offline"; }));
    // Retained: a client that comes later learns it too.
    Watcher late(broker.port());
    // This new client connects only after both sites went offline, so it can see south's offline
    // only as a retained message.
    EXPECT_TRUE(late.waitFor(south.topic(QStringLiteral("status")), [](const QByteArray& p) { return p == "offline"; }));
}

TEST_F(ServiceMqtt, TheLatestTextWinsWhileATransferRuns) {
    // A slow card: each block waits before its acknowledgement.
    south.service.stop();
    south.card.stop();
    const QString endpoint = south.card.startTcp({QStringLiteral("--ack-delay"), QStringLiteral("700")});
    AppSettings(south.data.folder()).setPortDevice(1, endpoint);
    ASSERT_TRUE(south.service.start(south.data.folder(),
                                    {QStringLiteral("--mqtt"), broker.url(), QStringLiteral("--site"), south.name}));
    ASSERT_TRUE(watcher->waitFor(south.topic(QStringLiteral("status")), [](const QByteArray& p) { return p == "online"; }));
    const QString topic = south.topic(QStringLiteral("screens/%1/text/set").arg(south.screen));
    // Eight texts are sent 30 ms apart, about 240 ms in all, which fits inside a single 700 ms
    // acknowledgement, so most arrive while the first transfer is still waiting.
    for (int i = 1; i <= 8; ++i) {
        watcher->publish(topic, "Number " + QByteArray::number(i));
        QTest::qWait(30);
    }
    // The 20 s limit covers several slow transfers.
    EXPECT_TRUE(Watcher::waitUntil([&] { return south.cardText() == QStringLiteral("Number 8"); }, 20000));
    // A further second catches any older text that might land after "Number 8".
    QTest::qWait(1000);
    // The file is checked again after that wait, and the A frames on the card are then counted: at
    // most 3 for 8 texts.
    EXPECT_EQ(south.cardText(), QStringLiteral("Number 8"));
    // Far fewer transfers than messages.
    EXPECT_LE(south.card.receivedLetters().count(QStringLiteral("A")), 3);
}

TEST_F(ServiceMqtt, ReconnectsAfterTheBrokerComesBack) {
    ASSERT_TRUE(watcher->waitFor(north.topic(QStringLiteral("status")), [](const QByteArray& p) { return p == "online"; }));
    // The port is saved so the broker can come back where the service's URL still points.
    const quint16 port = broker.port();
    broker.stop();
    QTest::qWait(1500);
    ASSERT_TRUE(broker.start(port));
    // A fresh watcher is needed, since the old one was connected to the stopped broker. The 40 s
    // limit allows for the service's own reconnect delay.
    Watcher again(port);
    // The service is back: online again, and it takes texts again.
    EXPECT_TRUE(again.waitFor(north.topic(QStringLiteral("status")), [](const QByteArray& p) { return p == "online"; }, 40000));
    again.publish(north.topic(QStringLiteral("screens/%1/text/set").arg(north.screen)), "After the outage");
    EXPECT_TRUE(Watcher::waitUntil([&] { return north.cardText() == QStringLiteral("After the outage"); }, 20000));
}

}  // namespace
}  // namespace lumivex::test
