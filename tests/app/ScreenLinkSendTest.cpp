// A screen with a link of its own is sent to on that link from the window:
// a program's "发送", the screen's send-all and the maintenance console reach
// the screen's card and not the card on the program's link.

#include "tests/app/AppFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Wire.h"

#include "content/ProgramSave.h"
#include "control/LinkSessions.h"
#include "control/SignSession.h"
#include "link/CardLink.h"
#include "link/ui/SendAllDialog.h"
#include "store/Tables.h"
#include "ui/EditorContext.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::test;

namespace {

qint64 textProgram(TestStore& ts, qint64 screen, const QString& text) {
    auto doc = Document::textProgram(text, 0, '0');
    const SaveOutcome saved = saveNewTextProgram(ts.store(), screen, newTextProgramFields(ts.store()), *doc);
    return saved.ok() ? saved.id : -1;
}

// The card on the program's link (COM1) and a card of screen A's own,
// on the other wire than the program's.
class ScreenOwnLink : public ::testing::TestWithParam<Wire> {
protected:
    void SetUp() override {
        const Wire programWire = GetParam();
        const Wire ownWire = programWire == Wire::Pty ? Wire::Tcp : Wire::Pty;
        programPort = startOn(programCard, programWire);
        ownPort = startOn(ownCard, ownWire);
        ASSERT_FALSE(programPort.isEmpty());
        ASSERT_FALSE(ownPort.isEmpty());
        AppSettings(fx.ts.folder()).setPortDevice(1, programPort);
        screenA = fx.ts.addScreen("A", 128, 32);
        screenB = fx.ts.addScreen("B", 128, 32);
        screenLinks::set(fx.ts.store(), ScreenLink{screenA, ownPort, 115200});
        programA = textProgram(fx.ts, screenA, QStringLiteral("屏A"));
        programB = textProgram(fx.ts, screenB, QStringLiteral("屏B"));
        ASSERT_GE(programA, 0);
        ASSERT_GE(programB, 0);
    }

    MainWindow& start() {
        MainWindow& w = fx.start();
        EXPECT_TRUE(fx.app->link().isOpen());
        return w;
    }

    VirtualCard programCard;
    VirtualCard ownCard;
    QString programPort;
    QString ownPort;
    AppFixture fx;
    qint64 screenA = -1;
    qint64 screenB = -1;
    qint64 programA = -1;
    qint64 programB = -1;
};

TEST_P(ScreenOwnLink, AProgramsSendGoesToItsScreensLinkOnly) {
    MainWindow& w = start();
    ASSERT_FALSE(HasFatalFailure());

    // "发送" of screen A's program, as an editor sends it.
    fx.app->editorContext().sendProgram(programA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ownCard.receivedLetters().contains("A"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return control<QLabel>(&w, "RzStatusPane2")->text() == fx.texts().SendOkText; }, 5000));
    EXPECT_TRUE(programCard.receivedLetters().isEmpty());
    // The ledger holds what screen A's card acknowledged.
    const std::optional<ItemRow> rowA = items::byId(fx.app->store(), programA);
    ASSERT_TRUE(rowA);
    ledger::markKnown(fx.app->store(), screenA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ledger::entries(fx.app->store(), screenA).size() == 1; }, 2000));
    EXPECT_EQ(ledger::entries(fx.app->store(), screenA).first().number, rowA->item);
    EXPECT_FALSE(ledger::entries(fx.app->store(), screenA).first().source.isEmpty());
    // The screen's node tells how its last transfer ended, on its own link.
    const QString tip = screenNode(w, screenA).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(ownPort)) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("上次发送成功"))) << tip.toStdString();
    // The counters count the own link's block, and keep it while the
    // program's link, which sent nothing, reports its own counters each tick.
    auto* answered = control<QLabel>(&w, "sucstates");
    auto* lost = control<QLabel>(&w, "loosstates");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered->text() == "ok: 1"; }, 2000)) << answered->text().toStdString();
    QStringList shown;
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(50);
        shown << answered->text();
    }
    EXPECT_EQ(shown, QStringList(6, "ok: 1"));
    EXPECT_EQ(lost->text(), "lose: 0");

    // Screen B has no link of its own: the program's link, as always; the
    // counters add its block to the own link's.
    fx.app->editorContext().sendProgram(programB);
    ASSERT_TRUE(QTest::qWaitFor([&] { return programCard.receivedLetters().contains("A"); }, 10000));
    EXPECT_EQ(ownCard.receivedLetters(), QStringList{"A"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered->text() == "ok: 2"; }, 2000)) << answered->text().toStdString();

    // A double click on a counter sets every link's counters to 0.
    QTest::mouseDClick(answered, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered->text() == "ok: 0"; }, 2000)) << answered->text().toStdString();
    QTest::qWait(250);
    EXPECT_EQ(answered->text(), "ok: 0");
}

