#include "cardcfg/Install.h"

#include "cardcfg/AlarmDialog.h"
#include "cardcfg/CardDeletion.h"
#include "cardcfg/ClockDialog.h"
#include "cardcfg/BrightnessDialog.h"
#include "cardcfg/DeleteProgramDialog.h"
#include "cardcfg/DialogTexts.h"
#include "cardcfg/PasswordDialog.h"
#include "cardcfg/PowerScheduleDialog.h"
#include "cardcfg/ScreenParametersDialog.h"
#include "cardcfg/UploadPanel.h"
#include "link/CardLink.h"
#include "store/Messages.h"
#include "ui/ActionPlaces.h"
#include "ui/AppContext.h"
#include "ui/LanguageRegistry.h"
#include "ui/Commands.h"
#include "ui/InterfaceTexts.h"
#include "ui/Shell.h"
#include "ui/Ui.h"

#include <QDialog>
#include <QPushButton>
#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QStyle>

#include <memory>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// Runs a command of the card's windows; a store failure ends it with the
// store's message.
template <typename Run>
void reportingStoreErrors(QWidget* parent, Run run) {
    try {
        run();
    } catch (const StoreError& e) {
        ui::error(parent, e.text());
    }
}

// Deleting a program's old number on the card from the renumber dialog, with
// its own flag and a countdown of 1,000 ticks of 5 ms.
void serveOldNumberDeletion(AppContext& context) {
    QMainWindow* main = context.shell.mainWindow();
    auto* wait = new CardDeletion(context.store, context.link, 5, main);
    wait->setObjectName(QStringLiteral("oldNumberDeletion"));
    // The messages belong to the window that asked (the renumber dialog).
    auto asker = std::make_shared<QPointer<QWidget>>();
    auto parent = [main, asker]() -> QWidget* { return *asker ? asker->data() : main; };
    QObject::connect(&context.commands, &Commands::deleteFromCardRequested, wait,
                     [wait, asker, parent](qint64 programId, QWidget* askedBy) {
        *asker = askedBy;
        QWidget* owner = parent();
        if (ui::message(owner, ui::Box::Information, cardcfg_texts::confirmDeleteFromScreen(),
                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            return;
        }
        reportingStoreErrors(owner, [&] {
            if (!wait->start(programId)) {
                ui::error(owner, messages::readFailed());
            }
        });
    });
    QObject::connect(wait, &CardDeletion::acknowledged, wait,
                     [parent] { ui::information(parent(), cardcfg_texts::deletedFromScreen()); });
    QObject::connect(wait, &CardDeletion::timedOut, wait,
                     [parent] { ui::warning(parent(), cardcfg_texts::deleteTimedOut()); });
}

// The card's commands in the main window's menus, toolbar and popups.
void placeCardConfigCommands(AppContext& context) {
    using P = ActionPlace;
    Shell& shell = context.shell;
    Commands& commands = context.commands;
    ActionPlaces& places = shell.actionPlaces();
    QStyle* style = shell.mainWindow()->style();
    auto withIcon = [style](QAction* a, QStyle::StandardPixmap p) {
        a->setIcon(style->standardIcon(p));
        return a;
    };
    // The card configuration asks the administrator password first (unless
    // in service mode) and only then ends the command without a screen.
    auto parameters = [&shell, &commands] { emit commands.screenParametersRequested(shell.chosenScreenId()); };

    withIcon(places.add(P::Toolbar, toolbar_slots::Clock, "DateView", QStringLiteral("较时"),
                        [&commands] { emit commands.clockRequested(); }),
             QStyle::SP_BrowserReload);
    withIcon(places.add(P::Toolbar, toolbar_slots::ScreenParameters, "BtnUtilities", QStringLiteral("屏参设置"),
                        parameters),
             QStyle::SP_ComputerIcon);
    places.add(P::Toolbar, toolbar_slots::Alarm, "Warning", QStringLiteral("报警信息"),
               [&commands] { emit commands.alarmRequested(); })
        ->setVisible(false);
    withIcon(places.add(P::Toolbar, toolbar_slots::Brightness, "Reminder", QStringLiteral("亮度"),
                        [&commands] { emit commands.brightnessRequested(); }),
             QStyle::SP_DialogYesButton);
    withIcon(places.add(P::Toolbar, toolbar_slots::PowerSchedule, "Error", QStringLiteral("自动关机"),
                        [&shell, &commands] {
                            shell.forChosenScreen([&](qint64 s) { emit commands.powerScheduleRequested(s); }, true);
                        }),
             QStyle::SP_MediaStop);
    places.add(P::SetupMenu, setup_slots::ScreenParameters, "N1", QStringLiteral("屏参设置"), parameters);
    const struct {
        int slot;
        const char* name;
        QString text;
        ScreenControl control;
    } controls[] = {{screen_control_slots::On, "N11", QStringLiteral("亮屏"), ScreenControl::On},
                    {screen_control_slots::Off, "N12", QStringLiteral("黑屏"), ScreenControl::Off},
                    {screen_control_slots::Restart, "N13", QStringLiteral("重启控制卡"), ScreenControl::Restart}};
    for (const auto& c : controls) {
        places.add(P::ScreenControlMenu, c.slot, c.name, c.text,
                   [&commands, control = c.control] { emit commands.screenControlRequested(control); });
    }
    places.add(P::ScreenPopup, screen_popup_slots::ScreenParameters, "N14", QStringLiteral("设置..."), parameters);
    places.add(P::ScreenPopup, screen_popup_slots::ClearCard, "N6", QStringLiteral("清空卡上所有信息"),
               [&shell, &commands] {
                   shell.forChosenScreen([&](qint64 s) { emit commands.clearCardRequested(s); }, false);
               });
    places.add(P::ProgramPopup, program_popup_slots::Delete, "删除消息", QStringLiteral("删除节目..."),
               [&shell, &commands] {
                   if (const qint64 program = shell.chosenProgramId(); program >= 0) {
                       emit commands.deleteProgramRequested(program, shell.chosenScreenId());
                   }
               });
}

}  // namespace

