/*
 * Carries bytes between a device and the card model: bytes read from the device, or handed to
 * receive, go through the frame receiver, each complete frame goes to the model's handle, and its
 * answer is encoded and written back. With a line rate set, incoming bytes wait in m_rx and
 * outgoing answers in m_tx until the moment their last byte would have crossed the wire. One
 * single-shot timer, armed by schedule for the earliest due item of either queue, calls runDue to
 * release them. Each queue keeps its own wire-free time, so slices and answers follow each other
 * back to back. The options decide which answers are dropped, withheld or replaced by the
 * command's own bytes.
 */
#include "sim/CardServer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace lumivex::sim {

namespace {

// Bytes released together when the wire time is emulated.
constexpr qsizetype kWireSlice = 32;

}  // namespace

CardServer::CardServer(QIODevice* io, CardModel* model, const ServerOptions& options, QObject* parent)
    : QObject(parent), m_io(io), m_model(model), m_options(options), m_lineRate(options.lineRate) {
    // Every due time in both queues is counted in nanoseconds from this start.
    m_clock.start();
    // Single shot, because schedule arms it anew for whichever item is due next; precise, because
    // the waits are whole milliseconds and can be short.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CardServer::runDue);
    if (!m_options.logPath.isEmpty()) {
        m_log.setFileName(m_options.logPath);
        // A log that fails to open leaves m_logOk false for the caller to check, and logFrame then
        // writes nothing, since the file is not open.
        m_logOk = m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    if (m_io) {
        connect(m_io, &QIODevice::readyRead, this, &CardServer::onReadyRead);
    }
}

// Ten bit times per byte at m_lineRate. Example: 32 bytes at 9600 baud give 32 * 10 * 1e9 / 9600 =
// 33,333,333 ns, about 33 ms; with no emulation the result is 0.
qint64 CardServer::wireNs(qsizetype bytes) const {
    // Start bit, eight data bits, stop bit.
    return m_lineRate > 0 ? qint64(bytes) * 10 * 1000000000LL / m_lineRate : 0;
}

void CardServer::onReadyRead() {
    const QByteArray in = m_io->readAll();
    if (m_options.echo) {
        // The line itself repeats the bytes, at any rate, before the card hears them.
        m_io->write(in);
    }
    // The echo above has already gone out, so a line at another rate still hears itself.
    if (m_options.lineSpeed && m_options.lineSpeed() != m_model->baud()) {
        return;  // sent at another rate: noise to this card
    }
    receive(in);
}

void CardServer::receive(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    // Without emulation the bytes reach the receiver at once, within this call.
    if (m_lineRate <= 0) {
        feed(bytes);
        return;
    }
    // Each slice becomes available when its last byte would have crossed the wire.
    const qint64 now = nowNs();
    // A slice is due at the later of now and the end of the slice before it, plus its own wire
    // time. Example at 9600 baud on an idle line: 70 bytes become slices of 32, 32 and 6, due
    // about 33, 67 and 73 ms from now.
    for (qsizetype at = 0; at < bytes.size(); at += kWireSlice) {
        const QByteArrayView slice = bytes.sliced(at, std::min(kWireSlice, bytes.size() - at));
        m_rxWireFreeNs = std::max(now, m_rxWireFreeNs) + wireNs(slice.size());
        m_rx.push_back(Pending{m_rxWireFreeNs, slice.toByteArray(), 0, 0});
    }
    schedule();
}

void CardServer::feed(QByteArrayView bytes) {
    for (char c : bytes) {
        m_receiver.feedByte(uint8_t(c));
        // onFrame reads the receiver's buffer in place, so it runs before the next byte is fed;
        // the flag is cleared afterwards so each frame is handled once.
        if (m_receiver.frameReady) {
            onFrame();
            m_receiver.frameReady = false;
        }
    }
}

void CardServer::onFrame() {
    const uint8_t* frame = m_receiver.buffer.data();
    const int length = m_receiver.length;
    const char letter = char(frame[kFrameLetterOffset]);
    ++m_frames;
    // The log gets the m_receiver.index bytes the receiver holds; the signal and the view use the
    // frame length.
    logFrame(frame, m_receiver.index, length);
    emit frameReceived(letter, length);

    const FrameView view(frame, length);
    // The command's data start at kFrameDataOffset and run for the view's data count; the model
    // reads them in place, without a copy.
    const QByteArrayView data(reinterpret_cast<const char*>(frame + kFrameDataOffset), view.dataCount());
    const std::optional<CardModel::Answer> answer = m_model->handle(letter, data);
    // Only 'A' frames the model answered count as blocks, so the K of dropAcks counts accepted
    // program frames from 1. A dropped acknowledgement still leaves the block stored in the model.
    if (letter == 'A' && answer) {
        ++m_programBlocks;
        if (m_options.dropAcks.contains(m_programBlocks)) {
            return;
        }
    }
    // For the chunk letters the chunk number is the big-endian value of data bytes 7 and 8: bytes
    // 0x01 0x02 give 258. Shorter data are never matched.
    if ((letter == 'R' || letter == 's') && answer && data.size() >= 9) {
        const int number = uint8_t(data[7]) << 8 | uint8_t(data[8]);
        if (m_options.dropChunkAcks.contains(number)) {
            return;
        }
    }
    // A silent letter has still changed the card's state; only its answer is withheld.
    if (!answer || m_options.silent.contains(letter)) {
        return;
    }
    Pending out;
    if (m_options.verbatim.contains(letter)) {
        // A card that answers with what it was sent (the card's state has
        // taken the command all the same).
        out.bytes = QByteArray(reinterpret_cast<const char*>(frame), length);
        out.letter = letter;
    } else {
        out.bytes = encodeFrame(answer->data, answer->letter);
        out.letter = answer->letter;
    }
    // The rate change travels with the queued answer, so it takes effect only after that answer
    // has been written at the old rate.
    out.switchBaud = answer->switchBaudAfter;
    // The delay sets when the answer may start; with emulation its due time is when its last byte
    // would leave, behind earlier answers. Example: 10 ms delay and a 12-byte answer at 9600 baud
    // on an idle line give 10 + 12.5 = 22.5 ms from now.
    const qint64 ready = nowNs() + qint64(m_options.ackDelayMs) * 1000000LL;
    if (m_lineRate > 0) {
        m_txWireFreeNs = std::max(ready, m_txWireFreeNs) + wireNs(out.bytes.size());
        out.dueNs = m_txWireFreeNs;
    } else {
        out.dueNs = ready;
    }
    m_tx.push_back(std::move(out));
    // A lone answer that is already due goes out within this call; otherwise the timer is set for
    // the earliest due item.
    if (m_tx.size() == 1 && m_tx.front().dueNs <= nowNs()) {
        runDue();
    } else {
        schedule();
    }
}

void CardServer::logFrame(const uint8_t* frame, int count, int length) {
    if (!m_log.isOpen()) {
        return;
    }
    const QByteArray raw(reinterpret_cast<const char*>(frame), count);
    const char letter[2] = {char(frame[kFrameLetterOffset]), 0};
    QJsonObject line{{QStringLiteral("letter"), QString::fromLatin1(letter, 1)},
                     {QStringLiteral("length"), length},
                     {QStringLiteral("hex"), QString::fromLatin1(raw.toHex().toUpper())}};
    // One compact JSON object and a newline per frame, flushed at once so a reader of the file
    // sees each frame as it arrives.
    m_log.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
    m_log.write("\n");
    m_log.flush();
}

// Finds the earliest due item of the two queues; with both empty the timer is left as it is.
void CardServer::schedule() {
    qint64 due = -1;
    if (!m_rx.empty()) {
        due = m_rx.front().dueNs;
    }
    if (!m_tx.empty() && (due < 0 || m_tx.front().dueNs < due)) {
        due = m_tx.front().dueNs;
    }
    if (due < 0) {
        return;
    }
    const qint64 waitNs = std::max<qint64>(0, due - nowNs());
    // Rounds up to whole milliseconds so the wait is never shorter than the time left: 1,500,000
    // ns becomes 2 ms.
    m_timer.start(int((waitNs + 999999) / 1000000));
}

// Received slices go first, so frames they complete are answered in this same pass.
void CardServer::runDue() {
    const qint64 now = nowNs();
    while (!m_rx.empty() && m_rx.front().dueNs <= now) {
        const QByteArray bytes = std::move(m_rx.front().bytes);
        m_rx.pop_front();
        feed(bytes);
    }
    // The clock is read anew on each pass, so answers queued while the slices were fed, and
    // already due, go out in this call.
    while (!m_tx.empty() && m_tx.front().dueNs <= nowNs()) {
        Pending out = std::move(m_tx.front());
        m_tx.pop_front();
        if (m_io) {
            m_io->write(out.bytes);
        }
        emit answerSent(out.letter);
        if (out.switchBaud > 0) {
            // The card answers at the old rate and then takes the new one.
            m_model->setBaud(out.switchBaud);
            // The emulated wire follows the new rate only while emulation is on; a zero rate keeps
            // it off.
            if (m_lineRate > 0) {
                m_lineRate = out.switchBaud;
            }
            if (m_switchRate) {
                if (m_io) {
                    // Gives the answer up to 500 ms to leave the device, so its tail is not sent
                    // at the new rate.
                    m_io->waitForBytesWritten(500);
                }
                m_switchRate(out.switchBaud);
            }
        }
    }
    // Re-arms the timer for what is left, including items queued during this run.
    schedule();
}

}  // namespace lumivex::sim
