// Tab goes through every window of the main window in reading order: a
// control made later (an installed panel, a help button) does not send the
// focus back up the page, and no button is out of the keyboard's reach.

#include "tests/app/AppFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;

TEST(TabOrder, FollowsTheReadingOrderOfEveryWindow) {
    test::AppFixture fx;
    fx.ts.addScreen("A");
    MainWindow& f = fx.start();
    // The clock dialog's display settings are two columns: Tab goes down the
    // left one, then down the right one.
    const QStringList columns{"TTimeF RzComboBox4 -> RzComboBox6"};
    QStringList upward;
    QStringList unreachable;
    int stops = 0;
    // The dialogs, and an editor of each kind the toolbar offers.
    QList<QWidget*> windows;
    for (QWidget* w : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow()) windows << w;
    }
    f.tree()->setCurrentIndex(topNode(f, 0));
    for (const char* command : {"BtnNew", "BtnViewIcons"}) {
        f.findChild<QAction*>(QString::fromLatin1(command))->trigger();
        windows << f.editorArea()->activeSubWindow()->widget();
    }
    for (QWidget* window : windows) {
        window->show();
        QApplication::processEvents();
        // Each page of a window with pages (a tab widget's, the wizard's).
        QStackedWidget* stack = window->findChild<QStackedWidget*>();
        const int pages = stack ? stack->count() : 1;
        for (int page = 0; page < pages; ++page) {
            if (stack) {
                stack->setCurrentIndex(page);
                QApplication::processEvents();
            }
            QSet<const QWidget*> reached;
            const QWidget* previous = nullptr;
            int previousTop = 0;
            for (QWidget* next = window->nextInFocusChain(); next != window; next = next->nextInFocusChain()) {
                QWidget* w = next;
                if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || !window->isAncestorOf(w)) {
                    continue;
                }
                // The edit field of a spin box or a list stands for it.
                if (QWidget* owner = w->parentWidget();
                    qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner)) {
                    w = owner;
                }
                // A scroll area that only holds other controls is no stop of its own.
                const bool holder = qobject_cast<QAbstractScrollArea*>(w) && !qobject_cast<QTextEdit*>(w) &&
                                    !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QAbstractItemView*>(w);
                if (w == previous || holder) {
                    continue;
                }
                ++stops;
                reached.insert(w);
                const int top = w->mapTo(window, QPoint(0, 0)).y();
                const QString step =
                    window->objectName() + " " + (previous ? previous->objectName() : QString()) + " -> " + w->objectName();
                // A few pixels up is the same row: controls of one row differ in height.
                if (previous && top + 8 < previousTop && !columns.contains(step)) upward << step;
                previous = w;
                previousTop = top;
            }
            // Every button the page shows can be reached with Tab (a radio
            // button through the checked one of its group and the arrow keys).
            for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
                if (b->isVisible() && b->isEnabled() && !reached.contains(b) && !qobject_cast<const QRadioButton*>(b)) {
                    unreachable << window->objectName() + " " + b->objectName();
                }
            }
        }
        if (window->isWindow()) window->hide();
    }
    EXPECT_GT(stops, 100);
    EXPECT_TRUE(upward.isEmpty()) << upward.join("\n").toStdString();
    EXPECT_TRUE(unreachable.isEmpty()) << unreachable.join("\n").toStdString();
}
