// lumivex-cli set-link, links, ledger and send-screens against several
// virtual cards, as scripts use them.

#include "content/ProgramKinds.h"
#include "store/Tables.h"
#include "tests/support/Cli.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace lumivex;
using lumivex::test::CliResult;

namespace {

class FleetCli : public ::testing::Test {
protected:
    // The store is closed at construction so that each CLI process has the folder to itself; a
    // test that edits rows directly reopens the store and closes it again before the next CLI
    // call.
    FleetCli() { ts.close(); }
    CliResult cli(const QStringList& args) { return test::runCli(ts.folder(), args); }
    // The CLI prints the new screen's id on stdout, which is read with toLongLong; a non-zero exit
    // adds a failure carrying stderr, and an output that is not a number reads as 0.
    qint64 addScreen(const QString& name) {
        const CliResult r = cli({"add-screen", name});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.toLongLong();
    }
    // Works like addScreen: the new program's id comes back on stdout.
    qint64 addText(qint64 screen, const QString& text) {
        const CliResult r = cli({"add-text", QString::number(screen), text});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.toLongLong();
    }
    // Any later step that depends on the link fails if the link was not stored.
    void setLink(qint64 screen, const QString& port) {
        const CliResult r = cli({"set-link", QString::number(screen), port});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    // The JSON lines by screen.
    static QMap<qint64, QJsonObject> lines(const CliResult& r) {
        // Each non-empty stdout line is parsed as one JSON object and keyed by its "screen" value.
        // A line without that key lands under -1, and a second line for the same screen replaces
        // the first.
        QMap<qint64, QJsonObject> out;
        for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            out[qint64(o.value("screen").toInteger(-1))] = o;
        }
        return out;
    }

    test::TestStore ts;
};

}  // namespace

