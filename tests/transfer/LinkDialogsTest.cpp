// The link's windows against the virtual card: opening the link at start-up,
// the link settings dialog (rate, detection, the port entry with TCP) and the
// send-all dialog.

#include "link/ui/AnswerMark.h"
#include "link/CardLink.h"
#include "link/ui/LinkSettingsDialog.h"
#include "link/ui/SendAllDialog.h"
#include "link/Transfer.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "tests/support/Frames.h"
#include "tests/support/TestStore.h"
#include "tests/support/UiAnswers.h"
#include "tests/support/VirtualCard.h"
#include "ui/Ui.h"
#include "tests/support/Controls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace lumivex;
using namespace std::chrono_literals;

namespace {

bool signalled(QSignalSpy& spy, int ms) {
    return QTest::qWaitFor([&] { return spy.count() > 0; }, ms);
}

class LinkDialogs : public ::testing::Test {
protected:
    void openOn(const QString& device) {
        link.setPortNames(PortNames({{3, device}}, {}));
        ASSERT_TRUE(link.open(3, 115200));
    }

    void TearDown() override {
        link.close();
        card.stop();
    }

    test::UiAnswers answers;
    QTemporaryDir dir;
    test::VirtualCard card;
    CardLink link;
};

}  // namespace

TEST_F(LinkDialogs, StartupFallsBackToTheOnlyInstalledPort) {
    const QString device = card.start();
    test::TestStore ts;
    link::write(ts.store(), {0, '6'});  // COM1, which does not exist
    link.setPortNames(PortNames({{1, dir.filePath("no-such-device")}}, {device}));
    LinkSettingsDialog dialog(link, ts.store());
    QSignalSpy caption(&dialog, &LinkSettingsDialog::linkCaptionChanged);
    dialog.openLinkAtStartup();
    EXPECT_TRUE(answers.messages.isEmpty());
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(link.baudRate(), 57600);
    const int com = portNumberFromName(link.portNames().installedPortNames().first());
    EXPECT_EQ(link.portNumber(), com);
    // The link pane says no port is open, then shows the port that is.
    EXPECT_EQ(caption.first().at(0).toString(), messages::noPortOpen());
    EXPECT_EQ(caption.last().at(0).toString(), QString("COM%1, 57600").arg(com));
}

TEST_F(LinkDialogs, StartupWithoutAnyPortWarnsOnce) {
    test::TestStore ts;
    link.setPortNames(PortNames({}, {}));
    LinkSettingsDialog dialog(link, ts.store());
    dialog.openLinkAtStartup();
    EXPECT_EQ(answers.messages, QStringList{"    打开端口错误! 未找到串口    "});
    EXPECT_FALSE(link.isOpen());
}

TEST_F(LinkDialogs, LinkDialogStoresPortAndRateWhicheverButtonCloses) {
    test::TestStore ts;
    link.setPortNames(PortNames({}, {}));
    LinkSettingsDialog dialog(link, ts.store());
    answers.onDialog = [&](QDialog* d) {
        EXPECT_EQ(control<QComboBox>(&dialog, "comsel")->currentIndex(), 0);
        EXPECT_EQ(dialog.selectedRateValue(), '7');
        control<QComboBox>(&dialog, "comsel")->setCurrentIndex(2);
        dialog.selectRateValue('4');
        d->reject();
    };
    dialog.openModal();
    const LinkSettings s = link::read(ts.store());
    EXPECT_EQ(s.port, 2);
    EXPECT_EQ(s.rateCode, '4');
    EXPECT_EQ(linkStatusCaption(2, '6'), QString("COM3, 57600"));
    EXPECT_EQ(linkStatusCaption(0, '1'), QString("COM1, "));
    EXPECT_EQ(linkStatusCaption(0, '0'), QString("COM1, "));
}

TEST_F(LinkDialogs, RateChangeFollowsTheCard) {
    openOn(card.start({"--strict-rate"}));
    test::TestStore ts;
    LinkSettingsDialog dialog(link, ts.store());
    control<QComboBox>(&dialog, "comsel")->setCurrentIndex(2);  // COM3
    dialog.selectRateValue('5');
    dialog.sendRate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.baudRate() == 38400; }, 3000));
    // The card now hears 38,400 only: a read of its parameters is answered.
    link.events().paramsRead.store(false);
    link.send(readScreenParametersCommand());
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.events().paramsRead.load(); }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(card.receivedLetters().first(), QString("Q"));
}

