// Sending from the main window to the virtual card on a pseudo-terminal and
// on TCP: a port of the settings file's map may be a serial device server,
// and the operator sees the same results either way.

#include "tests/app/AppFixture.h"

#include "content/ProgramSave.h"
#include "link/CardLink.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Wire.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;
using lumivex::test::Wire;

namespace {


class MainWindowSend : public ::testing::TestWithParam<Wire> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Wires, MainWindowSend, test::bothWires(), test::wireName);

TEST_P(MainWindowSend, TreeSendReachesTheCard) {
    test::VirtualCard card;
    const QStringList options{"--width", "128", "--height", "32"};
    const QString endpoint = test::startOn(card, GetParam(), options);
    ASSERT_FALSE(endpoint.isEmpty());

    test::AppFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    AppSettings(fx.ts.folder()).setPortDevice(1, endpoint);  // the stored link is COM1
    auto doc = Document::textProgram(QStringLiteral("门口 LED"), 0, '0');
    const SaveOutcome saved = saveNewTextProgram(fx.ts.store(), s, newTextProgramFields(fx.ts.store()), *doc);
    ASSERT_TRUE(saved.ok());
    MainWindow& f = fx.start();
    ASSERT_TRUE(fx.app->link().isOpen());
    EXPECT_EQ(fx.app->link().isNetwork(), GetParam() == Wire::Tcp);
    EXPECT_TRUE(fx.messages.isEmpty()) << fx.messages.join(" / ").toStdString();
    EXPECT_EQ(f.findChild<QLabel*>("comcap")->text(), QString("COM1, 115200"));

    f.tree()->setCurrentIndex(programNode(f, saved.id));
    f.findChild<QAction*>("N26")->trigger();
    auto* ok = f.findChild<QLabel*>("sucstates");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->text() == "ok: 1"; }, 10000)) << ok->text().toStdString();
    EXPECT_EQ(f.findChild<QLabel*>("RzStatusPane2")->text(), fx.texts().SendOkText);
    EXPECT_EQ(f.findChild<QLabel*>("loosstates")->text(), QString("lose: 0"));
    EXPECT_FALSE(f.findChild<QLabel*>("RzStatusPane1")->text().isEmpty());  // the answer's bytes were echoed

    QFile stored(card.stateDir() + "/program-000.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.exists(); }, 3000));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(stored.readAll()), QStringLiteral("门口 LED"));
    EXPECT_EQ(card.receivedLetters(), QStringList{"A"});
}
