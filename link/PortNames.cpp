#include "link/PortNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

namespace lumivex {

namespace {

// Natural order: runs of digits compare by their value (ttyS2 before ttyS10),
// everything else character by character. The system's collation cannot be
// relied on for this (without ICU it compares digits as text).
bool naturalLess(const QString& a, const QString& b) {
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
            if (const int c = da.compare(db); c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

}  // namespace

QStringList sortedPortDevices(QStringList devices) {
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
        out.append(info.portName());
#else
        out.append(info.systemLocation());
#endif
    }
    return sortedPortDevices(out);
}

int portNumberFromName(const QString& name) {
    int i = 3;
    int value = 0;
    bool any = false;
    while (i < name.size() && name[i].isDigit() && value < 100000) {
        value = value * 10 + name[i].digitValue();
        any = true;
        ++i;
    }
    return any && value > 0 ? value : 1;
}

PortNames::PortNames(const QMap<int, QString>& configured, const QStringList& installed) : m_installed(installed) {
#ifdef Q_OS_WIN
    // The system names its own ports; only network endpoints are configured.
    for (const QString& name : installed) {
        m_map.insert(portNumberFromName(name), name);
    }
    for (auto it = configured.begin(); it != configured.end(); ++it) {
        if (it.key() >= 1 && looksLikeTcpEndpoint(it.value())) {
            m_map.insert(it.key(), it.value().trimmed());
        }
    }
#else
    for (auto it = configured.begin(); it != configured.end(); ++it) {
        if (it.key() >= 1 && !it.value().isEmpty()) {
            m_map.insert(it.key(), it.value());
        }
    }
    const QStringList taken = m_map.values();
    int next = 1;
    for (const QString& device : installed) {
        if (taken.contains(device)) {
            continue;
        }
        while (m_map.contains(next)) {
            ++next;
        }
        m_map.insert(next, device);
    }
#endif
}

PortNames PortNames::withInstalledPorts(const QMap<int, QString>& configured) {
    return PortNames(configured, installedSerialDevices());
}

QString PortNames::deviceFor(int com) const {
#ifdef Q_OS_WIN
    if (m_map.contains(com)) {
        return m_map.value(com);
    }
    return com >= 1 ? QStringLiteral("COM%1").arg(com) : QString();
#else
    return m_map.value(com);
#endif
}

std::optional<Endpoint> PortNames::endpointFor(int com, QString* error) const {
    const QString device = deviceFor(com);
    if (device.isEmpty()) {
        if (error) {
            *error = QStringLiteral("COM%1 is not present").arg(com);
        }
        return std::nullopt;
    }
    return parseEndpoint(device, error);
}

std::optional<Endpoint> PortNames::resolve(const QString& text, QString* error) const {
    const QString t = text.trimmed();
    // "COMn" is a number of this map; a device and tcp:// stand for themselves.
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]{1,5})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comName.match(t);
    if (m.hasMatch()) {
        return endpointFor(m.captured(1).toInt(), error);
    }
    // A name as displayName gives it (and detection prints it), "COM3 (ttyUSB0)"
    // or "COM5 (tcp://HOST:PORT)": the device in brackets is what it names,
    // whatever number another run gave it.
    static const QRegularExpression shownName(QStringLiteral("^COM[0-9]{1,5}\\s*\\((.+)\\)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch shown = shownName.match(t);
    if (shown.hasMatch()) {
        QString device = shown.captured(1).trimmed();
#ifndef Q_OS_WIN
        if (!looksLikeTcpEndpoint(device) && !device.startsWith(QLatin1Char('/'))) {
            device.prepend(QStringLiteral("/dev/"));
        }
#endif
        return parseEndpoint(device, error);
    }
    return parseEndpoint(t, error);
}

void PortNames::bind(int com, const QString& device) {
    if (com < 1) {
        return;
    }
    // One number per device: an earlier number of the same device lets it go.
    const QString d = device.trimmed();
    for (auto it = m_map.begin(); it != m_map.end();) {
        if (it.key() != com && it.value() == d) {
            it = m_map.erase(it);
        } else {
            ++it;
        }
    }
    m_map.insert(com, d);
}

int PortNames::comFor(const QString& device) const {
    for (auto it = m_map.begin(); it != m_map.end(); ++it) {
        if (it.value() == device) {
            return it.key();
        }
    }
    return 0;
}

QString PortNames::displayName(int com) const {
    const QString device = m_map.value(com);
    if (looksLikeTcpEndpoint(device)) {
        return QStringLiteral("COM%1 (%2)").arg(com).arg(device);
    }
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(com);
#else
    if (device.isEmpty()) {
        return QStringLiteral("COM%1").arg(com);
    }
    QString shortName = device;
    if (shortName.startsWith(QStringLiteral("/dev/"))) {
        shortName = shortName.mid(5);
    }
    return QStringLiteral("COM%1 (%2)").arg(com).arg(shortName);
#endif
}

QStringList PortNames::installedPortNames() const {
    QStringList out;
    for (auto it = m_map.begin(); it != m_map.end(); ++it) {
        // Configured devices count when they exist now (a pseudo-terminal
        // that has gone away is not offered); a network endpoint is always offered.
        if (m_installed.contains(it.value()) || looksLikeTcpEndpoint(it.value()) || QFileInfo::exists(it.value())) {
            out.append(displayName(it.key()));
        }
    }
    return out;
}

}  // namespace lumivex
