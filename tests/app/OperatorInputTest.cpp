// What the main window does with doubtful input: rows that went behind its
// back, names with control characters, sizes between the steps, texts the
// card cannot take whole.

#include "tests/app/AppFixture.h"
#include "tests/support/Controls.h"

#include "app/NewScreenDialog.h"
#include "app/RenameDialog.h"
#include "app/TreeCommands.h"
#include "content/Compilers.h"
#include "content/DocumentFormat.h"
#include "content/ProgramSave.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "words/ContentTexts.h"
#include "words/StoreTexts.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;
using lumivex::test::AppFixture;

// The program row is removed through a second Store opened on the same file, so the window's tree
// still shows it.
TEST(OperatorInput, RenamingAProgramThatWentSaysSoAndKeepsTheLabel) {
    AppFixture fx;
    const qint64 s = fx.ts.addScreen("S");
    const qint64 p = fx.ts.addProgram(s, "prog", 0, 1);
    MainWindow& f = fx.start();
    // Another copy of the program (or the command-line tool) removes it.
    items::remove(*Store::open(fx.ts.path(), test::deliveredPassword()), p);

    f.tree()->setCurrentIndex(programNode(f, p));
    const QString before = label(programNode(f, p));
    fx.onDialog = [](QDialog* d) {
        auto* h = qobject_cast<RenameDialog*>(d);
        control<QLineEdit>(h, "Edit1")->setText("new");
        h->tryAccept();
    };
    // The program row is read for the dialog first: gone, nothing opens.
    f.treeCommands().renameSelected();
    EXPECT_EQ(label(programNode(f, p)), before);

    // A screen that went: the rename fails aloud.
    screens::remove(*Store::open(fx.ts.path(), test::deliveredPassword()), s);
    f.tree()->setCurrentIndex(screenNode(f, s));
    fx.messages.clear();
    f.treeCommands().renameSelected();
    EXPECT_EQ(fx.messages, QStringList{storeErrorText(StoreError(StoreError::Kind::ScreenGone, fx.ts.path()))});
    EXPECT_EQ(label(screenNode(f, s)), QString("S"));
}

// Both dialogs are driven directly as window children, without a tree command. A tab or a newline
// in a name is refused with the same message, and the dialog stays open.
TEST(OperatorInput, DialogsRefuseControlCharactersAndSizesBetweenSteps) {
    AppFixture fx;
    MainWindow& f = fx.start();
    NewScreenDialog* n = control<NewScreenDialog>(&f, "TNcardform");
    control<QLineEdit>(n, "Edit1")->setText("a\tb");
    n->tryAccept();
    EXPECT_EQ(n->result(), QDialog::Rejected);
    EXPECT_EQ(fx.messages, QStringList{messages::nameHasControlCharacters()});

    fx.messages.clear();
    RenameDialog* r = control<RenameDialog>(&f, "Thintform");
    control<QLineEdit>(r, "Edit1")->setText("line\nbreak");
    r->tryAccept();
    EXPECT_EQ(r->result(), QDialog::Rejected);
    EXPECT_EQ(fx.messages, QStringList{messages::nameHasControlCharacters()});

    // A width typed between the steps is not taken.
    auto* width = control<QSpinBox>(n, "kw");
    // With 128 set, typing 33 and pressing Return leaves 128, while 48 is taken, so only values on
    // the box's steps are accepted.
    width->setValue(128);
    auto* edit = width->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "33");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(width->value(), 128);
    edit->selectAll();
    QTest::keyClicks(edit, "48");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(width->value(), 48);
}

// The text mixes 雪, which GBK encodes, with ☃, which it cannot. The compile returns 1, and the
// single message names only ☃.
TEST(OperatorInput, ACompiledTextTheCardCannotTakeWholeIsShownInABox) {
    AppFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    auto doc = Document::textProgram(QStringLiteral("雪☃"), 0, 0);
    const SaveOutcome saved = saveNewTextProgram(fx.ts.store(), s, newTextProgramFields(fx.ts.store()), *doc);
    ASSERT_TRUE(saved.ok());
    fx.start();
    QByteArray stream;
    EXPECT_EQ(fx.app->compileProgram(stream, saved.id, SendMode::One), 1);
    EXPECT_EQ(fx.messages, QStringList{compile_messages::notInGbk(QStringLiteral("☃"))});
}

// English is stored before start, so the refusal comes in English. After switchLanguage the same
// refusal comes in Chinese, including its padding spaces.
TEST(OperatorInput, MessagesSpeakTheInterfaceLanguage) {
    AppFixture fx;
    fx.ts.addScreen("only");
    settings::setLanguage(fx.ts.store(), messages::kEnglish);
    MainWindow& f = fx.start();
    f.tree()->setCurrentIndex(topNode(f, 0));
    f.treeCommands().removeSelectedScreen();
    EXPECT_EQ(fx.messages, QStringList{QStringLiteral("At least one screen must stay.")});
    f.switchLanguage(messages::kSimplified);
    fx.messages.clear();
    f.treeCommands().removeSelectedScreen();
    EXPECT_EQ(fx.messages, QStringList{QStringLiteral("      至少保留一个屏!      ")});
}
