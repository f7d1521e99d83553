/*
 * Registers the text kinds and then the media kinds in the program-wide registry of program kinds.
 */
#include "media/BuiltInKinds.h"

#include "content/ProgramKinds.h"
#include "content/TextKinds.h"
#include "media/MediaKinds.h"

namespace lumivex {

void registerBuiltInKinds() {
    ProgramKindRegistry& kinds = programKinds();
    registerTextKinds(kinds);
    registerMediaKinds(kinds);
}

}  // namespace lumivex
