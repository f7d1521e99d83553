#pragma once

// Sending commands: sendCommand frames data and writes it unless another
// sendCommand is under way on this link (that frame is dropped without a
// word: the caller learns it only from the missing answer). writeRaw writes
// prepared bytes as they are and does not take part in that rule. While the
// traffic monitor is started, each frame sent becomes one monitor line.
//
// Any thread may call both.

#include "link/CardCommands.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace lumivex {

class LinkPort;

class CommandSender : public QObject {
    Q_OBJECT
public:
    explicit CommandSender(LinkPort& port, QObject* parent = nullptr);

    void sendCommand(const uint8_t* data, int n, char letter);
    void sendCommand(QByteArrayView data, char letter);
    void send(const CardCommand& command) { sendCommand(command.data, command.letter); }
    void writeRaw(QByteArrayView bytes);

    // Frames dropped by the busy rule since start.
    int droppedFrames() const { return m_dropped.load(); }

    void setMonitorStarted(bool started) { m_monitorStarted.store(started); }
    void setMonitorHex(bool hex) { m_monitorHex.store(hex); }
    bool monitorStarted() const { return m_monitorStarted.load(); }
    bool monitorHex() const { return m_monitorHex.load(); }

    // Runs while a sendCommand holds the busy flag, after the frame is built
    // and before it is handed on. Tests use it to hold a sender inside.
    void setBusyHookForTest(std::function<void()> hook) { m_busyHook = std::move(hook); }

    // The monitor's text of a frame: hex pairs each followed by a blank, or
    // the bytes as characters.
    static QString monitorText(QByteArrayView frame, bool hex);

signals:
    // Emitted on the sending thread.
    void monitorLine(const QString& line);

private:
    LinkPort& m_port;
    std::atomic_flag m_sendBusy = ATOMIC_FLAG_INIT;
    std::atomic<int> m_dropped{0};
    std::atomic<bool> m_monitorStarted{false};
    std::atomic<bool> m_monitorHex{true};
    std::function<void()> m_busyHook;
};

}  // namespace lumivex
