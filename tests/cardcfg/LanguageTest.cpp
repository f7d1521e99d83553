// The card's dialogs take part in language switches: every text the
// language table names reaches its control.

#include "tests/cardcfg/ConsoleFixture.h"
#include "tests/support/Controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::test::ConsoleFixture;

TEST(CardDialogLanguage, EveryTextTheTableNamesFollowsTheLanguage) {
    ConsoleFixture fx;
    MainWindow& f = fx.start();
    f.findChild<QAction*>("English1")->trigger();

    // What the table leaves in the language the program started in: the
    // clock's display group (its row feeds nothing), the effect, border and
    // colour lists read at start, the caption the screen dialog takes when it
    // opens, and the service button "文件取反", which has no row.
    const QStringList kept{"TTimeF.RzGroupBox7", "TTimeF.RzComboBox3", "TTimeF.RzComboBox4", "TTimeF.RzComboBox5",
                           "TTimeF.RzComboBox6", "Thardsetf.", "Thardsetf.文件取反"};
    const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    int checked = 0;
    for (const char* window : {"Thardsetf", "TTimeF", "Tlightsetf", "Tautodownf", "Tdelmsgf", "TAlarmf", "Tpasswdf"}) {
        auto* dialog = f.findChild<QDialog*>(QString::fromUtf8(window), Qt::FindDirectChildrenOnly);
        ASSERT_NE(dialog, nullptr) << window;
        auto check = [&](const QObject* o, const QString& text) {
            const QString name = QString::fromUtf8(window) + "." + (o == dialog ? QString() : o->objectName());
            if (kept.contains(name)) return;
            ++checked;
            EXPECT_FALSE(text.contains(chinese)) << name.toStdString() << ": " << text.toStdString();
        };
        check(dialog, dialog->windowTitle());
        for (auto* l : dialog->findChildren<QLabel*>()) check(l, l->text());
        for (auto* b : dialog->findChildren<QAbstractButton*>()) check(b, b->text());
        for (auto* g : dialog->findChildren<QGroupBox*>()) check(g, g->title());
        for (auto* e : dialog->findChildren<QLineEdit*>()) {
            if (!qobject_cast<QComboBox*>(e->parent())) check(e, e->text());
        }
        for (auto* c : dialog->findChildren<QComboBox*>()) {
            for (int i = 0; i < c->count(); ++i) check(c, c->itemText(i));
        }
        for (auto* t : dialog->findChildren<QTabWidget*>()) {
            for (int i = 0; i < t->count(); ++i) check(t->widget(i), t->tabText(i));
        }
    }
    EXPECT_GT(checked, 100);
}
