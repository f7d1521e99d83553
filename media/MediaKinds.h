#pragma once

// The kinds of programs this folder owns: image programs and GIF animations.

namespace lumivex {

class ProgramKindRegistry;

void registerMediaKinds(ProgramKindRegistry& kinds);

}  // namespace lumivex
