#pragma once

// The card link as the windows, the workers and the command line see it: one
// object per card that puts together
//
//   LinkPort       the transport (serial port or TCP), opened and read on the
//                  UI thread, written from any thread;
//   CommandSender  sendCommand with its busy rule, writeRaw, monitor lines;
//   ReceivePath    echo, receiver and dispatcher (LinkEvents);
//   LinkCounters   ok/lose counters and the 100 ms status texts;
//
// and the link's two one-at-a-time gates: transfers and uploads, and port
// detection.

#include "link/CardCommands.h"
#include "link/CommandSender.h"
#include "link/LinkCounters.h"
#include "link/LinkEvents.h"
#include "link/LinkPort.h"
#include "link/PortNames.h"
#include "link/Protocol.h"
#include "link/ReceivePath.h"
#include "link/TransferGate.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace lumivex {

class CardLink : public QObject {
    Q_OBJECT
public:
    // Create on the UI thread: the transport, the timer and the receive path live there.
    explicit CardLink(QObject* parent = nullptr);
    ~CardLink() override;

    // --- port -------------------------------------------------------------
    void setPortNames(const PortNames& names) { m_names = names; }
    const PortNames& portNames() const { return m_names; }
    PortNames& portNames() { return m_names; }
    // Opens COM `com` (through the port names; its device may be a TCP
    // endpoint) at `baud`; closes the port first. False with the reason when
    // it fails.
    bool open(int com, qint32 baud, EndpointRefusal* error = nullptr);
    // Opens an endpoint given as text: "COMn" (through the port names), a
    // device path or system port name, or "tcp://HOST:PORT".
    bool openEndpoint(const QString& text, qint32 baud, EndpointRefusal* error = nullptr);
    // Opens an endpoint: COM n through the port names, a device or TCP as it
    // is; the COM number the port names give it becomes the port number.
    bool open(const Endpoint& endpoint, qint32 baud, EndpointRefusal* error = nullptr);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    // Any thread.
    bool isOpenFromAnyThread() const { return m_port.isOpenFromAnyThread(); }
    // True when the open endpoint is a TCP connection.
    bool isNetwork() const { return m_port.isNetwork(); }
    // The endpoint opened last, as text; empty before the first open.
    QString endpointText() const;
    // The endpoint opened last; none before the first open.
    std::optional<Endpoint> endpoint() const { return m_port.endpoint(); }
    // The card's rate as the program knows it. A serial port takes it at
    // once; on TCP it is only remembered (the device server sets the line).
    void setRate(qint32 baud);
    // Waits (UI thread) until queued writes have left the port.
    bool flush(int msecs) { return m_port.flush(msecs); }
    // How many answers with this letter the card has given on this link
    // (any thread; counted on the UI thread, where answers are dispatched).
    int answerCount(char letter) const;
    // Waits (UI thread) until queued writes have left the port and the card
    // has given more than `countBefore` answers with `letter`, reading the
    // port meanwhile: a command that must reach the card is known to have
    // reached it before the link may close. False when `msecs` pass first
    // or the link breaks.
    bool awaitAnswer(char letter, int countBefore, int msecs);
    int portNumber() const { return m_com; }
    qint32 baudRate() const { return m_baud; }
    // "COM3, 57600"
    static QString linkCaption(int com, qint32 baud);

    // --- sending (any thread) --------------------------------------------
    void sendCommand(const uint8_t* data, int n, char letter) { m_sender.sendCommand(data, n, letter); }
    void sendCommand(QByteArrayView data, char letter) { m_sender.sendCommand(data, letter); }
    void send(const CardCommand& command) { m_sender.send(command); }
    void writeRaw(QByteArrayView bytes) { m_sender.writeRaw(bytes); }
    int droppedFrames() const { return m_sender.droppedFrames(); }
    CommandSender& commandSender() { return m_sender; }

