// The uploads of the screen-parameter dialog against the virtual card: the
// file chosen, the controls while the upload runs and after it, the messages
// of the failures, the link busy with a transfer, and the file tool of the
// service mode.

#include "tests/cardcfg/ConsoleFixture.h"
#include "tests/support/Files.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Controls.h"

#include "cardcfg/ScreenParametersDialog.h"
#include "cardcfg/UploadPanel.h"
#include "words/Messages.h"
#include "ui/Shell.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace std::chrono_literals;
using lumivex::test::ConsoleFixture;
using lumivex::test::VirtualCard;

namespace {

// The application in its own data folder, on its own virtual card, with the
// upload controls at hand.
class PanelOnCard {
public:
    void start(const QStringList& cardOptions = {}, bool service = false) {
        const QString device = card.start(cardOptions);
        ASSERT_FALSE(device.isEmpty()) << "the virtual card did not start";
        fx.cardOn(device);
        fx.serviceMode(service);
        fx.start();
        ASSERT_TRUE(fx.link().isOpen());
        hardware = fx.dialog<ScreenParametersDialog>();
        ASSERT_NE(hardware, nullptr);
        panel = hardware->findChild<UploadPanel*>();
        ASSERT_NE(panel, nullptr);
        hardware->show();
        hardware->pages->setCurrentIndex(1);
        fx.messages.clear();
    }
    QString writeFile(const QString& name, const QByteArray& bytes) { return test::writeFile(files, name, bytes); }
    bool uploadEnds() {
        return QTest::qWaitFor([&] { return control<QPushButton>(panel, "RzBitBtn1")->isEnabled(); }, 20000);
    }
    QString resultPane() {
        auto* pane = fx.app->window().findChild<QLabel*>("RzStatusPane2");
        return pane ? pane->text() : QString();
    }
    static bool isGreen(QLabel* l) { return l->styleSheet().contains("green"); }

    VirtualCard card;
    ConsoleFixture fx;
    QTemporaryDir files;
    ScreenParametersDialog* hardware = nullptr;
    UploadPanel* panel = nullptr;
};

}  // namespace

TEST(UploadPanel, FontUploadShowsItsProgressAndEnds) {
    PanelOnCard t;
    ASSERT_NO_FATAL_FAILURE(t.start({"--ack-delay", "350"}));
    auto& panel = t.panel;
    auto& fx = t.fx;
    const QByteArray font(10000, 'x');
    t.fx.chooseFile(t.writeFile("hzk16.BIN", font));
    control<QPushButton>(panel, "RzBitBtn1")->click();
    // Running: one upload at a time, the clock running, the size shown.
    EXPECT_FALSE(control<QPushButton>(panel, "RzBitBtn1")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(panel, "RzBitBtn15")->isEnabled());
    EXPECT_TRUE(control<QTimer>(panel, "Timer1")->isActive());
    EXPECT_EQ(control<QLabel>(panel, "RzLabel51")->text(), QString("文件大小: 10 KB"));
    EXPECT_EQ(control<QLabel>(panel, "RzLabel8")->text(), QString("耗时: 0分0 秒"));
    EXPECT_TRUE(control<QLabel>(panel, "updatelabel")->text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QProgressBar>(panel, "RzProgressStatus1")->value() == 50; }, 10000));

    ASSERT_TRUE(t.uploadEnds());
    // A font says it was written, not that an upgrade succeeded.
    EXPECT_EQ(control<QLabel>(panel, "updatelabel")->text(), QString("字库已写入"));
    EXPECT_TRUE(t.isGreen(control<QLabel>(panel, "updatelabel")));
    EXPECT_EQ(control<QProgressBar>(panel, "RzProgressStatus1")->value(), 100);
    EXPECT_TRUE(control<QPushButton>(panel, "RzBitBtn15")->isEnabled());
    EXPECT_FALSE(control<QTimer>(panel, "Timer1")->isActive());
    // Five answers 350 ms late: the clock ticked once at least, and shows it.
    EXPECT_GE(panel->elapsedSeconds(), 1);
    EXPECT_EQ(control<QLabel>(panel, "RzLabel8")->text(), QString("耗时: 0分%1 秒").arg(panel->elapsedSeconds()));
    EXPECT_EQ(t.resultPane(), QString("字库已写入"));
    EXPECT_TRUE(fx.messages.isEmpty()) << fx.messages.join('|').toStdString();
    QFile stored(t.card.stateDir() + "/font.bin");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), font);

    // Cancelling the file choice starts nothing.
    fx.onDialog = nullptr;
    control<QPushButton>(panel, "RzBitBtn15")->click();
    EXPECT_TRUE(control<QPushButton>(panel, "RzBitBtn15")->isEnabled());
    EXPECT_FALSE(t.card.receivedLetters().contains("S"));
}

