#pragma once

namespace lumivex {

struct AppContext;

// Creates the link's windows (traffic monitor, link settings, send-all) as
// children of the main window and connects them to the commands; the link
// opens its stored port when the main window is first shown.
void installLinkWindows(AppContext& context);

}  // namespace lumivex
