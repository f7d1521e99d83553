// Sending to several virtual cards at once: screens on their own links run
// together, screens on one link take turns, a faulty card fails alone, the
// ledger holds what was acknowledged and a stop switches every dark screen
// back on.

#include "fleet/ScreensSender.h"
#include "words/FleetTexts.h"
#include "words/Messages.h"
#include "tests/support/Frames.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMap>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace lumivex;
using namespace std::chrono_literals;

namespace {

// Why a screen failed, as the window and send-screens say it.
QString errorOf(const ScreenResult& r) { return screenSendFailureText(r.failure); }

// `count` one-block text programs numbered from 0.
QList<CompiledProgram> programs(int count) {
    QList<CompiledProgram> out;
    for (int i = 0; i < count; ++i) {
        out.append({i + 1, test::textBlocks(1, i)});
    }
    return out;
}

class Fleet : public ::testing::Test {
protected:
    Fleet() : sender(ts.store(), PortNames({}, {})) {
        messages::setLanguage(3);  // reasons in English
        sender.setTiming({50ms, 700ms, 700ms});
        QObject::connect(&sender, &ScreensSender::screenStarted,
                         [this](qint64 s, const QString&) { events << QStringLiteral("start %1").arg(s); });
        QObject::connect(&sender, &ScreensSender::screenFinished, [this](const ScreenResult& r) {
            results[r.screen] = r;
            events << QStringLiteral("end %1").arg(r.screen);
        });
    }

    ScreenJob job(qint64 screen, const QString& port, int count = 2) {
        ScreenJob j;
        j.screen = screen;
        j.port = port;
        j.programs = programs(count);
        return j;
    }

    bool run(const QList<ScreenJob>& jobs) {
        QEventLoop loop;
        bool ok = false;
        auto c = QObject::connect(&sender, &ScreensSender::finished, [&](bool allOk) {
            ok = allOk;
            loop.quit();
        });
        sender.start(jobs);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(c);
        return ok;
    }

    static QStringList lettersWhenSettled(const test::VirtualCard& card, int count) {
        (void)QTest::qWaitFor([&] { return card.receivedLetters().size() >= count; }, 3000);
        return card.receivedLetters();
    }

    QList<int> ledgerNumbers(qint64 screen) {
        QList<int> out;
        for (const LedgerEntry& e : ledger::entries(ts.store(), screen)) {
            out.append(e.number);
        }
        return out;
    }

    test::TestStore ts;
    ScreensSender sender;
    QStringList events;
    QMap<qint64, ScreenResult> results;
};

}  // namespace

TEST_F(Fleet, ScreensOnOwnLinksRunTogetherAndScreensOnOneLinkTakeTurns) {
    test::VirtualCard c1, c2, c3;
    const QString p1 = c1.startTcp(), p2 = c2.startTcp(), p3 = c3.startTcp();
    ASSERT_FALSE(p1.isEmpty() || p2.isEmpty() || p3.isEmpty());
    const qint64 a = ts.addScreen("A"), b = ts.addScreen("B"), c = ts.addScreen("C"), d = ts.addScreen("D");

    EXPECT_TRUE(run({job(a, p1), job(b, p2), job(c, p3), job(d, p3, 3)}));

    // Three links start at once; the fourth screen waits for the third.
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events.mid(0, 3), (QStringList{QString("start %1").arg(a), QString("start %1").arg(b),
                                             QString("start %1").arg(c)}));
    EXPECT_LT(events.indexOf(QString("end %1").arg(c)), events.indexOf(QString("start %1").arg(d)));
    EXPECT_EQ(lettersWhenSettled(c1, 4), (QStringList{"K2", "A", "A", "K1"}));
    EXPECT_EQ(lettersWhenSettled(c2, 4), (QStringList{"K2", "A", "A", "K1"}));
    EXPECT_EQ(lettersWhenSettled(c3, 9), (QStringList{"K2", "A", "A", "K1", "K2", "A", "A", "A", "K1"}));
    for (qint64 s : {a, b, c}) {
        EXPECT_TRUE(results[s].ok()) << errorOf(results[s]).toStdString();
        EXPECT_EQ(results[s].blocks, 2);
        EXPECT_EQ(results[s].acknowledged, 2);
        EXPECT_EQ(ledgerNumbers(s), (QList<int>{0, 1}));
    }
    EXPECT_EQ(results[d].acknowledged, 3);
    EXPECT_EQ(ledgerNumbers(d), (QList<int>{0, 1, 2}));
    const QList<LedgerEntry> entries = ledger::entries(ts.store(), a);
    EXPECT_EQ(entries[1].hash, blockHash(transferBlock(programs(2)[1].stream, 0)));
}

