// Screen links and the ledger in the store, an older store upgraded in
// place, the check of a link's address and the plan of a changed send.

#include "content/ProgramKinds.h"
#include "fleet/Ledger.h"
#include "fleet/ScreenLinks.h"
#include "domain/ProgramKind.h"
#include "tests/support/Frames.h"
#include "tests/support/TestStore.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <algorithm>
#include <functional>

using namespace lumivex;

namespace {

// Builds a program of consecutive blocks numbered from firstNumber, each framed with 'A'; for
// example, program(2, 1, 3) gives blocks 1, 2 and 3 with texts a0, a1 and a2.
CompiledProgram program(qint64 id, int firstNumber, int blocks, const QString& text = QStringLiteral("a")) {
    QByteArray stream;
    for (int k = 0; k < blocks; ++k) {
        appendTransferBlock(stream,
                            encodeFrame(test::programData(firstNumber + k, false, test::gbk(text + QString::number(k))), 'A'));
    }
    return {id, stream};
}

// The ledger as a send that acknowledged every block of these programs leaves it.
QList<LedgerEntry> acked(const QList<CompiledProgram>& programs) {
    // Makes one entry per block in stream order, with the number and hash read from the block
    // itself and the same time stamp on every entry.
    QList<LedgerEntry> out;
    for (const CompiledProgram& p : programs) {
        for (int k = 0; k < transferBlockCount(p.stream.size()); ++k) {
            const QByteArrayView block = transferBlock(p.stream, k);
            out.append({blockProgramNumber(block), blockHash(block), QStringLiteral("2026-12-14 06:00:00")});
        }
    }
    return out;
}

}  // namespace

// Setting a link replaces that screen's earlier one, and all() lists links by screen. targetOf
// uses the own link when one exists, and otherwise falls back to the given port and baud with own
// false.
TEST(ScreenLinks, SetReplaceRemoveAndGoWithTheirScreen) {
    test::TestStore ts;
    Store& s = ts.store();
    const qint64 a = ts.addScreen("A");
    const qint64 b = ts.addScreen("B");
    EXPECT_FALSE(screenLinks::of(s, a));
    screenLinks::set(s, {a, "tcp://127.0.0.1:4001", 115200});
    screenLinks::set(s, {b, "/dev/ttyUSB0", 9600});
    screenLinks::set(s, {a, "COM3", 57600});
    EXPECT_EQ(screenLinks::all(s), (QList<ScreenLink>{{a, "COM3", 57600}, {b, "/dev/ttyUSB0", 9600}}));
    EXPECT_EQ(targetOf(s, a, "COM1", 115200).port, QString("COM3"));
    EXPECT_TRUE(targetOf(s, a, "COM1", 115200).own);
    // Remove reports true only when a link was actually there.
    EXPECT_TRUE(screenLinks::remove(s, a));
    EXPECT_FALSE(screenLinks::remove(s, a));
    const ScreenTarget fallback = targetOf(s, a, "COM1", 19200);
    EXPECT_FALSE(fallback.own);
    EXPECT_EQ(fallback.port, QString("COM1"));
    EXPECT_EQ(fallback.baud, 19200);

    ledger::markKnown(s, b);
    ledger::acknowledged(s, b, {4, "h", "t"});
    // Removing a screen takes its link and its ledger rows with it, which the count below confirms
    // in SQL.
    screens::remove(s, b);
    EXPECT_TRUE(screenLinks::all(s).isEmpty());
    EXPECT_FALSE(ledger::known(s, b));
    auto q = s.prepare("select count(*) as n from ledger");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer("n"), 0);
}

