#include "store/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>

namespace lumivex::platform {

QString executableFolder() {
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    return QDir::currentPath();
}

QString userDataFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return base + QStringLiteral("/lumivex");
}

QString defaultServiceMarkerPath() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\WINDOWS\\system32\\qxlabs.txt");
#else
    return QStringLiteral("/etc/lumivex/qxlabs.txt");
#endif
}

QStringList removableDrives() {
    QStringList out;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly()) {
            continue;
        }
#ifdef Q_OS_WIN
        // Windows reports removable media through the drive type; the roots
        // other than the system drive are offered.
        if (volume.rootPath().startsWith(QStringLiteral("C:"), Qt::CaseInsensitive)) {
            continue;
        }
        out.append(volume.rootPath());
#else
        // USB drives are mounted by the desktop under /media or /run/media.
        const QString root = volume.rootPath();
        if (root.startsWith(QStringLiteral("/media/")) || root.startsWith(QStringLiteral("/run/media/"))) {
            out.append(root);
        }
#endif
    }
    return out;
}

}  // namespace lumivex::platform
