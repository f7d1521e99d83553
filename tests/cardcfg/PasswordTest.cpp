// The administrator password in front of the screen parameters and the
// alarm texts, and the service marker that makes it unnecessary.

#include "tests/cardcfg/ConsoleFixture.h"
#include "tests/support/Controls.h"

#include "cardcfg/AlarmDialog.h"
#include "cardcfg/PasswordDialog.h"
#include "cardcfg/ScreenParametersDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;
using lumivex::test::ConsoleFixture;

namespace {

// Answers the password dialog with each of `typed` in turn ("" cancels),
// and closes any other dialog after noting its name and caption.
struct Operator {
    QStringList typed;
    QStringList seen;

    void operator()(QDialog* dialog) {
        if (auto* p = qobject_cast<PasswordDialog*>(dialog)) {
            seen << "Tpasswdf";
            EXPECT_TRUE(control<QLineEdit>(p, "RzEdit1")->text().isEmpty());
            EXPECT_EQ(control<QLineEdit>(p, "RzEdit1")->echoMode(), QLineEdit::Password);
            for (const QString& t : typed) {
                if (t.isEmpty()) {
                    p->findChild<QPushButton*>("RzBitBtn2")->click();
                    return;
                }
                control<QLineEdit>(p, "RzEdit1")->setText(t);
                p->findChild<QPushButton*>("RzBitBtn1")->click();
                if (p->tag() == 1) {
                    return;
                }
            }
            return;
        }
        seen << dialog->objectName() + " " + dialog->windowTitle();
        dialog->reject();
    }
};

}  // namespace

TEST(AdminPassword, GuardsTheScreenParametersFromToolbarMenuAndPopup) {
    ConsoleFixture fx;
    const qint64 id = fx.ts.addScreen("S");
    MainWindow& f = fx.start();
    f.tree()->setCurrentIndex(screenNode(f, id));
    for (const char* action : {"BtnUtilities", "N1", "N14"}) {
        SCOPED_TRACE(action);
        Operator person{{"123", "168"}, {}};
        fx.onDialog = [&](QDialog* d) { person(d); };
        fx.messages.clear();
        f.findChild<QAction*>(action)->trigger();
        EXPECT_EQ(person.seen, (QStringList{"Tpasswdf", "Thardsetf 屏参设置 -- S"}));
        EXPECT_EQ(fx.messages, QStringList{"密码错误!"});
    }
    // The typed password does not stay in the window.
    EXPECT_TRUE(control<QLineEdit>(fx.dialog<PasswordDialog>(), "RzEdit1")->text().isEmpty());
}

TEST(AdminPassword, CancelOrNoScreenKeepsTheDialogClosed) {
    ConsoleFixture fx;
    const qint64 id = fx.ts.addScreen("S");
    MainWindow& f = fx.start();
    const struct {
        bool selected;
        QStringList typed;
        QStringList seen;
    } cases[] = {
        {true, {"16", "1680", ""}, {"Tpasswdf"}},
        {true, {""}, {"Tpasswdf"}},
        // Without a screen the password still comes first, then nothing.
        {false, {"168"}, {"Tpasswdf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.join(',').toStdString());
        f.tree()->setCurrentIndex(c.selected ? screenNode(f, id) : QModelIndex());
        Operator person{c.typed, {}};
        fx.onDialog = [&](QDialog* d) { person(d); };
        f.findChild<QAction*>("BtnUtilities")->trigger();
        EXPECT_EQ(person.seen, c.seen);
    }
}

TEST(AdminPassword, ServiceMarkerOpensWithoutAskingAndShowsTheReadButton) {
    ConsoleFixture fx;
    fx.serviceMode(true);
    const qint64 id = fx.ts.addScreen("S");
    const qint64 program = fx.ts.addProgram(id, "p", 0, 1);
    MainWindow& f = fx.start();
    // A program's node stands for its screen.
    f.tree()->setCurrentIndex(programNode(f, program));
    Operator person;
    bool readShown = false;
    fx.onDialog = [&](QDialog* d) {
        if (auto* hw = qobject_cast<ScreenParametersDialog*>(d)) {
            hw->show();
            readShown = control<QPushButton>(hw, "RzBitBtn9")->isVisible();
            hw->hide();
        }
        person(d);
    };
    f.findChild<QAction*>("BtnUtilities")->trigger();
    EXPECT_EQ(person.seen, QStringList{"Thardsetf 屏参设置 -- S"});
    EXPECT_TRUE(readShown);

    // The alarm texts need no password either.
    person.seen.clear();
    emit fx.app->commands().alarmRequested();
    EXPECT_EQ(person.seen, QStringList{"TAlarmf 报警信息"});
}

TEST(AdminPassword, GuardsTheAlarmTextsAndSpeaksTheInterfaceLanguage) {
    ConsoleFixture fx;
    MainWindow& f = fx.start();
    f.findChild<QAction*>("English1")->trigger();
    fx.messages.clear();
    Operator person{{"x", "168"}, {}};
    fx.onDialog = [&](QDialog* d) { person(d); };
    emit fx.app->commands().alarmRequested();
    EXPECT_EQ(person.seen, (QStringList{"Tpasswdf", "TAlarmf Alarm Message"}));
    EXPECT_EQ(fx.messages, QStringList{"Wrong password!"});

    // Without the marker the screen parameters hide their Read button.
    auto* hw = fx.dialog<ScreenParametersDialog>();
    hw->show();
    EXPECT_FALSE(control<QPushButton>(hw, "RzBitBtn9")->isVisible());
    hw->hide();
}
