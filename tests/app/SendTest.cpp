// Sending from the main window to the virtual card.

#include "tests/app/AppFixture.h"

#include "content/ProgramSave.h"
#include "link/CardLink.h"
#include "link/Transfer.h"
#include "store/Tables.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace lumivex;

TEST(MainFormSend, TreeSendCompilesAndSendsAndRefusesASecond) {
    QProcess card;
    card.start(QStringLiteral(LUMIVEX_CARDSIM), {"--pty", "--ack-delay", "300"});
    ASSERT_TRUE(card.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.canReadLine(); }, 10000));
    const QString device = QString::fromUtf8(card.readLine()).trimmed();

    test::AppFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    AppSettings(fx.ts.folder()).setPortDevice(1, device);  // the stored link is COM1
    TextProgramFields fields = NewTextProgramFields(fx.ts.store());
    auto doc = Document::textProgram(QStringLiteral("你好"), 0, '0');
    const SaveOutcome saved = SaveNewTextProgram(fx.ts.store(), s, fields, *doc);
    ASSERT_TRUE(saved.ok());
    const qint64 id = saved.id;
    MainWindow& f = fx.start();
    ASSERT_TRUE(f.link().isOpen());

    f.tree()->setCurrentItem(f.FindItemNode(id));
    f.findChild<QAction*>("N26")->trigger();
    EXPECT_TRUE(f.link().transferGate().busy());
    f.sendProgram(id);  // a second request while the first runs
    EXPECT_EQ(f.RzStatusPane2->text(), transferBusyText(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.link().transferGate().busy(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.sucstates->text() == "ok: 1"; }, 2000));
    EXPECT_EQ(f.RzStatusPane2->text(), f.SendOkText);
    EXPECT_FALSE(f.RzStatusPane1->text().isEmpty());  // the answer's bytes were echoed

    card.terminate();
    card.waitForFinished(5000);
}

TEST(MainFormSend, ClosingDuringATransferStopsItsWorkerFirst) {
    QProcess card;
    card.start(QStringLiteral(LUMIVEX_CARDSIM), {"--pty", "--silent", "A"});
    ASSERT_TRUE(card.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.canReadLine(); }, 10000));
    const QString device = QString::fromUtf8(card.readLine()).trimmed();

    test::AppFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    AppSettings(fx.ts.folder()).setPortDevice(1, device);
    auto doc = Document::textProgram(QStringLiteral("x"), 0, '0');
    const SaveOutcome saved = SaveNewTextProgram(fx.ts.store(), s, NewTextProgramFields(fx.ts.store()), *doc);
    ASSERT_TRUE(saved.ok());
    MainWindow& f = fx.start();
    f.sendProgram(saved.id);
    ASSERT_TRUE(f.link().transferGate().busy());
    // The card never answers; the window goes while the worker waits.
    QElapsedTimer timer;
    timer.start();
    fx.form.reset();
    // The gate went with its link; what matters is that the worker ended
    // first, without waiting out the answer.
    EXPECT_LT(timer.elapsed(), 2000);

    card.terminate();
    card.waitForFinished(5000);
}