    // --- monitor (read by any sending thread) -----------------------------
    void setMonitorStarted(bool started) { m_sender.setMonitorStarted(started); }
    void setMonitorHex(bool hex) { m_sender.setMonitorHex(hex); }
    bool monitorStarted() const { return m_sender.monitorStarted(); }
    bool monitorHex() const { return m_sender.monitorHex(); }

    // --- receiving (UI thread) -------------------------------------------
    // Echo, receiver and dispatcher for bytes however they arrived.
    void receiveBytes(QByteArrayView bytes) { m_receive.receiveBytes(bytes); }
    const QString& echo() const { return m_receive.echo(); }
    // Double click on the echo pane.
    void clearEcho() { m_receive.clearEcho(); }
    FrameReceiver& receiver() { return m_receive.receiver(); }
    LinkEvents& events() { return m_receive.events(); }
    // Received frames taken for the line's echo of a frame just written.
    int echoedFrames() const { return m_receive.echoedFrames(); }

    // --- counters ----------------------------------------------------------
    void reportBlockOk() { m_counters.reportBlockOk(); }
    void reportTransferFailed(const TransferFailure& why = {}) { m_counters.reportTransferFailed(why); }
    TransferFailure lastFailure() const { return m_counters.lastFailure(); }
    // Double click on the result or counter panes; the send-all dialog
    // calls it before it starts.
    void clearCounters() { m_counters.clearCounters(); }
    int okCount() const { return m_counters.okCount(); }
    int loseCount() const { return m_counters.loseCount(); }
    int statusCodePending() const { return m_counters.statusCodePending(); }
    QTimer& sendstatt() { return m_counters.sendstatt(); }
    void refreshStatus() { m_counters.refreshStatus(); }

    // --- one at a time ------------------------------------------------------
    TransferGate& transferGate() { return m_transferGate; }
    TransferGate& detectionGate() { return m_detectionGate; }

    // --- uploads (any thread) -----------------------------------------------
    // The chunk size of font and firmware uploads: 3,072 until a font upload
    // takes the size the card offers, which firmware upgrades then use too.
    int uploadChunkSize() const { return m_uploadChunkSize.load(); }
    void setUploadChunkSize(int size) { m_uploadChunkSize.store(size); }
    // A font or firmware upload is under way (the Uploader says so): cut
    // short, it leaves the card half written, so quitting asks first.
    bool uploadRunning() const { return m_uploadRunning.load(); }
    void setUploadRunning(bool running) { m_uploadRunning.store(running); }

    void setBusyHookForTest(std::function<void()> hook) { m_sender.setBusyHookForTest(std::move(hook)); }

signals:
    // The received bytes as the echo pane shows them (RzStatusPane1).
    void echoChanged(const QString& text);
    // The counters each tick and their clearing (LinkStatusTexts words them
    // for the result and counter panes); the card's acknowledgements come
    // from `events()`.
    void transferStatusReported(const lumivex::TransferStatus& status);
    void countersCleared();
    void linkCaptionChanged(const QString& text);
    // One line of the traffic monitor for each frame sendCommand sent while
    // the monitor was started (emitted on the sending thread).
    void monitorLine(const QString& line);
    // Bytes just handed to the transport (UI thread).
    void written(qint64 count);
    // The open connection broke (a serial adapter pulled out, a TCP peer that
    // closed or reset); the port is closed. Emitted on the UI thread.
    void connectionLost(const QString& reason);

private:
    bool openResolved(const Endpoint& endpoint, int com, qint32 baud, EndpointRefusal* error);

    LinkPort m_port;
    CommandSender m_sender;
    ReceivePath m_receive;
    LinkCounters m_counters;
    TransferGate m_transferGate;
    TransferGate m_detectionGate;
    std::array<std::atomic<int>, 128> m_answerCounts{};
    std::atomic<bool> m_uploadRunning{false};
    std::atomic<int> m_uploadChunkSize{kDefaultUploadChunkSize};
    PortNames m_names{{}, {}};
    int m_com = 0;
    qint32 m_baud = 115200;
};

}  // namespace lumivex
