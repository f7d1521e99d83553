#include "store/DataFolderLock.h"

#include <QDir>

namespace lumivex {

DataFolderLock::DataFolderLock(const AppSettings& settings)
    : m_folder(settings.dataFolder()), m_lock(settings.lockPath()) {
    // A running window holds the lock for hours: only a lock whose process
    // has gone is stale, never one that is merely old.
    m_lock.setStaleLockTime(0);
}

bool DataFolderLock::tryLock() {
    if (m_lock.tryLock(0)) {
        return true;
    }
    return m_lock.error() != QLockFile::LockFailedError;
}

LockHolder DataFolderLock::holder() const {
    LockHolder h;
    h.locked = QDir::toNativeSeparators(m_folder);
    m_lock.getLockInfo(&h.pid, &h.host, &h.program);
    return h;
}

}  // namespace lumivex
