// The health of signs: the rules of polling, the parameters compared, and
// the poller against virtual cards.

#include "control/SignSession.h"
#include "live/HealthPoller.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Start time for the tracker steps and the poller's manual clock.
const QDateTime kStart(QDate(2026, 3, 7), QTime(8, 0));

// Steps a tracker through answers and misses 30 s apart. A miss before any answer leaves Unknown;
// the first answer makes it Online and asks for the clock. The answer at 120 resets the miss
// count, so only two misses in a row (150, 180) make it Offline. The clock is set again on return,
// then only once kClockSetIntervalSecs have passed since the last set.
TEST(ScreenHealth, TwoMissedPollsMakeASignOfflineAndItsReturnSetsTheClock) {
    HealthTracker t(4);
    const struct {
        bool answers;
        qint64 atSecs;
        HealthState state;
        bool changed;
        bool setClock;
    } steps[] = {
        {false, 0, HealthState::Unknown, false, false},  // asked once: not yet known
        {true, 30, HealthState::Online, true, true},     // first answer: the clock is set
        {true, 60, HealthState::Online, false, false},
        {false, 90, HealthState::Online, false, false},  // one miss is not offline
        {true, 120, HealthState::Online, false, false},
        {false, 150, HealthState::Online, false, false},
        {false, 180, HealthState::Offline, true, false},
        {false, 210, HealthState::Offline, false, false},
        {true, 240, HealthState::Online, true, true},    // back online
        {true, 240 + kClockSetIntervalSecs - 1, HealthState::Online, false, false},
        {true, 240 + kClockSetIntervalSecs, HealthState::Online, false, true},  // a day since
    };
    for (const auto& s : steps) {
        const QDateTime at = kStart.addSecs(s.atSecs);
        // missed() takes no time; only answers carry one, with the firmware text.
        const HealthTracker::Outcome o = s.answers ? t.answered(at, {}, QStringLiteral("2.1.05")) : t.missed();
        // Telling the tracker the clock was set restarts the interval, counted from at.
        if (o.setClock) {
            t.clockWasSet(at);
        }
        EXPECT_EQ(t.health().state, s.state) << s.atSecs;
        EXPECT_EQ(o.changed, s.changed) << s.atSecs;
        EXPECT_EQ(o.setClock, s.setClock) << s.atSecs;
    }
    // lastAnswer is the time of the last answer, here the final step.
    EXPECT_EQ(t.health().lastAnswer, kStart.addSecs(240 + kClockSetIntervalSecs));
}

// Compares a store row with the parameters read back from the card and the speed levels; only
// differing values are listed, each with the store's value then the card's.
TEST(ScreenHealth, EachParameterDifferenceIsNamed) {
    CardRow row;
    row.width = 128;
    row.height = 32;
    row.scanmode = 0;
    row.oe = 1;
    row.dspeed = 1;
    row.dtime = 1;
    row.lspeed = 1;
    row.bdspeed1 = 5;
    row.bdspeed2 = 3;
    ScreenParamsReadBack card;
    card.width = 128;
    card.height = 32;
    card.scanIndex = 0;
    card.oeIndex = 1;
    SpeedLevels speeds;  // 1, 1, 1, 5, 3
    EXPECT_TRUE(parameterDifferences(row, card, speeds).isEmpty());
    card.width = 64;
    card.scanIndex = 2;
    card.oeIndex = 0;
    // Level 4 is compared with bdspeed2 (3) and named line speed.
    speeds.levels[4] = 9;
    const QList<ParameterDifference> d = parameterDifferences(row, card, speeds);
    // Differences come in the order width, scan mode, OE, line speed.
    EXPECT_EQ(d, (QList<ParameterDifference>{{QStringLiteral("width"), 128, 64},
                                             {QStringLiteral("scan mode"), 0, 2},
                                             {QStringLiteral("OE"), 1, 0},
                                             {QStringLiteral("line speed"), 3, 9}}));
    EXPECT_EQ(d[0].text(), QStringLiteral("width: 128 in the store, 64 on the card"));
    // Without the speed levels only the screen's parameters are compared.
    EXPECT_EQ(parameterDifferences(row, card, std::nullopt).size(), 3);
}

// State goes out in lower case, last_answer as UTC ISO time with milliseconds and a Z,
// last_transfer as null when never set; fromJson rejects an object holding only the screen.
TEST(ScreenHealth, JsonCarriesTheFieldsOfTheStatusLine) {
    ScreenHealth h;
    h.screen = 7;
    h.state = HealthState::Offline;
    h.differences = {{QStringLiteral("height"), 32, 16}};
    // The 250 ms checks that milliseconds survive the round trip.
    h.lastAnswer = QDateTime(QDate(2026, 3, 7), QTime(8, 0, 1, 250)).toUTC();
    const QJsonObject o = h.toJson();
    EXPECT_EQ(o.value(QStringLiteral("screen")).toInt(), 7);
    EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("offline"));
    EXPECT_EQ(o.value(QStringLiteral("last_answer")).toString(), QStringLiteral("2026-03-07T08:00:01.250Z"));
    EXPECT_TRUE(o.value(QStringLiteral("last_transfer")).isNull());
    const std::optional<ScreenHealth> back = ScreenHealth::fromJson(o);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->state, h.state);
    EXPECT_EQ(back->differences, h.differences);
    EXPECT_EQ(back->lastAnswer, h.lastAnswer);
    EXPECT_FALSE(ScreenHealth::fromJson(QJsonObject{{QStringLiteral("screen"), 1}}));
}

