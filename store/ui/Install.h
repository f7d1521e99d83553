#pragma once

namespace lumivex {

struct AppContext;

// Creates the software-settings dialog as a child of the main window and
// shows it, not modal, when the command asks for it.
void installStoreWindows(AppContext& context);

}  // namespace lumivex
