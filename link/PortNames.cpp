/*
 * Gives serial ports the COM numbers the operator uses and turns those numbers back into endpoints
 * to open. The constructor builds one map from numbers to parsed endpoints out of the configured
 * values and the installed devices. Configured values that fail to parse go, with their reason,
 * into a second map, which keeps their numbers reserved. Lookups, binding and display names all
 * work on these two maps. installedSerialDevices and sortedPortDevices supply the installed list
 * in natural order, and portNumberFromName reads the number back out of a display name.
 */
#include "link/PortNames.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace lumivex {

namespace {

// Natural order: runs of digits compare by their value (ttyS2 before ttyS10),
// everything else character by character. The system's collation cannot be
// relied on for this (without ICU it compares digits as text).
bool naturalLess(const QString& a, const QString& b) {
    // Walks both strings with separate indices, since a digit run in one may be longer than the
    // matching run in the other.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // Leading zeros aside, a longer run is a larger number.
            QStringView da = QStringView(a).sliced(i, ei - i);
            QStringView db = QStringView(b).sliced(j, ej - j);
            while (da.size() > 1 && da.front() == QLatin1Char('0')) da = da.sliced(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0')) db = db.sliced(1);
            if (da.size() != db.size()) return da.size() < db.size();
            // Same length and no leading zeros, so comparing the digits as text gives numeric
            // order: "12" before "19".
            if (const int c = da.compare(db); c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One string ran out: the one with less left over is smaller, so "COM" sorts before "COM1";
    // equal remainders mean neither is less.
    return a.size() - i < b.size() - j;
}

}  // namespace

QStringList sortedPortDevices(QStringList devices) {
    // Stable, so names this order treats as equal, such as "COM02" and "COM2", keep their input
    // order; removeDuplicates then drops only exact repeats.
    std::stable_sort(devices.begin(), devices.end(), naturalLess);
    devices.removeDuplicates();
    return devices;
}

QStringList installedSerialDevices() {
    // LUMIVEX_INSTALLED_PORTS replaces what the system reports (a list split
    // by the path separator; empty for none), so tests do not depend on the
    // machine's serial hardware.
    if (qEnvironmentVariableIsSet("LUMIVEX_INSTALLED_PORTS")) {
        const QString list = qEnvironmentVariable("LUMIVEX_INSTALLED_PORTS");
        return sortedPortDevices(list.split(QDir::listSeparator(), Qt::SkipEmptyParts));
    }
    QStringList out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        // Windows keeps the bare port name, which portNumberFromName reads; elsewhere the full
        // device path is kept, the form that configured values and m_installed are compared
        // against.
        out.append(info.portName());
#else
        out.append(info.systemLocation());
#endif
    }
    return sortedPortDevices(out);
}

int portNumberFromName(const QString& name) {
    // The first three characters are skipped unread, whatever they are. Digits are then read up to
    // the first non-digit, and reading stops once the value reaches 100000, so "COM1234567" gives
    // 123456.
    int i = 3;
    int value = 0;
    bool any = false;
    while (i < name.size() && name[i].isDigit() && value < 100000) {
        value = value * 10 + name[i].digitValue();
        any = true;
        ++i;
    }
    // A name with no digits after its first three characters, or only zeros such as "COM0", gives
    // 1.
    return any && value > 0 ? value : 1;
}

PortNames::PortNames(const QMap<int, QString>& configured, const QStringList& installed) : m_installed(installed) {
    auto configure = [&](int com, const QString& value) {
        EndpointRefusal why;
        if (const std::optional<Endpoint> e = parseDeviceEndpoint(value, &why)) {
            m_map.insert(com, *e);
        } else {
            m_unusable.insert(com, why);
        }
    };
#ifdef Q_OS_WIN
    // The system names its own ports; only network endpoints are configured.
    for (const QString& name : installed) {
        // Each installed port sits under the number in its own name; a configured network endpoint
        // inserted below replaces it on the same number.
        m_map.insert(portNumberFromName(name), Endpoint::serial(name));
    }
    for (auto it = configured.begin(); it != configured.end(); ++it) {
        if (it.key() >= 1 && it.value().trimmed().contains(QLatin1String("://"))) {
            configure(it.key(), it.value());
        }
    }
#else
    for (auto it = configured.begin(); it != configured.end(); ++it) {
        if (it.key() >= 1 && !it.value().isEmpty()) {
            configure(it.key(), it.value());
        }
    }
    // Endpoint texts of the configured numbers; an installed device already configured under some
    // number is not given a second one.
    QStringList taken;
    for (const Endpoint& e : std::as_const(m_map)) {
        taken.append(e.text());
    }
    // Installed devices take the lowest numbers that are neither mapped nor refused, in installed
    // order. For configured {1: a usable path, 3: an unparsable value} and two new devices, they
    // get COM2 and COM4. next is not advanced after an insert; the while test skips it the next
    // time.
    int next = 1;
    for (const QString& device : installed) {
        if (taken.contains(device)) {
            continue;
        }
        while (m_map.contains(next) || m_unusable.contains(next)) {
            ++next;
        }
        m_map.insert(next, Endpoint::serial(device));
    }
#endif
}

PortNames PortNames::withInstalledPorts(const QMap<int, QString>& configured) {
    return PortNames(configured, installedSerialDevices());
}

QString PortNames::deviceFor(int com) const {
    const std::optional<Endpoint> e = endpointFor(com);
    return e ? e->text() : QString();
}

std::optional<Endpoint> PortNames::endpointFor(int com, EndpointRefusal* error) const {
    // Lookup order: a usable mapping, then a refused configured value with its reason, then on
    // Windows the system's own name for any number from 1, otherwise not present.
    if (const auto it = m_map.find(com); it != m_map.end()) {
        return *it;
    }
    if (const auto it = m_unusable.find(com); it != m_unusable.end()) {
        if (error) {
            *error = *it;
        }
        return std::nullopt;
    }
#ifdef Q_OS_WIN
    if (com >= 1) {
        return Endpoint::serial(QStringLiteral("COM%1").arg(com));
    }
#endif
    if (error) {
        *error = EndpointRefusal::comNotPresent(com);
    }
    return std::nullopt;
}

std::optional<Endpoint> PortNames::resolve(const Endpoint& endpoint, EndpointRefusal* error) const {
    // Only COM-number endpoints go through the map; device paths and network endpoints are
    // returned unchanged, with no check that they exist.
    return endpoint.isCom() ? endpointFor(endpoint.com, error) : std::optional<Endpoint>(endpoint);
}

std::optional<Endpoint> PortNames::resolve(const QString& text, EndpointRefusal* error) const {
    const std::optional<Endpoint> e = parseEndpoint(text, error);
    return e ? resolve(*e, error) : std::nullopt;
}

void PortNames::bind(int com, const Endpoint& endpoint) {
    // Numbers below 1 and COM endpoints are ignored, so a number never maps to another number.
    if (com < 1 || endpoint.isCom()) {
        return;
    }
    // One number per device: an earlier number of the same device lets it go.
    for (auto it = m_map.begin(); it != m_map.end();) {
        if (it.key() != com && *it == endpoint) {
            it = m_map.erase(it);
        } else {
            ++it;
        }
    }
    // Binding a number clears any refusal recorded for it, and the insert replaces its previous
    // endpoint.
    m_unusable.remove(com);
    m_map.insert(com, endpoint);
}

void PortNames::bind(int com, const QString& device) {
    if (const std::optional<Endpoint> e = parseDeviceEndpoint(device)) {
        bind(com, *e);
    }
}

int PortNames::comFor(const Endpoint& endpoint) const {
    if (endpoint.isCom()) {
        // A COM endpoint counts as having a number only when that number is mapped.
        return m_map.contains(endpoint.com) ? endpoint.com : 0;
    }
    // QMap iterates in ascending key order, so the lowest number holding the endpoint is returned.
    for (auto it = m_map.begin(); it != m_map.end(); ++it) {
        if (*it == endpoint) {
            return it.key();
        }
    }
    return 0;
}

int PortNames::comFor(const QString& device) const {
    const std::optional<Endpoint> e = parseDeviceEndpoint(device);
    return e ? comFor(*e) : 0;
}

QMap<int, QString> PortNames::map() const {
    QMap<int, QString> texts;
    for (auto it = m_map.begin(); it != m_map.end(); ++it) {
        texts.insert(it.key(), it->text());
    }
    return texts;
}

QString PortNames::displayName(int com) const {
    const std::optional<Endpoint> e = m_map.contains(com) ? std::optional<Endpoint>(m_map.value(com)) : std::nullopt;
    if (e && e->isTcp()) {
        return QStringLiteral("COM%1 (%2)").arg(com).arg(e->text());
    }
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(com);
#else
    if (!e) {
        return QStringLiteral("COM%1").arg(com);
    }
    // Elsewhere a device path is shown without its /dev/ prefix, so "/dev/ttyUSB0" under 3 gives
    // "COM3 (ttyUSB0)"; other paths are shown whole.
    QString shortName = e->device;
    if (shortName.startsWith(QStringLiteral("/dev/"))) {
        shortName = shortName.mid(5);
    }
    return QStringLiteral("COM%1 (%2)").arg(com).arg(shortName);
#endif
}

QStringList PortNames::installedPortNames() const {
    QStringList out;
    // The map's ascending key order gives the list its number order.
    for (auto it = m_map.begin(); it != m_map.end(); ++it) {
        // Configured devices count when they exist now (a pseudo-terminal
        // that has gone away is not offered); a network endpoint is always offered.
        if (it->isTcp() || m_installed.contains(it->device) || QFileInfo::exists(it->device)) {
            out.append(displayName(it.key()));
        }
    }
    return out;
}

}  // namespace lumivex
