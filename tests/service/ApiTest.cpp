// lumivexd as a process: start and stop, the token, screens and programs.

#include "tests/service/ServiceFixture.h"

#include "service/StateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <signal.h>

namespace lumivex::test {
namespace {

using ServiceApi = ServiceFixture;

TEST_F(ServiceApi, StartsOnAFreePortTellsOthersWhereAndEndsCleanlyOnSigterm) {
    startService();
    // The service listens on loopback at a port it chose itself.
    EXPECT_EQ(service.url(), QStringLiteral("http://127.0.0.1:%1").arg(service.port()));
    // Other processes find the running service through a state file in the data folder; its URL
    // and pid must match this process.
    const auto running = service::findRunningService(data.folder());
    ASSERT_TRUE(running);
    EXPECT_EQ(running->url, service.url());
    EXPECT_EQ(running->pid, service.process().processId());

    // /health is answered without a token.
    const HttpAnswer health = httpRequest(service.port(), "GET", "/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.json().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));

    // A clean stop ends with exit code 0.
    EXPECT_EQ(service.stop(), 0);
    // The state file is removed on stop, so a stopped service is not reported as running.
    EXPECT_FALSE(QFile::exists(service::serviceStatePath(data.folder())));
    EXPECT_TRUE(service.log().contains(QStringLiteral("stopped")));
}

TEST_F(ServiceApi, EveryRequestButHealthNeedsTheTokenWhichIsNeverLogged) {
    startService();
    const QFileInfo tokenFile(data.folder() + QStringLiteral("/lumivexd.token"));
    // The token file must have no read or write bits for group or others.
    EXPECT_EQ(tokenFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                         QFileDevice::WriteOther),
              QFileDevice::Permissions());
    ASSERT_EQ(service.token().size(), 64);

    const QList<QPair<QByteArray, QByteArray>> requests = {
        {"GET", "/screens"},           {"GET", "/screens/1"},        {"GET", "/screens/1/programs"},
        {"POST", "/screens/1/programs"}, {"PUT", "/programs/1"},     {"DELETE", "/programs/1"},
        {"POST", "/screens/1/send"},   {"GET", "/jobs/x"},           {"POST", "/screens/1/commands/on"},
        {"GET", "/openapi.json"},      {"GET", "/no/such/path"},
    };
    for (const auto& [method, path] : requests) {
        // No token, a wrong token, and the right token less its last character, so a prefix of the
        // token does not pass.
        for (const QByteArray& token : {QByteArray(), QByteArray("wrong"), service.token().left(63)}) {
            const HttpAnswer a = httpRequest(service.port(), method, path, "{}", token);
            // Even unknown paths give 401, not 404: the token is checked before the route is
            // looked up.
            EXPECT_EQ(a.status, 401) << method.constData() << " " << path.constData();
            EXPECT_FALSE(a.error().isEmpty());
        }
    }
    // None of the refused POSTs created a program.
    EXPECT_EQ(programCount(), 0);
    EXPECT_EQ(service.get("/screens").status, 200);
    // The token must never appear in the log.
    EXPECT_FALSE(service.log().contains(QString::fromLatin1(service.token())));
}

TEST_F(ServiceApi, ScreensAndTheirPrograms) {
    startService();
    HttpAnswer a = service.get("/screens");
    ASSERT_EQ(a.status, 200);
    // The fixture provides a single screen, Hall, of 128 by 32.
    ASSERT_EQ(a.array().size(), 1);
    EXPECT_EQ(a.array()[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Hall"));

    a = service.get("/screens/" + QByteArray::number(screen));
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.json().value(QStringLiteral("width")).toInt(), 128);
    EXPECT_EQ(a.json().value(QStringLiteral("height")).toInt(), 32);

    // A new text program with every field left out takes the text editor's
    // defaults and the screen's first free number.
    a = service.post("/screens/" + QByteArray::number(screen) + "/programs", R"({"text":"Hello"})");
    // With only text given, the defaults below apply and the program takes item 0, the first free
    // number.
    ASSERT_EQ(a.status, 201) << a.body.constData();
    const qint64 first = a.json().value(QStringLiteral("id")).toInteger();
    EXPECT_EQ(a.json().value(QStringLiteral("item")).toInt(), 0);
    a = service.get("/programs/" + QByteArray::number(first));
    ASSERT_EQ(a.status, 200);
    QJsonObject p = a.json();
    EXPECT_EQ(p.value(QStringLiteral("text")).toString(), QStringLiteral("Hello"));
    EXPECT_EQ(p.value(QStringLiteral("kind")).toString(), QStringLiteral("text"));
    EXPECT_EQ(p.value(QStringLiteral("speed")).toInt(), 5);
    EXPECT_EQ(p.value(QStringLiteral("stay")).toInt(), 5);
    EXPECT_EQ(p.value(QStringLiteral("color")).toInt(), 0);
    EXPECT_EQ(p.value(QStringLiteral("exit")).toString(), QStringLiteral("1"));

    a = service.post("/screens/" + QByteArray::number(screen) + "/programs",
                     R"({"text":"Line 1\nLine 2","name":"Queue","entry":"3","exit":"1","speed":5,"stay":3,"color":1})");
    ASSERT_EQ(a.status, 201) << a.body.constData();
    const qint64 second = a.json().value(QStringLiteral("id")).toInteger();
    // The next free number is 1.
    EXPECT_EQ(a.json().value(QStringLiteral("item")).toInt(), 1);
    auto row = items::byId(data.store(), second);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, QStringLiteral("Queue"));
    // The API's entry is stored as the character '3' in dmode, and stay is stored in laststop.
    EXPECT_EQ(row->dmode, '3');
    EXPECT_EQ(row->laststop, 3);
    EXPECT_EQ(row->color, 1);

    // PUT changes what it names; the number stays.
    a = service.put("/programs/" + QByteArray::number(second), R"({"text":"Now 42","stay":9})");
    // PUT changes only the fields it names; entry and name keep their values, and the item number
    // stays 1.
    ASSERT_EQ(a.status, 200) << a.body.constData();
    EXPECT_EQ(a.json().value(QStringLiteral("item")).toInt(), 1);
    p = service.get("/programs/" + QByteArray::number(second)).json();
    EXPECT_EQ(p.value(QStringLiteral("text")).toString(), QStringLiteral("Now 42"));
    EXPECT_EQ(p.value(QStringLiteral("stay")).toInt(), 9);
    EXPECT_EQ(p.value(QStringLiteral("entry")).toString(), QStringLiteral("3"));
    EXPECT_EQ(p.value(QStringLiteral("name")).toString(), QStringLiteral("Queue"));

    a = service.get("/screens/" + QByteArray::number(screen) + "/programs");
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.array().size(), 2);