// A card killed in the middle, one that answers too late, one that never
// answers a block and one whose second block goes unanswered: each fails
// alone with its reason, the good one finishes, and each ledger holds only
// the blocks its card acknowledged.
TEST_F(Fleet, EachFaultyCardFailsAloneAndItsLedgerHoldsWhatWasAcknowledged) {
    test::VirtualCard good, killed, late, silent, dropping;
    const QString pGood = good.startTcp(), pKilled = killed.startTcp({"--ack-delay", "300"}),
                  pLate = late.startTcp({"--ack-delay", "1500"}), pSilent = silent.startTcp({"--silent", "A"}),
                  pDrop = dropping.startTcp({"--drop-ack", "2"});
    const qint64 g = ts.addScreen("G"), k = ts.addScreen("K"), l = ts.addScreen("L"), s = ts.addScreen("S"),
                 dr = ts.addScreen("D");
    // The killed card goes away once its first block is acknowledged; its
    // screen's next blocks are slowed so the kill lands in the middle.
    QObject::connect(&sender, &ScreensSender::screenProgress, [&](qint64 screen, int done, int) {
        if (screen == k && done == 1) {
            killed.kill();
        }
    });

    EXPECT_FALSE(run({job(g, pGood, 3), job(k, pKilled, 3), job(l, pLate, 3), job(s, pSilent, 3), job(dr, pDrop, 3)}));

    EXPECT_TRUE(results[g].ok());
    EXPECT_EQ(results[g].acknowledged, 3);
    EXPECT_EQ(ledgerNumbers(g), (QList<int>{0, 1, 2}));
    struct Expect {
        qint64 screen;
        int acknowledged;
        const char* reason;
    };
    for (const Expect& e : {Expect{k, 1, "closed the connection"}, Expect{l, 0, "not acknowledged"}, Expect{s, 0, "not acknowledged"},
                            Expect{dr, 1, "not acknowledged"}}) {
        const ScreenResult& r = results[e.screen];
        SCOPED_TRACE(e.screen);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.acknowledged, e.acknowledged);
        EXPECT_EQ(r.failed, 3 - e.acknowledged);
        EXPECT_TRUE(errorOf(r).contains(e.reason)) << errorOf(r).toStdString();
        QList<int> expected;
        for (int n = 0; n < e.acknowledged; ++n) {
            expected.append(n);
        }
        EXPECT_EQ(ledgerNumbers(e.screen), expected);
    }
    // Every card still there was switched on again after its failure.
    for (test::VirtualCard* card : {&good, &late, &silent, &dropping}) {
        (void)QTest::qWaitFor([&] { return card->receivedLetters().contains("K1"); }, 3000);
        EXPECT_EQ(card->receivedLetters().last(), QString("K1"));
    }
}

TEST_F(Fleet, StopSwitchesBackOnEveryScreenSwitchedOffAndSendsNoMore) {
    test::VirtualCard c1, c2;
    const QString p1 = c1.startTcp(), p2 = c2.startTcp();
    const qint64 a = ts.addScreen("A"), b = ts.addScreen("B"), waiting = ts.addScreen("W");
    sender.setTiming({5s, 700ms, 700ms});
    QEventLoop loop;
    QObject::connect(&sender, &ScreensSender::finished, &loop, &QEventLoop::quit);
    sender.start({job(a, p1), job(b, p2), job(waiting, p2)});
    // Both screens are dark and waiting for the pause to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c1.receivedLetters() == QStringList{"K2"} &&
                                             c2.receivedLetters() == QStringList{"K2"}; }, 5000));
    sender.stop();
    EXPECT_FALSE(sender.running());
    EXPECT_EQ(lettersWhenSettled(c1, 2), (QStringList{"K2", "K1"}));
    EXPECT_EQ(lettersWhenSettled(c2, 2), (QStringList{"K2", "K1"}));
    ASSERT_EQ(results.size(), 3);
    for (const ScreenResult& r : results) {
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.acknowledged, 0);
        EXPECT_EQ(r.failed, 2);
    }
    QTest::qWait(100);
    EXPECT_EQ(c2.receivedLetters().size(), 2);  // the waiting screen never started
}

TEST_F(Fleet, ALinkThatDoesNotOpenFailsItsScreensOnly) {
    test::VirtualCard c1;
    const QString p1 = c1.startTcp();
    const qint64 a = ts.addScreen("A"), b = ts.addScreen("B");
    EXPECT_FALSE(run({job(a, p1), job(b, "/dev/lumivex-no-such-port")}));
    EXPECT_TRUE(results[a].ok());
    EXPECT_TRUE(errorOf(results[b]).contains("/dev/lumivex-no-such-port")) << errorOf(results[b]).toStdString();
    EXPECT_EQ(results[b].failed, 2);
    EXPECT_FALSE(ledger::known(ts.store(), b));
}
