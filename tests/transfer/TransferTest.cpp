// Program transfer, link settings and port detection against the virtual
// card on a pseudo-terminal.

#include "ui/Ui.h"
#include "link/LinkSettingsDialog.h"
#include "link/PortDetector.h"
#include "link/Protocol.h"
#include "link/SendAllDialog.h"
#include "link/CardLink.h"
#include "link/Transfer.h"
#include "store/AppSettings.h"
#include "tests/sim/SimTestSupport.h"
#include "tests/support/TestStore.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace lumivex;
using namespace std::chrono_literals;

namespace {

// Waits for a signal that may already have come: a worker thread can emit
// before the test starts waiting.
bool signalled(QSignalSpy& spy, int ms) {
    return QTest::qWaitFor([&] { return spy.count() > 0; }, ms);
}

// A stream of program blocks numbered `first`.. with small text content.
QByteArray blocks(int count, int first = 0) {
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        const QByteArray data = test::programData(first + i, false, test::gbk(QStringLiteral("节目%1").arg(i)));
        appendTransferBlock(stream, EncodeFrame(data, 'A'));
    }
    return stream;
}

class Transfer : public ::testing::Test {
protected:
    // Starts the virtual card with extra options; returns its device path.
    QString startCard(const QStringList& extra = {}) {
        QStringList args{"--pty", "--log", dir.filePath("frames.log")};
        args += extra;
        card.start(QStringLiteral(LUMIVEX_CARDSIM), args);
        if (!card.waitForStarted(10000) || !QTest::qWaitFor([&] { return card.canReadLine(); }, 10000)) {
            return {};
        }
        return QString::fromUtf8(card.readLine()).trimmed();
    }

    void openOn(const QString& device) {
        link.setPortNames(PortNames({{3, device}}, {}));
        ASSERT_TRUE(link.open(3, 115200));
    }

    void TearDown() override {
        link.close();
        ui::setMessageHook(nullptr);
        ui::setDialogHook(nullptr);
        if (card.state() != QProcess::NotRunning) {
            card.terminate();
            if (!card.waitForFinished(5000)) card.kill();
        }
    }

