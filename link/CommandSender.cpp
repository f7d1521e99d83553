/*
 * Frames commands for the card and writes them through a LinkPort, with an optional text line for
 * the traffic monitor. An atomic flag lets one sendCommand through at a time and counts the others
 * as dropped instead of making them wait. The monitor text is built before the frame is moved into
 * the write. The monitorLine signal comes only after the flag is released and the one-millisecond
 * gap.
 */
#include "link/CommandSender.h"

#include "link/LinkPort.h"
#include "link/Protocol.h"

#include <QThread>

namespace lumivex {

namespace {
const char kHexDigits[] = "0123456789ABCDEF";
}

CommandSender::CommandSender(LinkPort& port, QObject* parent) : QObject(parent), m_port(port) {}

QString CommandSender::monitorText(QByteArrayView frame, bool hex) {
    QString line;
    // Hex mode takes three characters per byte. For example, byte 0x4A gives "4A ", so a hex line
    // ends with a blank.
    line.reserve(hex ? frame.size() * 3 : frame.size());
    for (char c : frame) {
        const auto b = uint8_t(c);
        if (hex) {
            line += QLatin1Char(kHexDigits[b >> 4]);
            line += QLatin1Char(kHexDigits[b & 0x0F]);
            line += QLatin1Char(' ');
        } else {
            // In text mode each byte becomes the character with the same code, as in Latin-1.
            line += QChar(b);
        }
    }
    return line;
}

void CommandSender::sendCommand(const uint8_t* data, int n, char letter) {
    // test_and_set returns the previous state: true means another call holds the flag, so this
    // frame is counted and skipped.
    if (m_sendBusy.test_and_set(std::memory_order_acquire)) {
        m_dropped.fetch_add(1);
        return;
    }
    QByteArray frame = encodeFrame(data, n, letter);
    // Both monitor settings are read once, so a change during the write does not split a line.
    const bool log = m_monitorStarted.load();
    const QString line = log ? monitorText(frame, m_monitorHex.load()) : QString();
    if (m_busyHook) {
        m_busyHook();
    }
    m_port.write(std::move(frame));
    m_sendBusy.clear(std::memory_order_release);
    // A short gap between frames, as the card has always been given.
    QThread::msleep(1);
    if (log) {
        emit monitorLine(line);
    }
}

void CommandSender::sendCommand(QByteArrayView data, char letter) {
    sendCommand(reinterpret_cast<const uint8_t*>(data.data()), int(data.size()), letter);
}

void CommandSender::writeRaw(QByteArrayView bytes) {
    if (!bytes.isEmpty()) {
        m_port.write(bytes.toByteArray());
    }
}

}  // namespace lumivex
