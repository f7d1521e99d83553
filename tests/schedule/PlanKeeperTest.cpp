// Keeping cards at their plan and alerts on them, against cards that keep
// what they were sent, on a clock the test moves.

#include "schedule/PlanKeeper.h"
#include "tests/schedule/LocalZone.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace lumivex {
namespace {

using test::LocalZone;

// Cards that hold program numbers, with a ledger that is exactly what they
// hold; a card whose link is down refuses everything.
class FakeCards : public CardOperations {
public:
    struct Held {
        qint64 id = -1;  // a program, or -alert id
        int version = 0;
        bool operator==(const Held&) const = default;
    };

    CardDifference difference(qint64 screen, const QList<qint64>& programs) override {
        CardDifference d;
        d.known = !unknown.contains(screen);
        const QMap<int, Held>& card = cards[screen];
        QSet<int> wanted;
        for (const qint64 id : programs) {
            const PlanProgram& p = program(screen, id);
            bool same = true;
            for (int n = p.item; n < p.item + p.frame; ++n) {
                wanted.insert(n);
                same = same && card.value(n) == Held{id, versions.value(id)};
            }
            if (!same) {
                d.toSend.append(id);
            }
        }
        for (auto it = card.cbegin(); it != card.cend(); ++it) {
            if (!wanted.contains(it.key())) {
                d.toDelete.append(it.key());
            }
        }
        return d;
    }
    void send(qint64 screen, const QList<qint64>& ids, Done done) override {
        if (down.contains(screen)) {
            return finish(done, false);
        }
        for (const qint64 id : ids) {
            const PlanProgram& p = program(screen, id);
            for (int n = p.item; n < p.item + p.frame; ++n) {
                cards[screen][n] = Held{id, versions.value(id)};
                ++frames;
            }
        }
        unknown.remove(screen);
        finish(done, true);
    }
    void remove(qint64 screen, const QList<int>& numbers, Done done) override {
        if (down.contains(screen)) {
            return finish(done, false);
        }
        for (const int n : numbers) {
            cards[screen].remove(n);
        }
        ++frames;
        finish(done, true);
    }
    void clear(qint64 screen, Done done) override {
        if (down.contains(screen)) {
            return finish(done, false);
        }
        cards[screen].clear();
        unknown.remove(screen);
        ++frames;
        finish(done, true);
    }
    void showAlert(qint64 screen, const AlertRow& alert, Done done) override {
        if (down.contains(screen)) {
            return finish(done, false);
        }
        cards[screen][0] = Held{-alert.id, 0};
        ++frames;
        finish(done, true);
    }

    // A card answers at once, or (slow) when the test lets it.
    void finish(const Done& done, bool ok) {
        if (slow) {
            pending.append([done, ok] { done(ok); });
        } else {
            done(ok);
        }
    }
    void answerAll() {
        while (!pending.isEmpty()) {
            pending.takeFirst()();
        }
    }

    // The program ids a card holds, in number order; an alert as -id.
    QList<qint64> holds(qint64 screen) const {
        QList<qint64> ids;
        for (const Held& h : cards.value(screen)) {
            if (!ids.contains(h.id)) {
                ids.append(h.id);
            }
        }
        return ids;
    }

    const PlanProgram& program(qint64 screen, qint64 id) const {
        for (const PlanProgram& p : plans[screen]) {
            if (p.id == id) {
                return p;
            }
        }
        static const PlanProgram none;
        return none;
    }

