// Tab goes through every window of the main window in reading order: a
// control made later (an installed panel, a help button) does not send the
// focus back up the page.

#include "tests/app/AppFixture.h"

#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace lumivex;

TEST(TabOrder, FollowsTheReadingOrderOfEveryWindow) {
    test::AppFixture fx;
    fx.ts.addScreen("A");
    MainWindow& f = fx.start();
    // The clock dialog's display settings are two columns: Tab goes down the
    // left one, then down the right one.
    const QStringList columns{"TTimeF RzComboBox4 -> RzComboBox6"};
    QStringList upward;
    int stops = 0;
    for (QWidget* window : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!window->isWindow()) continue;
        window->show();
        QApplication::processEvents();
        const QList<QTabWidget*> tabs = window->findChildren<QTabWidget*>();
        const int pages = tabs.isEmpty() ? 1 : tabs.first()->count();
        for (int page = 0; page < pages; ++page) {
            if (!tabs.isEmpty()) {
                tabs.first()->setCurrentIndex(page);
                QApplication::processEvents();
            }
            const QWidget* previous = nullptr;
            int previousTop = 0;
            for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
                if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->window() != window) {
                    continue;
                }
                ++stops;
                const int top = w->mapTo(window, QPoint(0, 0)).y();
                const QString step =
                    window->objectName() + " " + (previous ? previous->objectName() : QString()) + " -> " + w->objectName();
                // A few pixels up is the same row: controls of one row differ in height.
                if (previous && top + 8 < previousTop && !columns.contains(step)) upward << step;
                previous = w;
                previousTop = top;
            }
        }
        window->hide();
    }
    EXPECT_GT(stops, 100);
    EXPECT_TRUE(upward.isEmpty()) << upward.join("\n").toStdString();
}
