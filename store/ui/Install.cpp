/*
 * Creates one software-settings dialog up front and reuses it. Each softwareSettingsRequested
 * emission shows the dialog and raises it, and a hidden setup-menu action named N3 emits that
 * command.
 */
#include "store/ui/Install.h"

#include "store/ui/SoftwareSettingsDialog.h"
#include "ui/ActionPlaces.h"
#include "ui/AppContext.h"
#include "ui/Commands.h"
#include "ui/Shell.h"

#include <QAction>
#include <QMainWindow>

namespace lumivex {

void installStoreWindows(AppContext& context) {
    auto* dialog = new SoftwareSettingsDialog(context.shell.mainWindow(), &context.store);
    QObject::connect(&context.commands, &Commands::softwareSettingsRequested, dialog, [dialog] {
        // raise brings a dialog that is already open in front of the main window.
        dialog->show();
        dialog->raise();
    });
    // Not offered in the setup menu; the command is there for the language table.
    Commands& commands = context.commands;
    context.shell.actionPlaces()
        .add(ActionPlace::SetupMenu, setup_slots::SoftwareSettings, "N3", QStringLiteral("软件设置"),
             [&commands] { emit commands.softwareSettingsRequested(); })
        ->setVisible(false);
}

}  // namespace lumivex