    QHash<qint64, QList<PlanProgram>> plans;
    QHash<qint64, int> versions;
    QHash<qint64, QMap<int, Held>> cards;
    QSet<qint64> down;
    QSet<qint64> unknown;
    qint64 frames = 0;
    bool slow = false;
    QList<std::function<void()>> pending;
};

Schedule window(int days, int from, int to, bool exclusive = false) {
    Schedule s;
    s.days = days;
    s.from = from;
    s.to = to;
    s.exclusive = exclusive;
    return s;
}

class PlanKeeperTest : public ::testing::Test {
protected:
    PlanKeeperTest() : zone("Europe/Berlin") {
        Schedule quarter;
        quarter.firstDay = QDate(2027, 1, 1);
        quarter.lastDay = QDate(2027, 3, 31);
        cards.plans[1] = {{10, 0, std::nullopt, 1}, {11, 1, window(0x1f, 7 * 60, 10 * 60 + 30), 2},
                          {12, 3, window(0x60, 22 * 60, 2 * 60 + 30, true), 1}};
        cards.plans[2] = {{20, 0, quarter, 1}, {21, 1, window(0x7f, 12 * 60, 13 * 60, true), 1},
                          {22, 2, window(0x2a, 23 * 60, 60), 3}};
        cards.unknown = {1, 2};
        // Something old on the card of screen 2 that no plan holds.
        cards.cards[2][9] = {99, 0};
    }

    PlanKeeper keeper() {
        return PlanKeeper([this] { return now; }, [this](qint64 s) { return cards.plans.value(s); }, cards);
    }
    // Each card holds exactly its plan of now.
    bool atPlan(qint64 screen) const { return cards.holds(screen) == playingAt(cards.plans.value(screen), now); }

