// "播放时间段组" in the editors: the dialog stores a schedule, refuses one
// that cannot hold, and the tree marks the program.

#include "schedule/ui/ScheduleDialog.h"
#include "schedule/ScheduleTables.h"
#include "words/Messages.h"
#include "tests/app/AppFixture.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

namespace lumivex {
namespace {

using test::AppFixture;

// Fills the dialog as an operator would, then presses the named button.
void fillAndPress(QDialog* d, int days, const QTime& from, const QTime& to, const char* button) {
    // An ASSERT in this void helper only returns early from the helper; the calling test goes on.
    auto* dialog = qobject_cast<ScheduleDialog*>(d);
    ASSERT_NE(dialog, nullptr);
    // Bit i of days checks the box named day{i+1}, so 0x1f checks day1 to day5 and 0x60 checks
    // day6 and day7.
    for (int i = 0; i < 7; ++i) {
        dialog->findChild<QCheckBox*>(QStringLiteral("day%1").arg(i + 1))->setChecked(days & (1 << i));
    }
    dialog->findChild<QCheckBox*>("windowBox")->setChecked(true);
    dialog->findChild<QTimeEdit*>("fromTime")->setTime(from);
    dialog->findChild<QTimeEdit*>("toTime")->setTime(to);
    QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
}

class ScheduleDialogTest : public ::testing::Test {
protected:
    // Opens the program in its editor and presses "播放时间段组".
    void pressScheduleButton(MainWindow& f, qint64 program) {
        // The program is opened from the tree, and the button is looked up in the active editor
        // window that opening produces.
        f.openNode(programNode(f, program));
        QMdiSubWindow* sub = f.editorArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        auto* button = sub->widget()->findChild<QAbstractButton*>("scheduleButton");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("播放时间段组"));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    AppFixture fx;
};

TEST_F(ScheduleDialogTest, TextAndRichTextEditorsStoreTheScheduleAndTheTreeMarksIt) {
    const qint64 screen = fx.ts.addScreen(QStringLiteral("front"));
    const qint64 text = fx.ts.addProgram(screen, QStringLiteral("menu"), 0, 1, int(ProgramKind::Text));
    const qint64 rich = fx.ts.addProgram(screen, QStringLiteral("news"), 1, 1, int(ProgramKind::RichText));
    MainWindow& f = fx.start();
    // Without a schedule, the program's tree node carries no icon.
    EXPECT_TRUE(programNode(f, text).data(Qt::DecorationRole).value<QIcon>().isNull());

    // onDialog is set before each press and acts on the dialog that press opens, in place of the
    // operator.
    fx.onDialog = [](QDialog* d) { fillAndPress(d, 0x1f, QTime(7, 0), QTime(10, 30), "okButton"); };
    pressScheduleButton(f, text);
    // The expected schedule keeps times as minutes after midnight: 7 * 60 = 420 and 10 * 60 + 30 =
    // 630. Exclusive and the date range stay at their defaults.
    Schedule expected;
    expected.days = 0x1f;
    expected.from = 7 * 60;
    expected.to = 10 * 60 + 30;
    EXPECT_EQ(schedules::forProgram(fx.app->store(), text), expected);
    EXPECT_FALSE(programNode(f, text).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The tooltip summarises the stored days and window.
    EXPECT_EQ(programNode(f, text).data(Qt::ToolTipRole).toString(), QStringLiteral("周一至周五 07:00-10:30"));

    // A window that ends where it starts is refused and nothing changes.
    fx.onDialog = [](QDialog* d) { fillAndPress(d, 0x60, QTime(22, 0), QTime(22, 0), "okButton"); };
    pressScheduleButton(f, rich);
    // The refusal is checked as the first message the fixture collected.
    EXPECT_EQ(fx.messages.value(0), QStringLiteral("开始时间与结束时间不能相同"));
    EXPECT_EQ(schedules::forProgram(fx.app->store(), rich), std::nullopt);

    // 22:00 to 02:00 ends before it starts. The stored schedule reports this as crossing midnight,
    // not as an error.
    fx.onDialog = [](QDialog* d) { fillAndPress(d, 0x60, QTime(22, 0), QTime(2, 0), "okButton"); };
    pressScheduleButton(f, rich);
    ASSERT_TRUE(schedules::forProgram(fx.app->store(), rich).has_value());
    EXPECT_TRUE(schedules::forProgram(fx.app->store(), rich)->crossesMidnight());
    EXPECT_EQ(programNode(f, rich).data(Qt::ToolTipRole).toString(), QStringLiteral("周六、周日 22:00-02:00"));

    // "不限时": the program always plays again, and the mark goes.
    fx.onDialog = [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("alwaysButton"), Qt::LeftButton); };
    pressScheduleButton(f, text);
    EXPECT_EQ(schedules::forProgram(fx.app->store(), text), std::nullopt);
    EXPECT_TRUE(programNode(f, text).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(programNode(f, text).data(Qt::ToolTipRole).toString().isEmpty());
}

TEST_F(ScheduleDialogTest, DialogShowsTheStoredScheduleInEnglish) {
    const qint64 screen = fx.ts.addScreen(QStringLiteral("front"));
    const qint64 image = fx.ts.addProgram(screen, QStringLiteral("BMP"), 0, 1, int(ProgramKind::Image), 3);
    Schedule stored;
    // 0x41 sets bits 0 and 6, which are day1 and day7. to = 60 is 01:00, before from at 22:00, so
    // the window crosses midnight and the next-day label shows.
    stored.days = 0x41;
    stored.from = 22 * 60;
    stored.to = 60;
    stored.lastDay = QDate(2027, 3, 31);
    stored.exclusive = true;
    schedules::set(fx.ts.store(), image, stored);
    // The language is switched only around construction. The Monday label read afterwards shows
    // that the texts are fixed when the dialog is built.
    lumivex::messages::setLanguage(lumivex::messages::kEnglish);
    ScheduleDialog dialog(nullptr, stored);
    lumivex::messages::setLanguage(lumivex::messages::kSimplified);
    EXPECT_EQ(dialog.findChild<QCheckBox*>("day1")->text(), QStringLiteral("Monday"));
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("day1")->isChecked());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("day2")->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("day7")->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("exclusiveBox")->isChecked());
    // Only lastDay is set, so the first-day box stays unchecked and the last-day box is checked.
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("firstDayBox")->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("lastDayBox")->isChecked());
    EXPECT_FALSE(dialog.findChild<QWidget*>("nextDayLabel")->isHidden());
    // Accepting without changes gives back exactly the schedule the dialog was opened with.
    dialog.tryAccept();
    EXPECT_EQ(dialog.schedule(), stored);
}

}  // namespace
}  // namespace lumivex
