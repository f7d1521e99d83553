#pragma once

// The byte stream to the card. A transport opens, closes, writes and reads
// bytes and says when bytes arrived and when the connection broke; setting a
// rate means something only on a serial port.
//
// Two kinds: a serial port, and a raw TCP connection to a serial device
// server ("tcp://HOST:PORT"), which puts the bytes on the card's line at the
// rate the device server is set to. The card's rate still matters there (the
// rate command still goes to the card), but nothing changes locally.
//
// Endpoints are written as the operator knows them: "tcp://HOST:PORT", or a
// serial device (a path such as /dev/ttyUSB0, or a system port name such as
// COM3 on Windows). Port numbers are turned into endpoints by PortNames.

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace lumivex {

struct Endpoint {
    enum class Kind { Serial, Tcp };
    Kind kind = Kind::Serial;
    QString device;      // serial: device path or system port name
    QString host;        // tcp
    uint16_t port = 0;   // tcp

    bool isTcp() const { return kind == Kind::Tcp; }
    // "tcp://HOST:PORT" or the device.
    QString text() const;
    bool operator==(const Endpoint&) const = default;
};

// "tcp://HOST:PORT" (HOST a name, an IPv4 address or an IPv6 address in
// brackets; PORT 1 .. 65535), or a serial device. Nothing (and the reason)
// for an empty text or a malformed tcp:// address.
std::optional<Endpoint> parseEndpoint(const QString& text, QString* error = nullptr);
bool looksLikeTcpEndpoint(const QString& text);

class Transport : public QObject {
    Q_OBJECT
public:
    ~Transport() override;

    // Opens at `baud` (meaningful for a serial port only). False with the
    // reason when the device is missing or busy, the connection is refused,
    // or the peer does not accept within the connect timeout.
    virtual bool open(int32_t baud, QString* error) = 0;
    virtual void close() = 0;
    virtual bool setRate(int32_t baud) = 0;
    virtual bool isNetwork() const = 0;
    virtual const Endpoint& endpoint() const = 0;

    bool isOpen() const;
    qint64 write(const QByteArray& bytes);
    QByteArray read(qint64 maxSize);
    qint64 bytesAvailable() const;
    qint64 bytesToWrite() const;
    bool waitForBytesWritten(int msecs);
    // Waits until bytes can be read, reading them (dataArrived) before it returns.
    bool waitForReadyRead(int msecs);

signals:
    // Bytes can be read (or the device has news that a read should look at).
    void dataArrived();
    // The connection broke: a serial device that went away, a TCP peer that
    // closed or reset the connection. The transport is closed by then.
    void lost(const QString& reason);

protected:
    virtual QIODevice* device() const = 0;
};

// How long a TCP connection may take to be accepted.
constexpr int kTcpConnectTimeoutMs = 3000;

std::unique_ptr<Transport> createTransport(const Endpoint& endpoint);

}  // namespace lumivex
