#include "domain/Rules.h"

namespace lumivex {

bool hasControlCharacters(const QString& name) {
    for (const QChar c : name) {
        // C0 and C1 controls, DEL, and the Unicode line and paragraph
        // separators.
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) {
            return true;
        }
    }
    return false;
}

}  // namespace lumivex