TEST_P(ScreenOwnLink, SendAllOfAScreenGoesToItsLink) {
    MainWindow& w = start();
    ASSERT_FALSE(HasFatalFailure());
    auto* dialog = w.findChild<SendAllDialog*>(QStringLiteral("Tsendallf"));
    ASSERT_NE(dialog, nullptr);
    fx.app->links().programSession()->setScreenOffPause(std::chrono::milliseconds(20));
    ASSERT_TRUE(dialog->fill(screenA));
    QSignalSpy finished(dialog, &SendAllDialog::sendingFinished);
    // The own link's session is made on first use; shorten its pause too.
    SignSession* own = fx.app->links().forScreen(fx.app->store(), screenA, nullptr);
    ASSERT_NE(own, nullptr);
    own->setScreenOffPause(std::chrono::milliseconds(20));
    dialog->startSending();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(dialog->progress->value(), 100);
    // The screen goes back on last (its command may still be on the wire).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList l = ownCard.receivedLetters();
            return !l.isEmpty() && l.last() == "K1";
        },
        3000));
    const QStringList letters = ownCard.receivedLetters();
    EXPECT_TRUE(letters.contains("A")) << letters.join(' ').toStdString();
    EXPECT_EQ(letters.first(), QString("K2"));
    EXPECT_TRUE(programCard.receivedLetters().isEmpty());
}

// The maintenance console talks to the chosen screen's link.
TEST_P(ScreenOwnLink, TheConsoleTalksToTheChosenScreensLink) {
    MainWindow& w = start();
    ASSERT_FALSE(HasFatalFailure());
    w.tree()->setCurrentIndex(screenNode(w, screenA));
    w.findChild<QAction*>("N12")->trigger();  // 黑屏
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ownCard.receivedLetters().isEmpty(); }, 5000));
    // Its acknowledgement comes back through the screen's link to the pane.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return control<QLabel>(&w, "RzStatusPane2")->text() == fx.texts().ResponseText2; }, 5000));
    EXPECT_TRUE(programCard.receivedLetters().isEmpty());

    w.tree()->setCurrentIndex(screenNode(w, screenB));
    w.findChild<QAction*>("N11")->trigger();  // 亮屏
    ASSERT_TRUE(QTest::qWaitFor([&] { return !programCard.receivedLetters().isEmpty(); }, 5000));
    EXPECT_EQ(ownCard.receivedLetters().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Wires, ScreenOwnLink, bothWires(), wireName);

// A screen whose own link does not open is sent nothing, and nothing goes
// to the program's link instead (its card may be another sign).
TEST(ScreenOwnLinkDown, ASendToAScreenWhoseLinkDoesNotOpenSaysWhyAndSendsNothing) {
    VirtualCard programCard;
    const QString programPort = programCard.start();
    ASSERT_FALSE(programPort.isEmpty());
    AppFixture fx;
    AppSettings(fx.ts.folder()).setPortDevice(1, programPort);
    const qint64 screen = fx.ts.addScreen("A", 128, 32);
    // A port nothing listens on.
    screenLinks::set(fx.ts.store(), ScreenLink{screen, QStringLiteral("tcp://127.0.0.1:1"), 115200});
    const qint64 program = textProgram(fx.ts, screen, QStringLiteral("x"));
    MainWindow& w = fx.start();
    ASSERT_TRUE(fx.app->link().isOpen());
    fx.app->sendProgram(program);
    const QString result = control<QLabel>(&w, "RzStatusPane2")->toolTip();
    EXPECT_TRUE(result.contains(QStringLiteral("tcp://127.0.0.1:1"))) << result.toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(programCard.receivedLetters().isEmpty());
    const QString tip = screenNode(w, screen).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("上次发送失败"))) << tip.toStdString();
}

}  // namespace