// A number acknowledged again replaces its earlier entry, and entries come back in number order.
TEST(Ledger, KnownOnlyUntilTheCardIsWrittenByOtherMeans) {
    test::TestStore ts;
    Store& s = ts.store();
    const qint64 a = ts.addScreen("A");
    EXPECT_FALSE(ledger::known(s, a));  // never sent to
    ledger::markKnown(s, a);
    ledger::acknowledged(s, a, {7, "h7", "2026-12-14 06:00:00"});
    ledger::acknowledged(s, a, {2, "h2", "2026-12-14 06:00:01"});
    ledger::acknowledged(s, a, {7, "h7b", "2026-12-14 06:00:02"});
    EXPECT_EQ(ledger::entries(s, a),
              (QList<LedgerEntry>{{2, "h2", "2026-12-14 06:00:01"}, {7, "h7b", "2026-12-14 06:00:02"}}));
    ledger::forget(s, a, 2);
    EXPECT_EQ(ledger::entries(s, a).size(), 1);
    // After cleared, the ledger is still known but holds no entries.
    ledger::cleared(s, a);
    EXPECT_TRUE(ledger::known(s, a));
    EXPECT_TRUE(ledger::entries(s, a).isEmpty());
    ledger::acknowledged(s, a, {1, "h1", "t"});
    // A U-disk file or another computer: nothing is known any more, and the
    // old entries do not come back with the next send.
    ledger::markUnknown(s, a);
    EXPECT_FALSE(ledger::known(s, a));
    ledger::markKnown(s, a);
    EXPECT_TRUE(ledger::entries(s, a).isEmpty());
}

// A store made before screen links existed opens, is upgraded in place and
// keeps its screens and programs.
TEST(Ledger, AnOlderStoreIsUpgradedInPlaceAndLosesNothing) {
    test::TestStore ts;
    const qint64 a = ts.addScreen("Alt");
    ts.addProgram(a, "P", 3, 1);
    // Dropping the newer tables and resetting user_version makes the store look like one from
    // before screen links.
    ts.store().execScript("drop table screen_links; drop table ledger; drop table ledger_state; pragma user_version = 0");
    ts.close();
    ts.reopen();
    Store& s = ts.store();
    // Reopening upgrades the store to the latest schema while its screen and program stay in
    // place.
    EXPECT_EQ(s.schemaVersion(), Store::latestSchemaVersion());
    ASSERT_TRUE(screens::byId(s, a));
    EXPECT_EQ(screens::byId(s, a)->card, QString("Alt"));
    EXPECT_EQ(items::forScreen(s, a).size(), 1);
    screenLinks::set(s, {a, "COM2", 9600});
    EXPECT_EQ(screenLinks::of(s, a)->port, QString("COM2"));
    // A screen in an upgraded store starts with an unknown ledger.
    EXPECT_FALSE(ledger::known(s, a));
}

TEST(ScreenLinks, AddressesAreCheckedWhenSet) {
    struct Case {
        const char* port;
        int baud;
        bool ok;
    };
    // Accepted: COM1 to COM255 in either case, absolute /dev paths, and tcp host:port including
    // bracketed IPv6. Refused: empty text, leading space, out-of-range COM, missing or too large
    // port, empty host, other schemes, bare names, paths with .., a trailing newline, and bauds
    // 9601 or 0.
    const Case cases[] = {
        {"COM1", 115200, true},
        {"com12", 9600, true},
        {"COM255", 115200, true},
        {"/dev/ttyUSB0", 57600, true},
        {"tcp://127.0.0.1:4001", 115200, true},
        {"tcp://sign-7.local:4001", 38400, true},
        {"tcp://[::1]:4001", 115200, true},
        {"", 115200, false},
        {" COM1", 115200, false},
        {"COM0", 115200, false},
        {"COM256", 115200, false},
        {"tcp://127.0.0.1", 115200, false},
        {"tcp://127.0.0.1:99999", 115200, false},
        {"tcp://:4001", 115200, false},
        {"udp://127.0.0.1:4001", 115200, false},
        {"ttyUSB0", 115200, false},
        {"/dev/../dev/ttyS0", 115200, false},
        {"/dev/ttyS0\n", 115200, false},
        {"COM1", 9601, false},
        {"COM1", 0, false},
    };
    for (const Case& c : cases) {
        LinkAddressRefusal refusal;
        EXPECT_EQ(checkLinkAddress(c.port, c.baud, &refusal), c.ok) << c.port << " " << c.baud;
        // The refusal kind is None exactly when the address is accepted.
        EXPECT_EQ(refusal.kind == LinkAddressRefusal::Kind::None, c.ok) << c.port;
    }
}

