#include "link/Transport.h"

#include <QSerialPort>
#include <QTcpSocket>
#include <QRegularExpression>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace lumivex {

QString Endpoint::text() const {
    switch (kind) {
    case Kind::Serial:
        return device;
    case Kind::Com:
        return QStringLiteral("COM%1").arg(com);
    case Kind::Tcp:
        break;
    }
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("tcp://%1:%2").arg(h).arg(port);
}

Endpoint Endpoint::serial(const QString& device) {
    Endpoint e;
    e.kind = Kind::Serial;
    e.device = device;
    return e;
}

Endpoint Endpoint::tcp(const QString& host, uint16_t port) {
    Endpoint e;
    e.kind = Kind::Tcp;
    e.host = host;
    e.port = port;
    return e;
}

Endpoint Endpoint::comNumber(int com) {
    Endpoint e;
    e.kind = Kind::Com;
    e.com = com;
    return e;
}

namespace {

// The reason is written only when the caller asked for one. The result is always empty, so callers
// can return it directly.
std::optional<Endpoint> failWith(EndpointRefusal* error, const EndpointRefusal& why) {
    if (error) {
        *error = why;
    }
    return std::nullopt;
}

// "SCHEME://...": only tcp is served.
std::optional<Endpoint> parseAddress(const QString& text, EndpointRefusal* error) {
    const EndpointRefusal malformed = EndpointRefusal::notTcpAddress(text);
    if (!text.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) {
        return failWith(error, malformed);
    }
    const QUrl url(text, QUrl::StrictMode);
    const int port = url.port(-1);
    const QString path = url.path();
    if (!url.isValid() || url.host().isEmpty() || port < 1 || port > 65535 || !(path.isEmpty() || path == "/") ||
        url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        return failWith(error, malformed);
    }
    return Endpoint::tcp(url.host(), uint16_t(port));
}

// Any text holding "://" counts as an address, so it is never taken as a serial device name, even
// when its scheme is unknown.
bool isAddress(const QString& text) { return text.contains(QLatin1String("://")); }

}  // namespace

// Surrounding whitespace is dropped first. An empty text is refused as "no port", and anything
// that is not an address is taken as a serial device as it stands.
std::optional<Endpoint> parseDeviceEndpoint(const QString& raw, EndpointRefusal* error) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        return failWith(error, EndpointRefusal::noPort());
    }
    if (isAddress(text)) {
        return parseAddress(text, error);
    }
    return Endpoint::serial(text);
}

std::optional<Endpoint> parseEndpoint(const QString& raw, EndpointRefusal* error) {
    const QString text = raw.trimmed();
    // One to five digits after COM, in any case: "com3" gives comNumber(3), and "COM007" gives 7.
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]{1,5})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = comName.match(text); m.hasMatch()) {
        return Endpoint::comNumber(m.captured(1).toInt());
    }
    // A name as the port lists show it (and detection prints it), "COM3
    // (ttyUSB0)" or "COM5 (tcp://HOST:PORT)": the device in brackets is what
    // it names, whatever number another run gave it.
    static const QRegularExpression shownName(QStringLiteral("^COM[0-9]{1,5}\\s*\\((.+)\\)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch shown = shownName.match(text); shown.hasMatch()) {
        QString device = shown.captured(1).trimmed();
#ifndef Q_OS_WIN
        // Outside Windows a bare name such as ttyUSB0 becomes /dev/ttyUSB0; absolute paths and
        // addresses pass unchanged.
        if (!isAddress(device) && !device.startsWith(QLatin1Char('/'))) {
            device.prepend(QStringLiteral("/dev/"));
        }
#endif
        return parseDeviceEndpoint(device, error);
    }
    return parseDeviceEndpoint(text, error);
}

bool looksLikeTcpEndpoint(const QString& text) {
    const std::optional<Endpoint> e = parseDeviceEndpoint(text);
    return e && e->isTcp();
}

// ---------------------------------------------------------------------------

Transport::~Transport() = default;

bool Transport::isOpen() const { return device()->isOpen(); }

// Each helper checks isOpen first, so on a closed transport write returns -1, read returns an
// empty array, the byte counts return 0 and the waits return false.
qint64 Transport::write(const QByteArray& bytes) { return isOpen() ? device()->write(bytes) : -1; }

QByteArray Transport::read(qint64 maxSize) { return isOpen() ? device()->read(maxSize) : QByteArray(); }

qint64 Transport::bytesAvailable() const { return isOpen() ? device()->bytesAvailable() : 0; }

qint64 Transport::bytesToWrite() const { return isOpen() ? device()->bytesToWrite() : 0; }

bool Transport::waitForBytesWritten(int msecs) { return isOpen() && device()->waitForBytesWritten(msecs); }

bool Transport::waitForReadyRead(int msecs) { return isOpen() && device()->waitForReadyRead(msecs); }

