#pragma once

namespace lumivex {

struct AppContext;

// Registers the text and rich-text program editors in the editor registry
// and creates the windows they share (the table dialog) as children of the
// main window.
void installEditors(AppContext& context);

}  // namespace lumivex
