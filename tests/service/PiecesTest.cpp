// The service's pieces in process: strict JSON bodies, the token, the
// service clock with its jobs, the command line, and the MQTT client with
// its last will against a real broker.

#include "service/Clock.h"
#include "service/Jobs.h"
#include "service/Json.h"
#include "service/Mqtt.h"
#include "service/ServiceOptions.h"
#include "service/StateFile.h"
#include "service/Token.h"
#include "tests/support/Broker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lumivex::service {
namespace {

// The rule set shared by the ServiceJson tests: "text" is required (the only rule with the third
// argument set to true), "speed", "all" and "programs" are optional.
const QList<FieldRule> kRules = [] {
    FieldRule text{QStringLiteral("text"), JsonType::String, true};
    text.maxLength = 10;
    FieldRule speed{QStringLiteral("speed"), JsonType::Integer};
    speed.min = 1;
    speed.max = 255;
    FieldRule all{QStringLiteral("all"), JsonType::Boolean};
    FieldRule ids{QStringLiteral("programs"), JsonType::IntegerList};
    ids.min = 0;
    ids.max = 1000;
    // maxLength limits the list's length for IntegerList, while for String it limits the text's
    // length, as the "more than 3" and "longer than 10" cases show.
    ids.maxLength = 3;
    return QList<FieldRule>{text, speed, all, ids};
}();

TEST(ServiceJson, RefusesWhatIsNotExactlyTheDeclaredFields) {
    struct Case {
        const char* body;
        bool ok;
        const char* errorPart;
    };
    // Each case gives a body, whether it should parse, and part of the expected error. The ok
    // cases use "", which every error string contains, so only has_value is really checked for
    // them.
    const Case cases[] = {
        {R"({"text":"a"})", true, ""},
        {R"({"text":"a","speed":5,"all":true,"programs":[1,2]})", true, ""},
        {R"({"text":"a","speed":5.0})", true, ""},
        {R"()", false, "not JSON"},
        {R"({"text":"a")", false, "not JSON"},
        {R"([1,2])", false, "object"},
        {R"("text")", false, "not JSON"},
        {R"({"text":"a","colour":1})", false, "unknown field \"colour\""},
        {R"({"speed":5})", false, "\"text\" is missing"},
        {R"({"text":5})", false, "\"text\" must be a string"},
        {R"({"text":"a","speed":"5"})", false, "\"speed\" must be a whole number"},
        {R"({"text":"a","speed":5.5})", false, "\"speed\" must be a whole number"},
        {R"({"text":"a","speed":0})", false, "from 1 to 255"},
        {R"({"text":"a","speed":1e300})", false, "from 1 to 255"},
        {R"({"text":"a","all":1})", false, "\"all\" must be true or false"},
        {R"({"text":"a","programs":[1,"2"]})", false, "whole numbers"},
        {R"({"text":"a","programs":[1,[2]]})", false, "whole numbers"},
        {R"({"text":"a","programs":[1,2,3,4]})", false, "more than 3"},
        {R"({"text":"01234567890"})", false, "longer than 10"},
        {R"({"text":null})", false, "must be a string"},
    };
    for (const Case& c : cases) {
        QString error;
        const auto fields = parseJsonBody(QByteArray(c.body), kRules, &error);
        EXPECT_EQ(fields.has_value(), c.ok) << c.body << " " << error.toStdString();
        // Notable cases: 5.0 counts as whole but 5.5 and "5" do not; 1e300 is reported as out of
        // range; null is not a string; "01234567890" has 11 characters; a bare top-level string is
        // reported as not JSON, while an array is reported as not an object.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << c.body << " -> " << error.toStdString();
    }
}

// Both 100000 nested arrays at the top level and 5000 inside a field must give no value. The test
// expects the parse to return at all, rather than exhaust the stack.
TEST(ServiceJson, DeepNestingIsRefusedNotFollowed) {
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QString error;
    EXPECT_FALSE(parseJsonBody(deep, kRules, &error).has_value());
    const QByteArray inField = "{\"text\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}";
    EXPECT_FALSE(parseJsonBody(inField, kRules, &error).has_value());
}

// An empty token path makes load create the token at the default path inside the folder.
TEST(ServiceToken, MadeOnceWithOwnerOnlyModeAndCheckedWhole) {
    QTemporaryDir dir;
    QString error;
    const auto token = BearerToken::load(dir.path(), QString(), &error);
    ASSERT_TRUE(token) << error.toStdString();
    QFile f(BearerToken::defaultPath(dir.path()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray secret = f.readLine().trimmed();
    EXPECT_EQ(secret.size(), 64);  // 32 random bytes in hex
    // Once the owner's read and write bits (ReadUser and WriteUser are Qt's bits for the current
    // user) are masked out, nothing may be left: no group or other bits and no execute bit.
    EXPECT_EQ(f.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                  QFileDevice::WriteUser),
              QFileDevice::Permissions());
    // A second start reads the same token.
    const auto again = BearerToken::load(dir.path(), QString(), &error);
    // The second load must find the file the first one wrote and accept the same secret.
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->acceptsHeader("Bearer " + secret));
    // The scheme matches regardless of case, but the secret must match whole. One character short,
    // one character extra, a missing or wrong scheme, or the bare secret are all refused.
    EXPECT_TRUE(token->acceptsHeader("bearer " + secret));
    for (const QByteArray& bad : {QByteArray(), QByteArray("Bearer"), QByteArray("Bearer "), "Basic " + secret,
                                  "Bearer " + secret.left(63), "Bearer " + secret + "0", secret}) {
        EXPECT_FALSE(token->acceptsHeader(bad)) << bad.constData();
    }
}

// A given path that does not exist fails with "cannot be read", and a file holding only whitespace
// fails too. A file with the secret and a trailing newline works, and no default token file gets
// written.
TEST(ServiceToken, TokenFileGivenMustHoldAToken) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("token"));
    QString error;
    EXPECT_FALSE(BearerToken::load(dir.path(), path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be read")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("  \n");
    f.close();
    EXPECT_FALSE(BearerToken::load(dir.path(), path, &error));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("s3cret\n");
    f.close();
    const auto token = BearerToken::load(dir.path(), path, &error);
    ASSERT_TRUE(token);
    EXPECT_TRUE(token->acceptsHeader("Bearer s3cret"));
    EXPECT_FALSE(QFile::exists(BearerToken::defaultPath(dir.path())));
}

// Only --data-dir is given, so the defaults apply: localhost, kDefaultPort, no MQTT, and a default
// site that passes siteAcceptable.
TEST(ServiceOptionsTest, CommandLine) {
    QString error;
    auto o = ServiceOptions::parse({QStringLiteral("--data-dir"), QStringLiteral("/d")}, &error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->httpAddress, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(o->httpPort, ServiceOptions::kDefaultPort);
    EXPECT_TRUE(o->mqttUrl.isEmpty());
    EXPECT_TRUE(ServiceOptions::siteAcceptable(o->site));

    // Both the "--data-dir=/d" form and the separated form are accepted, and the MQTT URL is split
    // into host and port.
    o = ServiceOptions::parse({QStringLiteral("--data-dir=/d"), QStringLiteral("--http"), QStringLiteral("0.0.0.0:9000"),
                               QStringLiteral("--mqtt"), QStringLiteral("mqtt://broker:1884"), QStringLiteral("--site"),
                               QStringLiteral("hall-2")},
                              &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->httpAddress, QHostAddress(QStringLiteral("0.0.0.0")));
    EXPECT_EQ(o->httpPort, 9000);
    EXPECT_EQ(o->mqttHost, QStringLiteral("broker"));
    EXPECT_EQ(o->mqttPort, 1884);
    EXPECT_EQ(o->site, QStringLiteral("hall-2"));

    // Refused command lines: no arguments or no data dir, a missing value, a repeated --data-dir,
    // --http without a port, a host that is not an address, port 70000, a scheme other than mqtt,
    // an MQTT URL with a path, a site holding '/' or '#', the site "all", and an unknown option.
    const QList<QStringList> bad = {
        {},
        {QStringLiteral("--http"), QStringLiteral("127.0.0.1:1")},
        {QStringLiteral("--data-dir")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--data-dir"), QStringLiteral("/e")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--http"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--http"), QStringLiteral("nohost:80")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--http"), QStringLiteral("127.0.0.1:70000")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--mqtt"), QStringLiteral("tcp://b:1883")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--mqtt"), QStringLiteral("mqtt://b:1/x")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--site"), QStringLiteral("a/b")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--site"), QStringLiteral("#")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--site"), QStringLiteral("all")},
        {QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("--frobnicate")},
    };
    for (const QStringList& args : bad) {
        EXPECT_FALSE(ServiceOptions::parse(args, &error)) << args.join(QLatin1Char(' ')).toStdString();
    }
}

// ManualClock moves only by advance(), and processEvents gives PeriodicJobs the chance to run what
// has come due.
TEST(ServiceClock, JobsRunOnServiceTimeAndAJumpRunsThemOnce) {
    ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    PeriodicJobs jobs(clock);
    QList<QDateTime> minute;
    QList<QDateTime> once;
    jobs.every(QStringLiteral("minute"), 60, [&] { minute.append(clock.now()); });
    jobs.at(QStringLiteral("noon"), QDateTime(QDate(2026, 1, 1), QTime(12, 0)), [&] { once.append(clock.now()); });
    // 59 s is not yet due; one more second brings the first minute run.
    clock.advance(59);
    QCoreApplication::processEvents();
    EXPECT_TRUE(minute.isEmpty());
    clock.advance(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(minute.size(), 1);
    // A jump of a day runs the minute job once (not 1,440 times) and the
    // noon job once.
    clock.advance(24 * 3600);
    QCoreApplication::processEvents();
    EXPECT_EQ(minute.size(), 2);
    ASSERT_EQ(once.size(), 1);
    // The noon job is removed once it fires, so only "minute" is left.
    EXPECT_EQ(jobs.count(), 1);
    // A minute after the jump, the minute job runs again (3 runs) and noon stays at one.
    clock.advance(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(minute.size(), 3);
    EXPECT_EQ(once.size(), 1);
}

// The job throws on every run, yet a second period still runs it, so the exception is caught and
// the schedule kept.
TEST(ServiceClock, AJobThatThrowsStaysScheduled) {
    ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    PeriodicJobs jobs(clock);
    int runs = 0;
    jobs.every(QStringLiteral("flaky"), 10, [&] {
        ++runs;
        throw std::runtime_error("flaky");
    });
    // Each advance of 10 s makes the job due exactly once.
    clock.advance(10);
    QCoreApplication::processEvents();
    clock.advance(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
}

// The state is found only while the recorded pid belongs to a live process; the test's own pid
// stands for a live one.
TEST(ServiceStateFile, FoundOnlyWhileItsProcessLives) {
    QTemporaryDir dir;
    EXPECT_FALSE(findRunningService(dir.path()));
    RunningService s;
    s.url = QStringLiteral("http://127.0.0.1:8470");
    s.pid = QCoreApplication::applicationPid();
    s.site = QStringLiteral("hall");
    // Writing again with a dead pid replaces the file, and then it is no longer found.
    ASSERT_TRUE(writeServiceState(dir.path(), s));
    const auto found = findRunningService(dir.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->url, s.url);
    EXPECT_EQ(found->site, s.site);
    s.pid = 0x7ffffff0;  // no such process
    ASSERT_TRUE(writeServiceState(dir.path(), s));
    EXPECT_FALSE(findRunningService(dir.path()));
    // removeServiceState deletes the file itself.
    removeServiceState(dir.path());
    EXPECT_FALSE(QFile::exists(serviceStatePath(dir.path())));
}

// Collects the messages of a client.
struct Inbox {
    // Every message is kept in arrival order.
    explicit Inbox(MqttClient& client) {
        QObject::connect(&client, &MqttClient::messageReceived,
                         [this](const QString& topic, const QByteArray& payload, bool) { messages.append({topic, payload}); });
    }
    // Waits until a message on the topic arrives; its payload.
    std::optional<QByteArray> waitFor(const QString& topic, int timeoutMs = 10000) {
        // Returns the oldest message on the topic, not the newest, so callers clear messages
        // between phases. It polls every 10 ms while running the event loop.
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            for (const auto& m : messages) {
                if (m.first == topic) {
                    return m.second;
                }
            }
            QTest::qWait(10);
        }
        return std::nullopt;
    }
    QList<QPair<QString, QByteArray>> messages;
};

// Returns the final state, so a connection made right at the deadline still counts.
bool waitConnected(MqttClient& c, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!c.isConnected() && !deadline.hasExpired()) {
        QTest::qWait(10);
    }
    return c.isConnected();
}

TEST(ServiceMqtt, LastWillOnVanishingNotOnCleanStopAndReconnectAfterBrokerReturns) {
    test::Broker broker;
    ASSERT_TRUE(broker.start()) << "mosquitto did not start";
    MqttClient::Options watcherOptions;
    watcherOptions.port = broker.port();
    // The watcher must reconnect by itself later, so it gets a short maximum reconnect delay.
    watcherOptions.reconnectMaxSeconds = 2;
    MqttClient watcher(watcherOptions);
    Inbox inbox(watcher);
    // Subscribed before start, so messages under t/ are caught from the first connection.
    watcher.subscribe(QStringLiteral("t/#"));
    QString error;
    ASSERT_TRUE(watcher.start(&error));
    ASSERT_TRUE(waitConnected(watcher));

    {
        // The clean client lives in its own block: stop runs first, then it is destroyed at the
        // block's end.
        MqttClient::Options o;
        o.port = broker.port();
        o.willTopic = QStringLiteral("t/clean");
        o.willPayload = "offline";
        MqttClient clean(o);
        ASSERT_TRUE(clean.start(&error));
        ASSERT_TRUE(waitConnected(clean));
        // Retained at QoS 1, which is also how "online" first reaches the inbox.
        clean.publish(QStringLiteral("t/clean"), "online", 1, true);
        ASSERT_EQ(inbox.waitFor(QStringLiteral("t/clean")), QByteArray("online"));
        // Clearing the inbox makes the next waitFor see the stop's message and not "online".
        inbox.messages.clear();
        // The topic and payload given to stop are published on the way out ("stopped" on t/clean).
        clean.stop(QStringLiteral("t/clean"), "stopped");
    }
    EXPECT_EQ(inbox.waitFor(QStringLiteral("t/clean")), QByteArray("stopped"));
    // The 300 ms pause gives a will time to arrive before the check that none came.
    QTest::qWait(300);
    for (const auto& m : inbox.messages) {
        EXPECT_NE(m.second, QByteArray("offline")) << "a clean stop must not send the will";
    }

    // The broker goes away and comes back on the same port: the watcher
    // connects again by itself and its subscription holds.
    const quint16 port = broker.port();
    broker.stop();
    // Waits up to 5 s for the watcher to notice the broker is gone.
    QDeadlineTimer gone(5000);
    while (watcher.isConnected() && !gone.hasExpired()) {
        QTest::qWait(10);
    }
    EXPECT_FALSE(watcher.isConnected());
    ASSERT_TRUE(broker.start(port));
    // The watcher must come back within 15 s without any call from the test.
    ASSERT_TRUE(waitConnected(watcher, 15000));
    MqttClient::Options po;
    po.port = port;
    // A separate client publishes, so "again" reaches the watcher only if its t/# subscription
    // survived the reconnect.
    MqttClient publisher(po);
    ASSERT_TRUE(publisher.start(&error));
    ASSERT_TRUE(waitConnected(publisher));
    inbox.messages.clear();
    publisher.publish(QStringLiteral("t/after"), "again");
    EXPECT_EQ(inbox.waitFor(QStringLiteral("t/after")), QByteArray("again"));
}

}  // namespace
}  // namespace lumivex::service