    EXPECT_EQ(service.del("/programs/" + QByteArray::number(first)).status, 204);
    // A second delete of the same program gives 404, not 204.
    EXPECT_EQ(service.del("/programs/" + QByteArray::number(first)).status, 404);
    EXPECT_EQ(service.get("/programs/" + QByteArray::number(first)).status, 404);
    EXPECT_EQ(programCount(), 1);
}

TEST_F(ServiceApi, RefusalsHaveTheirStatusAndChangeNothing) {
    // A program made with extra arguments; the cases below expect a PUT to it to be refused with
    // 400.
    const qint64 rich = data.addProgram(screen, QStringLiteral("Rich"), 5, 2, 2, 1);
    startService();
    const QByteArray s = QByteArray::number(screen);
    const QByteArray r = QByteArray::number(rich);
    struct Case {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        int status;
    };
    // Unknown or overflowing ids give 404; unknown fields, a missing text, wrong types,
    // out-of-range values, a tab in a name, and non-JSON or empty bodies give 400; an unsupported
    // method on a known path gives 405.
    const Case cases[] = {
        {"GET", "/screens/999", {}, 404},
        {"GET", "/screens/abc", {}, 404},
        {"GET", "/screens/99999999999999999999999", {}, 404},
        {"GET", "/screens/-1", {}, 404},
        {"POST", "/screens/999/programs", R"({"text":"x"})", 404},
        {"POST", "/screens/" + s + "/programs", R"({"text":"x","colour":1})", 400},
        {"POST", "/screens/" + s + "/programs", R"({"name":"no text"})", 400},
        {"POST", "/screens/" + s + "/programs", R"({"text":"x","speed":"5"})", 400},
        {"POST", "/screens/" + s + "/programs", R"({"text":"x","speed":0})", 400},
        {"POST", "/screens/" + s + "/programs", R"({"text":"x","entry":"?"})", 400},
        {"POST", "/screens/" + s + "/programs", R"({"text":"x","entry":"33"})", 400},
        {"POST", "/screens/" + s + "/programs", R"({"text":"x","name":"a\tb"})", 400},
        {"POST", "/screens/" + s + "/programs", "text=x", 400},
        {"POST", "/screens/" + s + "/programs", "", 400},
        {"PUT", "/programs/999", R"({"text":"x"})", 404},
        {"PUT", "/programs/" + r, R"({"text":"x"})", 400},
        {"DELETE", "/programs/999", {}, 404},
        {"DELETE", "/screens/" + s, {}, 405},
        {"PATCH", "/programs/" + r, R"({"text":"x"})", 405},
    };
    for (const Case& c : cases) {
        const HttpAnswer a = httpRequest(service.port(), c.method, c.path, c.body, service.token());
        EXPECT_EQ(a.status, c.status) << c.method.constData() << " " << c.path.constData() << " " << c.body.constData();
        // Every refusal carries an error text.
        EXPECT_FALSE(a.error().isEmpty()) << c.path.constData();
    }
    // The refusals left the store as it was: one program, unchanged.
    EXPECT_EQ(programCount(), 1);
    EXPECT_EQ(items::byId(data.store(), rich)->name, QStringLiteral("Rich"));
}

TEST_F(ServiceApi, ServesItsDescription) {
    startService();
    const HttpAnswer a = service.get("/openapi.json");
    ASSERT_EQ(a.status, 200);
    QFile f(QStringLiteral(LUMIVEX_SOURCE_DIR "/docs/openapi.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The served description is compared with the source document as parsed JSON, so formatting
    // differences do not count.
    EXPECT_EQ(QJsonDocument::fromJson(a.body), QJsonDocument::fromJson(f.readAll()));
    // The document declares an OpenAPI 3.x version.
    EXPECT_EQ(a.json().value(QStringLiteral("openapi")).toString().left(2), QStringLiteral("3."));
}

}  // namespace
}  // namespace lumivex::test
