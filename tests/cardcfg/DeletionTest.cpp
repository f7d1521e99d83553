// Deleting programs from the card, the store or both, with the card's
// acknowledgement or without it; deleting the old number from the renumber
// dialog.

#include "tests/cardcfg/ConsoleFixture.h"
#include "tests/support/Hex.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Controls.h"

#include "cardcfg/CardDeletion.h"
#include "cardcfg/DeleteProgramDialog.h"
#include "store/Tables.h"
#include "ui/EditorRegistry.h"

#include <QAction>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;
using lumivex::test::ConsoleFixture;
using lumivex::test::hex;
using lumivex::test::SentCommands;
using lumivex::test::VirtualCard;

namespace {

// The card's success text is compared as it stands, leading and trailing spaces included, so any
// change to the padding on the application side breaks these comparisons.
const QString kDeleted = QStringLiteral("      从屏中删除成功            ");
// Shown when the card's acknowledgement never arrives and the wait runs out; in that case the
// both-way deletion keeps the program in the store.
const QString kTimedOut = QStringLiteral("   发送超时,删除不成功   ");

// A screen with a program at number 12 on three numbers, the program's node
// selected and its deletion dialog open; the card silent for `silent`.
struct DeletionScene {
    // Declared before the fixture so it is built first and destroyed last: the application closes
    // its port while the virtual device still exists.
    VirtualCard card;
    ConsoleFixture fx;
    qint64 screen = -1;
    qint64 program = -1;
    // Created only after start, once the link is open, so the traffic of starting up never reaches
    // the list.
    std::unique_ptr<SentCommands> commands;
    // Owned by the main window; found after the deletion action has run, so it is null until then.
    DeleteProgramDialog* dialog = nullptr;

    // Options go to the virtual card; {"--silent", "D"} is how the tests make it ignore the
    // deletion command.
    explicit DeletionScene(const QStringList& cardOptions = {}) {
        const QString device = card.start(cardOptions);
        EXPECT_FALSE(device.isEmpty());
        fx.cardOn(device);
        screen = fx.ts.addScreen("S");
        // Number 12 over three numbers covers 12 to 14, which is why the deletions expect "0C 0E":
        // 0x0C is 12 and 0x0E is 14.
        program = fx.ts.addProgram(screen, "p", 12, 3);
        // Editors of text programs are plain labels here.
        MainWindow& f = fx.start({[](AppContext& c) {
            c.editors.add(ProgramKind::Text, [](EditorContext&, const EditorRequest& r) {
                return new QLabel(r.caption);
            });
        }});
        EXPECT_TRUE(fx.link().isOpen());
        // Commands are recorded from this point, so only what the dialog sends is seen.
        commands = std::make_unique<SentCommands>(fx.link());
        f.tree()->setCurrentIndex(programNode(f, program));
        f.findChild<QAction*>("删除消息")->trigger();
        dialog = fx.dialog<DeleteProgramDialog>();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->programId(), program);
        // The waits are cut short; their number of ticks stays.
        dialog->screenWait->setTickInterval(1);
        dialog->bothWait->setTickInterval(1);
    }
    MainWindow& window() { return fx.app->window(); }
    bool inStore() { return items::byId(fx.app->store(), program).has_value(); }
    // Runs the event loop until the wait has ended (QTest::qWaitFor would
    // let its timer tick only once per pass).
    bool waitForEnd(CardDeletion* wait) {
        // Both signals are connected before running() is checked, so an end that comes in between
        // still quits the loop; the ten-second single shot bounds a wait that never ends.
        QEventLoop loop;
        QObject::connect(wait, &CardDeletion::acknowledged, &loop, &QEventLoop::quit);
        QObject::connect(wait, &CardDeletion::timedOut, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // A wait that has already ended skips the loop, and the function returns true straight
        // away.
        if (wait->running()) {
            loop.exec();
        }
        return !wait->running();
    }
    // Polls the recorded message boxes for up to ten seconds; the text must match exactly, padding
    // included.
    bool waitForMessage(const QString& text) {
        return QTest::qWaitFor([&] { return fx.messages.contains(text); }, 10000);
    }
};

}  // namespace

TEST(ProgramDeletion, FromTheScreenSendsTheProgramsNumbersAndKeepsTheStore) {
    DeletionScene s;
    // RzBitBtn1 deletes from the screen only: it sends one 'D' with the first and last number and
    // leaves the store and the tree untouched.
    control<QPushButton>(s.dialog, "RzBitBtn1")->click();
    ASSERT_TRUE(s.waitForMessage(kDeleted));
    EXPECT_EQ(s.fx.messages.first(), QString("确定从屏中删除本节目?"));
    ASSERT_EQ(s.commands->list.size(), 1);
    EXPECT_EQ(s.commands->last(), (CardCommand{'D', hex("0C 0E")}));
    EXPECT_TRUE(s.inStore());
    EXPECT_TRUE(programNode(s.window(), s.program).isValid());
    // Ready for the next deletion.
    EXPECT_FALSE(s.dialog->screenWait->running());
    EXPECT_EQ(s.dialog->screenWait->countdown(), CardDeletion::kTicks);
}