    // Letters of the frames the card received, in order ("K2" for a display
    // command with its sub-command).
    QStringList received() {
        QStringList out;
        QFile f(dir.filePath("frames.log"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            QString letter = o.value("letter").toString();
            if (letter == "K") letter += QChar(QByteArray::fromHex(o.value("hex").toString().toLatin1()).at(9));
            out << letter;
        }
        return out;
    }

    QTemporaryDir dir;
    QProcess card;
    CardLink link;
};

TEST_F(Transfer, SendAllThreeBlocksAcknowledged) {
    openOn(startCard());
    ProgramSender sender(link);
    sender.setScreenOffPause(200ms);
    QList<int> progress;
    QElapsedTimer sinceLastAck;
    QObject::connect(&sender, &ProgramSender::progressChanged, [&](int done, int count) {
        progress << 100 * done / count;
        sinceLastAck.start();
    });
    qint64 screenOnAfter = -1;
    link.setMonitorStarted(true);
    QObject::connect(&link, &CardLink::monitorLine, [&](const QString& line) {
        if (line.contains(" 4B 31 ") && sinceLastAck.isValid()) screenOnAfter = sinceLastAck.elapsed();
    });
    QSignalSpy done(&sender, &ProgramSender::finished);
    ASSERT_TRUE(sender.sendAll({1, 2, 3}, [](QByteArray& s, qint64 id, int mode) {
        EXPECT_EQ(mode, 2);
        s += blocks(1, int(id));
        return 1;
    }));
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_EQ(link.okCount(), 3);
    EXPECT_EQ(link.loseCount(), 0);
    EXPECT_EQ(progress, (QList<int>{33, 66, 100}));
    QTest::qWait(100);
    EXPECT_EQ(received(), (QStringList{"K2", "A", "A", "A", "K1"}));
    EXPECT_GE(screenOnAfter, 150);
    EXPECT_LE(screenOnAfter, 1000);
    EXPECT_FALSE(TransferGate::busy());
}

TEST_F(Transfer, UnacknowledgedBlockStopsTheTransfer) {
    openOn(startCard({"--drop-ack", "2"}));
    ProgramSender sender(link);
    sender.setScreenOffPause(100ms);
    sender.setAckTimeout(600ms);
    QSignalSpy done(&sender, &ProgramSender::finished);
    sender.sendAll({0}, [](QByteArray& s, qint64, int) {
        s += blocks(3);
        return 3;
    });
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_EQ(link.okCount(), 1);
    EXPECT_EQ(link.loseCount(), 1);
    QTest::qWait(100);
    // Block three never goes; the screen comes back on at once.
    EXPECT_EQ(received(), (QStringList{"K2", "A", "A", "K1"}));
}

TEST_F(Transfer, EmptySelectionSwitchesTheScreenOffAndOn) {
    openOn(startCard());
    ProgramSender sender(link);
    sender.setScreenOffPause(100ms);
    QSignalSpy done(&sender, &ProgramSender::finished);
    sender.sendAll({}, [](QByteArray&, qint64, int) { return 0; });
    ASSERT_TRUE(signalled(done, 5000));
    QTest::qWait(100);
    EXPECT_EQ(received(), (QStringList{"K2", "K1"}));
    EXPECT_EQ(link.okCount(), 0);
}

TEST_F(Transfer, SecondTransferIsRefusedWhileOneRuns) {
    openOn(startCard({"--ack-delay", "300"}));
    ProgramSender first(link);
    ProgramSender second(link);
    QSignalSpy refused(&second, &ProgramSender::refused);
    QSignalSpy done(&first, &ProgramSender::finished);
    ASSERT_TRUE(first.sendStream(blocks(2), kTransferOne, 7));
    EXPECT_FALSE(second.sendStream(blocks(1, 9), kTransferOne, 8));
    EXPECT_FALSE(second.sendOne(9, [](QByteArray&, qint64, int) { return 0; }));
    EXPECT_EQ(refused.count(), 2);
    ASSERT_TRUE(signalled(done, 10000));
    EXPECT_EQ(link.okCount(), 2);
    // Free again afterwards.
    QSignalSpy done2(&second, &ProgramSender::finished);
    EXPECT_TRUE(second.sendStream(blocks(1, 9), kTransferOne, 8));
    ASSERT_TRUE(signalled(done2, 10000));
    EXPECT_EQ(link.okCount(), 3);
}

TEST_F(Transfer, AcknowledgementMustMatchAsSixteenBits) {
    // No card: the answers are fed into the receive path by hand.
    struct Case {
        QByteArray answer;
        bool acknowledges;
    } cases[] = {
        {EncodeFrame(test::hex("00 01 05"), 'R'), false},
        {EncodeFrame(test::hex("00 00 05"), 'R'), true},
        {EncodeFrame(test::hex("00 05"), 'A'), true},
        {EncodeFrame(test::hex("00 06"), 'A'), false},
    };
    for (const auto& c : cases) {
        TransferWorker worker(link, blocks(1, 5), kTransferOne, 1);
        worker.setAckTimeout(400ms);
        QSignalSpy ended(&worker, &TransferWorker::transferEnded);
        // The worker clears the value before it writes the block; answer after that.
        link.events().ackNumber.store(0x1234);
        worker.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return link.events().ackNumber.load() == 0xFFFF; }, 3000));
        link.receiveBytes(c.answer);
        ASSERT_TRUE(signalled(ended, 3000));
        EXPECT_EQ(worker.succeeded(), c.acknowledges) << test::hexText(c.answer).toStdString();
    }
}

TEST_F(Transfer, StreamsAreSentInWholeBlocksOnly) {
    QByteArray stream = blocks(2);
    stream.append(QByteArray(40000 - stream.size(), '\0'));  // 40,000 bytes: two blocks and a rest
    TransferWorker worker(link, stream, kTransferOne, 1);
    EXPECT_EQ(worker.blockCount(), 2);
}

TEST_F(Transfer, StartupFallsBackToTheOnlyInstalledPort) {
    const QString device = startCard();
    test::TestStore ts;
    link::write(ts.store(), {0, '6'});  // COM1, which does not exist
    link.setPortNames(PortNames({{1, dir.filePath("no-such-device")}}, {device}));
    QStringList boxes;
    ui::setMessageHook([&](ui::Box, const QString& t, QMessageBox::StandardButtons) {
        boxes << t;
        return QMessageBox::Ok;
    });
    LinkSettingsDialog dialog(link, ts.store());
    QSignalSpy caption(&dialog, &LinkSettingsDialog::linkCaptionChanged);
    dialog.OpenLinkAtStartup();
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(link.baudRate(), 57600);
    EXPECT_EQ(link.portNumber(), portNumberFromName(link.portNames().installedPortNames().first()));
    EXPECT_EQ(caption.at(0).at(0).toString(), QString("COM1, 57600"));
}

TEST_F(Transfer, StartupWithoutAnyPortWarnsOnce) {
    test::TestStore ts;
    link.setPortNames(PortNames({}, {}));
    QStringList boxes;
    ui::setMessageHook([&](ui::Box, const QString& t, QMessageBox::StandardButtons) {
        boxes << t;
        return QMessageBox::Ok;
    });
    LinkSettingsDialog dialog(link, ts.store());
    dialog.OpenLinkAtStartup();
    EXPECT_EQ(boxes, QStringList{"    打开端口错误! 未找到串口    "});
    EXPECT_FALSE(link.isOpen());
}