// Exit code 2 means a refused address or a usage error, with text on stderr; 1 means a well-formed
// call naming a screen the store lacks.
TEST_F(FleetCli, SetLinkRefusesABadAddressWhenItIsSet) {
    const qint64 a = addScreen("A"), b = addScreen("B");
    const QString sa = QString::number(a), sb = QString::number(b);
    // The refused cases are a tcp address without a port, a udp scheme, a bare device name, baud
    // 12345, a missing port, and a port given together with --none.
    for (const QStringList& bad : {QStringList{sa, "tcp://127.0.0.1"}, QStringList{sa, "udp://10.0.0.1:4001"},
                                   QStringList{sa, "ttyUSB0"}, QStringList{sa, "COM1", "--baud", "12345"},
                                   QStringList{sa}, QStringList{sa, "COM1", "--none"}}) {
        const CliResult r = cli(QStringList{"set-link"} + bad);
        EXPECT_EQ(r.code, 2) << bad.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    // The udp refusal names the accepted tcp form, so the user sees what to write instead.
    EXPECT_TRUE(cli({"set-link", sa, "udp://10.0.0.1:4001"}).err.contains("tcp://HOST:PORT"));
    EXPECT_EQ(cli({"set-link", "999", "COM1"}).code, 1);  // no such screen
    // None of the refused calls stored anything, so links prints nothing at all.
    EXPECT_EQ(cli({"links"}).out, QString());

    setLink(a, "tcp://127.0.0.1:4001");
    EXPECT_EQ(cli({"set-link", sb, "COM3", "--baud", "9600"}).code, 0);
    // Links prints one tab-separated line per screen (id, port, baud) with no trailing newline;
    // a's link was set without --baud and shows 115200.
    EXPECT_EQ(cli({"links"}).out, QString("%1\ttcp://127.0.0.1:4001\t115200\n%2\tCOM3\t9600").arg(a).arg(b));
    // --none removes a's own link, leaving only b's line.
    EXPECT_EQ(cli({"set-link", sa, "--none"}).code, 0);
    EXPECT_EQ(cli({"links"}).out, QString("%1\tCOM3\t9600").arg(b));
}

// Two screens on their own cards: JSON line per screen, the ledger filled
// from the acknowledgements; then a changed send sends the one changed
// program in place and deletes the number the store no longer holds.
TEST_F(FleetCli, SendScreensInFullThenOnlyWhatChanged) {
    // Each screen gets its own virtual card, reached over a local TCP port.
    test::VirtualCard cardA, cardB;
    const qint64 a = addScreen("A"), b = addScreen("B");
    setLink(a, cardA.startTcp());
    setLink(b, cardB.startTcp());
    const qint64 first = addText(a, "one");
    const qint64 second = addText(a, "two");
    addText(a, "three");
    addText(b, "only");
    // A screen that was never sent to has an unknown ledger, not an empty one.
    EXPECT_EQ(cli({"ledger", QString::number(a)}).out, QString("unknown"));

    const CliResult full = cli({"send-screens", QString::number(a), QString::number(b), "--json"});
    ASSERT_EQ(full.code, 0) << full.err.toStdString();
    QMap<qint64, QJsonObject> out = lines(full);
    ASSERT_EQ(out.size(), 2) << full.out.toStdString();
    const QJsonObject la = out[a];
    // QJsonObject::keys returns the keys in sorted order, so this fixes the full set of fields in
    // each JSON line.
    EXPECT_EQ(la.keys(), (QStringList{"acknowledged", "blocks", "deleted", "error", "failed", "port", "programs",
                                      "screen", "seconds"}));
    EXPECT_EQ(la["programs"].toInt(), 3);
    EXPECT_EQ(la["blocks"].toInt(), 3);
    EXPECT_EQ(la["acknowledged"].toInt(), 3);
    EXPECT_EQ(la["deleted"].toInt(), 0);
    EXPECT_EQ(la["failed"].toInt(), 0);
    EXPECT_TRUE(la["error"].isNull());
    EXPECT_TRUE(la["port"].toString().startsWith("tcp://127.0.0.1:"));
    EXPECT_GT(la["seconds"].toDouble(), 0.5);  // the screen-off pause
    EXPECT_EQ(out[b]["acknowledged"].toInt(), 1);
    // The card sees K2 first and K1 last, with one A for each of the three blocks between them.
    EXPECT_EQ(cardA.receivedLetters(), (QStringList{"K2", "A", "A", "A", "K1"}));
    // Each ledger line is the number, a tab and the block hash: three one-block programs give
    // three lines, the first at number 0, each with a 64-character hash.
    const QStringList ledgerA = cli({"ledger", QString::number(a)}).out.split('\n');
    ASSERT_EQ(ledgerA.size(), 3);
    EXPECT_TRUE(ledgerA[0].startsWith("0\t"));
    EXPECT_EQ(ledgerA[0].split('\t')[1].size(), 64);

    // Nothing changed: nothing goes to the card.
    const CliResult none = cli({"send-screens", QString::number(a), "--changed", "--json"});
    EXPECT_EQ(none.code, 0) << none.err.toStdString();
    EXPECT_EQ(lines(none)[a]["programs"].toInt(), 0);
    // The card still holds exactly the five letters of the full send.
    EXPECT_EQ(cardA.receivedLetters().size(), 5);

    // The store is opened in this process only for the edit, and is closed again before the CLI
    // runs.
    ts.reopen();
    ItemRow row = *items::byId(ts.store(), first);
    // A new entry effect changes the first program's block, so its hash no longer matches the
    // ledger.
    row.dmode = '3';  // another entry effect
    updateProgram(ts.store(), ProgramKind::Text, row);
    // Removing the second program frees its number, which the changed send must then delete on the
    // card.
    items::remove(ts.store(), second);
    ts.close();
    const CliResult changed = cli({"send-screens", QString::number(a), "--changed", "--json"});
    ASSERT_EQ(changed.code, 0) << changed.err.toStdString();
    const QJsonObject lc = lines(changed)[a];
    EXPECT_EQ(lc["programs"].toInt(), 1);
    EXPECT_EQ(lc["blocks"].toInt(), 1);
    EXPECT_EQ(lc["acknowledged"].toInt(), 1);
    EXPECT_EQ(lc["deleted"].toInt(), 1);
    // After the first five letters come one D for the deletion and then one A for the changed
    // program.
    EXPECT_EQ(cardA.receivedLetters().mid(5), (QStringList{"D", "A"}));
    // The ledger drops to two lines: number 0 now has the new hash, and the third program's line
    // stays exactly as it was.
    const QStringList after = cli({"ledger", QString::number(a)}).out.split('\n');
    ASSERT_EQ(after.size(), 2);
    EXPECT_TRUE(after[0].startsWith("0\t"));
    EXPECT_NE(after[0], ledgerA[0]);
    EXPECT_EQ(after[1], ledgerA[2]);

    // A U-disk file makes the ledger unknown: the next changed send is full.
    EXPECT_EQ(cli({"udisk", QString::number(a), "-o", ts.folder() + "/u.qxs"}).code, 0);
    EXPECT_EQ(cli({"ledger", QString::number(a)}).out, QString("unknown"));
}

TEST_F(FleetCli, OneFailingScreenFailsTheCommandButNotTheOthers) {
    test::VirtualCard good, silent;
    const qint64 a = addScreen("A"), b = addScreen("B"), c = addScreen("C");
    // Only b's card is started with --silent A, and b's error field must hold the expected
    // no-answer text.
    setLink(b, silent.startTcp({"--silent", "A"}));
    addText(a, "a");
    addText(b, "b");
    addText(c, "c");
    // Screens without a link of their own go to --port.
    const QString port = good.startTcp();
    const CliResult r = cli({"send-screens", QString::number(a), QString::number(b), QString::number(c), "--json",
                             "--port", port});
    // One failed screen makes the exit code 1, yet a and c still report no error.
    EXPECT_EQ(r.code, 1);
    const QMap<qint64, QJsonObject> out = lines(r);
    EXPECT_TRUE(out[a]["error"].isNull());
    EXPECT_TRUE(out[c]["error"].isNull());
    EXPECT_EQ(out[a]["port"].toString(), port);
    EXPECT_EQ(out[b]["failed"].toInt(), 1);
    EXPECT_TRUE(out[b]["error"].toString().contains("没有应答")) << out[b]["error"].toString().toStdString();
    // a and c share --port and took turns.
    EXPECT_EQ(good.receivedLetters(), (QStringList{"K2", "A", "K1", "K2", "A", "K1"}));

    // Exit code 2 is a usage refusal: first a screen with neither a link nor --port, then the same
    // screen named twice.
    EXPECT_EQ(cli({"send-screens", QString::number(a)}).code, 2);  // no link and no --port
    EXPECT_EQ(cli({"send-screens", QString::number(a), QString::number(a), "--port", port}).code, 2);
}

// COM200 cannot be opened, so the screen's error field carries the open failure together with the
// system's reason, and failed counts 1.
TEST_F(FleetCli, AScreenWhoseLinkDoesNotOpenSaysWhyInItsErrorField) {
    const qint64 a = addScreen("A");
    setLink(a, "COM200");
    addText(a, "a");
    const CliResult r = cli({"send-screens", QString::number(a), "--json"});
    EXPECT_EQ(r.code, 1);
    const QMap<qint64, QJsonObject> out = lines(r);
    EXPECT_EQ(out[a]["error"].toString(), QString("无法打开 COM200: COM200 is not present"));
    EXPECT_EQ(out[a]["failed"].toInt(), 1);
}

TEST_F(FleetCli, AnInterruptSwitchesEveryDarkScreenBackOn) {
    test::VirtualCard c1, c2;
    const qint64 a = addScreen("A"), b = addScreen("B");
    // Both cards hold back their acknowledgements, so each send is still waiting on a block when
    // the signal arrives.
    setLink(a, c1.startTcp({"--ack-delay", "30000"}));
    setLink(b, c2.startTcp({"--ack-delay", "30000"}));
    addText(a, "a");
    addText(b, "b");
    // SIGTERM and SIGINT are each tried in turn against a fresh CLI process.
    for (const int signal : {SIGTERM, SIGINT}) {
        // The A counts taken before each round make the wait below react only to this round's
        // blocks.
        const qsizetype before1 = c1.receivedLetters().count("A"), before2 = c2.receivedLetters().count("A");
        QProcess send;
        // The CLI is started with QProcess rather than runCli so that it can be signalled while it
        // is still running.
        send.start(test::cliPath(), {"--data-dir", ts.folder(), "send-screens", QString::number(a), QString::number(b)});
        ASSERT_TRUE(send.waitForStarted(10000));
        // Both blocks are on their way, waiting for their late answers.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return c1.receivedLetters().count("A") > before1 && c2.receivedLetters().count("A") > before2; },
            10000));
        ::kill(pid_t(send.processId()), signal);
        ASSERT_TRUE(send.waitForFinished(10000));
        // A normal exit with code 1 shows that the process handled the signal rather than being
        // ended by it.
        EXPECT_EQ(send.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(send.exitCode(), 1);
        for (test::VirtualCard* card : {&c1, &c2}) {
            // Each card's last letter becomes K1, so every screen that was switched off is
            // switched back on.
            ASSERT_TRUE(QTest::qWaitFor([&] { return card->receivedLetters().last() == "K1"; }, 3000));
        }
    }
}

