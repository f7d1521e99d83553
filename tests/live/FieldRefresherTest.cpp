// The refresher hands on exactly the programs whose fields changed.

#include "fleet/Ledger.h"
#include "live/FieldRefresher.h"
#include "tests/content/ContentSupport.h"

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Fixture with two 128×32 screens, a manual clock set to 12:00:10 and a refresher whose handed-on
// updates collect in handed.
class Refresher : public ::testing::Test {
protected:
    // Stores a text program under the given screen and number and returns its id, the value pass()
    // reports.
    qint64 program(qint64 screen, int number, const QString& text) {
        return addTextItem(ts, screen, number, saveDocument(*Document::textProgram(text, 0, 0)));
    }
    void set(const QString& name, const QString& value, std::optional<qint64> ttl = std::nullopt) {
        vars::setValue(ts.store(), name, value, ttl, clock.now().toMSecsSinceEpoch());
    }
    // The programs of one pass, in order.
    QList<qint64> pass() {
        QList<qint64> ids;
        for (const FieldUpdate& u : refresher.check()) {
            ids.append(u.program);
        }
        return ids;
    }
    static QString shown(const FieldUpdate& u) {
        // The frame's length less the 33 bytes around the text.
        const int length = quint8(u.blocks[2]) << 8 | quint8(u.blocks[3]);
        // The text starts at offset 30; for example "--C" gives a 36-byte frame, so 36 - 33 = 3
        // characters are read.
        return QString::fromLatin1(u.blocks.mid(30, length - 33));
    }

    TestStore ts;
    qint64 a = ts.addScreen(QStringLiteral("a"), 128, 32);
    qint64 b = ts.addScreen(QStringLiteral("b"), 128, 32);
    ManualClock clock{QDateTime(QDate(2026, 3, 7), QTime(12, 0, 10))};
    QList<FieldUpdate> handed;
    FieldRefresher refresher{ts.store(), clock, [this](const QList<FieldUpdate>& u) { handed += u; }};
};

TEST_F(Refresher, OnlyProgramsOfAChangedValueAreHandedOnAndARepeatSendsNothing) {
    const qint64 temp = program(a, 1, QStringLiteral("{var:temp|--}C"));
    const qint64 queue = program(b, 4, QStringLiteral("No. {var:queue}"));
    program(a, 2, QStringLiteral("plain"));
    // The plain program holds no field and is never handed on.
    EXPECT_EQ(pass(), (QList<qint64>{temp, queue}));  // the first pass compares every field program
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[0].screen, a);
    EXPECT_EQ(handed[0].number, 1);
    EXPECT_EQ(shown(handed[0]), QStringLiteral("--C"));
    EXPECT_EQ(handed[1].screen, b);

    EXPECT_TRUE(pass().isEmpty());
    set(QStringLiteral("temp"), QStringLiteral("21"));
    EXPECT_EQ(pass(), QList<qint64>{temp});
    EXPECT_EQ(shown(handed.last()), QStringLiteral("21C"));
    set(QStringLiteral("temp"), QStringLiteral("21"));  // the same value again
    // The refresher compares rendered results, so setting an unchanged value sends nothing.
    EXPECT_TRUE(pass().isEmpty());
    set(QStringLiteral("queue"), QStringLiteral("7"));
    set(QStringLiteral("unused"), QStringLiteral("x"));
    // A variable that no program uses changes nothing.
    EXPECT_EQ(pass(), QList<qint64>{queue});
}

TEST_F(Refresher, ExpiredValueFallsBack) {
    const qint64 temp = program(a, 1, QStringLiteral("{var:temp|--}C"));
    set(QStringLiteral("temp"), QStringLiteral("5"), 30);
    pass();
    // With a 30-second lifetime the value still shows at 29 s and has expired at exactly 30 s, so
    // the fallback "--" goes out.
    clock.advance(29 * 1000);
    EXPECT_TRUE(pass().isEmpty());
    clock.advance(1000);
    EXPECT_EQ(pass(), QList<qint64>{temp});
    EXPECT_EQ(shown(handed.last()), QStringLiteral("--C"));
}

TEST_F(Refresher, TimeFieldsFollowTheMinute) {
    const qint64 time = program(a, 1, QStringLiteral("{time:hh:mm}"));
    const qint64 day = program(a, 2, QStringLiteral("{date:dd}"));
    pass();
    clock.advance(40 * 1000);  // 12:00:50
    EXPECT_TRUE(pass().isEmpty());
    clock.advance(10 * 1000);  // 12:01:00
    // At 12:01:00 the minute has turned but the day has not, while crossing midnight changes both.
    EXPECT_EQ(pass(), QList<qint64>{time});  // the day's block is what the card has
    EXPECT_EQ(shown(handed.last()), QStringLiteral("12:01"));
    clock.set(QDateTime(QDate(2026, 3, 8), QTime(0, 0, 1)));
    EXPECT_EQ(pass(), (QList<qint64>{time, day}));
}

TEST_F(Refresher, AKnownLedgerDecidesWhatTheCardHolds) {
    const qint64 temp = program(a, 1, QStringLiteral("{var:temp|--}"));
    ledger::markKnown(ts.store(), a);
    // Once the ledger is known, an empty ledger for screen a means the card holds nothing under
    // number 1, so the program is sent even on the first pass.
    EXPECT_EQ(pass(), QList<qint64>{temp});  // the card holds nothing under 1
    ledger::acknowledged(ts.store(), a, {1, handed.last().hash, ledgerTime()});
    set(QStringLiteral("temp"), QStringLiteral("9"));
    EXPECT_EQ(pass(), QList<qint64>{temp});
    // The card never took "9": back to "--" is what it holds, nothing goes.
    vars::remove(ts.store(), QStringLiteral("temp"));
    // The acknowledged hash is that of "--", so removing the variable brings the program back to
    // what the card holds.
    EXPECT_TRUE(pass().isEmpty());
}

}  // namespace
}  // namespace lumivex::test
