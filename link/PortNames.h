#pragma once

// Serial ports are numbered as the operator knows them: COM1, COM2 ... On
// Windows the number is the system's own port name. Elsewhere a number maps
// to a device path: first the configured map (the settings file's [Ports]),
// then the serial ports installed on the machine, in a stable order, on the
// numbers left free. A configured number may also stand for a serial device
// server on the network ("tcp://HOST:PORT"), on every system.

#include "link/Transport.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace lumivex {

// Device paths (or Windows port names) of the installed serial ports, in a
// stable order: natural order of their names (ttyS2 before ttyS10, COM2 before COM10).
QStringList installedSerialDevices();
// The same order for any list, without duplicates.
QStringList sortedPortDevices(QStringList devices);

// Port number from a port name: the digits after the first three characters
// ("COM12" gives 12, "COM3 (ttyUSB0)" gives 3); 1 when there are none.
int portNumberFromName(const QString& name);

class PortNames {
public:
    // Configured map plus the given installed devices. Each configured value
    // (a device or "tcp://HOST:PORT") is parsed here, once.
    PortNames(const QMap<int, QString>& configured, const QStringList& installed);
    // A configured map (the program passes the settings file's) plus the
    // ports installed now.
    static PortNames withInstalledPorts(const QMap<int, QString>& configured);

    // The device or "tcp://" endpoint to open for COM n, as text; empty when the number has none.
    QString deviceFor(int com) const;
    // COM n as an endpoint; nothing (and the reason) when the number has none.
    std::optional<Endpoint> endpointFor(int com, EndpointRefusal* error = nullptr) const;
    // An endpoint ready to open: COM n through this map, any other as it is.
    std::optional<Endpoint> resolve(const Endpoint& endpoint, EndpointRefusal* error = nullptr) const;
    // The same for a port as the operator writes it (see parseEndpoint).
    std::optional<Endpoint> resolve(const QString& text, EndpointRefusal* error = nullptr) const;
    // Makes COM n stand for `endpoint` (a device or a TCP endpoint).
    void bind(int com, const Endpoint& endpoint);
    void bind(int com, const QString& device);
    // The number an endpoint (or a device or address as text) has; 0 when it has none.
    int comFor(const Endpoint& endpoint) const;
    int comFor(const QString& device) const;
    // Every number with its device, as text.
    QMap<int, QString> map() const;

    // Names of the ports present now, as the operator knows them, in number
    // order: "COM3" on Windows, "COM3 (ttyUSB0)" elsewhere.
    QStringList installedPortNames() const;
    QString displayName(int com) const;

private:
    QMap<int, Endpoint> m_map;
    // Configured values that do not parse, with the reason (reported when
    // their number is opened).
    QMap<int, EndpointRefusal> m_unusable;
    QStringList m_installed;
};

}  // namespace lumivex
