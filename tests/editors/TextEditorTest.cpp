// The text program editor in the running application: numbers of new
// programs, saving, the modified mark, closing, the lists, text files,
// preview and sending.

#include "tests/app/AppFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/Files.h"
#include "tests/support/VirtualCard.h"

#include "content/DocumentFormat.h"
#include "content/PlainText.h"
#include "content/ProgramSave.h"
#include "editors/TextEditor.h"
#include "link/CardLink.h"
#include "link/Transfer.h"
#include "media/PreviewPages.h"
#include "media/ui/PreviewWindow.h"
#include "words/Messages.h"
#include "content/EffectLists.h"
#include "store/Tables.h"
#include "ui/Commands.h"
#include "words/LinkTexts.h"
#include "words/ChoiceTexts.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Each test gets its own application fixture and a 128 × 32 screen named "S" in the store; start()
// must run before the helpers that reach fx.app.
class TextEditorTest : public ::testing::Test {
protected:
    MainWindow& start() { return fx.start(); }
    // "文本" on the toolbar with the screen selected.
    TextEditor* newEditor(qint64 screenId) {
        MainWindow& f = fx.app->window();
        f.tree()->setCurrentIndex(screenNode(f, screenId));
        f.findChild<QAction*>(QStringLiteral("BtnNew"))->trigger();
        return activeEditor();
    }
    // A double click on the program's node.
    TextEditor* open(qint64 itemId) {
        MainWindow& f = fx.app->window();
        f.openNode(programNode(f, itemId));
        return activeEditor();
    }
    // Null when no subwindow is active or the active one holds something other than a text editor.
    TextEditor* activeEditor() {
        QMdiSubWindow* sub = fx.app->window().editorArea()->activeSubWindow();
        return sub ? qobject_cast<TextEditor*>(sub->widget()) : nullptr;
    }
    // The editor's parent widget is its MDI subwindow, whose title and close() the tests check.
    static QMdiSubWindow* frameOf(TextEditor* e) { return qobject_cast<QMdiSubWindow*>(e->parentWidget()); }
    template <typename T>
    static T* child(TextEditor* e, const char* name) {
        return e->findChild<T*>(QString::fromLatin1(name));
    }
    // Appends at the end of the "rve" text box; the tests show that text added this way marks the
    // program modified.
    static void type(TextEditor* e, const QString& text) {
        QTextEdit* rve = child<QTextEdit>(e, "rve");
        rve->moveCursor(QTextCursor::End);
        rve->insertPlainText(text);
    }
    // Entries are chosen by their data code, not by their caption; an unknown code gives index -1
    // and clears the selection.
    static void choose(QComboBox* list, const QString& code) { list->setCurrentIndex(list->findData(code)); }
    int rowsOf(qint64 screen) { return int(items::forScreen(fx.app->store(), screen).size()); }

    AppFixture fx;
    // This initialiser uses fx, which works because fx is declared first and so is constructed
    // first.
    qint64 screen = fx.ts.addScreen(QStringLiteral("S"), 128, 32);
};