// `card delete` and `card clear` talk to a port; the ledgers follow them:
// the screen whose own link is that port as the card confirmed it, a screen
// on another link not at all, and a screen without a link of its own (which
// may be the card on that port) by forgetting, or for a clearing by becoming
// unknown.
TEST_F(FleetCli, CardDeletionsOnAPortUpdateTheLedgersOfItsScreens) {
    test::VirtualCard cardA, cardB, cardC;
    const qint64 a = addScreen("A"), b = addScreen("B"), c = addScreen("C");
    const QString portA = cardA.startTcp();
    setLink(a, portA);
    setLink(b, cardB.startTcp());
    const QString portC = cardC.startTcp();
    for (qint64 screen : {a, b, c}) {
        addText(screen, "one");
        addText(screen, "two");
    }
    // Screen c has no link of its own and is sent through portC, so its ledger cannot tell which
    // card it reached.
    const CliResult sent = cli({"send-screens", QString::number(a), QString::number(b), QString::number(c), "--port",
                                portC});
    ASSERT_EQ(sent.code, 0) << sent.err.toStdString();
    // Prints a screen's ledger as "unknown", or as its numbers joined by spaces; a known but empty
    // ledger gives "".
    const auto numbers = [&](qint64 screen) {
        const QString out = cli({"ledger", QString::number(screen)}).out;
        if (out == "unknown") {
            return out;
        }
        QStringList n;
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            n.append(line.section('\t', 0, 0));
        }
        return n.join(' ');
    };
    ASSERT_EQ(numbers(a), QString("0 1"));

    // The delete goes to portA: a loses number 0 just as the card confirmed it, b on its own link
    // is untouched, and c, which has no own link, forgets number 0.
    ASSERT_EQ(cli({"card", "delete", "0", "0", "--port", portA}).code, 0);
    EXPECT_EQ(numbers(a), QString("1"));
    EXPECT_EQ(numbers(b), QString("0 1"));
    EXPECT_EQ(numbers(c), QString("1"));

    // Clearing portA leaves a known and empty, b untouched, and c unknown, since c may be the
    // cleared card.
    ASSERT_EQ(cli({"card", "clear", "--port", portA}).code, 0);
    EXPECT_EQ(numbers(a), QString(""));  // known and empty
    EXPECT_EQ(numbers(b), QString("0 1"));
    EXPECT_EQ(numbers(c), QString("unknown"));
}
