// Sending from the main window to the virtual card.

#include "tests/app/AppFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/VirtualCard.h"

#include "content/ProgramSave.h"
#include "link/CardLink.h"
#include "control/SignSession.h"
#include "link/Transfer.h"
#include "store/Tables.h"
#include "ui/EditorContext.h"
#include "linktexts/LinkTexts.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;

namespace {

// A text program on a screen of the fixture's store, pointing COM1 (the
// stored link) at the card.
qint64 textProgramFor(test::AppFixture& fx, const QString& device, const QString& text) {
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    AppSettings(fx.ts.folder()).setPortDevice(1, device);
    auto doc = Document::textProgram(text, 0, '0');
    const SaveOutcome saved = saveNewTextProgram(fx.ts.store(), s, newTextProgramFields(fx.ts.store()), *doc);
    return saved.ok() ? saved.id : -1;
}

// A card that takes program blocks and never acknowledges them, and a text
// program for it.
qint64 programForSilentCard(test::VirtualCard& card, test::AppFixture& fx) {
    const QString device = card.start({"--silent", "A"});
    return device.isEmpty() ? -1 : textProgramFor(fx, device, QStringLiteral("x"));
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

    f.tree()->setCurrentIndex(programNode(f, id));
    f.findChild<QAction*>("N26")->trigger();
    EXPECT_TRUE(fx.app->link().transferGate().busy());
    // A second request while the first runs, the way an editor sends.
    fx.app->editorContext().sendProgram(id);
    // The pane may cut a long text; its tooltip holds it whole.
    EXPECT_EQ(control<QLabel>(&f, "RzStatusPane2")->toolTip(), transferBusyText(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.app->link().transferGate().busy(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QLabel>(&f, "sucstates")->text() == "ok: 1"; }, 2000));
    EXPECT_EQ(control<QLabel>(&f, "RzStatusPane2")->text(), fx.texts().SendOkText);
    EXPECT_FALSE(control<QLabel>(&f, "RzStatusPane1")->text().isEmpty());  // the answer's bytes were echoed
    EXPECT_EQ(card.receivedLetters(), QStringList{"A"});
}

TEST(MainFormSend, ClosingDuringATransferStopsItsWorkerFirst) {
    test::VirtualCard card;
    test::AppFixture fx;
    const qint64 id = programForSilentCard(card, fx);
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

// The window closed during a send-all: the screen comes back on before the
// program ends, whether a block waits for its answer or the screen is still
// going dark.
TEST(MainFormSend, ClosingDuringASendAllSwitchesTheScreenBackOn) {
    for (const QString& after : {QStringLiteral("A"), QStringLiteral("K2")}) {
        SCOPED_TRACE(after.toStdString());
        test::VirtualCard card;
        test::AppFixture fx;
        const qint64 id = programForSilentCard(card, fx);
        ASSERT_GE(id, 0);
        fx.start();
        SignSession& session = fx.app->session();
        session.setScreenOffPause(after == "A" ? std::chrono::milliseconds(50) : std::chrono::milliseconds(5000));
        ASSERT_EQ(session.sendPrograms({id}, SendMode::All,
                                       [&](QByteArray& stream, qint64 item, SendMode mode) {
                                           return fx.app->compileProgram(stream, item, mode);
                                       }),
                  SendResult::Admission::Started);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card.receivedLetters().contains(after); }, 5000));
        fx.app.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return card.receivedLetters().contains("K1"); }, 3000));
        EXPECT_EQ(card.receivedLetters().last(), QString("K1"));
    }
}

// A failed transfer says why in the result pane, not only the counters.
TEST(MainFormSend, AFailedSendSaysWhyInTheResultPane) {
    test::VirtualCard card;
    test::AppFixture fx;
    const qint64 id = programForSilentCard(card, fx);
    ASSERT_GE(id, 0);
    MainWindow& f = fx.start();
    fx.app->session().setAckTimeout(std::chrono::milliseconds(300));
    fx.app->sendProgram(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QLabel>(&f, "loosstates")->text() == "lose: 1"; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control<QLabel>(&f, "RzStatusPane2")->text().isEmpty(); }, 1000));
    // The whole reason is the tooltip; the pane shows as much as fits its
    // widest, in red, and never squeezes the echo pane away.
    EXPECT_EQ(control<QLabel>(&f, "RzStatusPane2")->toolTip(), fx.texts().SendFailText + QStringLiteral(": 第 1/1 块(节目号 0)在 0.3 秒内没有应答"));
    EXPECT_LE(control<QLabel>(&f, "RzStatusPane2")->fontMetrics().horizontalAdvance(control<QLabel>(&f, "RzStatusPane2")->text()), 360);
    EXPECT_TRUE(control<QLabel>(&f, "RzStatusPane2")->styleSheet().contains(QStringLiteral("red")));
    EXPECT_GE(control<QLabel>(&f, "RzStatusPane1")->width(), 40);
}