TEST_F(TextEditorTest, NewProgramsOfAnEmptyScreenGetZeroThenOne) {
    MainWindow& f = start();
    // On an empty screen the first new program gets number 0 and the second gets 1.
    for (int expected : {0, 1}) {
        TextEditor* e = newEditor(screen);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->objectName(), QStringLiteral("TMDIChild"));
        EXPECT_EQ(frameOf(e)->windowTitle(), QStringLiteral("S") + fx.texts().EditorCaptionText);
        // Before the first save the editor has no program id, shown as -1.
        EXPECT_EQ(e->programId(), -1);
        type(e, QStringLiteral("第%1个").arg(expected));
        ASSERT_TRUE(e->save());

        const std::optional<ItemRow> row = items::byId(fx.app->store(), e->itemId());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->item, expected);
        EXPECT_EQ(row->card, screen);
        EXPECT_EQ(row->type, 1);
        EXPECT_EQ(row->filetype, 0);
        EXPECT_EQ(row->frame, 1);
        EXPECT_EQ(row->name, fx.texts().EditorCaptionText);
        // The defaults of a new program: first entry effect, second exit
        // effect, first border, no side decoration, red, 16 dots, 5 / 5 / 1 / 1.
        EXPECT_EQ(row->dmode, '0');
        EXPECT_EQ(row->fmode, '1');
        EXPECT_EQ(row->border, '0');
        EXPECT_EQ(row->sides, '0');
        EXPECT_EQ(row->color, 0);
        EXPECT_EQ(row->font, '0');
        EXPECT_EQ(row->speed, 5);
        EXPECT_EQ(row->laststop, 5);
        EXPECT_EQ(row->repeat, 1);
        EXPECT_EQ(row->pagestop, 1);
        EXPECT_FALSE(row->smode.has_value());
        // The content column holds a serialized document; loading it and taking its plain text
        // gives back the typed text.
        EXPECT_EQ(plainText(*loadDocument(row->content)), QStringLiteral("第%1个").arg(expected));

        // The window and the tree know the program now.
        EXPECT_EQ(child<QLabel>(e, "itno")->text(), QString::number(expected));
        EXPECT_EQ(e->programId(), e->itemId());
        EXPECT_EQ(child<QLabel>(e, "itno")->property("Tag").toLongLong(), e->itemId());
        EXPECT_EQ(f.editorArea()->editorOf(e->itemId()), frameOf(e));
        // Once saved, the title changes from the caption text to "S-> " followed by the program
        // name.
        EXPECT_EQ(frameOf(e)->windowTitle(), QStringLiteral("S-> ") + row->name);
        QModelIndex node = programNode(f, e->itemId());
        ASSERT_TRUE(node.isValid());
        EXPECT_EQ(node.parent(), screenNode(f, screen));
        EXPECT_EQ(label(node), f.treeModel()->programLabel(row->name, expected, 1));
    }
}