TEST_F(Transfer, LinkDialogStoresPortAndRateWhicheverButtonCloses) {
    test::TestStore ts;
    link.setPortNames(PortNames({}, {}));
    LinkSettingsDialog dialog(link, ts.store());
    ui::setDialogHook([&](QDialog* d) {
        EXPECT_EQ(dialog.comsel->currentIndex(), 0);
        EXPECT_EQ(dialog.selectedRateValue(), '7');
        dialog.comsel->setCurrentIndex(2);
        dialog.selectRateValue('4');
        d->reject();
        return int(QDialog::Rejected);
    });
    dialog.openModal();
    const LinkSettings s = link::read(ts.store());
    EXPECT_EQ(s.port, 2);
    EXPECT_EQ(s.rateCode, '4');
    EXPECT_EQ(linkStatusCaption(2, '6'), QString("COM3, 57600"));
    EXPECT_EQ(linkStatusCaption(0, '1'), QString("COM1, "));
    EXPECT_EQ(linkStatusCaption(0, '0'), QString("COM1, "));
}

TEST_F(Transfer, RateChangeFollowsTheCard) {
    openOn(startCard({"--strict-rate"}));
    test::TestStore ts;
    LinkSettingsDialog dialog(link, ts.store());
    dialog.comsel->setCurrentIndex(2);  // COM3
    dialog.selectRateValue('5');
    dialog.sendRate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.baudRate() == 38400; }, 3000));
    // The card now hears 38,400 only: a read of its parameters is answered.
    link.events().paramsRead.store(false);
    const uint8_t probe = 0xFF;
    link.SendCommand(&probe, 1, 'g');
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.events().paramsRead.load(); }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(received().first(), QString("Q"));
}

TEST_F(Transfer, DetectionFindsTheCardAtItsRate) {
    const QString device = startCard({"--strict-rate", "--baud", "19200"});
    link.setPortNames(PortNames({}, {device}));
    const QStringList ports = link.portNames().installedPortNames();
    ASSERT_EQ(ports.size(), 1);
    PortDetector detector(link, ports);
    QSignalSpy found(&detector, &PortDetector::found);
    QSignalSpy finished(&detector, &QThread::finished);
    detector.start();
    ASSERT_TRUE(signalled(finished, 15000));
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0).at(2).toInt(), 19200);
    EXPECT_EQ(detector.attempts(), 4);  // 115,200, 57,600 and 38,400 fail first
    EXPECT_FALSE(PortDetector::running());
}

TEST_F(Transfer, DetectionReportsNothingFound) {
    const QString device = startCard({"--strict-rate", "--baud", "2400"});
    link.setPortNames(PortNames({}, {device}));
    PortDetector detector(link, link.portNames().installedPortNames());
    detector.setPolls(50);
    QSignalSpy notFound(&detector, &PortDetector::notFound);
    QSignalSpy finished(&detector, &QThread::finished);
    detector.start();
    ASSERT_TRUE(signalled(finished, 15000));
    EXPECT_EQ(notFound.count(), 1);
    EXPECT_EQ(detector.attempts(), 5);
}

TEST_F(Transfer, SendAllDialogFillsChecksAndComesBack) {
    openOn(startCard({"--drop-ack", "2"}));
    test::TestStore ts;
    const qint64 screen = ts.addScreen("S");
    ts.addProgram(screen, "b", 4, 2, 2, 1);
    ts.addProgram(screen, "a", 0, 1, 1, 0);
    const qint64 empty = ts.addScreen("E");
    ProgramSender sender(link);
    sender.setScreenOffPause(100ms);
    sender.setAckTimeout(500ms);
    SendAllDialog dialog(sender, ts.store(), [] { return QStringLiteral("帧"); });
    dialog.setCompiler([](QByteArray& s, qint64, int) {
        s += blocks(2);
        return 2;
    });
    EXPECT_FALSE(dialog.fill(empty));
    ASSERT_TRUE(dialog.fill(screen));
    ASSERT_EQ(dialog.RzCheckTree1->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.RzCheckTree1->topLevelItem(0)->text(0), QString("a[0]1帧"));
    EXPECT_EQ(dialog.RzCheckTree1->topLevelItem(1)->text(0), QString("b[4]2帧"));
    EXPECT_EQ(dialog.checkedPrograms().size(), 2);
    dialog.checkAll(false);
    EXPECT_TRUE(dialog.checkedPrograms().isEmpty());
    dialog.checkAll(true);

    QSignalSpy finished(&dialog, &SendAllDialog::sendingFinished);
    dialog.startSending();
    EXPECT_FALSE(dialog.RzBitBtn4->isEnabled());
    EXPECT_FALSE(dialog.RzCheckTree1->isEnabled());
    ASSERT_TRUE(signalled(finished, 10000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(dialog.RzBitBtn4->isEnabled());
    EXPECT_TRUE(dialog.RzCheckTree1->isEnabled());
    EXPECT_EQ(link.okCount(), 1);
    EXPECT_EQ(link.loseCount(), 1);
}

}  // namespace