TEST(UploadPanel, FailuresSayWhatHappenedAndLeaveTheButtonsUsable) {
    const struct {
        const char* name;
        QStringList options;
        bool font;
        QStringList messages;  // the message boxes
        int progress;          // the bar afterwards
    } cases[] = {
        // The last, partial font chunk: its own message.
        {"font, last chunk", {"--drop-chunk-ack", "4"}, true, {"写入失败"}, 75},
        // A full chunk: the label alone says it.
        {"font, second chunk", {"--drop-chunk-ack", "2"}, true, {}, 25},
        {"font, no chunk size", {"--silent", "r"}, true, {"获取回馈超时"}, 0},
        // Firmware is confirmed first, naming the file and its size.
        {"firmware, last chunk",
         {"--drop-chunk-ack", "4"},
         false,
         {"用 f.BIN (10000 字节) 升级控制卡的固件?\n升级期间请勿断电。"},
         0},
        {"font, chunk size too large",
         {"--chunk-size", "40000"},
         true,
         {"控制卡给出的包大小 40000 不在 1 至 31991 字节之间,没有写入"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelOnCard t;
        ASSERT_NO_FATAL_FAILURE(t.start(c.options));
        t.panel->uploader().setAckTimeout(300ms);
        t.panel->uploader().setHandshakeTimeout(300ms);
        t.fx.chooseFile(t.writeFile("f.BIN", QByteArray(10000, 'y')));
        (c.font ? control<QPushButton>(t.panel, "RzBitBtn1") : control<QPushButton>(t.panel, "RzBitBtn15"))->click();
        ASSERT_TRUE(t.uploadEnds());
        EXPECT_EQ(control<QLabel>(t.panel, "updatelabel")->text(), QString("升级失败"));
        EXPECT_FALSE(t.isGreen(control<QLabel>(t.panel, "updatelabel")));
        EXPECT_EQ(t.fx.messages, c.messages);
        EXPECT_EQ(control<QProgressBar>(t.panel, "RzProgressStatus1")->value(), c.progress);
        EXPECT_TRUE(control<QPushButton>(t.panel, "RzBitBtn15")->isEnabled());
        EXPECT_FALSE(control<QTimer>(t.panel, "Timer1")->isActive());
        // The result pane says why.
        EXPECT_TRUE(t.resultPane().startsWith("升级失败: ")) << t.resultPane().toStdString();
        EXPECT_GT(t.resultPane().size(), QString("升级失败: ").size());
    }
}

TEST(UploadPanel, RefusedWhileATransferHasTheLink) {
    PanelOnCard t;
    ASSERT_NO_FATAL_FAILURE(t.start());
    ASSERT_TRUE(t.fx.link().transferGate().tryAcquire());  // a transfer runs
    t.fx.chooseFile(t.writeFile("f.BIN", "abc"));
    control<QPushButton>(t.panel, "RzBitBtn1")->click();
    EXPECT_EQ(t.fx.messages, QStringList{"正在发送,请稍候"});
    EXPECT_TRUE(control<QPushButton>(t.panel, "RzBitBtn1")->isEnabled());
    EXPECT_FALSE(control<QTimer>(t.panel, "Timer1")->isActive());
    t.fx.link().transferGate().release();
    QTest::qWait(100);
    EXPECT_TRUE(t.card.receivedLetters().isEmpty());
}

TEST(UploadPanel, InvertingIsAServiceFunctionAndTwiceChangesNothing) {
    {
        PanelOnCard plain;
        ASSERT_NO_FATAL_FAILURE(plain.start());
        EXPECT_FALSE(plain.panel->invertButton->isVisible());
    }
    PanelOnCard t;
    ASSERT_NO_FATAL_FAILURE(t.start({}, true));
    auto& panel = t.panel;
    ASSERT_TRUE(panel->invertButton->isVisible());
    QByteArray bytes;
    for (int i = 0; i < 600; ++i) bytes.append(char(i * 13));
    const QString path = t.writeFile("font.BIN", bytes);
    auto contents = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    t.fx.chooseFile(path);
    panel->invertButton->click();
    EXPECT_EQ(uint8_t(contents().at(1)), uint8_t(~uint8_t(13)));
    panel->invertButton->click();
    EXPECT_EQ(contents(), bytes);
    EXPECT_TRUE(t.fx.messages.isEmpty());
    EXPECT_TRUE(t.card.receivedLetters().isEmpty());
}

// "文件取反" on a full disk leaves the file as it was and says so.
TEST(UploadPanel, InvertingOnAFullDiskLeavesTheFile) {
    test::FullDisk disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (root only)";
    }
    const QString path = disk.filePath("font.BIN");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("font bytes");
    }
    disk.fill();
    PanelOnCard t;
    ASSERT_NO_FATAL_FAILURE(t.start({}, true));
    t.fx.chooseFile(path);
    t.panel->invertButton->click();
    EXPECT_EQ(test::readFile(path), "font bytes");
    ASSERT_EQ(t.fx.messages.size(), 1);
    EXPECT_TRUE(t.fx.messages[0].startsWith(messages::invertFailed(QString()))) << t.fx.messages[0].toStdString();
}

