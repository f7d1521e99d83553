// The main window: tree, tree commands, language, hint panel, shut-down.

#include "tests/app/AppFixture.h"
#include "tests/support/Controls.h"

#include "app/NewGroupDialog.h"
#include "app/NewScreenDialog.h"
#include "app/RenameDialog.h"
#include "app/RenumberDialog.h"
#include "app/TreeCommands.h"
#include "link/CardLink.h"
#include "words/Messages.h"
#include "ui/EditorContext.h"
#include "ui/EditorRegistry.h"
#include "store/Tables.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSpinBox>
#include <QCheckBox>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;
using lumivex::test::AppFixture;
using lumivex::test::childLabels;

namespace {

// Looks the action up by object name among the window's children and returns its text, or
// "<missing>" when no such action exists, so a renamed or dropped action fails the comparison with
// a readable value instead of dereferencing null.
QString actionText(MainWindow& f, const char* name) {
    QAction* a = f.findChild<QAction*>(QString::fromUtf8(name));
    return a ? a->text() : QStringLiteral("<missing>");
}

}  // namespace

// Program labels follow one pattern: the name, the start number in brackets, then the frame count
// with its suffix. For 通知 at 5 with 3 frames, the page children count up from the start number: 5,
// 6 and 7.
TEST(MainForm, StartsWithCaptionStatusPanesAndTree) {
    AppFixture fx;
    const qint64 a = fx.ts.addScreen("门口屏");
    const qint64 b = fx.ts.addScreen("空屏");
    fx.ts.addProgram(a, "欢迎", 0, 1, 1, 0);
    const qint64 rich = fx.ts.addProgram(a, "通知", 5, 3, 2, 1);
    fx.ts.addProgram(a, "图片", 9, 1, 3, 3);
    MainWindow& f = fx.start();

    EXPECT_EQ(f.windowTitle(), QString("Lumivex  "));
    // Setting 1 is the value the language test below reads back after choosing Simplified Chinese.
    EXPECT_EQ(fx.texts().LanguageSetting, 1);
    // The link pane shows the port that opened, or that none did.
    EXPECT_EQ(control<QLabel>(&f, "comcap")->text(), fx.app->link().isOpen() ? QString("COM1, 115200") : messages::noPortOpen());
    // Both transfer counters start at zero before anything is sent.
    EXPECT_EQ(control<QLabel>(&f, "sucstates")->text(), QString("ok: 0"));
    EXPECT_EQ(control<QLabel>(&f, "loosstates")->text(), QString("lose: 0"));
    // The Internet and Close actions exist but are hidden when the window first shows.
    EXPECT_FALSE(f.findChild<QAction*>("BtnInternet")->isVisible());
    EXPECT_FALSE(f.findChild<QAction*>("BtnClose")->isVisible());

    // A screen with no programs still gets its own top-level node, so two screens give two nodes.
    ASSERT_EQ(topNodeCount(f), 2);
    QModelIndex screen = screenNode(f, a);
    ASSERT_TRUE(screen.isValid());
    EXPECT_EQ(label(screen), QString("门口屏"));
    EXPECT_EQ(childLabels(screen), (QStringList{"欢迎[0]1帧", "通知[5]3帧", "图片[9]1帧"}));
    EXPECT_EQ(childCount(child(screen, 0)), 0);  // text programs have no pages
    EXPECT_EQ(childCount(child(screen, 2)), 0);
    EXPECT_EQ(childLabels(programNode(f, rich)), (QStringList{"第1页(5)", "第2页(6)", "第3页(7)"}));
    EXPECT_EQ(childCount(screenNode(f, b)), 0);
    // An id that is not in the store yields an invalid index rather than some other node.
    EXPECT_FALSE(programNode(f, 12345).isValid());
}

