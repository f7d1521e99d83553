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
// Root folders of the removable drives that are mounted now.
QStringList removableDrives();

}  // namespace lumivex::platform
