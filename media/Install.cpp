#include "media/Install.h"

#include "media/GifEditor.h"
#include "media/ImageEditor.h"
#include "media/PreviewWindow.h"
#include "store/AppSettings.h"
#include "ui/AppContext.h"
#include "ui/Commands.h"
#include "ui/EditorRegistry.h"
#include "ui/Shell.h"

#include <QMainWindow>

namespace lumivex {

void installMediaWindows(AppContext& context) {
    // The preview: created once, shown by every editor's preview request.
    auto* preview = new PreviewWindow(context.settings.dataFolder(), context.shell.mainWindow());
    QObject::connect(&context.commands, &Commands::previewRequested, preview, &PreviewWindow::preview);
    // The editors of image programs and GIF animations, one window a program.
    context.editors.add(ProgramKind::Image, [](EditorContext& c, const EditorRequest& r) -> QWidget* {
        return new ImageEditor(c, r);
    });
    context.editors.add(ProgramKind::Gif, [](EditorContext& c, const EditorRequest& r) -> QWidget* {
        return new GifEditor(c, r);
    });
    // The U-disk wizard is not built yet.
}

}  // namespace lumivex
