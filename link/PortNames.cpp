#include "link/PortNames.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace lumivex {

QStringList installedSerialDevices() {
    QStringList out;
    // LUMIVEX_INSTALLED_PORTS replaces what the system reports (a list split
    // by the path separator; empty for none), so tests do not depend on the
    // machine's serial hardware.
    if (qEnvironmentVariableIsSet("LUMIVEX_INSTALLED_PORTS")) {
        const QString list = qEnvironmentVariable("LUMIVEX_INSTALLED_PORTS");
        return list.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        out.append(info.portName());
#else
        out.append(info.systemLocation());
#endif
    }
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(out.begin(), out.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    out.removeDuplicates();
    return out;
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
    Q_UNUSED(configured);
    for (const QString& name : installed) {
        m_map.insert(portNumberFromName(name), name);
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
    return com >= 1 ? QStringLiteral("COM%1").arg(com) : QString();
#else
    return m_map.value(com);
#endif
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
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(com);
#else
    const QString device = m_map.value(com);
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
        // that has gone away is not offered).
        if (m_installed.contains(it.value()) || QFileInfo::exists(it.value())) {
            out.append(displayName(it.key()));
        }
    }
    return out;
}

}  // namespace lumivex
