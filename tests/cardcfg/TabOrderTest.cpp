// Tab goes through the windows of the link, the card console, the editors
// and the U-disk wizard in reading order: top to bottom, and left to right
// along a row. One row of the table per window (and per page of a window with
// pages); an editor is opened by its toolbar command.

#include "tests/app/AppFixture.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

struct Window {
    const char* name;     // object name of a window of the main window, or
    const char* command;  // the toolbar command that opens an editor
};

// The steps of the focus chain that go up the window, or left along a row
// (controls whose tops differ by a few pixels stand in one row).
// The clock dialog's display settings are two columns: Tab goes down the
// left one, then down the right one.
const QStringList kColumns{"TTimeF RzComboBox4 -> RzComboBox6"};

QStringList stepsAgainstReadingOrder(QWidget* window, int* stops) {
    QStringList wrong;
    const QWidget* previous = nullptr;
    QPoint previousAt;
    for (QWidget* next = window->nextInFocusChain(); next != window; next = next->nextInFocusChain()) {
        QWidget* w = next;
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || !window->isAncestorOf(w)) {
            continue;
        }
        if (QWidget* owner = w->parentWidget();
            qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner)) {
            w = owner;
        }
        const bool holder = qobject_cast<QAbstractScrollArea*>(w) && !qobject_cast<QTextEdit*>(w) &&
                            !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QAbstractItemView*>(w);
        if (w == previous || holder) {
            continue;
        }
        ++*stops;
        const QPoint at = w->mapTo(window, QPoint(0, 0));
        if (previous) {
            const bool sameRow = std::abs(at.y() - previousAt.y()) <= 8;
            const QString step = (previous->objectName() + " -> " + w->objectName());
            if (kColumns.contains(window->objectName() + " " + step)) {
                // a column read down before the next one
            } else if (at.y() + 8 < previousAt.y()) {
                wrong << "up: " + step;
            } else if (sameRow && at.x() + 8 < previousAt.x()) {
                wrong << "left: " + step;
            }
        }
        previous = w;
        previousAt = at;
    }
    return wrong;
}

}  // namespace

TEST(TabOrder, TheLinkConsoleAndEditorWindowsReadLeftToRightTopToBottom) {
    test::AppFixture fx;
    fx.ts.addScreen("A");
    MainWindow& f = fx.start();
    f.tree()->setCurrentIndex(test::topNode(f, 0));
    const Window windows[] = {
        {"Tcommuf", nullptr},    {"Tsendallf", nullptr},  {"Thardsetf", nullptr}, {"TTimeF", nullptr},
        {"Tlightsetf", nullptr}, {"Tautodownf", nullptr}, {"Tdelmsgf", nullptr},  {"TAlarmf", nullptr},
        {"Tpasswdf", nullptr},   {"Ttablef", nullptr},    {"Tudiskf", nullptr},   {nullptr, "BtnNew"},
        {nullptr, "BtnViewIcons"}, {nullptr, "BtnInsertImage"}, {nullptr, "BtnGif1"},
    };
    int stops = 0;
    for (const Window& entry : windows) {
        QWidget* window = nullptr;
        if (entry.name) {
            window = f.findChild<QWidget*>(QString::fromLatin1(entry.name), Qt::FindDirectChildrenOnly);
        } else {
            f.findChild<QAction*>(QString::fromLatin1(entry.command))->trigger();
            window = f.editorArea()->activeSubWindow() ? f.editorArea()->activeSubWindow()->widget() : nullptr;
        }
        const QString what = QString::fromLatin1(entry.name ? entry.name : entry.command);
        ASSERT_NE(window, nullptr) << what.toStdString();
        SCOPED_TRACE(what.toStdString());
        if (window->isWindow()) window->show();
        QApplication::processEvents();
        QStackedWidget* stack = window->findChild<QStackedWidget*>();
        const int pages = stack ? stack->count() : 1;
        for (int page = 0; page < pages; ++page) {
            if (stack) {
                stack->setCurrentIndex(page);
                QApplication::processEvents();
            }
            const QStringList wrong = stepsAgainstReadingOrder(window, &stops);
            EXPECT_TRUE(wrong.isEmpty()) << "page " << page << "\n" << wrong.join("\n").toStdString();
        }
        if (window->isWindow()) window->hide();
    }
    EXPECT_GT(stops, 100);
}