TEST(ProgramDeletion, FromBothRemovesTheProgramOnlyOnceTheCardHasAnswered) {
    // The same scene runs twice: once with the card answering 'D' and once with the card silent on
    // 'D'.
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent card" : "card answers");
        DeletionScene s(silent ? QStringList{"--silent", "D"} : QStringList{});
        s.window().openNode(programNode(s.window(), s.program));
        ASSERT_NE(s.window().editorArea()->editorOf(s.program), nullptr);

        control<QPushButton>(s.dialog, "RzBitBtn3")->click();
        // The confirmation comes right away, but the store, tree node and editor are only removed
        // once the acknowledgement arrives.
        EXPECT_EQ(s.fx.messages.value(0), QString("确定从屏和软件中都删除本节目?"));
        // Nothing changes before the card answers.
        EXPECT_TRUE(s.inStore());
        ASSERT_TRUE(s.waitForEnd(s.dialog->bothWait));
        EXPECT_EQ(s.commands->last(), (CardCommand{'D', hex("0C 0E")}));
        // The second message tells the two runs apart: success when the card answers, the time-out
        // text when it stays silent.
        EXPECT_EQ(s.fx.messages.value(1), silent ? kTimedOut : kDeleted);
        // On success the program, its node and its open editor are all gone and the dialog closes;
        // on time-out every one of them stays.
        EXPECT_EQ(s.inStore(), silent);
        EXPECT_EQ(programNode(s.window(), s.program).isValid(), silent);
        EXPECT_EQ(s.window().editorArea()->editorOf(s.program) != nullptr, silent);
        EXPECT_EQ(s.dialog->isVisible(), silent);
        EXPECT_EQ(s.dialog->bothWait->countdown(), CardDeletion::kTicks);
    }
}

TEST(ProgramDeletion, FromSoftwareSendsNothingAndCancelKeepsEverything) {
    DeletionScene s;
    s.window().openNode(programNode(s.window(), s.program));
    ASSERT_NE(s.window().editorArea()->editorOf(s.program), nullptr);

    // With every confirmation answered Cancel, each of the three buttons asks once and then does
    // nothing: three messages, no command, the program still stored.
    s.fx.answer = QMessageBox::Cancel;
    for (QPushButton* b : {control<QPushButton>(s.dialog, "RzBitBtn1"), control<QPushButton>(s.dialog, "RzBitBtn2"), control<QPushButton>(s.dialog, "RzBitBtn3")}) b->click();
    EXPECT_EQ(s.fx.messages.size(), 3);
    EXPECT_TRUE(s.commands->list.isEmpty());
    EXPECT_TRUE(s.inStore());

    s.fx.answer = QMessageBox::Ok;
    s.fx.messages.clear();
    // RzBitBtn2 deletes from the software only: it removes the store row, the node and the editor,
    // and closes the dialog without sending anything.
    control<QPushButton>(s.dialog, "RzBitBtn2")->click();
    EXPECT_EQ(s.fx.messages, QStringList{"确定在软件中删除本节目?"});
    EXPECT_FALSE(s.inStore());
    EXPECT_FALSE(programNode(s.window(), s.program).isValid());
    EXPECT_EQ(s.window().editorArea()->editorOf(s.program), nullptr);
    EXPECT_FALSE(s.dialog->isVisible());
    EXPECT_TRUE(s.commands->list.isEmpty());
}

TEST(ProgramDeletion, TheRenumberDialogDeletesTheOldNumberOnTheCard) {
    DeletionScene s;
    // Closed first so that the renumber dialog is the one that acts; the selection still points at
    // the program.
    s.dialog->close();
    s.window().findChild<QAction*>("N28")->trigger();
    auto* renumber = s.window().findChild<QDialog*>("Tsetidf");
    auto* button = renumber->findChild<QPushButton*>("RzBitBtn3");
    ASSERT_TRUE(renumber->isVisible());
    ASSERT_TRUE(button->isVisible());
    // The renumber dialog's RzBitBtn3 deletes the program's current numbers, 12 to 14, on the card
    // only; the store keeps the program.
    button->click();
    ASSERT_TRUE(s.waitForMessage(kDeleted));
    EXPECT_EQ(s.commands->last(), (CardCommand{'D', hex("0C 0E")}));
    EXPECT_TRUE(s.inStore());
}
