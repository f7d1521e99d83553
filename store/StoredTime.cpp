/*
 * Writes times of day as "H:mm:ss" text and reads them back. Reading tries the store's own two
 * forms first, then the system locale's long and short forms.
 */
#include "store/StoredTime.h"

#include <QLocale>

namespace lumivex {

QString storedTimeText(const QTime& time) { return time.toString(QStringLiteral("H:mm:ss")); }

std::optional<QTime> parseStoredTime(const QString& text) {
    const QString t = text.trimmed();
    // H takes one or two digits, so both "8:00:00" and "18:30" parse, and the shorter form gives
    // zero seconds.
    for (const QString& format : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(t, format);
        if (time.isValid()) {
            return time;
        }
    }
    // A store written on a computer with another time format.
    const QLocale system = QLocale::system();
    for (QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat}) {
        const QTime time = system.toTime(t, format);
        if (time.isValid()) {
            return time;
        }
    }
    return std::nullopt;
}

}  // namespace lumivex
