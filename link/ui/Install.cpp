#include "link/ui/Install.h"

#include "link/ui/LinkSettingsDialog.h"
#include "link/ui/SendAllDialog.h"
#include "link/ui/TrafficMonitor.h"
#include "store/AppSettings.h"
#include "store/Store.h"
#include "ui/AppContext.h"
#include "ui/Commands.h"
#include "ui/InterfaceTexts.h"
#include "ui/Shell.h"
#include "ui/Ui.h"

#include <QMainWindow>

namespace lumivex {

void installLinkWindows(AppContext& context) {
    QMainWindow* main = context.shell.mainWindow();
    Commands& commands = context.commands;

    auto* monitor = new TrafficMonitor(&context.link, main);
    monitor->setWindowFlag(Qt::Window);
    QObject::connect(&commands, &Commands::monitorRequested, monitor, [monitor] {
        monitor->show();
        monitor->raise();
    });

    auto* settings = new LinkSettingsDialog(context.link, context.store, main);
    Shell& shell = context.shell;
    QObject::connect(settings, &LinkSettingsDialog::linkCaptionChanged, main,
                     [&shell](const QString& text) { shell.showLinkCaption(text); });
    QObject::connect(&commands, &Commands::linkSettingsRequested, settings, &LinkSettingsDialog::openModal);
    QObject::connect(&commands, &Commands::started, settings, &LinkSettingsDialog::openLinkAtStartup);
    // An endpoint typed in the dialog is kept in the settings file's port map.
    QObject::connect(settings, &LinkSettingsDialog::portBound, settings,
                     [file = context.settings](int com, const QString& device) mutable { file.setPortDevice(com, device); });

    const InterfaceTexts& texts = context.texts;
    auto* sendAll = new SendAllDialog(context.session, context.store, [&texts] { return texts.FrameSuffixText; }, main);
    sendAll->setCompiler(context.compile);
    QObject::connect(&commands, &Commands::sendAllRequested, sendAll, [sendAll](qint64 screenId) {
        try {
            sendAll->openFor(screenId);
        } catch (const StoreError& e) {
            ui::error(sendAll->parentWidget(), e.text());
        }
    });
}

}  // namespace lumivex