TEST_F(TextEditorTest, NewProgramTakesTheFirstGapOrFindsTheScreenFull) {
    const struct {
        const char* what;
        // A program occupies the numbers from its number through number + pages - 1, so the new
        // one takes the lowest free number. With {0, 1} and {5, 3}, 0 and 5–7 are taken and 1 is
        // free; with {0, 5} and {5, 3}, 0–7 are taken and 8 is next; with {0, 3} and {5, 195}, 0–2
        // and 5–199 are taken and 3 is free; with {0, 5} and {5, 195}, 0–199 are all taken.
        std::vector<std::pair<int, int>> programs;  // number, pages
        int expected;                               // -1: full
    } cases[] = {
        {"after the first", {{0, 1}, {5, 3}}, 1},
        {"after both", {{0, 5}, {5, 3}}, 8},
        {"the last ends at 199: an earlier gap", {{0, 3}, {5, 195}}, 3},
        {"the last ends at 199, no gap", {{0, 5}, {5, 195}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh fixture, so the stores of different cases do not share programs.
        AppFixture app;
        const qint64 s = app.ts.addScreen(QStringLiteral("S"));
        for (const auto& [number, pages] : c.programs) {
            app.ts.addProgram(s, QStringLiteral("p"), number, pages, 2, 1);
        }
        MainWindow& f = app.start();
        f.tree()->setCurrentIndex(screenNode(f, s));
        f.findChild<QAction*>(QStringLiteral("BtnNew"))->trigger();
        auto* e = qobject_cast<TextEditor*>(f.editorArea()->activeSubWindow()->widget());
        ASSERT_NE(e, nullptr);
        type(e, QStringLiteral("x"));
        const int before = int(items::forScreen(app.app->store(), s).size());
        // When the screen is full, saving fails with one message and adds no row, and the editor
        // stays new and modified.
        if (c.expected < 0) {
            EXPECT_FALSE(e->save());
            EXPECT_EQ(app.messages, QStringList{messages::programsFull()});
            EXPECT_EQ(items::forScreen(app.app->store(), s).size(), before);
            EXPECT_EQ(e->itemId(), -1);  // still new
            EXPECT_TRUE(e->isModified());
            EXPECT_EQ(childCount(screenNode(f, s)), before);
        } else {
            ASSERT_TRUE(e->save());
            EXPECT_EQ(items::byId(app.app->store(), e->itemId())->item, c.expected);
            EXPECT_TRUE(app.messages.isEmpty());
        }
    }
}

TEST_F(TextEditorTest, SavingAgainUpdatesTheSameRowAndKeepsANumberSetFromTheTree) {
    MainWindow& f = start();
    TextEditor* e = newEditor(screen);
    type(e, QStringLiteral("一"));
    ASSERT_TRUE(e->save());
    const qint64 id = e->itemId();
    // The tree gives the program another number while the editor is open.
    items::renumber(fx.app->store(), id, 7);
    child<QLineEdit>(e, "RzEdit1")->setText(QStringLiteral("通知"));
    type(e, QStringLiteral("二"));
    // Ctrl+S in the text.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    child<QTextEdit>(e, "rve")->setFocus();
    QTest::keyClick(child<QTextEdit>(e, "rve"), Qt::Key_S, Qt::ControlModifier);
    // The shortcut saves: the mark clears, the id stays, and the screen still has one row.
    EXPECT_FALSE(e->isModified());
    EXPECT_EQ(e->itemId(), id);
    EXPECT_EQ(rowsOf(screen), 1);
    const ItemRow row = *items::byId(fx.app->store(), id);
    EXPECT_EQ(row.item, 7);
    EXPECT_EQ(row.name, QStringLiteral("通知"));
    EXPECT_EQ(plainText(*loadDocument(row.content)), QStringLiteral("一二"));
    EXPECT_EQ(label(programNode(f, id)), f.treeModel()->programLabel(QStringLiteral("通知"), 7, 1));
    EXPECT_EQ(childCount(screenNode(f, screen)), 1);
    EXPECT_EQ(frameOf(e)->windowTitle(), QStringLiteral("S-> 通知"));

    // A program removed from the store meanwhile is stored again, not lost.
    items::remove(fx.app->store(), id);
    type(e, QStringLiteral("三"));
    ASSERT_TRUE(e->save());
    EXPECT_NE(e->itemId(), id);
    EXPECT_EQ(rowsOf(screen), 1);
}

TEST_F(TextEditorTest, SettingsAreStoredAsCodesAndSelectedAgainOnReopening) {
    start();
    TextEditor* e = newEditor(screen);
    QComboBox* mode2 = child<QComboBox>(e, "mode2");
    // List choices are stored as the character of their code: "a" is stored as 97, the char code
    // of 'a', while colour and font are stored by their list index.
    choose(mode2, QStringLiteral("a"));
    EXPECT_EQ(mode2->currentText(), QStringLiteral("(a)中开"));
    choose(child<QComboBox>(e, "lmode2"), QStringLiteral("7"));
    choose(child<QComboBox>(e, "around"), QStringLiteral("b"));
    child<QComboBox>(e, "colorsel")->setCurrentIndex(2);
    child<QComboBox>(e, "ftsel")->setCurrentIndex(1);
    child<QSpinBox>(e, "sp2")->setValue(9);
    // A stay of 0 is kept as 0 and not replaced by the default of 5.
    child<QSpinBox>(e, "cpb1")->setValue(0);
    child<QSpinBox>(e, "rpt")->setValue(3);
    child<QSpinBox>(e, "pstop")->setValue(4);
    type(e, QStringLiteral("你好"));
    ASSERT_TRUE(e->save());
    const qint64 id = e->itemId();
    const ItemRow row = *items::byId(fx.app->store(), id);
    EXPECT_EQ(row.dmode, 97);
    EXPECT_EQ(row.fmode, '7');
    EXPECT_EQ(row.border, 'b');
    EXPECT_EQ(row.color, 2);
    EXPECT_EQ(row.font, '1');
    EXPECT_EQ(row.speed, 9);
    EXPECT_EQ(row.laststop, 0);
    EXPECT_EQ(row.repeat, 3);
    EXPECT_EQ(row.pagestop, 4);
    // The close succeeds without a question because the program was just saved.
    ASSERT_TRUE(frameOf(e)->close());

    // Reopening builds a new window and selects every list and spin box again from the stored
    // codes and indexes.
    TextEditor* again = open(id);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, e);
    EXPECT_FALSE(again->isModified());
    EXPECT_EQ(frameOf(again)->windowTitle(), QStringLiteral("S-> ") + row.name);
    EXPECT_EQ(child<QComboBox>(again, "mode2")->currentText(), QStringLiteral("(a)中开"));
    EXPECT_EQ(child<QComboBox>(again, "lmode2")->currentData().toString(), QStringLiteral("7"));
    EXPECT_EQ(child<QComboBox>(again, "around")->currentData().toString(), QStringLiteral("b"));
    EXPECT_EQ(child<QComboBox>(again, "colorsel")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(again, "ftsel")->currentIndex(), 1);
    EXPECT_EQ(child<QSpinBox>(again, "sp2")->value(), 9);
    EXPECT_EQ(child<QSpinBox>(again, "cpb1")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(again, "rpt")->value(), 3);
    EXPECT_EQ(child<QSpinBox>(again, "pstop")->value(), 4);
    EXPECT_EQ(child<QTextEdit>(again, "rve")->toPlainText(), QStringLiteral("你好"));
    // Yellow, 32 dots: the look of the text.
    const TextStyle style = again->document().styles().text(0);
    EXPECT_EQ(style.color, qRgb(255, 255, 0));
    EXPECT_EQ(style.size, 20);

    // Opening it again brings the open window to the front.
    newEditor(screen);
    const int windows = int(fx.app->window().editorArea()->subWindowList().size());
    EXPECT_EQ(open(id), again);
    EXPECT_EQ(fx.app->window().editorArea()->subWindowList().size(), windows);
}

TEST_F(TextEditorTest, WhatMarksTheProgramModified) {
    start();
    const struct {
        const char* what;
        std::function<void(TextEditor*)> change;
        bool marks;
    } cases[] = {
        {"speed", [](TextEditor* e) { child<QSpinBox>(e, "sp2")->setValue(30); }, true},
        {"stay", [](TextEditor* e) { child<QSpinBox>(e, "cpb1")->setValue(9); }, true},
        {"repeat", [](TextEditor* e) { child<QSpinBox>(e, "rpt")->setValue(2); }, true},
        {"page stop", [](TextEditor* e) { child<QSpinBox>(e, "pstop")->setValue(2); }, true},
        {"entry", [](TextEditor* e) { choose(child<QComboBox>(e, "mode2"), "3"); }, true},
        {"exit", [](TextEditor* e) { choose(child<QComboBox>(e, "lmode2"), "3"); }, true},
        {"border", [](TextEditor* e) { choose(child<QComboBox>(e, "around"), "3"); }, true},
        {"colour", [](TextEditor* e) { child<QComboBox>(e, "colorsel")->setCurrentIndex(1); }, true},
        {"font", [](TextEditor* e) { child<QComboBox>(e, "ftsel")->setCurrentIndex(1); }, true},
        {"text", [](TextEditor* e) { type(e, QStringLiteral("a")); }, true},
    };
    TextEditor* e = newEditor(screen);
    ASSERT_TRUE(e->save());
    // Each case starts from a saved editor and saves after checking, so every change is checked
    // against an unmodified state and the title mark "※" clears with each save.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(e->isModified());
        c.change(e);
        EXPECT_EQ(e->isModified(), c.marks);
        EXPECT_EQ(frameOf(e)->windowTitle().endsWith(QStringLiteral("※")), c.marks);
        ASSERT_TRUE(e->save());
        EXPECT_FALSE(frameOf(e)->windowTitle().endsWith(QStringLiteral("※")));
    }
    // The colour and font commands change the text's look.
    const TextStyle style = e->document().styles().text(0);
    EXPECT_EQ(style.color, qRgb(0, 255, 0));
    EXPECT_EQ(style.size, 20);
    // Opening a program marks nothing.
    const qint64 id = e->itemId();
    ASSERT_TRUE(frameOf(e)->close());
    EXPECT_FALSE(open(id)->isModified());
}

