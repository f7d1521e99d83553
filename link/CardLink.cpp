#include "link/CardLink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace lumivex {

namespace {

// The echo is emptied when a frame completes while it is over this length,
// so it normally shows the raw bytes of the last frame or two.
constexpr qsizetype kEchoResetLength = 300;
// Input that never completes a frame (a card at another rate, line noise)
// would grow the echo without end; past this length its older part goes.
constexpr qsizetype kEchoMaxLength = 3 * 4096;
constexpr qint64 kReadChunk = 8192;

const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

CardLink::CardLink(QObject* parent) : QObject(parent), m_receiver(kReceiveBufferSize), m_events(this) {
    m_sendstatt.setObjectName(QStringLiteral("sendstatt"));
    m_sendstatt.setInterval(100);
    connect(&m_sendstatt, &QTimer::timeout, this, &CardLink::refreshStatus);
    m_sendstatt.start();

    connect(&m_port, &QSerialPort::readyRead, this, &CardLink::OnReceive);
    // Any news from the port leads to the same read, errors included.
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError && m_port.isOpen()) {
            OnReceive();
        }
    });
    connect(&m_events, &LinkEvents::ackText, this, &CardLink::resultTextChanged);
}

CardLink::~CardLink() { m_port.close(); }

QString CardLink::linkCaption(int com, qint32 baud) { return QStringLiteral("COM%1, %2").arg(com).arg(baud); }

bool CardLink::open(int com, qint32 baud, QString* error) {
    const QString device = m_names.deviceFor(com);
    if (device.isEmpty()) {
        close();
        if (error) {
            *error = QStringLiteral("COM%1 is not present").arg(com);
        }
        return false;
    }
    if (!openDevice(device, baud, error)) {
        return false;
    }
    m_com = com;
    emit linkCaptionChanged(linkCaption(com, baud));
    return true;
}

bool CardLink::openDevice(const QString& device, qint32 baud, QString* error) {
    close();
    m_com = m_names.comFor(device);
    m_baud = baud;
    m_port.setPortName(device);
    m_port.setBaudRate(baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        if (error) {
            *error = m_port.errorString();
        }
        m_port.clearError();
        return false;
    }
    return true;
}

void CardLink::close() {
    if (m_port.isOpen()) {
        m_port.close();
    }
}

// ---------------------------------------------------------------------------

void CardLink::SendCommand(const uint8_t* data, int n, char letter) {
    if (m_sendBusy.test_and_set(std::memory_order_acquire)) {
        m_dropped.fetch_add(1);
        return;
    }
    QByteArray frame = EncodeFrame(data, n, letter);
    QString line;
    const bool log = m_monitorStarted.load();
    if (log) {
        const bool hex = m_monitorHex.load();
        line.reserve(hex ? frame.size() * 3 : frame.size());
        for (char c : std::as_const(frame)) {
            const auto b = uint8_t(c);
            if (hex) {
                line += QLatin1Char(kHexDigits[b >> 4]);
                line += QLatin1Char(kHexDigits[b & 0x0F]);
                line += QLatin1Char(' ');
            } else {
                line += QChar(b);
            }
        }
    }
    if (m_busyHook) {
        m_busyHook();
    }
    writeBytes(std::move(frame));
    m_sendBusy.clear(std::memory_order_release);
    // A short gap between frames, as the card has always been given.
    QThread::msleep(1);
    if (log) {
        emit monitorLine(line);
    }
}

void CardLink::SendCommand(QByteArrayView data, char letter) {
    SendCommand(reinterpret_cast<const uint8_t*>(data.data()), int(data.size()), letter);
}

void CardLink::WriteRaw(const uint8_t* bytes, qint64 count) {
    if (count <= 0) {
        return;
    }
    writeBytes(QByteArray(reinterpret_cast<const char*>(bytes), count));
}

void CardLink::WriteRaw(QByteArrayView bytes) {
    WriteRaw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void CardLink::writeBytes(QByteArray bytes) {
    if (QThread::currentThread() == thread()) {
        writeNow(bytes);
        return;
    }
    // The port belongs to the UI thread: queue the write there and return.
    QMetaObject::invokeMethod(
        this, [this, bytes = std::move(bytes)] { writeNow(bytes); }, Qt::QueuedConnection);
}

void CardLink::writeNow(const QByteArray& bytes) {
    // A closed port loses the bytes, as a missing cable would; the caller
    // notices by the missing answer.
    if (m_port.isOpen()) {
        m_port.write(bytes);
        emit written(bytes.size());
    }
}

bool CardLink::flush(int msecs) {
    // Writes handed over by workers are still in the event queue.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!m_port.isOpen()) {
        return false;
    }
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(msecs)) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------

void CardLink::OnReceive() {
    while (m_port.isOpen() && m_port.bytesAvailable() > 0) {
        const QByteArray chunk = m_port.read(kReadChunk);
        if (chunk.isEmpty()) {
            break;
        }
        receiveBytes(chunk);
    }
}

void CardLink::appendEcho(uint8_t b) {
    if (m_echo.size() >= kEchoMaxLength) {
        m_echo.remove(0, m_echo.size() - kEchoMaxLength / 2);
    }
    m_echo += QLatin1Char(kHexDigits[b >> 4]);
    m_echo += QLatin1Char(kHexDigits[b & 0x0F]);
    m_echo += QLatin1Char('.');
}

void CardLink::receiveBytes(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    for (char c : bytes) {
        const auto b = uint8_t(c);
        appendEcho(b);
        m_receiver.FeedByte(b);
        if (m_receiver.frameReady) {
            if (m_echo.size() > kEchoResetLength) {
                m_echo.clear();
            }
            DispatchResponse(m_receiver.buffer.data(), m_receiver.length, m_events);
            m_receiver.frameReady = false;
        }
    }
    emit echoChanged(m_echo);
}

void CardLink::clearEcho() {
    m_echo.clear();
    emit echoChanged(m_echo);
}

// ---------------------------------------------------------------------------

void CardLink::ReportBlockOk() {
    m_okCount.fetch_add(1);
    m_statusCodePending.store(1);
}

void CardLink::ReportTransferFailed() {
    m_loseCount.fetch_add(1);
    m_statusCodePending.store(2);
}

void CardLink::ClearCounters() {
    m_statusCodePending.store(0);
    m_okCount.store(0);
    m_loseCount.store(0);
    emit resultTextChanged(QString());
    emit okTextChanged(QString());
    emit loseTextChanged(QString());
}

void CardLink::refreshStatus() {
    // Taken and reset in one step, so an outcome reported between reading and
    // resetting is shown at the next tick instead of being lost.
    const int pending = m_statusCodePending.exchange(0);
    if (pending == 1) {
        emit resultTextChanged(m_sendOkText);
    } else if (pending == 2) {
        emit resultTextChanged(m_sendFailText);
    }
    emit loseTextChanged(QStringLiteral("lose: ") + QString::number(m_loseCount.load()));
    emit okTextChanged(QStringLiteral("ok: ") + QString::number(m_okCount.load()));
}

}  // namespace lumivex
