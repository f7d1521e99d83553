// lumivex-cli send and detect against the virtual card.

#include "store/AppSettings.h"
#include "tests/support/TestStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lumivex;

namespace {

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

class TransferCli : public ::testing::Test {
protected:
    QString startCard(const QStringList& extra) {
        card.start(QStringLiteral(LUMIVEX_CARDSIM), QStringList{"--pty", "--state-dir", dir.filePath("card")} + extra);
        if (!card.waitForStarted(10000) || !QTest::qWaitFor([&] { return card.canReadLine(); }, 10000)) return {};
        return QString::fromUtf8(card.readLine()).trimmed();
    }
    CliRun cli(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(LUMIVEX_CLI), QStringList{"--data-dir", ts.folder()} + args);
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    qint64 addText(const QString& text) {
        const CliRun r = cli({"add-text", QString::number(screen), text});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.trimmed().toLongLong();
    }
    void TearDown() override {
        card.terminate();
        if (!card.waitForFinished(5000)) card.kill();
    }

    test::TestStore ts;
    qint64 screen = ts.addScreen("S", 128, 32);
    QTemporaryDir dir;
    QProcess card;
};

TEST_F(TransferCli, SendReportsEveryBlockAndTheCardStoresIt) {
    ts.close();
    const qint64 id = addText("门口 LED");
    const QString device = startCard({"--width", "128", "--height", "32"});
    const CliRun r = cli({"send", QString::number(id), "--port", device, "--all"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The delivered store speaks Simplified Chinese.
    EXPECT_TRUE(r.err.contains("第 1/1 块已确认")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("ok: 1"));
    QFile stored(dir.filePath("card/program-000.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.exists(); }, 3000));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(stored.readAll()), QString("门口 LED"));
}

TEST_F(TransferCli, SendFailsWhenABlockIsNotAcknowledged) {
    ts.close();
    const qint64 id = addText("x");
    const QString device = startCard({"--drop-ack", "1"});
    const CliRun r = cli({"send", QString::number(id), "--port", device});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("lose: 1")) << r.err.toStdString();

    EXPECT_EQ(cli({"send", "--port", device}).code, 2);
    EXPECT_EQ(cli({"send", QString::number(id)}).code, 2);
}

TEST_F(TransferCli, SendFailsWhenARequestedProgramIsNotSent) {
    ts.close();
    const qint64 id = addText("x");
    const QString device = startCard({});
    // The program that is there reaches the card; the missing one fails the command.
    const CliRun some = cli({"send", QString::number(id), "4242", "--port", device});
    EXPECT_EQ(some.code, 1);
    EXPECT_TRUE(some.err.contains("没有此消息: 4242")) << some.err.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath("card/program-000.txt")); }, 3000));
    // Nothing at all to send, one by one or all together.
    for (const QStringList& args : {QStringList{"send", "4242", "--port", device},
                                    QStringList{"send", "4242", "4243", "--port", device, "--all"}}) {
        const CliRun none = cli(args);
        EXPECT_EQ(none.code, 1) << args.join(' ').toStdString() << none.err.toStdString();
    }
}

TEST_F(TransferCli, DetectFindsTheCardOnAConfiguredPort) {
    ts.close();
    const QString device = startCard({"--strict-rate", "--baud", "38400"});
    AppSettings(ts.folder()).setPortDevice(1, device);
    const CliRun r = cli({"detect"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("COM1")) << r.out.toStdString();
    EXPECT_TRUE(r.out.trimmed().endsWith("\t38400")) << r.out.toStdString();
}

}  // namespace