TEST(ChangePlan, SendsWhatDiffersAndDeletesWhatTheStoreNoLongerHolds) {
    const CompiledProgram p1 = program(1, 0, 1);
    const CompiledProgram p2 = program(2, 1, 3);  // numbers 1..3
    const CompiledProgram p3 = program(3, 5, 1);
    // Five entries: p1 at number 0, p2 at numbers 1 to 3, and p3 at number 5, in that index order.
    const QList<LedgerEntry> all = acked({p1, p2, p3});
    // Each range is a first number and a count; p2's {1, 3} covers numbers 1, 2 and 3.
    const QList<NumberRange> stored{{0, 1}, {1, 3}, {5, 1}};

    struct Case {
        const char* what;
        bool known;
        QList<LedgerEntry> ledger;
        QList<CompiledProgram> programs;
        QList<NumberRange> occupied;
        QList<qint64> send;
        QList<int> remove;
    };
    QList<LedgerEntry> secondPageOther = all;
    // Index 2 is p2's second block, number 2, now given the hash of a block with other text.
    secondPageOther[2].hash = blockHash(transferBlock(program(2, 1, 3, "b").stream, 1));
    QList<LedgerEntry> lastPageMissing = all;
    // Index 3 is p2's last block, number 3, as if it had never been acknowledged.
    lastPageMissing.removeAt(3);
    QList<LedgerEntry> withStale = all;
    // Numbers 9 and 4 belong to no stored program; the planned removals come out sorted as {4, 9}.
    withStale.append({9, "old", "t"});
    withStale.append({4, "old", "t"});
    const CompiledProgram p3Changed = program(3, 5, 1, "changed");
    // An empty stream has no blocks, so this program never sends anything; its occupied range {9,
    // 1} keeps number 9 from being deleted.
    const CompiledProgram imageProgram{4, {}};

    // An unknown ledger sends every program and deletes nothing, even when stale entries are
    // present; a moved program is sent at number 6 and its old number 5 is deleted.
    const Case cases[] = {
        {"unknown ledger: everything, nothing deleted", false, withStale, {p1, p2, p3}, stored, {1, 2, 3}, {}},
        {"nothing changed", true, all, {p1, p2, p3}, stored, {}, {}},
        {"one program's text changed", true, all, {p1, p2, p3Changed}, stored, {3}, {}},
        {"a page of a program differs", true, secondPageOther, {p1, p2, p3}, stored, {2}, {}},
        {"a page never acknowledged", true, lastPageMissing, {p1, p2, p3}, stored, {2}, {}},
        {"numbers gone from the store", true, withStale, {p1, p2, p3}, stored, {}, {4, 9}},
        {"a number held by a program that is not sent stays", true, withStale, {p1, p2, p3, imageProgram},
         stored + QList<NumberRange>{{9, 1}}, {}, {4}},
        {"moved program: sent at its new number, old one deleted", true, all, {p1, p2, program(3, 6, 1)},
         {{0, 1}, {1, 3}, {6, 1}}, {3}, {5}},
        {"empty ledger of a cleared card", true, {}, {p1, p2}, stored, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        const ChangePlan plan = planChanges(c.known, c.ledger, c.programs, c.occupied);
        EXPECT_EQ(plan.ledgerKnown, c.known) << c.what;
        EXPECT_EQ(plan.send, c.send) << c.what;
        EXPECT_EQ(plan.remove, c.remove) << c.what;
    }
}

TEST(ChangePlan, TheHashIsOfTheFrameNotTheSlot) {
    const CompiledProgram p = program(1, 0, 1);
    const QByteArrayView block = transferBlock(p.stream, 0);
    // The hash is the SHA-256 hex of the block's frame, 64 characters long; the same text at
    // number 1 hashes differently, so the number is inside the hashed frame.
    EXPECT_EQ(blockHash(block), QString::fromLatin1(QCryptographicHash::hash(blockFrame(block),
                                                                              QCryptographicHash::Sha256)
                                                        .toHex()));
    EXPECT_EQ(blockHash(block).size(), 64);
    EXPECT_NE(blockHash(block), blockHash(transferBlock(program(1, 1, 1).stream, 0)));  // another number
}

namespace {

// A screen of four programs (text at 0, text of two blocks at 1..2, text at
// 3, rich text at 4), compiled by a stand-in that counts its calls, and a
// ledger of a send that the card acknowledged whole.
class SourcesOnScreen {
public:
    // The first planChanges compiles every program, and all of their blocks are then acknowledged,
    // so the ledger holds the whole send. compiledIds is cleared so that a test counts only its
    // own compiles.
    SourcesOnScreen() {
        screen = ts.addScreen("S", 128, 32);
        const int text = storedFiletype(ContentKind::Text);
        ids = {ts.addProgram(screen, "a", 0, 1, 1, text), ts.addProgram(screen, "b", 1, 2, 1, text),
               ts.addProgram(screen, "c", 3, 1, 1, text),
               ts.addProgram(screen, "d", 4, 1, 1, storedFiletype(ContentKind::Bitmap))};
        QList<CompiledProgram> compiled;
        planChanges(ts.store(), screen, compile(), &compiled);
        ledger::markKnown(ts.store(), screen);
        for (const CompiledProgram& p : compiled) {
            for (int k = 0; k < transferBlockCount(p.stream.size()); ++k) {
                ledger::acknowledged(ts.store(), screen, ledgerEntry(p, k, QStringLiteral("t")));
            }
        }
        compiledIds.clear();
    }
    // Blocks from the row: its number, its frame count and its entry effect.
    ProgramCompile compile() {
        // Records each id it is asked to compile, then builds row.frame blocks numbered from
        // row.item, whose data is the dmode byte followed by the name; it returns the block count.
        // Changing the effect or the number therefore changes the blocks, while changing the
        // content does not.
        return [this](QByteArray& stream, qint64 id) {
            compiledIds.append(id);
            const ItemRow row = *items::byId(ts.store(), id);
            for (int k = 0; k < row.frame; ++k) {
                appendTransferBlock(stream, encodeFrame(test::programData(row.item + k, false,
                                                                          QByteArray(1, char(row.dmode)) + row.name.toLatin1()),
                                                        'A'));
            }
            return row.frame;
        };
    }
    // Edits one program's row and stores it through updateProgram as a text program.
    void change(int index, const std::function<void(ItemRow&)>& edit) {
        ItemRow row = *items::byId(ts.store(), ids[index]);
        edit(row);
        updateProgram(ts.store(), ProgramKind::Text, row);
    }

    test::TestStore ts;
    qint64 screen = -1;
    QList<qint64> ids;
    QList<qint64> compiledIds;
};

}  // namespace

TEST(ChangePlan, OnlyProgramsWhoseSourceTheLedgerDoesNotHoldWholeAreCompiled) {
    struct Case {
        const char* what;
        std::function<void(SourcesOnScreen&)> prepare;
        bool skipUnchanged;
        QList<int> compiled;  // indexes of the programs compiled
        QList<int> sent;
    };
    const Case cases[] = {
        {"nothing changed: only the rich-text program is compiled", [](SourcesOnScreen&) {}, true, {3}, {}},
        {"a full send compiles everything", [](SourcesOnScreen&) {}, false, {0, 1, 2, 3}, {}},
        {"an effect changed", [](SourcesOnScreen& s) { s.change(0, [](ItemRow& r) { r.dmode = '5'; }); }, true,
         {0, 3}, {0}},
        {"a block of the program was overwritten on the card",
         [](SourcesOnScreen& s) { ledger::acknowledged(s.ts.store(), s.screen, {2, "other", "t"}); }, true, {1, 3},
         {1}},
        {"a block of the program was deleted on the card",
         [](SourcesOnScreen& s) { ledger::forget(s.ts.store(), s.screen, 1); }, true, {1, 3}, {1}},
        {"a text with fields is always compiled",
         [](SourcesOnScreen& s) { s.change(2, [](ItemRow& r) { r.content = "{var:t}"; }); }, true, {2, 3}, {}},
        {"another number", [](SourcesOnScreen& s) { s.change(2, [](ItemRow& r) { r.item = 7; }); }, true, {2, 3},
         {2}},
        {"an unknown ledger", [](SourcesOnScreen& s) { ledger::markUnknown(s.ts.store(), s.screen); }, true,
         {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"a cleared card", [](SourcesOnScreen& s) { ledger::cleared(s.ts.store(), s.screen); }, true, {0, 1, 2, 3},
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SourcesOnScreen s;
        c.prepare(s);
        // Clearing again ensures that only this call's compiles are counted.
        s.compiledIds.clear();
        QList<CompiledProgram> compiled;
        const ChangePlan plan = planChanges(s.ts.store(), s.screen, s.compile(), &compiled, c.skipUnchanged);
        QList<qint64> expectCompiled, expectSent;
        for (int i : c.compiled) expectCompiled.append(s.ids[i]);
        for (int i : c.sent) expectSent.append(s.ids[i]);
        // In number order: a program given another number moves.
        std::sort(s.compiledIds.begin(), s.compiledIds.end());
        QList<qint64> sent = plan.send;
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(s.compiledIds, expectCompiled) << c.what;
        EXPECT_EQ(sent, expectSent) << c.what;
        for (const CompiledProgram& p : compiled) {
            // unchanged is set exactly for the programs that were not compiled.
            EXPECT_EQ(p.unchanged, !expectCompiled.contains(p.id)) << c.what;
        }
    }
}

TEST(ChangePlan, TheSourceFollowsTheRowAndTheScreenAndNotesEachPart) {
    test::TestStore ts;
    const qint64 screen = ts.addScreen("S", 128, 32);
    const qint64 id = ts.addProgram(screen, "a", 0, 1, 1, storedFiletype(ContentKind::Text));
    const ItemRow row = *items::byId(ts.store(), id);
    const CardRow card = *screens::byId(ts.store(), screen);
    // The source is a 64-character value that is stable for the same row and screen, changes with
    // speed or screen height, and is empty for a rich-text program.
    const QString source = programSource(row, card);
    EXPECT_EQ(source.size(), 64);
    EXPECT_EQ(programSource(row, card), source);
    ItemRow faster = row;
    faster.speed = 3;
    EXPECT_NE(programSource(faster, card), source);
    CardRow taller = card;
    taller.height = 64;
    EXPECT_NE(programSource(row, taller), source);
    ItemRow rich = row;
    rich.filetype = storedFiletype(ContentKind::Bitmap);
    EXPECT_TRUE(programSource(rich, card).isEmpty());

    CompiledProgram p = program(id, 0, 2);
    p.source = source;
    // The entry for block 1 takes its number and hash from the block, and records the program's
    // source as part 1 of 2.
    const LedgerEntry second = ledgerEntry(p, 1, "t");
    EXPECT_EQ(second.number, 1);
    EXPECT_EQ(second.hash, blockHash(transferBlock(p.stream, 1)));
    EXPECT_EQ(second.source, source);
    EXPECT_EQ(second.sourcePart, 1);
    EXPECT_EQ(second.sourceParts, 2);
    ledger::markKnown(ts.store(), screen);
    // The stored entry comes back with its source fields intact.
    ledger::acknowledged(ts.store(), screen, second);
    EXPECT_EQ(ledger::entries(ts.store(), screen), QList<LedgerEntry>{second});
}