void installCardConfigWindows(AppContext& context) {
    QMainWindow* main = context.shell.mainWindow();
    Commands& commands = context.commands;
    CardLink& link = context.link;
    Shell& shell = context.shell;
    const InterfaceTexts& texts = context.texts;

    // Created once, in the order the program has always made them.
    auto* hardware = new ScreenParametersDialog(context.store, link, shell, context.settings, main);
    auto* upload = new UploadPanel(link, shell, context.settings, hardware);
    hardware->uploadArea()->addWidget(upload);
    // The panel is made after its page: Tab reaches it where it stands, between
    // the card commands and the output test.
    QWidget::setTabOrder(hardware->RzBitBtn28, upload->RzBitBtn1);
    QWidget::setTabOrder(upload->RzBitBtn1, upload->RzBitBtn15);
    QWidget::setTabOrder(upload->RzBitBtn15, upload->invertButton);
    QWidget::setTabOrder(upload->invertButton, hardware->RzBitBtn17);
    auto* deletion = new DeleteProgramDialog(context.store, link, shell, main);
    auto* alarm = new AlarmDialog(link, main);
    ClockDialog* clock = nullptr;
    try {
        clock = new ClockDialog(context.store, link, shell, texts.LanguageSetting, main);
    } catch (const StoreError&) {
        // Without its lists the program cannot work: it ends with this message.
        throw StoreError(messages::copyToHardDisk());
    }
    auto* password = new PasswordDialog(context.settings, main);
    auto* brightness = new BrightnessDialog(link, shell, main);
    auto* power = new PowerScheduleDialog(context.store, link, shell, main);
    for (QWidget* window : std::initializer_list<QWidget*>{hardware, deletion, alarm, clock, password, brightness, power}) {
        context.language.registerWindow(window);
    }

    // The administrator password guards the screen parameters and the alarm
    // texts, unless the service marker was there at start.
    auto granted = [&texts, password] { return texts.ServiceMode || password->AskAdminPassword(); };

    QObject::connect(&commands, &Commands::screenParametersRequested, hardware, [=](qint64 screenId) {
        if (!granted() || screenId < 0) {
            return;
        }
        reportingStoreErrors(main, [&] { hardware->openFor(screenId); });
    });
    QObject::connect(&commands, &Commands::screenParametersTargetRequested, hardware, [=](qint64 screenId) {
        reportingStoreErrors(main, [&] { hardware->pointAt(screenId); });
    });
    QObject::connect(&commands, &Commands::clockRequested, clock, &ClockDialog::present);
    QObject::connect(&commands, &Commands::brightnessRequested, brightness, &BrightnessDialog::present);
    QObject::connect(&commands, &Commands::powerScheduleRequested, power, [=](qint64 screenId) {
        reportingStoreErrors(main, [&] { power->openFor(screenId); });
    });
    QObject::connect(&commands, &Commands::alarmRequested, alarm, [=] {
        if (granted()) {
            alarm->openModal();
        }
    });
    QObject::connect(&commands, &Commands::deleteProgramRequested, deletion,
                     [deletion](qint64 programId, qint64) { deletion->openFor(programId); });

    // The screen-control menu and the screen popup's clearing send at once;
    // the card's answers put the acknowledgement text into the result pane.
    QObject::connect(&commands, &Commands::screenControlRequested, main, [&link, &shell](ScreenControl control) {
        link.send(screenControlCommand(control));
        if (control != ScreenControl::Restart) {
            shell.showResultText(QString());
        }
    });
    QObject::connect(&commands, &Commands::clearCardRequested, main,
                     [&link](qint64) { link.send(deleteAllProgramsCommand()); });

    serveOldNumberDeletion(context);
    placeCardConfigCommands(context);
}

}  // namespace lumivex
