#include "store/ui/Install.h"

#include "store/ui/SoftwareSettingsDialog.h"
#include "ui/AppContext.h"
#include "ui/Commands.h"
#include "ui/Shell.h"

#include <QMainWindow>

namespace lumivex {

void installStoreWindows(AppContext& context) {
    auto* dialog = new SoftwareSettingsDialog(context.shell.mainWindow(), &context.store);
    QObject::connect(&context.commands, &Commands::softwareSettingsRequested, dialog, [dialog] {
        dialog->show();
        dialog->raise();
    });
}

}  // namespace lumivex
