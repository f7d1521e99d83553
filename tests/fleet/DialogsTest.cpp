// The windows of many screens against virtual cards: a screen's own link
// (refused when bad, stored when good, tested), and the many-screens dialog
// sending to two cards at once, in full and then only what changed.

#include "fleet/LinkStates.h"
#include "fleet/ui/ScreenLinkDialog.h"
#include "fleet/ScreensSender.h"
#include "fleet/ui/SendScreensDialog.h"
#include "control/SessionPool.h"
#include "control/SignSession.h"
#include "link/PortNames.h"
#include "store/Tables.h"
#include "tests/support/Cli.h"
#include "tests/support/TestStore.h"
#include "tests/support/UiAnswers.h"
#include "tests/support/VirtualCard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace lumivex;
using namespace std::chrono_literals;

namespace {

// The fixture adds screens A and B, each with one text program, through the CLI while the store is
// closed, then reopens the store for the dialogs in this process.
class FleetWindows : public ::testing::Test {
protected:
    FleetWindows() {
        ts.close();
        a = screenWithText("A", "first");
        b = screenWithText("B", "second");
        ts.reopen();
    }
    qint64 screenWithText(const QString& name, const QString& text) {
        const qint64 id = test::runCli(ts.folder(), {"add-screen", name}).out.toLongLong();
        EXPECT_EQ(test::runCli(ts.folder(), {"add-text", QString::number(id), text}).code, 0);
        return id;
    }
    // Both port lists are empty; the dialogs receive this function rather than a PortNames value.
    static PortNames names() { return PortNames({}, {}); }

    // Collects the message boxes the dialogs show, so a test can read answers.messages.
    test::UiAnswers answers;
    test::TestStore ts;
    qint64 a = -1;
    qint64 b = -1;
    SignSession programSession;
    // Shared with the dialogs, which record each screen's link state here and emit changed.
    LinkStates states;
};

}  // namespace

TEST_F(FleetWindows, AScreensLinkIsRefusedWhenBadStoredWhenGoodAndTested) {
    SessionPool pool;
    ScreenLinkDialog dialog(ts.store(), programSession, pool, names, states);
    // Screen a has no link of its own yet, so the program's link is selected and the port field is
    // disabled.
    ASSERT_TRUE(dialog.fill(a));
    EXPECT_TRUE(dialog.programLinkButton->isChecked());
    EXPECT_FALSE(dialog.portEdit->isEnabled());

    dialog.ownLinkButton->setChecked(true);
    dialog.portEdit->setEditText("tcp://10.0.0.7");  // no port number
    EXPECT_FALSE(dialog.tryAccept());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("tcp://")) << answers.messages[0].toStdString();
    EXPECT_FALSE(screenLinks::of(ts.store(), a));

    test::VirtualCard card;
    const QString port = card.startTcp();
    dialog.portEdit->setEditText(port);
    dialog.rateList->setCurrentIndex(dialog.rateList->findData(57600));
    QSignalSpy changed(&states, &LinkStates::changed);
    // test() runs asynchronously; the changed signal from states marks its end.
    dialog.test();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));
    EXPECT_EQ(dialog.testResult->text(), QString("找到控制卡"));
    EXPECT_EQ(states.of(a).state, LinkState::Reachable);
    // Accepting now stores both the typed address and the rate picked by its data value, 57600.
    EXPECT_TRUE(dialog.tryAccept());
    EXPECT_EQ(screenLinks::of(ts.store(), a), (ScreenLink{a, port, 57600}));

    // A card that is gone: not found.
    card.kill();
    // With the card killed, a second test sets the result to not found and the state to
    // Unreachable.
    dialog.test();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 1; }, 5000));
    EXPECT_EQ(dialog.testResult->text(), QString("没有找到控制卡"));
    EXPECT_EQ(states.of(a).state, LinkState::Unreachable);

    // Back to the program's link; the ledger of the old card goes.
    ledger::markKnown(ts.store(), a);
    ASSERT_TRUE(dialog.fill(a));
    EXPECT_TRUE(dialog.ownLinkButton->isChecked());
    dialog.programLinkButton->setChecked(true);
    // Returning to the program's link removes the screen's own link and leaves its ledger unknown.
    EXPECT_TRUE(dialog.tryAccept());
    EXPECT_FALSE(screenLinks::of(ts.store(), a));
    EXPECT_FALSE(ledger::known(ts.store(), a));
}

