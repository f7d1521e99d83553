#pragma once

// One program per card link. Two programs that write to one card at once
// take each other's acknowledgements: the service and the window on one
// data folder must not both hold the same link. Whoever opens a link holds
// a lock file for it in the data folder (locks/, named by the endpoint) and
// the other is told which process holds it.

#include "store/LockHolder.h"

#include <QLockFile>
#include <QString>

#include <memory>

namespace lumivex {

class LinkLock {
public:
    LinkLock(const QString& dataFolder, const QString& endpoint);

    // True when this process holds the link now (a lock left by a process
    // that ended is taken over). A folder where no lock can be made has
    // nothing to guard: true.
    bool tryLock();
    void unlock();
    bool held() const { return m_lock && m_lock->isLocked(); }
    // Why tryLock failed: the link and the program and process that hold it
    // ("?" for a program the lock file does not name).
    LockHolder holder() const;

    static QString pathFor(const QString& dataFolder, const QString& endpoint);

private:
    QString m_endpoint;
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace lumivex
