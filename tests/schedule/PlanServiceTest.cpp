// lumivexd answers GET /screens/{id}/plan as lumivex-cli plan does.

#include "schedule/ScheduleTables.h"
#include "tests/schedule/LocalZone.h"
#include "tests/service/ServiceFixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Wall times in this test are Berlin times, so the range below takes in 2027-03-28, the day
// Berlin's clock jumps from 02:00 to 03:00.
class PlanService : public ServiceFixture {
protected:
    // The service inherits the zone.
    LocalZone zone{"Europe/Berlin"};
};

TEST_F(PlanService, AnswersThePlanAtATimeAndItsChanges) {
    const qint64 always = data.addProgram(screen, QStringLiteral("welcome"), 0, 1);
    const qint64 night = data.addProgram(screen, QStringLiteral("night"), 1, 1);
    Schedule saturday;
    // 0x20 is the single day bit the window starts on; the expected changes below put that day at
    // 2027-03-27, a Saturday.
    saturday.days = 0x20;
    saturday.from = 22 * 60;
    // Ending at 02:30 makes the window cross midnight into 2027-03-28, so its end is a wall time
    // that never shows on that day.
    saturday.to = 2 * 60 + 30;
    saturday.exclusive = true;
    schedules::set(data.store(), night, saturday);
    startService();
    const QByteArray path = "/screens/" + QByteArray::number(screen) + "/plan";

    // The space in the wall time is sent URL-encoded as %20. At 23:00 the exclusive night window
    // holds, so welcome is silenced and only night is listed.
    HttpAnswer a = service.get(path + "?at=2027-03-27%2023:00");
    ASSERT_EQ(a.status, 200) << a.body.constData();
    EXPECT_EQ(a.json().value("programs").toArray(), QJsonArray{night});
    EXPECT_EQ(a.json().value("at").toString(), "2027-03-27 23:00");
    // 03:00 is the first minute the clock shows after the skipped 02:30, so the window is already
    // over and welcome plays alone.
    a = service.get(path + "?at=2027-03-28%2003:00");
    EXPECT_EQ(a.json().value("programs").toArray(), QJsonArray{always});

    // The night ends in the hour the clock skips: at 03:00 summer time.
    a = service.get(path + "?from=2027-03-27%2000:00&to=2027-03-29%2000:00");
    ASSERT_EQ(a.status, 200) << a.body.constData();
    const QJsonArray changes = a.json().value("changes").toArray();
    // At one instant the stops come before the starts, which is why -always precedes +night and
    // -night precedes +always.
    const QStringList expected{"2027-03-27 22:00 -" + QString::number(always),
                               "2027-03-27 22:00 +" + QString::number(night),
                               "2027-03-28 03:00 -" + QString::number(night),
                               "2027-03-28 03:00 +" + QString::number(always)};
    QStringList got;
    for (const QJsonValue& c : changes) {
        got << c["at"].toString() + " " + c["change"].toString();
    }
    EXPECT_EQ(got, expected);

    // An unreadable time gives 400, and so does a range whose from lies after its to; an id nine
    // past the only screen gives 404.
    EXPECT_EQ(service.get(path + "?at=soon").status, 400);
    EXPECT_EQ(service.get(path + "?from=2027-03-29%2000:00&to=2027-03-27%2000:00").status, 400);
    EXPECT_EQ(service.get("/screens/" + QByteArray::number(screen + 9) + "/plan").status, 404);
    // Without a time: now, on the service's clock.
    EXPECT_EQ(service.get(path).status, 200);
}

}  // namespace
}  // namespace lumivex::test