// With language 0 nothing is read from the language rows, so the frame suffix is empty. The label
// then drops "帧" ("p[2]2"), and pages show only "index(number)", counting 2 and 3 from start 2.
TEST(MainForm, LanguageZeroKeepsBuiltInTextsAndNoSuffixes) {
    AppFixture fx;
    const qint64 a = fx.ts.addScreen("S");
    fx.ts.addProgram(a, "p", 2, 2, 2, 1);
    settings::setLanguage(fx.ts.store(), 0);
    MainWindow& f = fx.start();
    EXPECT_EQ(actionText(f, "BtnFinish"), QString("添加屏"));
    EXPECT_TRUE(fx.texts().FrameSuffixText.isEmpty());
    QModelIndex node = child(screenNode(f, a), 0);
    EXPECT_EQ(label(node), QString("p[2]2"));
    EXPECT_EQ(childLabels(node), (QStringList{"1(2)", "2(3)"}));
    // No message box may be raised while the built-in texts are kept.
    EXPECT_TRUE(fx.messages.isEmpty());
}

// The new-screen and hint dialogs are window children that exist before they are opened, so a
// switch must retitle and refill them as well as the menus and actions.
TEST(MainForm, LanguageSwitchToEnglishAndBackReloadsFromStore) {
    AppFixture fx;
    fx.ts.addScreen("S");
    MainWindow& f = fx.start();

    f.findChild<QAction*>("English1")->trigger();
    EXPECT_EQ(actionText(f, "BtnFinish"), QString("Add Screen"));
    EXPECT_EQ(f.findChild<QMenu*>("File1")->title(), QString("&File"));
    EXPECT_EQ(f.findChild<QMenu*>("programMenu")->title(), QString("&Programs"));
    EXPECT_EQ(actionText(f, "newImageProgram"), QString("Image program"));
    auto* newScreen = control<QDialog>(&f, "TNcardform");
    EXPECT_EQ(newScreen->windowTitle(), QString("New Screen (Program Group)"));
    // The hint dialog's title and the N17 action must come from the same text, so both follow the
    // language together.
    EXPECT_EQ(control<QDialog>(&f, "Thintform")->windowTitle(), actionText(f, "N17"));
    // It took effect at once, and says so without a message box.
    EXPECT_EQ(control<QLabel>(&f, "RzStatusPane1")->text(), QString("The interface language is switched"));
    EXPECT_TRUE(fx.messages.isEmpty());
    EXPECT_TRUE(f.findChild<QAction*>("English1")->isChecked());
    // The store keeps 3 for English, so the choice survives a restart.
    EXPECT_EQ(settings::language(f.store()), 3);
    // The scan-mode lists are refilled with 27 entries and their values.
    auto* scan = control<QComboBox>(newScreen, "RzComboBox7");
    EXPECT_EQ(scan->count(), 27);
    EXPECT_EQ(scan->itemData(26).toString(), QString("r"));
    EXPECT_EQ(scan->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>(newScreen, "cl")->currentIndex(), -1);

    // Back to Simplified Chinese: the texts come from the store again, not
    // from the built-in ones.
    f.store().execScript("update 语言 set 简体='添加屏(库)' where 窗口='主窗口' and ID=1");
    f.findChild<QAction*>("N29")->trigger();
    EXPECT_EQ(actionText(f, "BtnFinish"), QString("添加屏(库)"));
    EXPECT_EQ(control<QLabel>(&f, "RzStatusPane1")->text(), QString("界面语言已切换"));
    EXPECT_EQ(f.findChild<QMenu*>("File1")->title(), QString("文件(&F)"));
    EXPECT_EQ(settings::language(f.store()), 1);
}

// Deleting every main-window row above ID 100 leaves a short set. The window must still fill every
// text position rather than fail.
TEST(MainForm, ShortMainSetKeepsOldTextsAndRepeatsLastRow) {
    AppFixture fx;
    fx.ts.addScreen("S");
    MainWindow& f = fx.start();
    f.store().execScript("delete from 语言 where 窗口='主窗口' and ID>100");
    // The expected filler is taken from the shortened set itself, so the test does not depend on
    // which row happens to be last.
    const QString last = language::texts(f.store(), "英文", "主窗口", true).last();
    f.applyLanguage("英文");
    EXPECT_EQ(actionText(f, "BtnFinish"), QString("Add Screen"));  // within the 100 rows
    // Positions 114 onwards all take the last row's text.
    EXPECT_EQ(fx.texts().EditorCaptionText, last);
    EXPECT_EQ(fx.texts().FrameSuffixText, last);
    EXPECT_EQ(fx.texts().ResponseText3, last);
    EXPECT_EQ(actionText(f, "N15"), last);
    auto* scan = control<QComboBox>(control<QDialog>(&f, "TNcardform"), "RzComboBox7");
    ASSERT_EQ(scan->count(), 27);
    // Item 5 of the scan list also lies beyond the shortened set, so it shows the filler too.
    EXPECT_EQ(scan->itemText(5), last);
}