TEST_F(LinkDialogs, SendAllDialogFillsChecksAndComesBack) {
    openOn(card.start({"--drop-ack", "2"}));
    test::TestStore ts;
    const qint64 screen = ts.addScreen("S");
    ts.addProgram(screen, "b", 4, 2, 2, 1);
    ts.addProgram(screen, "a", 0, 1, 1, 0);
    const qint64 empty = ts.addScreen("E");
    SignSession session(link);
    session.setScreenOffPause(100ms);
    session.setAckTimeout(500ms);
    SendAllDialog dialog(session, ts.store(), [] { return QStringLiteral("帧"); });
    dialog.setCompiler([](QByteArray& s, qint64, SendMode) {
        s += test::textBlocks(2);
        return 2;
    });
    EXPECT_FALSE(dialog.fill(empty));
    ASSERT_TRUE(dialog.fill(screen));
    ASSERT_EQ(control<QTreeWidget>(&dialog, "RzCheckTree1")->topLevelItemCount(), 2);
    EXPECT_EQ(control<QTreeWidget>(&dialog, "RzCheckTree1")->topLevelItem(0)->text(0), QString("a[0]1帧"));
    EXPECT_EQ(control<QTreeWidget>(&dialog, "RzCheckTree1")->topLevelItem(1)->text(0), QString("b[4]2帧"));
    EXPECT_EQ(dialog.checkedPrograms().size(), 2);
    dialog.checkAll(false);
    EXPECT_TRUE(dialog.checkedPrograms().isEmpty());
    dialog.checkAll(true);

    QSignalSpy finished(&dialog, &SendAllDialog::sendingFinished);
    dialog.startSending();
    EXPECT_FALSE(control<QPushButton>(&dialog, "RzBitBtn4")->isEnabled());
    EXPECT_FALSE(control<QTreeWidget>(&dialog, "RzCheckTree1")->isEnabled());
    ASSERT_TRUE(signalled(finished, 10000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(control<QPushButton>(&dialog, "RzBitBtn4")->isEnabled());
    EXPECT_TRUE(control<QTreeWidget>(&dialog, "RzCheckTree1")->isEnabled());
    EXPECT_EQ(link.okCount(), 1);
    EXPECT_EQ(link.loseCount(), 1);
}

// A number that stands for nothing yet opens nothing until its address is
// typed; a port that does not open is named with the reason, and the link
// pane says that no port is open.
TEST_F(LinkDialogs, AnUnmappedPortWaitsForItsAddressAndAFailureNamesIt) {
    test::TestStore ts;
    link.setPortNames(PortNames({}, {}));
    LinkSettingsDialog dialog(link, ts.store());
    QSignalSpy caption(&dialog, &LinkSettingsDialog::linkCaptionChanged);
    dialog.show();
    control<QComboBox>(&dialog, "comsel")->setCurrentIndex(4);
    dialog.portChosen(4);  // COM5
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_FALSE(link.isOpen());
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_EQ(caption.last().at(0).toString(), messages::noPortOpen());

    const QString missing = dir.filePath("no-such-device");
    dialog.portEntry->setFocus();
    QTest::keyClicks(dialog.portEntry, missing);
    QTest::keyClick(dialog.portEntry, Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("打开端口错误!\n" + missing + ": ")) << answers.messages[0].toStdString();
    EXPECT_GT(answers.messages[0].size(), QString("打开端口错误!\n" + missing + ": ").size());
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(caption.last().at(0).toString(), messages::noPortOpen());
}

// Sending with nothing checked still switches the screen off and then on
// again: a sign is never left dark.
TEST_F(LinkDialogs, SendAllWithNothingCheckedSwitchesTheScreenOffThenOn) {
    openOn(card.start());
    test::TestStore ts;
    const qint64 screen = ts.addScreen("S");
    ts.addProgram(screen, "a", 0, 1, 1, 0);
    SignSession session(link);
    session.setScreenOffPause(100ms);
    SendAllDialog dialog(session, ts.store(), [] { return QStringLiteral("帧"); });
    dialog.setCompiler([](QByteArray& s, qint64, SendMode) {
        s += test::textBlocks(1);
        return 1;
    });
    ASSERT_TRUE(dialog.fill(screen));
    dialog.checkAll(false);
    QSignalSpy finished(&dialog, &SendAllDialog::sendingFinished);
    dialog.startSending();
    ASSERT_TRUE(signalled(finished, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.receivedLetters().contains("K1"); }, 5000));
    const QStringList letters = card.receivedLetters();
    EXPECT_EQ(letters, (QStringList{"K2", "K1"}));
}

// The rate's "发送" goes sky blue and turns white on the card's answer; on a
// device server the connection stays and only the card's rate changes.
TEST_F(LinkDialogs, RateChangeOverTcpKeepsTheConnection) {
    openOn(card.startTcp());
    test::TestStore ts;
    LinkSettingsDialog dialog(link, ts.store());
    control<QComboBox>(&dialog, "comsel")->setCurrentIndex(2);  // COM3
    dialog.selectRateValue('4');
    QSignalSpy lost(&link, &CardLink::connectionLost);
    dialog.sendRate();
    EXPECT_EQ(control<QPushButton>(&dialog, "RzBitBtn3")->styleSheet(), AnswerMark::sentStyle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.baudRate() == 19200; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return control<QPushButton>(&dialog, "RzBitBtn3")->styleSheet() == AnswerMark::answeredStyle(); }, 3000));
    EXPECT_TRUE(link.isOpen());
    EXPECT_TRUE(lost.isEmpty());
    link.events().paramsRead.store(false);
    link.send(readScreenParametersCommand());
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.events().paramsRead.load(); }, 3000));
}

