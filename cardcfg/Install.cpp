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
#include "control/CardConsole.h"
#include "words/LinkTexts.h"
#include "link/CardLink.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/ActionPlaces.h"
#include "ui/AppContext.h"
#include "ui/LanguageRegistry.h"
#include "ui/Commands.h"
#include "ui/InterfaceTexts.h"
#include "ui/Shell.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QStyle>

#include <memory>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace lumivex {

namespace {

// How long the card's confirmation of a clearing is awaited (as a deletion's
// countdown: 1,000 ticks of 5 ms).
constexpr qint64 kClearAnswerMs = 5000;

// Runs a command of the card's windows; a store failure ends it with the
// store's message.
template <typename Run>
void reportingStoreErrors(QWidget* parent, Run run) {
    try {
        run();
    } catch (const StoreError& e) {
        ui::error(parent, storeErrorText(e));
    }
}

// Deleting a program's old number on the card from the renumber dialog, with
// its own flag and a countdown of 1,000 ticks of 5 ms.
void serveOldNumberDeletion(AppContext& context, CardConsole& console) {
    QMainWindow* main = context.shell.mainWindow();
    auto* wait = new CardDeletion(context.store, console, 5, main);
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

// Clearing a screen's card: its ledger is unknown from the moment the
// command goes, and known and empty once the card confirms it (its 'D'
// answer within the wait of a deletion).
void serveCardClearing(AppContext& context, CardConsole& console) {
    struct Pending {
        qint64 screen = -1;
        QElapsedTimer since;
    };
    auto pending = std::make_shared<Pending>();
    Store& store = context.store;
    QObject::connect(&console.events(), &LinkEvents::deleteAcknowledged, context.shell.mainWindow(), [&store, pending] {
        if (pending->screen < 0 || pending->since.elapsed() > kClearAnswerMs) {
            return;
        }
        const qint64 screen = std::exchange(pending->screen, -1);
        try {
            ledger::cleared(store, screen);
        } catch (const StoreError&) {
            // Left unknown: a changed send sends everything.
        }
    });
    QObject::connect(&context.commands, &Commands::clearCardRequested, context.shell.mainWindow(),
                     [&store, &console, pending](qint64 screenId) {
                         try {
                             ledger::markUnknown(store, screenId);
                         } catch (const StoreError&) {
                         }
                         pending->screen = screenId;
                         pending->since.start();
                         console.send(deleteAllProgramsCommand());
                     });
}

}  // namespace

void installCardConfigWindows(AppContext& context) {
    QMainWindow* main = context.shell.mainWindow();
    Commands& commands = context.commands;
    // The dialogs see the sign only through its console: commands, answers,
    // uploads. It talks to the chosen screen's link: the screen's own when it
    // has one, else the program's link (as with no screen chosen).
    Shell& shell = context.shell;
    auto* console = new ScreenConsole(context.store, context.links, context.link,
                                      [&shell] { return shell.chosenScreenId(); }, main);
    console->setObjectName(QStringLiteral("cardConsole"));
    QObject::connect(console, &ScreenConsole::linkUnavailable, main,
                     [&shell](const LinkFailure& why) { shell.showResultText(linkFailureText(why)); });
    const InterfaceTexts& texts = context.texts;

    // Created once, in the order the program has always made them.
    auto* hardware = new ScreenParametersDialog(context.store, *console, shell, context.settings, main);
    auto* upload = new UploadPanel(*console, shell, context.settings, hardware);
    hardware->addUploadPanel(upload);
    auto* deletion = new DeleteProgramDialog(context.store, *console, shell, main);
    auto* alarm = new AlarmDialog(*console, main);
    ClockDialog* clock = nullptr;
    try {
        clock = new ClockDialog(context.store, *console, shell, texts, main);
    } catch (const StoreError&) {
        // Without its lists the program cannot work: it ends with this message.
        throw StoreError(messages::copyToHardDisk());
    }
    auto* password = new PasswordDialog(context.settings, main);
    auto* brightness = new BrightnessDialog(*console, shell, main);
    auto* power = new PowerScheduleDialog(context.store, *console, shell, main);
    for (QWidget* window : std::initializer_list<QWidget*>{hardware, deletion, alarm, clock, password, brightness, power}) {
        context.language.registerWindow(window);
    }

    // The administrator password guards the screen parameters and the alarm
    // texts, unless the service marker was there at start.
    auto granted = [&texts, password] { return texts.ServiceMode || password->askAdminPassword(); };

    QObject::connect(&commands, &Commands::screenParametersRequested, hardware, [=](qint64 screenId) {
        if (!granted() || screenId < 0) {
            return;
        }
        console->aim();  // uploads go to that screen's link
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
    QObject::connect(&commands, &Commands::screenControlRequested, main, [console, &shell](ScreenControl control) {
        console->send(screenControlCommand(control));
        if (control != ScreenControl::Restart) {
            shell.showResultText(QString());
        }
    });
    serveCardClearing(context, *console);

    serveOldNumberDeletion(context, *console);
    placeCardConfigCommands(context);
}

}  // namespace lumivex