// The new-screen dialog is prefilled from the screen already stored. Its name checks run in order:
// blank first, then duplicate, before anything is written.
TEST(MainForm, AddScreenPrefillsRefusesDuplicatesAndAddsNode) {
    AppFixture fx;
    CardRow first;
    first.card = "已有";
    first.width = 320;
    first.height = 96;
    first.oe = 1;
    first.color = 1;
    first.turnover = true;
    screens::insert(fx.ts.store(), first);
    MainWindow& f = fx.start();

    QList<int> seen;
    // fx.onDialog is handed the dialog the command opens, and the test drives it from there.
    fx.onDialog = [&](QDialog* d) {
        auto* n = qobject_cast<NewScreenDialog*>(d);
        ASSERT_NE(n, nullptr);
        // The five expected values are 320, 96, 1, 1 and checked, all taken from the existing row
        // "已有".
        seen = {control<QSpinBox>(n, "kw")->value(), control<QSpinBox>(n, "kh")->value(),
                control<QComboBox>(n, "RzComboBox4")->currentIndex(), control<QComboBox>(n, "cl")->currentIndex(),
                int(control<QCheckBox>(n, "RzCheckBox3")->isChecked())};
        auto* name = control<QLineEdit>(n, "Edit1");
        name->setText("  ");
        n->tryAccept();  // refused: stays open
        name->setText("已有");
        n->tryAccept();  // refused: stays open
        // Two refusals leave the result Rejected, so the dialog never closed between attempts.
        EXPECT_EQ(d->result(), QDialog::Rejected);
        // A quote and a percent sign must reach the store and the tree unchanged.
        name->setText("新'屏%");
        control<QCheckBox>(n, "RzCheckBox1")->setChecked(true);
        n->tryAccept();
    };
    f.treeCommands().addScreen();
    EXPECT_EQ(seen, (QList<int>{320, 96, 1, 1, 1}));
    EXPECT_EQ(fx.messages, (QStringList{messages::enterName(), messages::screenExists("已有")}));
    ASSERT_EQ(topNodeCount(f), 2);
    QModelIndex node = topNode(f, 1);
    EXPECT_EQ(label(node), QString("新'屏%"));
    const auto row = screens::byId(f.store(), ProgramTreeModel::idOf(node));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->card, QString("新'屏%"));
    EXPECT_EQ(row->width, 320);
    EXPECT_TRUE(row->showtime);
    EXPECT_TRUE(row->turnover);
    EXPECT_TRUE(row->use138);
    // The screen was created with address 0.
    EXPECT_EQ(row->addr, 0);
}

// With an empty store there is no screen to prefill from. The colour the dialog shows must match
// what is saved: "单红色" is shown and 0 is stored.
TEST(MainForm, AddScreenOnAnEmptyStoreShowsTheColourItStores) {
    AppFixture fx;
    MainWindow& f = fx.start();
    // The language refilled the list.
    ASSERT_EQ(control<QComboBox>(control<QDialog>(&f, "TNcardform"), "cl")->currentIndex(), -1);
    QString shown;
    fx.onDialog = [&](QDialog* d) {
        auto* n = qobject_cast<NewScreenDialog*>(d);
        shown = control<QComboBox>(n, "cl")->currentText();
        n->tryAccept();
    };
    f.treeCommands().addScreen();
    EXPECT_EQ(shown, QString("单红色"));
    ASSERT_EQ(topNodeCount(f), 1);
    EXPECT_EQ(screens::byId(f.store(), ProgramTreeModel::idOf(topNode(f, 0)))->color, 0);
}

