#pragma once

#include <QString>

namespace lumivex {

// Who holds a lock file that this process could not take: what is locked
// (a data folder or a link's endpoint), and the process, its host and its
// program as the lock file names them.
struct LockHolder {
    QString locked;
    qint64 pid = 0;
    QString host;
    QString program;
};

}  // namespace lumivex