TEST_F(TextEditorTest, ClosingAModifiedProgramAsksFirst) {
    MainWindow& f = start();
    TextEditor* e = newEditor(screen);
    type(e, QStringLiteral("未保存"));

    // Cancel keeps the window open and modified, and stops the main window's close.
    fx.answer = QMessageBox::Cancel;
    EXPECT_FALSE(frameOf(e)->close());
    EXPECT_EQ(fx.messages, QStringList{QStringLiteral("是否保存节目?")});
    EXPECT_TRUE(e->isModified());
    // The main window's close is refused too while the editor stays modified and the answer is
    // Cancel.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(activeEditor(), e);

    // Yes saves, then closes.
    fx.answer = QMessageBox::Yes;
    // Subwindows are deleted later, so deferred deletes are flushed before the guard pointer is
    // checked for null.
    QPointer<TextEditor> saved = e;
    EXPECT_TRUE(frameOf(e)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(saved.isNull());
    EXPECT_EQ(rowsOf(screen), 1);

    // No closes without saving; an unmodified window closes without asking.
    e = newEditor(screen);
    type(e, QStringLiteral("丢弃"));
    // With No, the program closes unsaved and the screen keeps the single row stored by Yes.
    fx.answer = QMessageBox::No;
    fx.messages.clear();
    EXPECT_TRUE(frameOf(e)->close());
    EXPECT_EQ(rowsOf(screen), 1);
    e = newEditor(screen);
    EXPECT_TRUE(frameOf(e)->close());
    // The unmodified editor closes without asking, so the only message is the one from the No
    // close.
    EXPECT_EQ(fx.messages.size(), 1);
}

TEST_F(TextEditorTest, InterfaceLanguageGivesCaptionsListsAndThePrompt) {
    // Language 3 is set in the store before start, so the editor is built with English captions.
    settings::setLanguage(fx.ts.store(), 3);
    start();
    TextEditor* e = newEditor(screen);
    EXPECT_EQ(child<QLabel>(e, "numberLabel")->text(), QStringLiteral("Number"));
    EXPECT_EQ(child<QLabel>(e, "repeatLabel")->text(), QStringLiteral("Repeat"));
    EXPECT_EQ(child<QPushButton>(e, "loadButton")->text(), QStringLiteral("Load"));
    EXPECT_EQ(child<QPushButton>(e, "previewButton")->text(), QStringLiteral("Preview"));
    EXPECT_EQ(child<QComboBox>(e, "mode2")->itemText(1), QStringLiteral("(1) Instant"));
    EXPECT_EQ(child<QComboBox>(e, "colorsel")->itemText(2), QStringLiteral("Yellow"));
    EXPECT_EQ(child<QComboBox>(e, "ftsel")->itemText(1), QStringLiteral("Font32"));
    // The exit list leaves out the end marker.
    EXPECT_EQ(child<QComboBox>(e, "lmode2")->findData(QStringLiteral("\\")), -1);
    type(e, QStringLiteral("x"));
    // Cancel keeps the editor open; the question itself uses the interface language.
    fx.answer = QMessageBox::Cancel;
    frameOf(e)->close();
    EXPECT_EQ(fx.messages, QStringList{QStringLiteral("Save File?")});
}

TEST_F(TextEditorTest, TextFilesAreLoadedInEitherEncodingAndSavedAsUtf8) {
    start();
    TextEditor* e = newEditor(screen);
    // The colour chosen here is the style the loaded text takes.
    child<QComboBox>(e, "colorsel")->setCurrentIndex(1);
    ASSERT_TRUE(e->save());
    QTemporaryDir dir;
    const QString gbk = dir.filePath(QStringLiteral("gbk.txt"));
    {
        QFile f(gbk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file holds GBK bytes with CRLF line ends; loading gives the same lines joined by LF
        // alone.
        f.write(encodeGbk(QStringLiteral("第一行\r\n第二行")));
    }
    // chooseFile sets the path the next file dialog returns.
    fx.chooseFile(gbk);
    child<QPushButton>(e, "loadButton")->click();
    EXPECT_EQ(child<QTextEdit>(e, "rve")->toPlainText(), QStringLiteral("第一行\n第二行"));
    EXPECT_TRUE(e->isModified());
    // In the program's style: green.
    EXPECT_EQ(e->document().styles().text(e->document().textStyleAt(1)).color, qRgb(0, 255, 0));

    // The name given has no extension; the file appears as "out.txt", holding UTF-8 with LF line
    // ends.
    fx.chooseFile(dir.filePath(QStringLiteral("out")));
    child<QPushButton>(e, "saveAsButton")->click();
    QFile out(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QStringLiteral("第一行\n第二行").toUtf8());

    // On a full disk the file it would replace stays, and the operator is told.
    test::FullDisk disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (root only)";
    }
    {
        QFile old(disk.filePath(QStringLiteral("old.txt")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The old file is written before the disk is filled, so a failed save that truncated it would
    // show up.
    disk.fill();
    fx.messages.clear();
    fx.chooseFile(disk.filePath(QStringLiteral("old.txt")));
    child<QPushButton>(e, "saveAsButton")->click();
    EXPECT_EQ(test::readFile(disk.filePath(QStringLiteral("old.txt"))), "old");
    ASSERT_EQ(fx.messages.size(), 1);
    EXPECT_TRUE(fx.messages[0].contains(QStringLiteral("磁盘已满"))) << fx.messages[0].toStdString();
}

TEST_F(TextEditorTest, PreviewAfterTheFirstSaveShowsThePagesInThePreviewWindow) {
    MainWindow& f = start();
    TextEditor* e = newEditor(screen);
    type(e, QStringLiteral("甲\n乙\n丙\n丁\n戊"));
    // Before the first save, preview only shows a message and stores nothing.
    child<QPushButton>(e, "previewButton")->click();
    EXPECT_EQ(fx.messages, QStringList{messages::saveFirst()});
    EXPECT_EQ(rowsOf(screen), 0);

    auto* preview = f.findChild<PreviewWindow*>(QStringLiteral("Tpreviewf"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isVisible());
    // Entry mode 9 and page stop 3 are set before the save and come back in the preview's page
    // list.
    choose(child<QComboBox>(e, "mode2"), QStringLiteral("9"));
    child<QSpinBox>(e, "pstop")->setValue(3);
    ASSERT_TRUE(e->save());
    // The name is changed after the save, so the stored name can show whether preview saved again.
    child<QLineEdit>(e, "RzEdit1")->setText(QStringLiteral("预览前"));
    child<QPushButton>(e, "previewButton")->click();
    // Preview saves first.
    EXPECT_EQ(items::byId(fx.app->store(), e->itemId())->name, QStringLiteral("预览前"));
    ASSERT_TRUE(preview->isVisible());
    const PreviewPageList& pages = preview->player().pages();
    // Five lines of text give the preview at least two page files.
    ASSERT_GE(pages.pages.size(), 2);
    // Page files are named from the settings' temporary folder, the item id and the page number,
    // starting at 1.
    EXPECT_EQ(pages.pages[0], previewPageFile(AppSettings(fx.ts.folder()).tmpFolder(), e->itemId(), 1));
    EXPECT_TRUE(QFile::exists(pages.pages[0]));
    EXPECT_EQ(QSize(pages.width, pages.height), QSize(128, 32));
    EXPECT_EQ(pages.modeCode, QChar(u'9'));
    EXPECT_EQ(pages.stayCount, 3);
    EXPECT_EQ(preview->player().style(), 11);
    EXPECT_TRUE(preview->player().effectRunning());
}

TEST_F(TextEditorTest, SendSavesAndTheCardShowsTheText) {
    VirtualCard card;
    // The card is started with an acknowledgement delay so that the first transfer is still
    // running when the second send is clicked.
    const QString device = card.start({QStringLiteral("--ack-delay"), QStringLiteral("300")});
    ASSERT_FALSE(device.isEmpty());
    // Port 1 is pointed at the card before start, so the link is already open when the window
    // comes up.
    AppSettings(fx.ts.folder()).setPortDevice(1, device);
    MainWindow& f = start();
    ASSERT_TRUE(fx.app->link().isOpen());
    // The spy records each send request; sending saves first, so the request carries the saved
    // item id and the editor is no longer modified.
    QSignalSpy sent(&fx.app->commands(), &Commands::sendProgramRequested);
    TextEditor* e = newEditor(screen);
    type(e, QStringLiteral("发送测试"));
    child<QPushButton>(e, "sendButton")->click();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).toLongLong(), e->itemId());
    EXPECT_FALSE(e->isModified());
    // A second send while the first transfer runs is refused.
    ASSERT_TRUE(fx.app->link().transferGate().busy());
    // While the transfer gate is busy, a second send only puts the busy text in the status pane.
    child<QPushButton>(e, "sendButton")->click();
    EXPECT_EQ(control<QLabel>(&f, "RzStatusPane2")->text(), transferBusyText(false));
    // Waits up to 10 seconds for the status label to report one successful transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QLabel>(&f, "sucstates")->text() == "ok: 1"; }, 10000));
    EXPECT_EQ(card.receivedLetters(), QStringList{QStringLiteral("A")});
    // The card writes the text it shows into a state file, which must hold exactly the typed text.
    QFile shown(card.stateDir() + QStringLiteral("/program-000.txt"));
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(shown.readAll()).trimmed(), QStringLiteral("发送测试"));
}

}  // namespace
}  // namespace lumivex::test

