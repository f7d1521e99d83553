// Values and health through a running lumivexd, as scripts and home
// automation reach it: a text program `{var:temp}°C` on a virtual card
// follows PUT /vars, the topic vars/NAME and `lumivex-cli set-var`, a
// repeated value sends nothing, the fallback shows when the time to live
// ends; the sign's health on its state topic and in `lumivex-cli status`
// (the running service's view): online with a parameter difference, then
// offline when the card goes.

#include "service/Mqtt.h"
#include "store/Tables.h"
#include "tests/support/Broker.h"
#include "tests/support/Cli.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace lumivex::test {
namespace {

bool waitUntil(const std::function<bool()>& check, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!check()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

// The text of the card's program 0.
QString cardText(const VirtualCard& card) {
    QFile f(QDir(card.stateDir()).filePath(QStringLiteral("program-000.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

int programFrames(const VirtualCard& card) {
    return int(card.receivedLetters().count(QStringLiteral("A")));
}

TEST(LiveService, ValuesFollowHttpMqttAndTheCommandLineAndHealthIsOnTheStateTopic) {
    Broker broker;
    if (!broker.start()) {
        GTEST_SKIP() << "no MQTT broker on this machine";
    }
    TestStore data;
    const qint64 screen = data.addScreen(QStringLiteral("Hall"), 128, 32);
    VirtualCard card;
    // The card reports another height than the store holds.
    const QString endpoint = card.startTcp({QStringLiteral("--height"), QStringLiteral("16")});
    ASSERT_FALSE(endpoint.isEmpty());
    screenLinks::set(data.store(), {screen, endpoint, 115200});
    const CliResult made = runCli(data.folder(), {"add-text", QString::number(screen), QStringLiteral("{var:temp}°C")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();

    ServiceProcess service;
    ASSERT_TRUE(service.start(data.folder(), {QStringLiteral("--mqtt"), broker.url(), QStringLiteral("--site"),
                                              QStringLiteral("test"), QStringLiteral("--poll"), QStringLiteral("1")}))
        << service.log().toStdString();
    service::MqttClient::Options o;
    o.port = broker.port();
    service::MqttClient watcher(o);
    std::map<QString, QByteArray> last;
    QObject::connect(&watcher, &service::MqttClient::messageReceived,
                     [&](const QString& topic, const QByteArray& payload, bool) { last[topic] = payload; });
    watcher.subscribe(QStringLiteral("lumivex/test/#"));
    QString error;
    watcher.start(&error);
    ASSERT_TRUE(waitUntil([&] { return watcher.isConnected(); }));

    // PUT /vars/temp, then the topic.
    HttpAnswer put = service.put("/vars/temp", R"({"value":"21.5"})");
    ASSERT_EQ(put.status, 200) << put.body.constData();
    EXPECT_TRUE(put.json().value(QStringLiteral("changed")).toBool());
    ASSERT_TRUE(waitUntil([&] { return cardText(card) == QStringLiteral("21.5°C"); })) << cardText(card).toStdString();
    watcher.publish(QStringLiteral("lumivex/test/vars/temp"), "22.0", 1, false);
    ASSERT_TRUE(waitUntil([&] { return cardText(card) == QStringLiteral("22.0°C"); })) << cardText(card).toStdString();

    // The same value again, by both ways: nothing reaches the card.
    QTest::qWait(1000);
    const int frames = programFrames(card);
    put = service.put("/vars/temp", R"({"value":"22.0"})");
    EXPECT_FALSE(put.json().value(QStringLiteral("changed")).toBool());
    watcher.publish(QStringLiteral("lumivex/test/vars/temp"), R"({"value":"22.0"})", 1, false);
    QTest::qWait(2000);
    EXPECT_EQ(programFrames(card), frames);

    // The command line, with a time to live: the fallback (empty) follows.
    const CliResult set = runCli(data.folder(), {"set-var", "temp", "23.5", "--ttl", "2"});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    ASSERT_TRUE(waitUntil([&] { return cardText(card) == QStringLiteral("23.5°C"); })) << cardText(card).toStdString();
    ASSERT_TRUE(waitUntil([&] { return cardText(card) == QStringLiteral("°C"); }, 6000)) << cardText(card).toStdString();

    // Health: online with the height named, on the state topic and in the
    // command line's view of the running service.
    const QString stateTopic = QStringLiteral("lumivex/test/screens/%1/state").arg(screen);
    auto health = [&] {
        return QJsonDocument::fromJson(last[stateTopic]).object().value(QStringLiteral("health")).toObject();
    };
    ASSERT_TRUE(waitUntil([&] { return health().value(QStringLiteral("state")).toString() == QStringLiteral("online"); }))
        << last[stateTopic].constData();
    bool heightNamed = false;
    for (const QJsonValue& d : health().value(QStringLiteral("differences")).toArray()) {
        heightNamed |= d.toObject().value(QStringLiteral("field")).toString() == QStringLiteral("height");
    }
    EXPECT_TRUE(heightNamed) << last[stateTopic].constData();
    CliResult status = runCli(data.folder(), {"status", QString::number(screen), "--json"});
    ASSERT_EQ(status.code, 0) << status.err.toStdString();
    QJsonObject line = QJsonDocument::fromJson(status.out.toUtf8()).object();
    EXPECT_EQ(line.value(QStringLiteral("state")).toString(), QStringLiteral("online")) << status.out.toStdString();
    EXPECT_TRUE(line.value(QStringLiteral("last_answer")).isString());

    // The card goes: offline within two polls, on the topic and in status;
    // the command line does not open the link the service holds.
    card.kill();
    ASSERT_TRUE(waitUntil([&] { return health().value(QStringLiteral("state")).toString() == QStringLiteral("offline"); },
                          8000))
        << last[stateTopic].constData();
    status = runCli(data.folder(), {"status", QString::number(screen), "--json"});
    line = QJsonDocument::fromJson(status.out.toUtf8()).object();
    EXPECT_EQ(line.value(QStringLiteral("state")).toString(), QStringLiteral("offline")) << status.out.toStdString();
    service.stop();
}

}  // namespace
}  // namespace lumivex::test
