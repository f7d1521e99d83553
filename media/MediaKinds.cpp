#include "media/MediaKinds.h"

#include "content/ProgramKinds.h"

namespace lumivex {

void registerMediaKinds(ProgramKindRegistry& kinds) {
    // An image program is stored as a BMP or a JPEG picture, as its file
    // is; it is never compiled, and the preview does not show it.
    kinds.add({ProgramKind::Image, true, std::nullopt, "image", ProgramCompiler::None, {}, {}});
    // The GIF editor's animations are never stored.
    kinds.add({ProgramKind::Gif, false, std::nullopt, "", ProgramCompiler::None, {}, {}});
}

}  // namespace lumivex
