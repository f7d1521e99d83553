// A year of boundaries in lumivexd's core on a clock the test sets, against
// virtual cards over TCP: after each change every card holds exactly the
// plan of that moment. Both changes of daylight saving time fall inside.

#include "schedule/Plan.h"
#include "schedule/ScheduleTables.h"
#include "service/Clock.h"
#include "service/Service.h"
#include "store/Tables.h"
#include "tests/schedule/LinkCut.h"
#include "tests/schedule/LocalZone.h"
#include "tests/support/Cli.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <set>

namespace lumivex::test {
namespace {

// The texts the card holds, in program-number order.
QStringList cardTexts(const VirtualCard& card) {
    QMap<int, QString> byNumber;
    const QDir dir(card.stateDir());
    for (const QString& name : dir.entryList({QStringLiteral("program-*.txt")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            byNumber.insert(name.mid(8, 3).toInt(), QString::fromUtf8(f.readAll()).trimmed());
        }
    }
    return byNumber.values();
}

Schedule window(int days, int from, int to, bool exclusive = false) {
    Schedule s;
    s.days = days;  // bit 0 Monday .. bit 6 Sunday
    s.from = from;
    s.to = to;
    s.exclusive = exclusive;
    return s;
}

constexpr int kMon = 1, kTue = 2, kWed = 4, kThu = 8, kFri = 16, kSat = 32, kSun = 64;

TEST(ScheduleYear, EveryCardFollowsItsPlanThroughAYearOfBoundaries) {
    LocalZone zone("Europe/Berlin");
    TestStore data;
    struct Screen {
        qint64 id = -1;
        std::unique_ptr<VirtualCard> card;
        QHash<qint64, QString> texts;  // program id -> its text
    };
    std::vector<Screen> screens(3);
    auto add = [&](Screen& s, const QString& text, const std::optional<Schedule>& schedule) {
        const CliResult r = runCli(data.folder(), {"add-text", QString::number(s.id), text});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const qint64 id = r.out.toLongLong();
        s.texts.insert(id, text);
        if (schedule) {
            schedules::set(data.store(), id, *schedule);
        }
    };
    for (std::size_t i = 0; i < screens.size(); ++i) {
        Screen& s = screens[i];
        s.id = data.addScreen(QStringLiteral("S%1").arg(i), 128, 32);
        s.card = std::make_unique<VirtualCard>();
        const QString endpoint = s.card->startTcp();  // no line-rate emulation: as fast as it goes
        ASSERT_FALSE(endpoint.isEmpty());
        screenLinks::set(data.store(), {s.id, endpoint, 115200});
    }
    Schedule quarter;
    quarter.firstDay = QDate(2027, 1, 1);
    quarter.lastDay = QDate(2027, 3, 31);
    Schedule summer = window(kSat | kSun, 10 * 60, 18 * 60);
    summer.firstDay = QDate(2027, 6, 1);
    summer.lastDay = QDate(2027, 8, 31);
    // A program that always plays, a breakfast menu, a weekend night that
    // crosses midnight (and the night of the spring change) and shuts the
    // others out.
    add(screens[0], QStringLiteral("Welcome"), std::nullopt);
    add(screens[0], QStringLiteral("Breakfast"), window(kMon | kWed | kFri, 7 * 60, 10 * 60 + 30));
    add(screens[0], QStringLiteral("Night"), window(kSat, 22 * 60, 3 * 60, true));
    // A campaign of a quarter, a lunch hour that shuts out the rest, a late
    // window across midnight.
    add(screens[1], QStringLiteral("Campaign"), quarter);
    add(screens[1], QStringLiteral("Lunch"), window(kSun, 12 * 60, 13 * 60, true));
    add(screens[1], QStringLiteral("Late"), window(kTue | kThu, 23 * 60, 60));
    // Summer weekends, and a window in the hour the clock repeats in autumn.
    add(screens[2], QStringLiteral("Summer"), summer);
    add(screens[2], QStringLiteral("Early"), window(kSun, 2 * 60 + 15, 2 * 60 + 45));
    ASSERT_FALSE(testing::Test::HasFailure());

    const qint64 start = QDateTime(QDate(2027, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    const qint64 end = QDateTime(QDate(2028, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    std::set<qint64> boundaries;
    QHash<qint64, QList<PlanProgram>> plans;
    for (const Screen& s : screens) {
        plans.insert(s.id, schedules::planOf(data.store(), s.id));
        for (const PlanChange& c : changesBetween(plans.value(s.id), start, end)) {
            boundaries.insert(c.at);
        }
    }
    ASSERT_GT(boundaries.size(), 400u);

    service::ServiceOptions options;
    options.dataFolder = data.folder();
    options.httpPort = 0;
    options.pollSeconds = 0;
    auto clockOwned = std::make_unique<service::ManualClock>(QDateTime::fromSecsSinceEpoch(start));
    service::ManualClock& clock = *clockOwned;
    service::Service service(options, std::move(clockOwned));
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();

    auto expected = [&](const Screen& s, qint64 at) {
        QStringList texts;
        for (const qint64 id : playingAt(plans.value(s.id), at)) {
            texts.append(s.texts.value(id));
        }
        return texts;
    };
    // Waits until every card holds its plan of `at`; the screens that do not
    // within the time.
    auto settle = [&](qint64 at, int ms) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            int wrong = 0;
            for (const Screen& s : screens) {
                wrong += cardTexts(*s.card) == expected(s, at) ? 0 : 1;
            }
            if (wrong == 0 || deadline.hasExpired()) {
                return wrong;
            }
        }
    };
    ASSERT_EQ(settle(start, 20000), 0) << "the cards are not at the plan of the start";

    int mismatches = 0;
    int steps = 0;
    QElapsedTimer took;
    took.start();
    for (const qint64 at : boundaries) {
        clock.set(QDateTime::fromSecsSinceEpoch(at));
        const int wrong = settle(at, 5000);
        if (wrong > 0 && mismatches < 5) {
            ADD_FAILURE() << "not at the plan of " << QDateTime::fromSecsSinceEpoch(at).toString().toStdString();
        }
        mismatches += wrong;
        ++steps;
    }
    EXPECT_EQ(mismatches, 0);
    qint64 frames = 0;
    for (const Screen& s : screens) {
        for (const QString& letter : s.card->receivedLetters()) {
            frames += letter == QStringLiteral("A") || letter == QStringLiteral("D") ? 1 : 0;
        }
    }
    RecordProperty("boundaries", steps);
    RecordProperty("program_and_delete_frames", int(frames));
    RecordProperty("seconds", int(took.elapsed() / 1000));
    std::printf("%d boundaries, %lld program and delete frames, %lld ms\n", steps, qlonglong(frames),
                qlonglong(took.elapsed()));
    service.stop();
}

// Links that drop during alerts and at boundaries, and the service stopped
// and started again meanwhile: no alert is lost, none that ended comes
// back, and every card is at its plan afterwards.
TEST(ScheduleLinks, DropsAndRestartsDuringAlertsAndAtBoundaries) {
    LocalZone zone("Europe/Berlin");
    TestStore data;
    const qint64 hall = data.addScreen(QStringLiteral("Hall"), 128, 32);
    const qint64 door = data.addScreen(QStringLiteral("Door"), 128, 32);
    VirtualCard hallCard;
    VirtualCard doorCard;
    const QString hallEndpoint = hallCard.startTcp();
    ASSERT_FALSE(hallEndpoint.isEmpty());
    LinkCut hallLine(quint16(hallEndpoint.section(QLatin1Char(':'), -1).toUInt()));
    screenLinks::set(data.store(), {hall, hallLine.endpoint(), 115200});
    screenLinks::set(data.store(), {door, doorCard.startTcp(), 115200});
    auto add = [&](qint64 screen, const QString& text) {
        const CliResult r = runCli(data.folder(), {"add-text", QString::number(screen), text});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.toLongLong();
    };
    add(hall, QStringLiteral("Welcome"));
    const qint64 breakfast = add(hall, QStringLiteral("Breakfast"));
    schedules::set(data.store(), breakfast, window(kMon, 7 * 60, 10 * 60 + 30));
    add(door, QStringLiteral("Door"));

    // Monday 4 January 2027; the clock lives across restarts.
    auto at = [](int h, int m, int s = 0) { return QDateTime(QDate(2027, 1, 4), QTime(h, m, s)); };
    service::ServiceOptions options;
    options.dataFolder = data.folder();
    options.httpPort = 0;
    options.pollSeconds = 0;
    service::ManualClock* clock = nullptr;
    std::unique_ptr<service::Service> service;
    auto start = [&](const QDateTime& now) {
        auto owned = std::make_unique<service::ManualClock>(now);
        clock = owned.get();
        service = std::make_unique<service::Service>(options, std::move(owned));
        QString error;
        ASSERT_TRUE(service->start(&error)) << error.toStdString();
    };
    auto stop = [&] {
        service->stop();
        service.reset();
        clock = nullptr;
    };
    // HTTP from another thread while this one runs the service.
    auto request = [&](const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) {
        QFile tokenFile(data.folder() + QStringLiteral("/lumivexd.token"));
        EXPECT_TRUE(tokenFile.open(QIODevice::ReadOnly));
        const QByteArray token = tokenFile.readLine().trimmed();
        const quint16 port = service->http().port();
        auto answer = std::async(std::launch::async, [=] { return httpRequest(port, method, path, body, token); });
        while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return answer.get();
    };
    auto shows = [&](const VirtualCard& card, const QStringList& texts, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (cardTexts(card) == texts) {
                return true;
            }
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "the card shows " << cardTexts(card).join(QStringLiteral(" | ")).toStdString()
                              << ", not " << texts.join(QStringLiteral(" | ")).toStdString();
                return false;
            }
        }
    };
    // A card whose line was cut is tried again 10 s of the service's clock
    // after its change failed; the failure may be told just after the test
    // set the clock, so the clock moves on by 11 s at a time (three times
    // at most) until the card shows the texts.
    auto showsOnceRetried = [&](const VirtualCard& card, const QStringList& texts, const QDateTime& from) {
        for (int step = 1; step <= 3; ++step) {
            QDeadlineTimer deadline(1500);
            while (!deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (cardTexts(card) == texts) {
                    return true;
                }
            }
            clock->set(from.addSecs(11 * step));
        }
        return shows(card, texts);
    };
    // Lets the service run for a while (a card that must not change).
    auto idle = [&](int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };
    auto framesWith = [](const VirtualCard& card, const QByteArray& text) {
        int n = 0;
        for (const QByteArray& f : card.receivedFrames()) {
            n += f.contains(text) ? 1 : 0;
        }
        return n;
    };

    start(at(6, 50));
    ASSERT_TRUE(shows(hallCard, {"Welcome"}) && shows(doorCard, {"Door"}));

    // An alert; the hall's line goes during it and across the 07:00
    // boundary and the alert's end: the door comes back at once, the hall
    // once its line does (tried again every 10 s).
    HttpAnswer a = request("POST", "/alerts", R"({"all":true,"text":"Fire drill","seconds":1200})");
    ASSERT_EQ(a.status, 201) << a.body.constData();
    ASSERT_TRUE(shows(hallCard, {"Fire drill"}) && shows(doorCard, {"Fire drill"}));
    hallLine.cut();
    clock->set(at(7, 0));
    idle(300);
    clock->set(at(7, 10));
    ASSERT_TRUE(shows(doorCard, {"Door"}));
    EXPECT_EQ(cardTexts(hallCard), QStringList{"Fire drill"});
    // The service restarts while the hall is still cut off: the ended alert
    // is not shown again anywhere, and the hall is brought to its plan once
    // its line is back.
    stop();
    start(at(7, 10, 5));
    idle(500);
    hallLine.mend();
    clock->set(at(7, 10, 20));
    ASSERT_TRUE(showsOnceRetried(hallCard, {"Welcome", "Breakfast"}, at(7, 10, 20)));
    EXPECT_EQ(cardTexts(doorCard), QStringList{"Door"});
    const int drillFrames = framesWith(doorCard, "Fire drill");

    // A restart during an alert keeps it and ends it on time, with the
    // hall's line down when it ends.
    a = request("POST", "/alerts", R"({"all":true,"text":"Storm","seconds":1200})");
    ASSERT_EQ(a.status, 201) << a.body.constData();
    ASSERT_TRUE(shows(hallCard, {"Storm"}) && shows(doorCard, {"Storm"}));
    stop();
    start(at(7, 20));
    idle(500);
    EXPECT_EQ(cardTexts(hallCard), QStringList{"Storm"});
    EXPECT_EQ(cardTexts(doorCard), QStringList{"Storm"});
    EXPECT_EQ(request("GET", "/alerts").array().size(), 1);
    hallLine.cut();
    clock->set(at(7, 30, 20));
    ASSERT_TRUE(shows(doorCard, {"Door"}));
    hallLine.mend();
    clock->set(at(7, 30, 40));
    ASSERT_TRUE(showsOnceRetried(hallCard, {"Welcome", "Breakfast"}, at(7, 30, 40)));

    // An alert that ends while the service is away is never shown again.
    a = request("POST", "/alerts", R"({"screens":[)" + QByteArray::number(door) + R"(],"text":"Flood","seconds":600})");
    ASSERT_EQ(a.status, 201) << a.body.constData();
    ASSERT_TRUE(shows(doorCard, {"Flood"}));
    stop();
    const int floodFrames = framesWith(doorCard, "Flood");
    start(at(8, 0));
    ASSERT_TRUE(shows(doorCard, {"Door"}));
    EXPECT_EQ(request("GET", "/alerts").array().size(), 0);

    // The 10:30 boundary while the hall's line is down.
    hallLine.cut();
    clock->set(at(10, 30));
    idle(500);
    EXPECT_EQ(cardTexts(hallCard), (QStringList{"Welcome", "Breakfast"}));
    hallLine.mend();
    clock->set(at(10, 30, 15));
    ASSERT_TRUE(showsOnceRetried(hallCard, {"Welcome"}, at(10, 30, 15)));
    idle(1000);
    EXPECT_EQ(framesWith(doorCard, "Fire drill"), drillFrames);
    EXPECT_EQ(framesWith(doorCard, "Flood"), floodFrames);
    EXPECT_EQ(cardTexts(doorCard), QStringList{"Door"});
    stop();
}

}  // namespace
}  // namespace lumivex::test
