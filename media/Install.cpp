#include "media/Install.h"

#include "ui/AppContext.h"

namespace lumivex {

void installMediaWindows(AppContext& context) {
    // The preview and the U-disk wizard are created here as children of
    // context.shell.mainWindow() and connected to previewRequested and
    // udiskRequested; the image and GIF editors register in context.editors.
    // None is built yet.
    Q_UNUSED(context);
}

}  // namespace lumivex
