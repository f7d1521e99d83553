/*
 * Once per process, maps common CJK font family names to the preferred families that are installed
 * here, so documents naming those fonts still show Chinese. Nothing is set when none of the
 * preferred families is installed.
 */
#include "content/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <mutex>

namespace lumivex {

void installDocumentFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList installed = QFontDatabase::families();
        const QStringList preferred = {QStringLiteral("WenQuanYi Zen Hei Sharp"), QStringLiteral("WenQuanYi Zen Hei"),
                                       QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")};
        QStringList available;
        for (const QString& f : preferred) {
            if (installed.contains(f)) {
                available.append(f);
            }
        }
        if (available.isEmpty()) {
            return;
        }
        // A name that is itself installed keeps its own font. Every other name falls back to the
        // available families, in their preferred order.
        for (const char* name : {"宋体", "宋體", "新宋体", "SimSun", "NSimSun", "黑体", "SimHei", "楷体", "仿宋"}) {
            const QString family = QString::fromUtf8(name);
            if (!installed.contains(family)) {
                QFont::insertSubstitutions(family, available);
            }
        }
    });
}

}  // namespace lumivex
