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
// Endpoints are written as the operator knows them: "tcp://HOST:PORT", a
// serial device (a path such as /dev/ttyUSB0, or a system port name such as
// COM3 on Windows), or a port number "COMn" of the port names (PortNames).
// The text is parsed once, where it enters the program; from then on only
// the typed Endpoint goes around.

#include "link/EndpointRefusal.h"

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace lumivex {

struct Endpoint {
    enum class Kind {
        Serial,  // a device path or system port name
        Tcp,     // a serial device server: host and port
        Com,     // COM n: a number that PortNames turns into one of the others
    };
    Kind kind = Kind::Serial;
    QString device;      // serial: device path or system port name
    QString host;        // tcp
    uint16_t port = 0;   // tcp
    int com = 0;         // com

    bool isTcp() const { return kind == Kind::Tcp; }
    bool isCom() const { return kind == Kind::Com; }
    // "tcp://HOST:PORT", "COMn" or the device.
    QString text() const;
    bool operator==(const Endpoint&) const = default;

    static Endpoint serial(const QString& device);
    static Endpoint tcp(const QString& host, uint16_t port);
    static Endpoint comNumber(int com);
};

// A port as the operator writes it: "COMn" (a number of the port names),
// "COMn (DEVICE)" as the port lists show it (the device in brackets, under
// /dev/ unless it is a path or an address), "tcp://HOST:PORT" (HOST a name,
// an IPv4 address or an IPv6 address in brackets; PORT 1 .. 65535), or a
// serial device. Nothing (and the reason) for an empty text, a malformed
// tcp:// address and any other scheme ("udp://..."), which no transport
// serves.
std::optional<Endpoint> parseEndpoint(const QString& text, EndpointRefusal* error = nullptr);
// What a port number stands for (a value of the settings file's [Ports]
// map, an entry of the link dialog): a serial device or "tcp://HOST:PORT",
// never a number again.
std::optional<Endpoint> parseDeviceEndpoint(const QString& text, EndpointRefusal* error = nullptr);
// Whether the text names a TCP endpoint that parses.
bool looksLikeTcpEndpoint(const QString& text);

class Transport : public QObject {
    Q_OBJECT
public:
    ~Transport() override;

    // Opens at `baud` (meaningful for a serial port only). False with the
    // reason (the system's words) when the device is missing or busy, the
    // connection is refused, or the peer does not accept within the connect
    // timeout.
    virtual bool open(int32_t baud, EndpointRefusal* error) = 0;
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