TEST(MainForm, RenameScreensAndProgramsWithBothChecks) {
    AppFixture fx;
    const qint64 a = fx.ts.addScreen("A");
    fx.ts.addScreen("B");
    const qint64 p = fx.ts.addProgram(a, "prog", 4, 2, 2, 1);
    MainWindow& f = fx.start();

    // renameTo selects the node, then types each attempt in turn until one is accepted. Every
    // refusal's message lands in fx.messages.
    auto renameTo = [&](QModelIndex node, QStringList attempts) {
        f.tree()->setCurrentIndex(node);
        fx.onDialog = [attempts](QDialog* d) {
            auto* h = qobject_cast<RenameDialog*>(d);
            for (const QString& name : attempts) {
                control<QLineEdit>(h, "Edit1")->setText(name);
                h->tryAccept();
                if (d->result() == QDialog::Accepted) break;
            }
        };
        f.treeCommands().renameSelected();
    };

    // A screen cannot take its own name again, nor another screen's, nor blanks.
    renameTo(screenNode(f, a), {"   ", "A", "B", "A2"});
    EXPECT_EQ(fx.messages,
              (QStringList{messages::enterName(), messages::screenExists("A"), messages::screenExists("B")}));
    EXPECT_EQ(label(screenNode(f, a)), QString("A2"));
    EXPECT_EQ(screens::byId(f.store(), a)->card, QString("A2"));

    // A program cannot take a screen's name.
    fx.messages.clear();
    // A program may not take a screen's name. Surrounding spaces, unlike an all-blank name, are
    // kept.
    renameTo(programNode(f, p), {"B", " 新名 "});
    EXPECT_EQ(fx.messages, QStringList{messages::screenExists("B")});
    EXPECT_EQ(items::byId(f.store(), p)->name, QString(" 新名 "));  // written as typed
    // The label is rebuilt from the new name, and the program keeps its 2 page children.
    EXPECT_EQ(label(programNode(f, p)), QString(" 新名 [4]2帧"));
    EXPECT_EQ(childCount(programNode(f, p)), 2);
}