    LocalZone zone;
    FakeCards cards;
    qint64 now = QDateTime(QDate(2027, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
};

// A year of boundaries, both clock changes included: after each step every
// card equals its plan.
TEST_F(PlanKeeperTest, AYearOfBoundaries) {
    PlanKeeper k = keeper();
    k.setScreens({1, 2});
    ASSERT_TRUE(atPlan(1) && atPlan(2));
    const qint64 end = QDateTime(QDate(2028, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    int steps = 0;
    int mismatches = 0;
    while (now < end) {
        now = k.step();
        k.step();
        mismatches += (atPlan(1) ? 0 : 1) + (atPlan(2) ? 0 : 1);
        ++steps;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(steps, 1000);
    RecordProperty("steps", steps);
    RecordProperty("frames", int(cards.frames));
}

TEST_F(PlanKeeperTest, LinkDownAtABoundaryCatchesUpAndEditedProgramsGoAgain) {
    PlanKeeper k = keeper();
    k.setScreens({1, 2});
    now = QDateTime(QDate(2027, 1, 4), QTime(6, 0)).toSecsSinceEpoch();
    now = k.step();  // 07:00 Monday: the menu starts
    ASSERT_EQ(now, QDateTime(QDate(2027, 1, 4), QTime(7, 0)).toSecsSinceEpoch());
    cards.down = {1};
    const qint64 retry = k.step();
    EXPECT_FALSE(atPlan(1));
    EXPECT_TRUE(atPlan(2));
    EXPECT_EQ(retry, now + 10);
    cards.down.clear();
    now = retry;
    k.step();
    EXPECT_TRUE(atPlan(1));

    // An edited program is sent again; an unchanged card gets nothing.
    const qint64 frames = cards.frames;
    k.bringToPlan(1);
    EXPECT_EQ(cards.frames, frames);
    cards.versions[11] = 2;
    k.bringToPlan(1);
    EXPECT_EQ(cards.frames, frames + 2);  // the menu's two numbers
    EXPECT_EQ(cards.cards[1][2], (FakeCards::Held{11, 2}));
}

TEST_F(PlanKeeperTest, AlertsCoverCardsAndRestoreThePlanOfTheirEnd) {
    QList<qint64> ended;
    PlanKeeper k = keeper();
    k.alertEnded = [&](qint64 id) { ended.append(id); };
    k.setScreens({1, 2});
    now = QDateTime(QDate(2027, 1, 4), QTime(6, 50)).toSecsSinceEpoch();
    k.step();
    AlertRow alert{5, {1, 2}, QStringLiteral("Evacuate"), now, now + 20 * 60, false};
    ASSERT_TRUE(k.startAlert(alert));
    EXPECT_EQ(cards.holds(1), QList<qint64>{-5});
    EXPECT_EQ(cards.holds(2), QList<qint64>{-5});
    // Looked at again while the alert runs (an edited program, the
    // periodic look): the card keeps it, nothing is cleared or sent.
    const qint64 framesUnderAlert = cards.frames;
    k.bringToPlan(1);
    k.bringToPlan(2);
    EXPECT_EQ(cards.frames, framesUnderAlert);
    // The 07:00 boundary passes under the alert: the card keeps the alert.
    now = k.step();
    EXPECT_EQ(now, QDateTime(QDate(2027, 1, 4), QTime(7, 0)).toSecsSinceEpoch());
    k.step();
    EXPECT_EQ(cards.holds(1), QList<qint64>{-5});
    // The alert ends: each card is exactly at the plan of 07:10.
    now = k.step();
    EXPECT_EQ(now, alert.ends);
    k.step();
    EXPECT_EQ(ended, QList<qint64>{5});
    EXPECT_TRUE(atPlan(1) && atPlan(2));
    EXPECT_TRUE(cards.holds(1).contains(11));
    EXPECT_FALSE(k.startAlert({6, {1}, QStringLiteral("late"), now - 60, now, false}));

    // Removed before its time, with the link of one card down meanwhile.
    ASSERT_TRUE(k.startAlert({7, {1, 2}, QStringLiteral("Storm"), now, now + 3600, false}));
    cards.down = {2};
    EXPECT_TRUE(k.endAlert(7));
    EXPECT_TRUE(atPlan(1));
    EXPECT_EQ(cards.holds(2), QList<qint64>{-7});
    cards.down.clear();
    now += 10;
    k.step();
    EXPECT_TRUE(atPlan(2));
    EXPECT_FALSE(k.endAlert(7));
}

// A boundary passes while a card is still taking the last change: it
// follows once the card has answered.
TEST_F(PlanKeeperTest, ABoundaryDuringATransferIsCaughtUp) {
    PlanKeeper k = keeper();
    k.setScreens({1, 2});
    cards.slow = true;
    now = QDateTime(QDate(2027, 1, 4), QTime(6, 59)).toSecsSinceEpoch();
    cards.versions[10] = 5;  // edited: it goes again
    k.bringToPlan(1);        // still under way at 07:00
    EXPECT_EQ(k.shown(1), std::nullopt);
    now += 60;
    k.step();
    cards.answerAll();  // the first change ends, then the one of 07:00 runs
    cards.answerAll();
    EXPECT_TRUE(atPlan(1));
    EXPECT_EQ(k.shown(1), playingAt(cards.plans[1], now));
}

// The service stops during alerts: one ends while it is away, one goes on.
TEST_F(PlanKeeperTest, AlertsResumeAfterARestart) {
    QList<AlertRow> stored;
    {
        PlanKeeper k = keeper();
        k.setScreens({1, 2});
        ASSERT_TRUE(k.startAlert({1, {1}, QStringLiteral("short"), now, now + 600, false}));
        ASSERT_TRUE(k.startAlert({2, {2}, QStringLiteral("long"), now, now + 7200, false}));
        stored = k.runningAlerts();
    }
    now += 1200;  // back 20 minutes later
    QList<qint64> ended;
    PlanKeeper k = keeper();
    k.alertEnded = [&](qint64 id) { ended.append(id); };
    k.resumeAlerts(stored);
    k.setScreens({1, 2});
    EXPECT_EQ(ended, QList<qint64>{1});
    EXPECT_TRUE(atPlan(1));
    EXPECT_EQ(cards.holds(2), QList<qint64>{-2});
    now += 6000;
    now = k.step();
    k.step();
    EXPECT_EQ(ended, (QList<qint64>{1, 2}));
    EXPECT_TRUE(atPlan(2));
}

}  // namespace
}  // namespace lumivex
