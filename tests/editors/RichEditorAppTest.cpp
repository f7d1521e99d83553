// The rich-text editor in the running application: opened from the toolbar
// and the tree, its saves seen in the tree, its preview in the preview
// window, and what it sends shown by the card as the command-line tool
// renders it.

#include "tests/app/AppFixture.h"
#include "tests/support/Controls.h"
#include "tests/editors/EditorFixture.h"
#include "tests/support/Cli.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Controls.h"

#include "editors/RichTextEditor.h"
#include "link/CardLink.h"
#include "media/ui/PreviewWindow.h"
#include "store/Tables.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Returns the rich-text editor in the editor area's active subwindow. It gives null when no
// subwindow is active or when the active one holds another kind of widget. The tests call it right
// after an action that should open or raise an editor.
RichTextEditor* activeRichEditor(AppFixture& fx) {
    QMdiSubWindow* sub = fx.app->window().editorArea()->activeSubWindow();
    return sub ? qobject_cast<RichTextEditor*>(sub->widget()) : nullptr;
}

// Two pages: a table of two 16-row lines, then a picture.
void buildTwoPages(AppFixture& fx, RichTextEditor& e) {
    // The hook answers the table dialog with one row, two columns and 50-wide cells and accepts
    // it, so insertTable goes on without waiting on a modal dialog. Any other dialog is left
    // alone.
    fx.onDialog = [](QDialog* d) {
        if (auto* t = qobject_cast<TableDialog*>(d)) {
            t->rowsEdit->setValue(1);
            t->columnsEdit->setValue(2);
            t->cellWidthEdit->setValue(50);
            d->setResult(QDialog::Accepted);
        }
    };
    e.insertTable();
    // Cleared at once, so the picture insertion and the later steps never see the table answers.
    fx.onDialog = nullptr;
    typeText(e, "表格");
    // Moves the caret to the document's end, past the table, so the newline and the picture go
    // after it and not into a cell.
    QTextCursor c(e.document().textDocument());
    c.movePosition(QTextCursor::End);
    e.view()->setTextCursor(c);
    typeText(e, "\n");
    // A 40 × 28 solid red image is saved into the test store's folder, because insertPictureFile
    // takes a file path.
    QImage picture(40, 28, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    const QString file = fx.ts.folder() + "/red.png";
    picture.save(file);
    e.insertPictureFile(file);
}

TEST(RichEditorApp, ToolbarTreePreviewAndCard) {
    VirtualCard card;
    // start returns the device path of the simulated card; an empty path means the card did not
    // come up, so the test stops there.
    const QString device = card.start({"--width", "128", "--height", "32"});
    ASSERT_FALSE(device.isEmpty());
    AppFixture fx;
    const qint64 screen = fx.ts.addScreen("门口屏", 128, 32);
    fx.ts.addProgram(screen, "前", 0, 1, 2, 1);
    // Port 1 points at the card before the application starts, so the link is already open at
    // startup, as the next assertion checks.
    AppSettings(fx.ts.folder()).setPortDevice(1, device);
    MainWindow& f = fx.start();
    ASSERT_TRUE(fx.app->link().isOpen());

    // "超文本" with the screen selected.
    f.tree()->setCurrentIndex(screenNode(f, screen));
    // Triggered while the screen node is current, so the new editor belongs to that screen, as the
    // title "门口屏->RTF" shows.
    f.findChild<QAction*>("BtnViewIcons")->trigger();
    RichTextEditor* e = activeRichEditor(fx);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->objectName(), QString("Trtfform"));
    EXPECT_EQ(e->parentWidget()->windowTitle(), QString("门口屏->RTF"));
    buildTwoPages(fx, *e);
    // The ※ at the end of the title marks unsaved changes after the pages are built.
    EXPECT_EQ(e->parentWidget()->windowTitle(), QString("门口屏->RTF※"));
    ASSERT_EQ(e->countItemPages(), 2);
    ASSERT_TRUE(e->save());
    const qint64 id = e->itemId();
    // After the save the mark is gone and the title has a space before RTF.
    EXPECT_EQ(e->parentWidget()->windowTitle(), QString("门口屏-> RTF"));
    QModelIndex node = programNode(f, id);
    ASSERT_TRUE(node.isValid());
    const InterfaceTexts& t = fx.texts();
    // The node label holds the number 1 in brackets, the page count 2 and the frame suffix; each
    // child is one page, numbered and with its number again in parentheses.
    EXPECT_EQ(label(node), "RTF[1]2" + t.FrameSuffixText);
    EXPECT_EQ(childLabels(node), (QStringList{t.PagePrefixText + "1" + t.PageSuffixText + "(1)",
                                              t.PagePrefixText + "2" + t.PageSuffixText + "(2)"}));

    // Preview: the pages in the preview window.
    e->preview();
    auto* preview = f.findChild<PreviewWindow*>("Tpreviewf");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->player().pages().pages.size(), 2);

    // A double click on the node brings the open editor forward.
    f.openNode(node);
    // Opening the node of a program that is already open raises that editor instead of adding a
    // second subwindow.
    EXPECT_EQ(fx.app->window().editorArea()->subWindowList().size(), 1);

    // Send: the card shows what the command-line tool renders.
    e->send();
    // Waits up to 15 seconds for the status label to report two pages sent, because sending runs
    // while events are processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QLabel>(&f, "sucstates")->text() == "ok: 2"; }, 15000));
    const QString rendered = fx.ts.folder() + "/render";
    // The command-line tool renders the same stored program into a folder, one PNG per page named
    // id_page.png.
    const CliResult r = runCli(fx.ts.folder(), {"render", QString::number(id), "-o", rendered});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (int page = 1; page <= 2; ++page) {
        // The card writes each page it shows as program-NNN.png with a three-digit, zero-padded
        // number, e.g. program-001.png for page 1.
        const QImage shown(card.stateDir() + QString("/program-%1.png").arg(page, 3, 10, QChar('0')));
        const QImage expected(rendered + QString("/%1_%2.png").arg(id).arg(page));
        ASSERT_FALSE(shown.isNull()) << page;
        // Both images are converted to RGB32 first, so only the pixels are compared and not the
        // file formats.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32))
            << page;
    }

    // Closing the editor and opening the program from the tree.
    ASSERT_TRUE(e->parentWidget()->close());
    // With the editor closed, opening the tree node builds a new editor from the store; it shows
    // number 1 and is not modified.
    f.openNode(programNode(f, id));
    RichTextEditor* again = activeRichEditor(fx);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->itemId(), id);
    EXPECT_EQ(control<QLabel>(again, "itno")->text(), QString("1"));
    EXPECT_FALSE(again->isModified());
}