// A spans 0..2, B spans 3..4 and C sits at 8. Moving B's start to 0 hits A's start, 2 lands inside
// A, and 7 would need 7 and 8, colliding with C. 6 needs 6 and 7 and is the highest start that
// fits.
TEST(MainForm, RenumberChecksTheThreeConflictsAndAcceptsTheEdge) {
    AppFixture fx;
    const qint64 s = fx.ts.addScreen("S");
    fx.ts.addProgram(s, "A", 0, 3, 2, 1);             // 0..2
    const qint64 b = fx.ts.addProgram(s, "B", 3, 2, 2, 1);  // 3..4, the one moved
    fx.ts.addProgram(s, "C", 8, 1, 1, 0);             // 8
    MainWindow& f = fx.start();
    f.tree()->setCurrentIndex(programNode(f, b));
    f.treeCommands().renumberSelected();
    // The renumber dialog is found as a window child and is still visible after the command
    // returns, so it is driven directly rather than through onDialog.
    RenumberDialog* dlg = control<RenumberDialog>(&f, "Tsetidf");
    auto* newNumber = control<QSpinBox>(dlg, "newno");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(control<QLabel>(dlg, "oldno")->text(), QString("3"));

    struct Case {
        int target;
        QString message;
    } refused[] = {{0, messages::numberTaken()}, {2, messages::numberTakenBefore()}, {7, messages::numberNoRoom()}};
    for (const auto& c : refused) {
        fx.messages.clear();
        newNumber->setValue(c.target);
        dlg->tryAccept();
        EXPECT_EQ(fx.messages, QStringList{c.message}) << c.target;
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(items::byId(f.store(), b)->item, 3);
    }
    // A store that fails while the numbers are checked is reported, and the
    // dialog stays open with nothing changed.
    fx.messages.clear();
    // Every statement throws while the hook is set. The hook is removed before the store is read
    // back, so the checks below can run.
    f.store().setStatementHook([](const QString&, void*) { throw StoreError("injected failure"); }, nullptr);
    newNumber->setValue(6);
    dlg->tryAccept();
    f.store().setStatementHook(nullptr, nullptr);
    EXPECT_EQ(fx.messages.size(), 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(items::byId(f.store(), b)->item, 3);

    fx.messages.clear();
    newNumber->setValue(6);  // occupies 6 and 7; C starts at 8
    // Enter in the number field confirms, as OK does.
    QTest::keyClick(newNumber, Qt::Key_Return);
    EXPECT_TRUE(fx.messages.isEmpty());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(items::byId(f.store(), b)->item, 6);
    QModelIndex node = programNode(f, b);
    EXPECT_EQ(label(node), QString("B[6]2帧"));
    EXPECT_EQ(childLabels(node), (QStringList{"第1页(6)", "第2页(7)"}));
}

// The last remaining screen cannot be removed. Once a second exists, removal asks first, and
// Cancel leaves everything as it was.
TEST(MainForm, RemoveScreenRefusesTheLastAndAsksFirst) {
    AppFixture fx;
    const qint64 a = fx.ts.addScreen("A");
    fx.ts.addProgram(a, "p", 0, 1);
    MainWindow& f = fx.start();
    f.tree()->setCurrentIndex(screenNode(f, a));
    f.treeCommands().removeSelectedScreen();
    EXPECT_EQ(fx.messages, QStringList{messages::keepOneScreen()});
    EXPECT_TRUE(screenNode(f, a).isValid());

    CardRow b;
    b.card = "B";
    // The second screen is written straight to the store, not added through the tree, and the
    // count check still sees it.
    screens::insert(f.store(), b);
    fx.messages.clear();
    fx.answer = QMessageBox::Cancel;
    f.treeCommands().removeSelectedScreen();
    EXPECT_EQ(fx.messages, QStringList{messages::confirmRemoveScreen()});
    EXPECT_TRUE(screenNode(f, a).isValid());

    fx.answer = QMessageBox::Ok;
    f.treeCommands().removeSelectedScreen();
    EXPECT_FALSE(screenNode(f, a).isValid());
    EXPECT_FALSE(screens::byId(f.store(), a).has_value());
    // Removing a screen also removes its programs from the store.
    EXPECT_TRUE(items::forScreen(f.store(), a).isEmpty());
}

TEST(MainForm, GroupsNeedAScreenNodeAndUniqueNames) {
    AppFixture fx;
    const qint64 a = fx.ts.addScreen("A");
    const qint64 p = fx.ts.addProgram(a, "p", 0, 1);
    MainWindow& f = fx.start();

    // With a program selected, addGroup only shows the hint panel with selectScreen.
    f.tree()->setCurrentIndex(programNode(f, p));
    f.treeCommands().addGroup();
    EXPECT_TRUE(control<QLabel>(&f, "RzPanel1")->isVisible());
    EXPECT_EQ(control<QLabel>(&f, "RzPanel1")->text(), messages::selectScreen());

    f.tree()->setCurrentIndex(screenNode(f, a));
    fx.onDialog = [](QDialog* d) { qobject_cast<NewGroupDialog*>(d)->tryAccept(); };
    f.treeCommands().addGroup();
    EXPECT_TRUE(groups::exists(f.store(), a, "节目组1"));
    // The screen now has two children: the program and, after it, the new group.
    EXPECT_EQ(childCount(screenNode(f, a)), 2);
    EXPECT_EQ(label(child(screenNode(f, a), 1)), QString("节目组1"));

    // The dialog proposes "节目组1" again, which is refused before "节目组2" is accepted.
    fx.onDialog = [](QDialog* d) {
        auto* g = qobject_cast<NewGroupDialog*>(d);
        g->tryAccept();  // the same name again
        control<QLineEdit>(g, "Edit1")->setText("节目组2");
        g->tryAccept();
    };
    f.treeCommands().addGroup();
    EXPECT_EQ(fx.messages, QStringList{messages::groupExists("节目组1")});
    EXPECT_TRUE(groups::exists(f.store(), a, "节目组2"));
}

TEST(MainForm, MoveChangesTreeOrderOnly) {
    AppFixture fx;
    const qint64 a = fx.ts.addScreen("A");
    const qint64 p0 = fx.ts.addProgram(a, "x", 0, 1);
    fx.ts.addProgram(a, "y", 1, 1);
    MainWindow& f = fx.start();
    f.tree()->setCurrentIndex(programNode(f, p0));
    // Moving the first node up is ignored. Moving it down swaps x and y in the tree only.
    f.treeCommands().moveSelected(-1);  // already first: nothing
    f.treeCommands().moveSelected(+1);
    EXPECT_EQ(childLabels(screenNode(f, a)), (QStringList{"y[1]1帧", "x[0]1帧"}));
    // Reloading from the store restores the order by number, which shows that moving writes
    // nothing.
    f.treeCommands().loadTree();
    EXPECT_EQ(childLabels(screenNode(f, a)), (QStringList{"x[0]1帧", "y[1]1帧"}));
}

TEST(MainForm, NewProgramWithoutSelectionShowsHint) {
    AppFixture fx;
    fx.ts.addScreen("A");
    MainWindow& f = fx.start();
    f.tree()->setCurrentIndex(QModelIndex());
    f.findChild<QAction*>("BtnNew")->trigger();
    EXPECT_TRUE(control<QLabel>(&f, "RzPanel1")->isVisible());
    // With no node selected, the new-program command shows a hint instead of opening anything.
    EXPECT_EQ(control<QLabel>(&f, "RzPanel1")->text(), QString("请选择控制卡"));
    // A second hint replaces text and place but does not restart the timer.
    const int remaining = control<QTimer>(&f, "Timer1")->remainingTime();
    f.showTreeHint("second", 80, 50);
    EXPECT_EQ(control<QLabel>(&f, "RzPanel1")->text(), QString("second"));
    // The remaining time can only have fallen, so the running timer kept its original deadline.
    EXPECT_LE(control<QTimer>(&f, "Timer1")->remainingTime(), remaining);
}

TEST(MainForm, OpenBringsExistingEditorForwardAndCloseAsksEditors) {
    AppFixture fx;
    const qint64 a = fx.ts.addScreen("A");
    const qint64 p = fx.ts.addProgram(a, "x", 0, 1, 1, 0);
    const qint64 q = fx.ts.addProgram(a, "y", 1, 1, 1, 0);
    int created = 0;
    QStringList closed;
    // The Text editor factory counts how many editors it creates and records each editor's item id
    // when that editor is destroyed.
    MainWindow& f = fx.start({[&](AppContext& c) {
        c.editors.add(ProgramKind::Text, [&](EditorContext&, const EditorRequest& r) {
            ++created;
            auto* w = new QLabel(r.screenName);
            QObject::connect(w, &QObject::destroyed, [&closed, r] { closed << QString::number(r.itemId); });
            return w;
        });
    }});
    f.openNode(programNode(f, p));
    // A second open of the same program brings its editor forward instead of creating another, so
    // only p and q make editors.
    f.openNode(programNode(f, p));
    // Enter on a program opens it as a double click does.
    f.tree()->setCurrentIndex(programNode(f, q));
    QTest::keyClick(f.tree(), Qt::Key_Return);
    EXPECT_EQ(created, 2);
    // The menu key opens the program's popup as a right click does.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(f.tree(), &menuKey);
    auto* popup = f.findChild<QMenu*>("PopupMenu3");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
    EXPECT_NE(f.editorArea()->editorOf(p), nullptr);
    // The caption of p's editor is the language's editor caption followed by "1".
    EXPECT_EQ(f.editorArea()->editorOf(p)->windowTitle(), fx.texts().EditorCaptionText + "1");
    EXPECT_EQ(f.editorArea()->subWindowList().size(), 2);

    EXPECT_TRUE(f.close());
    // Closed editors are deleted later, so the deferred deletes are flushed before the destroyed
    // records are checked, in p-then-q order.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, (QStringList{QString::number(p), QString::number(q)}));
}
