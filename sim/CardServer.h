#pragma once

// Serves the virtual card on a byte stream: receives frames with the same
// receiver code the program uses, hands each command to the card model and
// sends its answer as a frame.
//
// For tests and demonstrations it can emulate the wire time of a baud rate,
// delay its answers, lose the acknowledgement of chosen program blocks and
// upload chunks, stay
// silent on chosen letters, answer chosen letters with the command's own
// bytes, echo what it receives and log every received frame.

#include "link/Protocol.h"
#include "sim/CardModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>
#include <functional>

namespace lumivex::sim {

struct ServerOptions {
    int32_t lineRate = 0;    // emulate the wire time of this many baud; 0: no emulation
    int ackDelayMs = 0;      // wait this long before answering
    QSet<int> dropAcks;      // program blocks (counted from 1) that are never acknowledged
    QSet<int> dropChunkAcks; // font and firmware chunks (by their number) that are never acknowledged
    QByteArray silent;       // letters that are never answered
    bool echo = false;       // every received byte goes back at once (an RS-485 line hears itself)
    QByteArray verbatim;     // letters answered with the command's own frame, byte for byte
    QString logPath;         // one JSON line per received frame
    // The rate the far end has set on the line. When given, the card hears
    // bytes only while that rate is its own: at another rate a real card
    // receives nothing it can frame.
    std::function<int32_t()> lineSpeed;
};

class CardServer : public QObject {
    Q_OBJECT
public:
    // Serves on `io` (already open). The model and device stay the caller's.
    CardServer(QIODevice* io, CardModel* model, const ServerOptions& options, QObject* parent = nullptr);

    // Called after the answer to 'Q' has gone out, with the new rate; a
    // server on a real serial device sets the device's rate here.
    void setRateSwitcher(std::function<void(int32_t)> switcher) { m_switchRate = std::move(switcher); }

    // Feeds bytes as if they had come from the line (tests use it directly).
    void receive(QByteArrayView bytes);

    int framesReceived() const { return m_frames; }
    int programBlocksReceived() const { return m_programBlocks; }
    // False when the log file could not be opened.
    bool logOk() const { return m_logOk; }

signals:
    void frameReceived(char letter, int length);
    void answerSent(char letter);

private:
    struct Pending {
        qint64 dueNs = 0;
        QByteArray bytes;
        char letter = 0;
        int32_t switchBaud = 0;
    };

    void onReadyRead();
    void feed(QByteArrayView bytes);
    void onFrame();
    void logFrame(const uint8_t* frame, int count, int length);
    void schedule();
    void runDue();
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    qint64 wireNs(qsizetype bytes) const;

    QIODevice* m_io;
    CardModel* m_model;
    ServerOptions m_options;
    int32_t m_lineRate;
    FrameReceiver m_receiver{65535};
    std::function<void(int32_t)> m_switchRate;

    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Pending> m_rx;  // bytes on their way in (wire-time emulation)
    std::deque<Pending> m_tx;  // answers waiting for their time
    qint64 m_rxWireFreeNs = 0;
    qint64 m_txWireFreeNs = 0;

    QFile m_log;
    bool m_logOk = true;
    int m_frames = 0;
    int m_programBlocks = 0;
};

}  // namespace lumivex::sim
