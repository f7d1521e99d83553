#pragma once

// The receive path: every received byte is echoed in hex for the status bar
// and fed to the one receiver; each complete frame goes to the dispatcher
// before the next byte. Runs on the UI thread.
//
// A line that repeats what is written (an RS-485 adapter hears itself) hands
// back each frame just sent. Such a frame is not the card's answer: the card
// never answers with the bytes it was sent (its answers put a status byte
// before their data), so a received frame equal to one of the frames written
// last is taken for the line's echo and not dispatched. Without the rule an
// echoed program block would acknowledge itself, and an echoed command would
// count as its own acknowledgement.

#include "link/LinkEvents.h"
#include "link/Protocol.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <deque>

namespace lumivex {

class ReceivePath : public QObject {
    Q_OBJECT
public:
    explicit ReceivePath(QObject* parent = nullptr);

    void receiveBytes(QByteArrayView bytes);
    // Bytes just written to the line (UI thread); remembered for the echo rule.
    void noteWritten(const QByteArray& bytes);
    // Frames taken for the line's echo since start.
    int echoedFrames() const { return m_echoedFrames; }
    const QString& echo() const { return m_echo; }
    void clearEcho();
    FrameReceiver& receiver() { return m_receiver; }
    LinkEvents& events() { return m_events; }

signals:
    void echoChanged(const QString& text);

private:
    void appendEcho(uint8_t b);

    bool takeEcho(const uint8_t* frame, int length);

    FrameReceiver m_receiver;
    LinkEvents m_events;
    QString m_echo;
    // The frames written last, oldest first; an echo takes its frame out.
    std::deque<QByteArray> m_written;
    int m_echoedFrames = 0;
};

}  // namespace lumivex
