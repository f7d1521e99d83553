#include "media/Install.h"

#include "media/PreviewWindow.h"
#include "store/AppSettings.h"
#include "ui/AppContext.h"
#include "ui/Commands.h"
#include "ui/Shell.h"

#include <QMainWindow>

namespace lumivex {

void installMediaWindows(AppContext& context) {
    // The preview: created once, shown by every editor's preview request.
    auto* preview = new PreviewWindow(context.settings.dataFolder(), context.shell.mainWindow());
    QObject::connect(&context.commands, &Commands::previewRequested, preview, &PreviewWindow::preview);
    // The U-disk wizard and the image and GIF editors are not built yet.
}

}  // namespace lumivex
