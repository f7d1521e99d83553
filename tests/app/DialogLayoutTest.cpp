// The main window's dialogs show every list's longest entry, in each
// language and after switching between them.

#include "tests/app/AppFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

using namespace lumivex;

TEST(DialogLayout, EveryListShowsItsLongestEntryInEachLanguage) {
    test::AppFixture fx;
    fx.ts.addScreen("A");
    MainWindow& f = fx.start();
    // Each dialog is first shown in one language and shown again after a switch.
    for (const char* language : {"N29", "English1", "N31", "N29", "English1"}) {
        f.findChild<QAction*>(language)->trigger();
        // Only direct child dialogs of the main window are examined. The guard of at least five
        // fails if dialogs stop being created as direct children.
        const auto dialogs = f.findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
        ASSERT_GE(dialogs.size(), 5);
        for (QDialog* dialog : dialogs) {
            dialog->show();
            // Processing events lets the layouts settle after show, so each combo box has its
            // final width before it is measured.
            QApplication::processEvents();
            for (QComboBox* list : dialog->findChildren<QComboBox*>()) {
                // Hidden or empty lists have nothing to measure.
                if (!list->isVisible() || list->count() == 0) continue;
                QStyleOptionComboBox option;
                option.initFrom(list);
                option.editable = list->isEditable();
                option.frame = list->hasFrame();
                // The edit field's width comes from the style, using the same editable and frame
                // flags the box draws with, so the arrow and frame are excluded from the room.
                const int room =
                    list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
                for (int i = 0; i < list->count(); ++i) {
                    EXPECT_GE(room, list->fontMetrics().horizontalAdvance(list->itemText(i)))
                        << dialog->objectName().toStdString() << "." << list->objectName().toStdString() << " "
                        << language << ": " << list->itemText(i).toStdString();
                }
            }
            // Hiding the dialog again means the next language switch relays out closed dialogs,
            // and the next show measures them afresh.
            dialog->hide();
        }
    }
}
