#include "cardcfg/Install.h"

#include "ui/AppContext.h"

namespace lumivex {

void installCardConfigWindows(AppContext& context) {
    // Each maintenance dialog is created here, once, with the main window
    // (context.shell.mainWindow()) as its parent, and connected to its command
    // of context.commands. None is built yet: their commands do nothing.
    Q_UNUSED(context);
}

}  // namespace lumivex
