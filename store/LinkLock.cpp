#include "store/LinkLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace lumivex {

QString LinkLock::pathFor(const QString& dataFolder, const QString& endpoint) {
    // The endpoint (a device path or an address) is hashed: it may hold
    // characters that no file name may.
    const QByteArray hash = QCryptographicHash::hash(endpoint.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QDir(dataFolder).filePath(QStringLiteral("locks/link-%1.lock").arg(QString::fromLatin1(hash)));
}

LinkLock::LinkLock(const QString& dataFolder, const QString& endpoint) : m_endpoint(endpoint) {
    const QString path = pathFor(dataFolder, endpoint);
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_lock = std::make_unique<QLockFile>(path);
    // Held as long as the link is open: only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
}

bool LinkLock::tryLock() {
    if (m_lock->isLocked() || m_lock->tryLock(0)) {
        return true;
    }
    return m_lock->error() != QLockFile::LockFailedError;
}

void LinkLock::unlock() {
    if (m_lock->isLocked()) {
        m_lock->unlock();
    }
}

LockHolder LinkLock::holder() const {
    LockHolder h;
    h.locked = m_endpoint;
    m_lock->getLockInfo(&h.pid, &h.host, &h.program);
    if (h.program.isEmpty()) {
        h.program = QStringLiteral("?");
    }
    return h;
}

}  // namespace lumivex
