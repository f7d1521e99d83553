#pragma once

// Small platform matters, kept apart so a port to another system changes
// only this file's implementation.

#include <QString>
#include <QStringList>

namespace lumivex::platform {

// Folder of the running executable, without a trailing separator.
QString executableFolder();
// Per-user data folder when the executable's folder cannot be written.
QString userDataFolder();
// Default location of the service marker file.
QString defaultServiceMarkerPath();
// Root folders of the removable drives that are mounted now: on Windows the
// letters C to Z whose drive type is removable (their roots), elsewhere the mount
// points of volumes on disks with removable media. LUMIVEX_REMOVABLE_DRIVES
// (folders split by the path separator) replaces them.
QStringList removableDrives();

}  // namespace lumivex::platform
