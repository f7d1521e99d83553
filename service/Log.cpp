/*
 * Writes one log line per event to standard error: a syslog priority prefix when JOURNAL_STREAM is
 * set, a UTC timestamp otherwise, then the level word and the text made loggable.
 */
#include "service/Log.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace lumivex::service {
namespace {

bool underJournal() {
    // Read once on first use and kept for the life of the process.
    static const bool journal = qEnvironmentVariableIsSet("JOURNAL_STREAM");
    return journal;
}

const char* levelWord(LogLevel level) {
    switch (level) {
    case LogLevel::Error:
        return "error";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Info:
        return "info";
    case LogLevel::Debug:
        return "debug";
    }
    return "info";
}

// The standard syslog severities: err 3, warning 4, info 6, debug 7.
int syslogPriority(LogLevel level) {
    switch (level) {
    case LogLevel::Error:
        return 3;
    case LogLevel::Warning:
        return 4;
    case LogLevel::Info:
        return 6;
    case LogLevel::Debug:
        return 7;
    }
    return 6;
}

}  // namespace

void logEvent(LogLevel level, const QString& text) {
    // Lines come from the HTTP thread, the MQTT thread and workers: one
    // writer at a time keeps them whole.
    static std::mutex mutex;
    QByteArray line;
    if (underJournal()) {
        line = "<" + QByteArray::number(syslogPriority(level)) + ">";
    } else {
        line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ';
    }
    line += levelWord(level);
    line += ' ';
    line += loggable(text, 4000).toUtf8();
    line += '\n';
    // The line is built before the lock is taken, so the lock covers only the write and the flush.
    std::lock_guard<std::mutex> lock(mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString loggable(const QString& text, int maxLength) {
    QString out = text.left(maxLength);
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            c = QLatin1Char('?');
        }
    }
    // The dots are added only when text was cut: a 4005-character text becomes its first 4000
    // characters plus three dots.
    if (text.size() > maxLength) {
        out += QStringLiteral("...");
    }
    return out;
}

}  // namespace lumivex::service
