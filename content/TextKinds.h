#pragma once

// The kinds of programs this folder owns: text and rich text.

namespace lumivex {

class ProgramKindRegistry;

void registerTextKinds(ProgramKindRegistry& kinds);

}  // namespace lumivex