// Quitting while an upload runs asks first: cut short, it leaves the card
// half written. Cancel keeps the window and the upload.
TEST(UploadPanel, QuittingDuringAnUploadAsksFirst) {
    PanelOnCard t;
    ASSERT_NO_FATAL_FAILURE(t.start({"--ack-delay", "400"}));
    t.fx.chooseFile(t.writeFile("f.BIN", QByteArray(20000, 'y')));
    control<QPushButton>(t.panel, "RzBitBtn1")->click();
    ASSERT_FALSE(control<QPushButton>(t.panel, "RzBitBtn1")->isEnabled());
    t.fx.answer = QMessageBox::Cancel;
    EXPECT_FALSE(t.fx.app->window().close());
    EXPECT_EQ(t.fx.messages, QStringList{messages::quitDuringUpload()});
    EXPECT_TRUE(t.fx.app->window().isVisible());
    EXPECT_FALSE(control<QPushButton>(t.panel, "RzBitBtn1")->isEnabled());  // still uploading
    t.fx.messages.clear();
    t.fx.answer = QMessageBox::Ok;
    EXPECT_TRUE(t.fx.app->window().close());
    EXPECT_EQ(t.fx.messages, QStringList{messages::quitDuringUpload()});

    // Without an upload nothing is asked.
    PanelOnCard idle;
    ASSERT_NO_FATAL_FAILURE(idle.start());
    EXPECT_TRUE(idle.fx.app->window().close());
    EXPECT_TRUE(idle.fx.messages.isEmpty());
}

// A pseudo-terminal whose other end goes away during an upload is a closed
// port at once, not a chunk that waited out its 30 s.
TEST(UploadPanel, APortThatVanishesEndsTheUploadAtOnce) {
    PanelOnCard t;
    ASSERT_NO_FATAL_FAILURE(t.start({"--drop-chunk-ack", "2"}));
    t.fx.chooseFile(t.writeFile("f.BIN", QByteArray(20000, 'y')));
    QElapsedTimer clock;
    clock.start();
    control<QPushButton>(t.panel, "RzBitBtn1")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.card.receivedLetters().count("R") >= 2; }, 5000));
    t.card.kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QPushButton>(t.panel, "RzBitBtn1")->isEnabled(); }, 10000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(control<QLabel>(t.panel, "updatelabel")->text(), QString("升级失败"));
    EXPECT_TRUE(t.resultPane().contains("端口关闭")) << t.resultPane().toStdString();
}

// A firmware upgrade asks first and refuses what cannot be firmware; a
// refused or cancelled upgrade sends nothing.
TEST(UploadPanel, FirmwareIsConfirmedAndAnImpossibleFileRefused) {
    PanelOnCard t;
    ASSERT_NO_FATAL_FAILURE(t.start());
    t.fx.chooseFile(t.writeFile("empty.BIN", QByteArray()));
    control<QPushButton>(t.panel, "RzBitBtn15")->click();
    EXPECT_EQ(t.fx.messages, QStringList{"empty.BIN 是空文件,不是固件"});
    t.fx.messages.clear();
    t.fx.answer = QMessageBox::Cancel;
    t.fx.chooseFile(t.writeFile("fw.BIN", QByteArray(100, 'z')));
    control<QPushButton>(t.panel, "RzBitBtn15")->click();
    EXPECT_EQ(t.fx.messages, QStringList{"用 fw.BIN (100 字节) 升级控制卡的固件?\n升级期间请勿断电。"});
    EXPECT_TRUE(control<QPushButton>(t.panel, "RzBitBtn15")->isEnabled());
    QTest::qWait(200);
    EXPECT_FALSE(t.card.receivedLetters().contains("S"));
}