// Signs on virtual cards over TCP.
class Poller : public ::testing::Test {
protected:
    // Sets the stored parameters to what a virtual card reports by default, so the only difference
    // a test sees is the one its card's options make; the answer timeout of 300 lets silent cards
    // be given up on within the test.
    void SetUp() override {
        CardRow row = *screens::byId(ts.store(), screen);
        row.width = 64;
        row.height = 32;
        row.oe = 1;
        row.scanmode = 0;
        row.dspeed = row.dtime = row.lspeed = 1;
        row.bdspeed1 = 5;
        row.bdspeed2 = 3;
        screens::updateParameters(ts.store(), row);
        poller.setAnswerTimeout(300);
    }
    // Starts a virtual card on TCP and opens a session to it. The fixture owns sessions through
    // unique_ptr, so the returned reference stays valid as more are added and can be handed to the
    // poller.
    SignSession& open(VirtualCard& card, const QStringList& options = {}) {
        const QString endpoint = card.startTcp(options);
        auto session = std::make_unique<SignSession>();
        EndpointRefusal error;
        EXPECT_TRUE(session->open(*parseEndpoint(endpoint, &error), 115200, &error)) << error.text.toStdString();
        sessions.push_back(std::move(session));
        return *sessions.back();
    }
    // The spy exists before pollOnce so a round that finishes at once is still counted; otherwise
    // it waits up to ten seconds.
    void round() {
        QSignalSpy done(&poller, &HealthPoller::roundFinished);
        poller.pollOnce();
        ASSERT_TRUE(done.count() > 0 || done.wait(10000));
    }
    // Dereferences health(id): the poller must hold health for the screen.
    HealthState state(qint64 id) { return poller.health(id)->state; }

    TestStore ts;
    qint64 screen = ts.addScreen(QStringLiteral("s"), 64, 32);
    qint64 other = ts.addScreen(QStringLiteral("t"), 64, 32);
    ManualClock clock{kStart};
    // Declared after ts and clock, so both exist when the poller is built.
    HealthPoller poller{ts.store(), clock};
    std::vector<std::unique_ptr<SignSession>> sessions;
};

// The card reports width 128 against the store's 64: Online with that one difference, the firmware
// text, and lastAnswer at kStart since the manual clock never moves. The second round asks again
// but sends no H, the clock having been set within the interval.
TEST_F(Poller, AnsweringCardIsOnlineWithItsDifferencesAndGetsTheHostsClock) {
    VirtualCard card;
    SignSession& session = open(card, {QStringLiteral("--width"), QStringLiteral("128")});
    poller.setTargets({{screen, &session}});
    round();
    const ScreenHealth h = *poller.health(screen);
    EXPECT_EQ(h.state, HealthState::Online);
    EXPECT_EQ(h.differences, (QList<ParameterDifference>{{QStringLiteral("width"), 64, 128}}));
    EXPECT_EQ(h.firmware, QStringLiteral("2.1.05"));
    EXPECT_EQ(h.lastAnswer, kStart);
    round();
    // Asked twice, the clock set once.
    const QStringList expected{"g", "m", "H", "g", "m"};
    (void)QTest::qWaitFor([&] { return card.receivedLetters() == expected; }, 5000);
    EXPECT_EQ(card.receivedLetters(), expected);
}

// The quiet card ignores g and m: Unknown after one round, Offline with no answer time after two,
// while the neighbour is Online from the first round. Two changes only, since staying Unknown is
// none.
TEST_F(Poller, SilentSignGoesOfflineAfterTwoPollsWhileItsNeighbourStaysOnline) {
    VirtualCard quiet;
    VirtualCard fine;
    SignSession& quietSession = open(quiet, {QStringLiteral("--silent"), QStringLiteral("gm")});
    SignSession& fineSession = open(fine);
    poller.setTargets({{screen, &quietSession}, {other, &fineSession}});
    QSignalSpy changes(&poller, &HealthPoller::healthChanged);
    round();
    EXPECT_EQ(state(screen), HealthState::Unknown);
    EXPECT_EQ(state(other), HealthState::Online);
    round();
    EXPECT_EQ(state(screen), HealthState::Offline);
    EXPECT_EQ(state(other), HealthState::Online);
    EXPECT_FALSE(poller.health(screen)->lastAnswer.isValid());
    ASSERT_EQ(changes.count(), 2);  // the neighbour online, the silent one offline
}

// A killed card and a session never opened both go Offline after two rounds; a new card on the
// same port lets the link open again, and its return sets the clock a second time.
TEST_F(Poller, PulledSignIsOfflineAndBackOnlineWithItsClockSetWhenItReturns) {
    VirtualCard card;
    const QString endpoint = card.startTcp();
    SignSession session;
    ASSERT_TRUE(session.open(*parseEndpoint(endpoint), 115200));
    SignSession never;  // a link that was never opened
    poller.setTargets({{screen, &session}, {other, &never}});
    QSignalSpy clocks(&poller, &HealthPoller::clockSet);
    round();
    EXPECT_EQ(state(screen), HealthState::Online);
    card.kill();
    round();
    round();
    EXPECT_EQ(state(screen), HealthState::Offline);
    EXPECT_EQ(state(other), HealthState::Offline);
    // The same device server comes back: the link opens again and the card
    // gets the host's clock once more.
    VirtualCard again;
    // The port is read from the endpoint URL so the new card listens where the session points.
    const quint16 port = quint16(QUrl(endpoint).port());
    ASSERT_FALSE(again.startWith({QStringLiteral("--tcp"), QString::number(port), QStringLiteral("--log"), again.logPath()})
                     .isEmpty());
    round();
    EXPECT_EQ(state(screen), HealthState::Online);
    EXPECT_EQ(clocks.count(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.receivedLetters().contains(QStringLiteral("H")); }, 5000));
}

}  // namespace
}  // namespace lumivex::test