// Typing an endpoint beside the COM list and confirming it opens it; the
// chosen number stands for it from then on, for the settings file too.
TEST_F(LinkDialogs, PortEntryOpensATcpEndpoint) {
    const QString endpoint = card.startTcp();
    test::TestStore ts;
    link.setPortNames(PortNames({}, {}));
    LinkSettingsDialog dialog(link, ts.store());
    QSignalSpy bound(&dialog, &LinkSettingsDialog::portBound);
    QSignalSpy caption(&dialog, &LinkSettingsDialog::linkCaptionChanged);
    dialog.show();
    control<QComboBox>(&dialog, "comsel")->setCurrentIndex(1);  // COM2
    dialog.selectRateValue('6');
    EXPECT_TRUE(dialog.portEntry->text().isEmpty());

    // A malformed address is refused with the open-error warning.
    dialog.portEntry->setFocus();
    QTest::keyClicks(dialog.portEntry, "tcp://127.0.0.1");
    QTest::keyClick(dialog.portEntry, Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("打开端口错误!\ntcp://127.0.0.1: ")) << answers.messages[0].toStdString();
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(bound.isEmpty());
    EXPECT_TRUE(dialog.isVisible());  // Return confirms the entry, not the dialog

    dialog.portEntry->clear();
    QTest::keyClicks(dialog.portEntry, endpoint);
    QTest::keyClick(dialog.portEntry, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(link.isOpen());
    EXPECT_TRUE(link.isNetwork());
    EXPECT_EQ(link.portNumber(), 2);
    EXPECT_EQ(link.baudRate(), 57600);
    ASSERT_EQ(bound.count(), 1);
    EXPECT_EQ(bound.at(0).at(0).toInt(), 2);
    EXPECT_EQ(bound.at(0).at(1).toString(), endpoint);
    EXPECT_EQ(caption.last().at(0).toString(), QString("COM2, 57600"));
    EXPECT_EQ(link.portNames().deviceFor(2), endpoint);
    // The list of ports shows what COM2 stands for now.
    ASSERT_EQ(control<QListWidget>(&dialog, "RzTabbedListBox1")->count(), 1);
    EXPECT_EQ(control<QListWidget>(&dialog, "RzTabbedListBox1")->item(0)->text(), QString("COM2 (%1)").arg(endpoint));

    // The card answers over it; closing stores COM2 as the link's port.
    link.events().paramsRead.store(false);
    link.send(readScreenParametersCommand());
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.events().paramsRead.load(); }, 3000));
    dialog.accept();
    EXPECT_EQ(link::read(ts.store()).port, 1);
    EXPECT_EQ(answers.messages.size(), 1);
}
