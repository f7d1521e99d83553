#pragma once

namespace lumivex {

// Makes the Chinese font names that documents use by default ("宋体" and
// its relatives) draw with a CJK font that is installed here, preferring
// one with whole-pixel metrics so that lines fill LED rows exactly.
// Idempotent; needs the GUI application object.
void installDocumentFonts();

}  // namespace lumivex
