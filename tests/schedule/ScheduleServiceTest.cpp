// lumivexd keeping a virtual card at its plan, and alerts over HTTP that
// cover the card and give it back, across a restart of the service.

#include "tests/service/ServiceFixture.h"

#include "content/Document.h"
#include "content/ProgramSave.h"
#include "schedule/ScheduleTables.h"
#include "store/AppSettings.h"
#include "tests/support/Cli.h"
#include "tests/support/VirtualCard.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// The texts the card holds, by program number.
QMap<int, QString> cardTexts(const VirtualCard& card) {
    QMap<int, QString> out;
    const QDir dir(card.stateDir());
    for (const QString& name : dir.entryList({QStringLiteral("program-*.txt")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            out.insert(name.mid(8, 3).toInt(), QString::fromUtf8(f.readAll()).trimmed());
        }
    }
    return out;
}

class ScheduleService : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        const QString endpoint = card.startTcp();
        ASSERT_FALSE(endpoint.isEmpty());
        AppSettings(data.folder()).setPortDevice(1, endpoint);
    }
    // A text program, made before the service starts.
    qint64 makeProgram(const QString& text) {
        const CliResult r = runCli(data.folder(), {"add-text", QString::number(screen), text});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.toLongLong();
    }
    // Waits until the card holds exactly these texts.
    bool cardShows(const QStringList& texts, int ms = 20000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (QStringList(cardTexts(card).values()) == texts) {
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }

    VirtualCard card;
};

TEST_F(ScheduleService, KeepsTheCardAtItsPlanAndAlertsComeAndGo) {
    const qint64 always = makeProgram("Welcome");
    const qint64 never = makeProgram("Night menu");
    // A window that does not hold now: from two hours ahead for an hour.
    const QTime start = QTime::currentTime().addSecs(7200);
    Schedule later;
    later.from = start.hour() * 60;
    later.to = (later.from.value() + 60) % 1440;
    schedules::set(data.store(), never, later);
    startService();

    ASSERT_TRUE(cardShows({"Welcome"})) << service.log().toStdString();
    const HttpAnswer plan = service.get("/screens/" + QByteArray::number(screen) + "/plan");
    ASSERT_EQ(plan.status, 200);
    EXPECT_EQ(plan.json().value(QStringLiteral("programs")).toArray(), QJsonArray{always});

    // An alert covers the card, and the card comes back exactly.
    HttpAnswer a = service.post("/alerts", "{\"all\":true,\"text\":\"EVACUATE\",\"seconds\":4}");
    ASSERT_EQ(a.status, 201) << a.body.constData();
    ASSERT_TRUE(cardShows({"EVACUATE"})) << service.log().toStdString();
    ASSERT_TRUE(cardShows({"Welcome"})) << service.log().toStdString();

    // Removed before its time.
    a = service.post("/alerts", "{\"screens\":[" + QByteArray::number(screen) + "],\"text\":\"Storm\",\"seconds\":600}");
    ASSERT_EQ(a.status, 201) << a.body.constData();
    const QByteArray id = QByteArray::number(a.json().value(QStringLiteral("id")).toInteger());
    ASSERT_TRUE(cardShows({"Storm"}));
    EXPECT_EQ(service.del("/alerts/" + id).status, 204);
    ASSERT_TRUE(cardShows({"Welcome"}));
    EXPECT_EQ(service.del("/alerts/" + id).status, 404);

    for (const QByteArray& bad : {QByteArray(R"({"text":"x","seconds":5})"),
                                  QByteArray(R"({"all":true,"group":"g","text":"x","seconds":5})"),
                                  QByteArray(R"({"all":true,"text":"x"})"),
                                  QByteArray(R"({"all":true,"text":"x","until":"yesterday"})"),
                                  QByteArray(R"({"all":true,"text":"x","seconds":5,"colour":1})")}) {
        EXPECT_EQ(service.post("/alerts", bad).status, 400) << bad.constData();
    }
}

