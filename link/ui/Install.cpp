/*
 * Creates the traffic monitor, link settings and send-all windows under the main window and wires
 * them to the Commands signals and the shell. Each window is made once here and is opened by its
 * Commands signal. The toolbar, setup menu and screen popup get entries that emit those signals.
 */
#include "link/ui/Install.h"

#include "link/ui/LinkSettingsDialog.h"
#include "link/ui/SendAllDialog.h"
#include "link/ui/TrafficMonitor.h"
#include "store/AppSettings.h"
#include "store/Store.h"
#include "ui/ActionPlaces.h"
#include "ui/AppContext.h"
#include "ui/LanguageRegistry.h"
#include "ui/Commands.h"
#include "ui/InterfaceTexts.h"
#include "ui/Shell.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"

#include <QAction>
#include <QMainWindow>
#include <QStyle>

namespace lumivex {

void installLinkWindows(AppContext& context) {
    QMainWindow* main = context.shell.mainWindow();
    Commands& commands = context.commands;

    auto* monitor = new TrafficMonitor(&context.link, main);
    // Makes the monitor a separate top-level window that the main window still owns.
    monitor->setWindowFlag(Qt::Window);
    QObject::connect(&commands, &Commands::monitorRequested, monitor, [monitor] {
        monitor->show();
        monitor->raise();
    });

    auto* settings = new LinkSettingsDialog(context.link, context.store, main);
    context.language.registerWindow(settings);
    Shell& shell = context.shell;
    QObject::connect(settings, &LinkSettingsDialog::linkCaptionChanged, main,
                     [&shell](const QString& text) { shell.showLinkCaption(text); });
    QObject::connect(&commands, &Commands::linkSettingsRequested, settings, &LinkSettingsDialog::openModal);
    QObject::connect(&commands, &Commands::started, settings, &LinkSettingsDialog::openLinkAtStartup);
    // An endpoint typed in the dialog is kept in the settings file's port map.
    QObject::connect(settings, &LinkSettingsDialog::portBound, settings,
                     [file = context.settings](int com, const QString& device) mutable { file.setPortDevice(com, device); });

    const InterfaceTexts& texts = context.texts;
    // The suffix is read through a lambda on each call, so later changes to the texts are picked
    // up.
    auto* sendAll = new SendAllDialog(context.session, context.store, [&texts] { return texts.FrameSuffixText; }, main);
    sendAll->setCompiler(context.compile);
    // A screen with a link of its own is sent to on that link.
    sendAll->setSendToScreen([send = context.sendToScreen](qint64 screen, const QList<qint64>& ids,
                                                           SignSession::SendCallback done) {
        // Every send from this dialog uses SendMode::All.
        return send(screen, ids, SendMode::All, std::move(done));
    });
    QObject::connect(&commands, &Commands::sendAllRequested, sendAll, [sendAll](qint64 screenId) {
        // A StoreError while opening is shown in an error box over the main window instead of
        // leaving the slot.
        try {
            sendAll->openFor(screenId);
        } catch (const StoreError& e) {
            ui::error(sendAll->parentWidget(), storeErrorText(e));
        }
    });

    // The link's commands in the main window's places. The traffic monitor
    // is a service function: its button shows only in service mode.
    ActionPlaces& places = shell.actionPlaces();
    QAction* monitorCommand = places.add(ActionPlace::Toolbar, toolbar_slots::Monitor, "BtnInternet",
                                         QStringLiteral("终端"), [&commands] { emit commands.monitorRequested(); });
    monitorCommand->setIcon(main->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // Visibility follows the service-mode flag as it stands at install time.
    monitorCommand->setVisible(texts.ServiceMode);
    places.add(ActionPlace::SetupMenu, setup_slots::LinkSettings, "串口通讯设置", QStringLiteral("通讯设置"),
               [&commands] { emit commands.linkSettingsRequested(); });
    places.add(ActionPlace::ScreenPopup, screen_popup_slots::SendAll, "N15", QStringLiteral("发送所有节目"),
               [&shell, &commands] {
                   // Emits sendAllRequested with the id the shell reports for the chosen screen.
                   shell.forChosenScreen([&](qint64 s) { emit commands.sendAllRequested(s); }, false);
               });
}

}  // namespace lumivex
