#pragma once

namespace lumivex {

struct AppContext;

// Creates the media windows (U-disk export, preview) as children of the main
// window and connects them to their commands; registers the image and GIF
// editors.
void installMediaWindows(AppContext& context);

}  // namespace lumivex