// The service stops during alerts: the one that ended meanwhile does not
// come back, the one that goes on ends on time.
TEST_F(ScheduleService, AlertsSurviveARestart) {
    makeProgram("Welcome");
    startService();
    ASSERT_TRUE(cardShows({"Welcome"}));
    ASSERT_EQ(service.post("/alerts", R"({"all":true,"text":"Short","seconds":2})").status, 201);
    ASSERT_TRUE(cardShows({"Short"}));
    service.stop();
    QThread::msleep(2500);
    startService();
    ASSERT_TRUE(cardShows({"Welcome"})) << service.log().toStdString();
    ASSERT_EQ(service.post("/alerts", R"({"all":true,"text":"Long","seconds":6})").status, 201);
    ASSERT_TRUE(cardShows({"Long"}));
    service.stop();
    startService();
    EXPECT_EQ(alerts::open(data.store()).size(), 1);
    ASSERT_TRUE(cardShows({"Long"}));
    ASSERT_TRUE(cardShows({"Welcome"}, 15000)) << service.log().toStdString();
    EXPECT_TRUE(alerts::open(data.store()).isEmpty());
}

// A schedule set by another program (here the command line) is taken up
// within a second or two, not at the next periodic look; removing it brings
// the program back as quickly.
TEST_F(ScheduleService, ASchedulePutInTheStoreMeanwhileTakesEffectAtOnce) {
    makeProgram("Welcome");
    const qint64 menu = makeProgram("Menu");
    startService();
    ASSERT_TRUE(cardShows({"Welcome", "Menu"})) << service.log().toStdString();
    const QTime start = QTime::currentTime().addSecs(7200);
    const QString from = start.toString(QStringLiteral("HH:mm"));
    const QString to = start.addSecs(3600).toString(QStringLiteral("HH:mm"));
    CliResult r = runCli(data.folder(), {"schedule", QString::number(menu), "--from", from, "--to", to});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(cardShows({"Welcome"}, 5000)) << service.log().toStdString();
    r = runCli(data.folder(), {"schedule", QString::number(menu), "--none"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(cardShows({"Welcome", "Menu"}, 5000)) << service.log().toStdString();

    // Edited while it plays (as the window saves it): it goes again.
    const TextProgramFields fields = newTextProgramFields(data.store());
    const auto doc = Document::textProgram(QStringLiteral("Lunch"), fields.colorIndex, fields.fontCode - '0');
    updateTextProgramRow(data.store(), menu, screen, items::byId(data.store(), menu)->item, fields, *doc);
    EXPECT_TRUE(cardShows({"Welcome", "Lunch"}, 10000)) << service.log().toStdString();

    // Edited through the service's own API: it goes again as quickly.
    ASSERT_EQ(service.put("/programs/" + QByteArray::number(menu), R"({"text":"Dinner"})").status, 200);
    EXPECT_TRUE(cardShows({"Welcome", "Dinner"}, 10000)) << service.log().toStdString();
}

// A card whose ledger already matches its plan is left alone at start: no
// clearing, no program sent again. One whose ledger is unknown is cleared and
// sent what plays.
TEST_F(ScheduleService, AStartLeavesACardAtItsPlanAlone) {
    makeProgram("Welcome");
    makeProgram("Menu");
    startService();
    ASSERT_TRUE(cardShows({"Welcome", "Menu"})) << service.log().toStdString();
    QThread::msleep(1500);
    ASSERT_EQ(service.stop(), 0);
    auto programFrames = [this] {
        int n = 0;
        for (const QString& letter : card.receivedLetters()) {
            n += letter == QStringLiteral("A") || letter == QStringLiteral("D") ? 1 : 0;
        }
        return n;
    };
    const int before = programFrames();
    EXPECT_GE(before, 2);
    startService();
    QThread::msleep(4000);
    EXPECT_EQ(service.get("/screens/" + QByteArray::number(screen) + "/plan").status, 200);
    EXPECT_EQ(programFrames(), before) << card.receivedLetters().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QStringList(cardTexts(card).values()), (QStringList{"Welcome", "Menu"}));
    service.stop();

    // The ledger forgotten: cleared and sent again.
    ledger::markUnknown(data.store(), screen);
    startService();
    ASSERT_TRUE(cardShows({"Welcome", "Menu"}));
    QThread::msleep(2000);
    EXPECT_GT(programFrames(), before);
}

}  // namespace
}  // namespace lumivex::test