TEST(RichEditorApp, CtrlAndTheMouseDragTheWindow) {
    AppFixture fx;
    const qint64 screen = fx.ts.addScreen("S", 128, 32);
    MainWindow& f = fx.start();
    f.tree()->setCurrentIndex(screenNode(f, screen));
    f.findChild<QAction*>("BtnViewIcons")->trigger();
    RichTextEditor* e = activeRichEditor(fx);
    ASSERT_NE(e, nullptr);
    QWidget* frame = e->parentWidget();
    QWidget* area = e->view()->viewport();
    const QPoint start = frame->pos();
    // Sends a mouse move with no button to the viewport at a local point, with the global position
    // mapped from that point.
    auto move = [&](const QPoint& at, Qt::KeyboardModifiers keys) {
        QMouseEvent ev(QEvent::MouseMove, QPointF(at), QPointF(area->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                       keys);
        QApplication::sendEvent(area, &ev);
    };
    // The first move with Ctrl sets where the drag starts; the second is 15 right and 8 down, so
    // the frame moves by (15, 8).
    move({20, 20}, Qt::ControlModifier);
    move({35, 28}, Qt::ControlModifier);
    EXPECT_EQ(frame->pos(), start + QPoint(15, 8));
    // A move without Ctrl leaves the frame where it was.
    move({50, 50}, Qt::NoModifier);
    EXPECT_EQ(frame->pos(), start + QPoint(15, 8));
    // The view's tooltip, "按CTRL拖动", tells the user to hold Ctrl to drag.
    EXPECT_EQ(e->view()->toolTip(), QString("按CTRL拖动"));
}

}  // namespace
}  // namespace lumivex::test
