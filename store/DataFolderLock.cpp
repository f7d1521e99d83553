#include "store/DataFolderLock.h"

#include "store/Messages.h"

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

QString DataFolderLock::heldMessage() const {
    qint64 pid = 0;
    QString host;
    QString app;
    m_lock.getLockInfo(&pid, &host, &app);
    return messages::pick(QStringLiteral("数据文件夹 %1 已被另一个 Lumivex 使用(进程 %2,主机 %3)"),
                          QStringLiteral("資料夾 %1 已被另一個 Lumivex 使用(行程 %2,主機 %3)"),
                          QStringLiteral("The data folder %1 is in use by another copy of Lumivex (process %2 on %3)."))
        .arg(QDir::toNativeSeparators(m_folder))
        .arg(pid)
        .arg(host);
}

}  // namespace lumivex