TEST_F(FleetWindows, TheManyScreensDialogSendsToTwoCardsAndThenOnlyWhatChanged) {
    test::VirtualCard cardA, cardB;
    screenLinks::set(ts.store(), {a, cardA.startTcp(), 115200});
    screenLinks::set(ts.store(), {b, cardB.startTcp(), 115200});
    SendScreensDialog dialog(ts.store(), programSession, names, states);
    // The first timing value is short here; the stop test uses 10s to hold both cards at K2.
    dialog.sender().setTiming({50ms, 2000ms, 2000ms});
    ASSERT_TRUE(dialog.fill(a));
    // After fill(a), only screen a is ticked; b is added with tick().
    EXPECT_EQ(dialog.tickedScreens(), QList<qint64>{a});
    // A device server's whole address and rate fit in the link column.
    const QString linkText = dialog.screenList->topLevelItem(0)->text(1);
    EXPECT_TRUE(linkText.startsWith("tcp://"));
    // The link column is at least as wide as the whole address text in the current font.
    EXPECT_GE(dialog.screenList->columnWidth(1), dialog.screenList->fontMetrics().horizontalAdvance(linkText));
    dialog.tick(b, true);
    QSignalSpy done(&dialog, &SendScreensDialog::sendingFinished);
    // While a send runs, Send is disabled and Stop is enabled.
    dialog.startSending();
    EXPECT_FALSE(dialog.sendButton->isEnabled());
    EXPECT_TRUE(dialog.stopButton->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 10000));
    // sendingFinished carries true when every ticked screen succeeded.
    EXPECT_TRUE(done.first().first().toBool());
    const QTreeWidget* list = dialog.screenList;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        // Every row's status column must start with the success text, and its progress bar must
        // read 100.
        EXPECT_TRUE(row->text(3).startsWith("成功")) << row->text(3).toStdString();
        EXPECT_EQ(qobject_cast<QProgressBar*>(list->itemWidget(row, 2))->value(), 100);
    }
    EXPECT_EQ(states.of(a).state, LinkState::TransferOk);
    // The screen-on follows the last acknowledgement on each line.
    for (const test::VirtualCard* card : {&cardA, &cardB}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->receivedLetters().contains("K1"); }, 3000));
    }
    EXPECT_EQ(cardA.receivedLetters(), (QStringList{"K2", "A", "K1"}));
    EXPECT_EQ(cardB.receivedLetters(), (QStringList{"K2", "A", "K1"}));

    // Nothing changed since: "只发送更改的节目" sends nothing.
    dialog.changedOnlyBox->setChecked(true);
    dialog.startSending();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 1; }, 10000));
    EXPECT_EQ(cardA.receivedLetters().size(), 3);
    EXPECT_EQ(cardB.receivedLetters().size(), 3);
}

TEST_F(FleetWindows, StopSwitchesBackOnEveryScreenTheDialogSwitchedOff) {
    test::VirtualCard cardA, cardB;
    screenLinks::set(ts.store(), {a, cardA.startTcp(), 115200});
    screenLinks::set(ts.store(), {b, cardB.startTcp(), 115200});
    SendScreensDialog dialog(ts.store(), programSession, names, states);
    // A 10s first timing keeps both cards at K2 long enough to press Stop before any block goes
    // out.
    dialog.sender().setTiming({10s, 2000ms, 2000ms});
    ASSERT_TRUE(dialog.fill(a));
    dialog.tick(b, true);
    dialog.startSending();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardA.receivedLetters() == QStringList{"K2"} &&
                                             cardB.receivedLetters() == QStringList{"K2"}; }, 5000));
    // Stop re-enables Send at once; each card then receives K1 as its second letter and no A, and
    // b's state becomes TransferFailed.
    QTest::mouseClick(dialog.stopButton, Qt::LeftButton);
    EXPECT_TRUE(dialog.sendButton->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardA.receivedLetters().size() == 2 && cardB.receivedLetters().size() == 2; }, 3000));
    EXPECT_EQ(cardA.receivedLetters().last(), QString("K1"));
    EXPECT_EQ(cardB.receivedLetters().last(), QString("K1"));
    EXPECT_EQ(states.of(b).state, LinkState::TransferFailed);
}
