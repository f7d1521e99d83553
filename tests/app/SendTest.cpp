// Sending from the main window to the virtual card.

#include "tests/app/AppFixture.h"
#include "tests/support/VirtualCard.h"

#include "content/ProgramSave.h"
#include "link/CardLink.h"
#include "link/Transfer.h"
#include "store/Tables.h"
#include "ui/EditorContext.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// A text program on a screen of the fixture's store, pointing COM1 (the
// stored link) at the card.
qint64 textProgramFor(test::AppFixture& fx, const QString& device, const QString& text) {
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    AppSettings(fx.ts.folder()).setPortDevice(1, device);
    auto doc = Document::textProgram(text, 0, '0');
    const SaveOutcome saved = SaveNewTextProgram(fx.ts.store(), s, NewTextProgramFields(fx.ts.store()), *doc);
    return saved.ok() ? saved.id : -1;
}

}  // namespace

TEST(MainFormSend, TreeSendCompilesAndSendsAndRefusesASecond) {
    test::VirtualCard card;
    const QString device = card.start({"--ack-delay", "300"});
    ASSERT_FALSE(device.isEmpty());

    test::AppFixture fx;
    const qint64 id = textProgramFor(fx, device, QStringLiteral("你好"));
    ASSERT_GE(id, 0);
    MainWindow& f = fx.start();
    ASSERT_TRUE(fx.app->link().isOpen());

    f.tree()->setCurrentItem(f.FindItemNode(id));
    f.findChild<QAction*>("N26")->trigger();
    EXPECT_TRUE(fx.app->link().transferGate().busy());
    // A second request while the first runs, the way an editor sends.
    fx.app->editorContext().sendProgram(id);
    EXPECT_EQ(f.RzStatusPane2->text(), transferBusyText(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.app->link().transferGate().busy(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.sucstates->text() == "ok: 1"; }, 2000));
    EXPECT_EQ(f.RzStatusPane2->text(), fx.texts().SendOkText);
    EXPECT_FALSE(f.RzStatusPane1->text().isEmpty());  // the answer's bytes were echoed
    EXPECT_EQ(card.receivedLetters(), QStringList{"A"});
}

TEST(MainFormSend, ClosingDuringATransferStopsItsWorkerFirst) {
    test::VirtualCard card;
    const QString device = card.start({"--silent", "A"});
    ASSERT_FALSE(device.isEmpty());

    test::AppFixture fx;
    const qint64 id = textProgramFor(fx, device, QStringLiteral("x"));
    ASSERT_GE(id, 0);
    fx.start();
    fx.app->sendProgram(id);
    ASSERT_TRUE(fx.app->link().transferGate().busy());
    // The card never answers; the application goes while the worker waits.
    // (The gate goes with its link; what matters is that the worker ended
    // first, without waiting out the answer.)
    QElapsedTimer timer;
    timer.start();
    fx.app.reset();
    EXPECT_LT(timer.elapsed(), 2000);
}
