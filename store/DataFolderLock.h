#pragma once

// One window per data folder. Two copies of the program on one folder would
// change the store behind each other's back: one removes a screen that the
// other still shows and renames. The first copy holds a lock file in the
// folder while it runs; a second one is told which process holds it.
// (The command-line tool takes no lock: its short operations wait for each
// other through the store's busy timeout.)

#include "store/AppSettings.h"
#include "store/LockHolder.h"

#include <QLockFile>
#include <QString>

namespace lumivex {

class DataFolderLock {
public:
    explicit DataFolderLock(const AppSettings& settings);

    // True when this process holds the folder now. A lock left by a process
    // that ended is taken over. When the lock file cannot be made at all
    // (a folder that cannot be written) there is nothing to guard: true.
    bool tryLock();
    // Why tryLock failed: the folder (in the platform's separators) and the
    // process that holds it.
    LockHolder holder() const;

private:
    QString m_folder;
    QLockFile m_lock;
};

}  // namespace lumivex