namespace lumivex::test {

// A language switch reaches an open editor at once: its captions and its
// colour and font lists, with the chosen entries kept and nothing counted as
// an edit.
TEST(TextEditorLanguage, AnOpenEditorFollowsASwitchWithoutBeingModified) {
    AppFixture fx;
    const qint64 screen = fx.ts.addScreen(QStringLiteral("S"), 128, 32);
    MainWindow& f = fx.start();
    f.tree()->setCurrentIndex(screenNode(f, screen));
    f.findChild<QAction*>(QStringLiteral("BtnNew"))->trigger();
    auto* e = qobject_cast<TextEditor*>(f.editorArea()->activeSubWindow()->widget());
    ASSERT_NE(e, nullptr);
    auto* colour = e->findChild<QComboBox*>(QStringLiteral("colorsel"));
    ASSERT_NE(colour, nullptr);
    // Colour index 1 is chosen and saved, so the switch starts from an unmodified editor with a
    // non-default choice.
    colour->setCurrentIndex(1);
    e->findChild<QTextEdit*>(QStringLiteral("rve"))->insertPlainText(QStringLiteral("Hi"));
    ASSERT_TRUE(e->save());
    ASSERT_FALSE(e->isModified());
    const QString chineseName = colour->currentText();

    // After the switch the colour list keeps index 1 but shows the English caption for it, and the
    // editor stays unmodified.
    f.switchLanguage(messages::kEnglish);
    EXPECT_EQ(colour->currentIndex(), 1);
    EXPECT_NE(colour->currentText(), chineseName);
    EXPECT_EQ(colour->currentText(), colourCaptions(messages::kEnglish).at(1));
    EXPECT_EQ(e->findChild<QPushButton*>(QStringLiteral("scheduleButton"))->text(), QStringLiteral("Play times"));
    EXPECT_FALSE(e->isModified());
    // Switching back brings back the original caption at the same index.
    f.switchLanguage(messages::kSimplified);
    EXPECT_EQ(colour->currentText(), chineseName);
}

}  // namespace lumivex::test