namespace {

// True when the device's other end has hung up.
bool hungUp(qintptr handle) {
#ifdef Q_OS_UNIX
    // A zero timeout makes poll only look. It returns 1 when the descriptor has an event, and
    // POLLHUP among the events means the other end hung up. On other systems a hang-up is never
    // reported.
    pollfd p{int(handle), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
#else
    Q_UNUSED(handle);
    return false;
#endif
}

// ----------------------------------------------------------- serial port

class SerialTransport : public Transport {
public:
    explicit SerialTransport(const Endpoint& endpoint) : m_endpoint(endpoint) {
        connect(&m_port, &QSerialPort::readyRead, this, &Transport::dataArrived);
        connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            // Errors after the port has closed, and the NoError sent when the error is cleared,
            // are ignored, so one loss is not reported twice.
            if (e == QSerialPort::NoError || !m_port.isOpen()) {
                return;
            }
            // Any news from the port leads to a read, errors included.
            emit dataArrived();
            // A device whose other end went away (a pseudo-terminal whose
            // master closed) reads as an endless end of file: a read error,
            // not a resource error, so the hang-up is looked for.
            if (e == QSerialPort::ResourceError || (e == QSerialPort::ReadError && hungUp(m_port.handle()))) {
                // The device went away (an adapter pulled out).
                const QString reason = m_port.errorString();
                // The port is closed before lost is emitted, so listeners already find the
                // transport closed, and later errors from this port return early.
                m_port.close();
                emit lost(reason);
            }
        });
    }
    ~SerialTransport() override { m_port.close(); }

    bool open(int32_t baud, EndpointRefusal* error) override {
        m_port.setPortName(m_endpoint.device);
        m_port.setBaudRate(baud);
        // The frame format of 8 data bits, no parity and one stop bit, with no flow control, is
        // fixed; only the rate comes from the caller.
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        if (!m_port.open(QIODevice::ReadWrite)) {
            if (error) {
                *error = EndpointRefusal::system(m_port.errorString());
            }
            // The reason is taken before clearError resets the port's error state.
            m_port.clearError();
            return false;
        }
        return true;
    }
    void close() override { m_port.close(); }
    bool setRate(int32_t baud) override { return m_port.setBaudRate(baud); }
    bool isNetwork() const override { return false; }
    const Endpoint& endpoint() const override { return m_endpoint; }

protected:
    QIODevice* device() const override { return const_cast<QSerialPort*>(&m_port); }

private:
    Endpoint m_endpoint;
    QSerialPort m_port;
};

// -------------------------------------------- TCP to a serial device server

class TcpTransport : public Transport {
public:
    explicit TcpTransport(const Endpoint& endpoint) : m_endpoint(endpoint) {
        connect(&m_socket, &QTcpSocket::readyRead, this, &Transport::dataArrived);
        // A connection that broke for a reason (no route to host, a reset, a
        // time-out) says that reason; only a peer that closed is "closed".
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
            // m_error holds the first reason other than a remote close, so a reset followed by
            // disconnected still reports the reset.
            broken(m_error.isEmpty() ? QStringLiteral("the connection was closed") : m_error);
        });
        connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError && m_error.isEmpty()) {
                m_error = m_socket.errorString();
            }
            // While the socket is still connected, an error only records its reason. A loss is
            // reported only once the socket has left the connected state.
            if (m_socket.state() != QAbstractSocket::ConnectedState) {
                broken(m_error.isEmpty() ? m_socket.errorString() : m_error);
            }
        });
    }
    ~TcpTransport() override {
        m_closing = true;
        m_socket.abort();
    }

    bool open(int32_t, EndpointRefusal* error) override {
        // m_closing is raised around every abort the transport makes itself, so the disconnected
        // and error signals that abort may emit report no loss.
        m_closing = true;
        m_socket.abort();
        m_closing = false;
        m_error.clear();
        m_socket.connectToHost(m_endpoint.host, m_endpoint.port);
        // This blocks the calling thread for up to kTcpConnectTimeoutMs.
        if (!m_socket.waitForConnected(kTcpConnectTimeoutMs)) {
            if (error) {
                *error = EndpointRefusal::system(m_socket.errorString());
            }
            m_closing = true;
            m_socket.abort();
            m_closing = false;
            return false;
        }
        // Small frames and acknowledgements go out at once.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        return true;
    }
    void close() override {
        m_closing = true;
        m_socket.abort();
        m_closing = false;
    }
    // The device server keeps its own rate on the card's line.
    bool setRate(int32_t) override { return true; }
    bool isNetwork() const override { return true; }
    const Endpoint& endpoint() const override { return m_endpoint; }

protected:
    QIODevice* device() const override { return const_cast<QTcpSocket*>(&m_socket); }

private:
    void broken(const QString& reason) {
        // m_reported makes any call back into broken from a dataArrived or lost listener return at
        // once. It is cleared afterwards, so a later connection can report again.
        if (m_closing || m_reported) {
            return;
        }
        m_reported = true;
        // What the peer sent before it went still counts.
        if (m_socket.bytesAvailable() > 0) {
            emit dataArrived();
        }
        m_closing = true;
        m_socket.abort();
        m_closing = false;
        emit lost(reason);
        m_reported = false;
    }

    Endpoint m_endpoint;
    QTcpSocket m_socket;
    bool m_closing = false;
    bool m_reported = false;
    QString m_error;  // why the connection broke, when the socket said
};

}  // namespace

std::unique_ptr<Transport> createTransport(const Endpoint& endpoint) {
    if (endpoint.isTcp()) {
        return std::make_unique<TcpTransport>(endpoint);
    }
    return std::make_unique<SerialTransport>(endpoint);
}

}  // namespace lumivex
