#pragma once

// The serial transport to the card: one port, opened and read on the UI
// thread, written from any thread.
//
// Sending: SendCommand frames data and writes it unless another SendCommand
// is under way (that frame is dropped without a word: the caller learns it
// only from the missing answer). WriteRaw writes prepared bytes as they are.
// A call from a worker thread hands the bytes to the UI thread and returns at
// once; the port itself is only ever touched on the UI thread.
//
// Receiving: every byte is echoed in hex for the status bar and fed to the one
// receiver; each complete frame goes to the dispatcher before the next byte.
//
// Counters: program transfers report each acknowledged block and each failed
// transfer; a 100 ms timer turns them into the status-bar texts.

#include "link/LinkEvents.h"
#include "link/PortNames.h"
#include "link/Protocol.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>

namespace lumivex {

class CardLink : public QObject {
    Q_OBJECT
public:
    // Create on the UI thread: the port, the timer and the receive path live there.
    explicit CardLink(QObject* parent = nullptr);
    ~CardLink() override;

    // --- port -------------------------------------------------------------
    void setPortNames(const PortNames& names) { m_names = names; }
    const PortNames& portNames() const { return m_names; }
    // Opens COM `com` (through the port names) at `baud`, 8N1, no flow
    // control; closes the port first. False with the reason when it fails.
    bool open(int com, qint32 baud, QString* error = nullptr);
    // Opens a device by its path or system name.
    bool openDevice(const QString& device, qint32 baud, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    // Waits (UI thread) until queued writes have left the port.
    bool flush(int msecs);
    int portNumber() const { return m_com; }
    qint32 baudRate() const { return m_baud; }
    // "COM3, 57600"
    static QString linkCaption(int com, qint32 baud);

    // --- sending (any thread) --------------------------------------------
    void SendCommand(const uint8_t* data, int n, char letter);
    void SendCommand(QByteArrayView data, char letter);
    void WriteRaw(const uint8_t* bytes, qint64 count);
    void WriteRaw(QByteArrayView bytes);
    // Frames dropped by the busy rule since start (for diagnostics and tests).
    int droppedFrames() const { return m_dropped.load(); }

    // --- monitor (read by any sending thread) -----------------------------
    void setMonitorStarted(bool started) { m_monitorStarted.store(started); }
    void setMonitorHex(bool hex) { m_monitorHex.store(hex); }
    bool monitorStarted() const { return m_monitorStarted.load(); }
    bool monitorHex() const { return m_monitorHex.load(); }

    // --- receiving (UI thread) -------------------------------------------
    // The port's data notification: reads what is there and receives it.
    void OnReceive();
    // Echo, receiver and dispatcher for bytes however they arrived.
    void receiveBytes(QByteArrayView bytes);
    const QString& echo() const { return m_echo; }
    // Double click on the echo pane.
    void clearEcho();
    FrameReceiver& receiver() { return m_receiver; }
    LinkEvents& events() { return m_events; }

    // --- counters (any thread) --------------------------------------------
    void ReportBlockOk();
    void ReportTransferFailed();
    // Double click on the result or counter panes; the send-all dialog
    // calls it before it starts.
    void ClearCounters();
    int okCount() const { return m_okCount.load(); }
    int loseCount() const { return m_loseCount.load(); }
    int StatusCodePending() const { return m_statusCodePending.load(); }

    // --- interface texts (UI thread) ----------------------------------------
    void setSendOkText(const QString& text) { m_sendOkText = text; }
    void setSendFailText(const QString& text) { m_sendFailText = text; }
    void setResponseText1(const QString& text) { m_events.setResponseText1(text); }
    void setResponseText2(const QString& text) { m_events.setResponseText2(text); }
    void setResponseText3(const QString& text) { m_events.setResponseText3(text); }
    void setEnglishWeekdays(bool english) { m_events.setEnglishWeekdays(english); }

    // The 100 ms status timer and one tick of it.
    QTimer& sendstatt() { return m_sendstatt; }
    void refreshStatus();

    // Runs while a SendCommand holds the busy flag, after the frame is built
    // and before it is handed on. Tests use it to hold a sender inside.
    void setBusyHookForTest(std::function<void()> hook) { m_busyHook = std::move(hook); }

signals:
    // Status-bar texts: RzStatusPane1, RzStatusPane2, sucstates, loosstates, comcap.
    void echoChanged(const QString& text);
    void resultTextChanged(const QString& text);
    void okTextChanged(const QString& text);
    void loseTextChanged(const QString& text);
    void linkCaptionChanged(const QString& text);
    // One line of the traffic monitor for each frame SendCommand sent while
    // the monitor was started.
    void monitorLine(const QString& line);
    // Bytes just handed to the port (UI thread).
    void written(qint64 count);

private:
    void writeBytes(QByteArray bytes);
    void writeNow(const QByteArray& bytes);
    void appendEcho(uint8_t b);

    QSerialPort m_port;
    PortNames m_names{{}, {}};
    int m_com = 0;
    qint32 m_baud = 115200;

    std::atomic_flag m_sendBusy = ATOMIC_FLAG_INIT;
    std::atomic<int> m_dropped{0};
    std::atomic<bool> m_monitorStarted{false};
    std::atomic<bool> m_monitorHex{true};
    std::function<void()> m_busyHook;

    FrameReceiver m_receiver;
    LinkEvents m_events;
    QString m_echo;

    std::atomic<int> m_okCount{0};
    std::atomic<int> m_loseCount{0};
    std::atomic<int> m_statusCodePending{0};
    QString m_sendOkText;
    QString m_sendFailText;
    QTimer m_sendstatt;
};

}  // namespace lumivex
