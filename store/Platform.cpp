#include "store/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace lumivex::platform {

#ifndef Q_OS_WIN
namespace {

// True when the block device (a partition or a whole disk, "/dev/sdb1") sits
// on a disk whose kernel flag says its medium can be removed.
bool isRemovableBlockDevice(const QString& device) {
    if (!device.startsWith(QStringLiteral("/dev/"))) {
        return false;
    }
    // Names under /dev/disk/by-* and /dev/mapper are links to the device.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty()) {
        return false;
    }
    QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sys.isEmpty()) {
        return false;
    }
    if (QFile::exists(sys + QStringLiteral("/partition"))) {
        sys = QFileInfo(sys).path();  // the disk that holds the partition
    }
    QFile flag(sys + QStringLiteral("/removable"));
    return flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
}

}  // namespace
#endif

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
    // LUMIVEX_REMOVABLE_DRIVES replaces what the system reports (folders
    // split by the path separator; empty for none), so tests and trials can
    // present any folder as a drive.
    if (qEnvironmentVariableIsSet("LUMIVEX_REMOVABLE_DRIVES")) {
        return qEnvironmentVariable("LUMIVEX_REMOVABLE_DRIVES").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    }
    QStringList out;
#ifdef Q_OS_WIN
    // The letters C to Z in order, each whose root the system calls removable.
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const wchar_t root[] = {wchar_t(letter), L':', L'\\', 0};
        if (GetDriveTypeW(root) == DRIVE_REMOVABLE) {
            out.append(QString(QLatin1Char(letter)) + QStringLiteral(":\\"));
        }
    }
#else
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && isRemovableBlockDevice(QString::fromLocal8Bit(volume.device()))) {
            out.append(volume.rootPath());
        }
    }
    out.sort();
    out.removeDuplicates();
#endif
    return out;
}

}  // namespace lumivex::platform
