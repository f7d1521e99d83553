#pragma once

// The receive path: every received byte is echoed in hex for the status bar
// and fed to the one receiver; each complete frame goes to the dispatcher
// before the next byte. Runs on the UI thread.
//
// A line that repeats what is written (an RS-485 adapter hears itself) hands
// back each frame just sent. Such a frame is not the card's answer, but a card
// may well answer some commands with their own bytes ('D', 'S', 'Q', 'G',
// 'U', 'O' leave the data of their answers open). So a received frame equal
// to one written lately is taken for an echo only on a line known to echo:
// the line shows it by handing back a frame that the card never sends (a
// program block, an upload chunk, a read request, a switching command whose
// answer carries a status byte first). On such a line each frame written
// takes at most one echo; what follows is the card's answer. Without the rule
// an echoed program block would acknowledge itself; with it on every line, a
// card that repeats a command as its answer would never be heard.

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
    // Whether the line has shown that it echoes since it was opened.
    bool lineEchoes() const { return m_lineEchoes; }
    // A port was opened: whether its line echoes is not known yet.
    void lineOpened();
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
    bool m_lineEchoes = false;
};

}  // namespace lumivex
