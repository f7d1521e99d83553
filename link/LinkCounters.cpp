/*
 * Gathers transfer outcomes from worker threads in atomics, keeps the last failure reason under a
 * mutex, and turns them into one TransferStatus on each 100 ms timer tick. The pending code holds
 * only the latest outcome since the previous tick (0 none, 1 block acknowledged, 2 failed). So
 * several blocks acknowledged within one tick report as one event, while the counters keep the
 * totals.
 */
#include "link/LinkCounters.h"

namespace lumivex {

LinkCounters::LinkCounters(QObject* parent) : QObject(parent) {
    // Registration lets statusReported carry a TransferStatus through queued connections.
    qRegisterMetaType<lumivex::TransferStatus>();
    m_sendstatt.setObjectName(QStringLiteral("sendstatt"));
    m_sendstatt.setInterval(100);
    connect(&m_sendstatt, &QTimer::timeout, this, &LinkCounters::refreshStatus);
    m_sendstatt.start();
}

void LinkCounters::reportBlockOk() {
    m_okCount.fetch_add(1);
    m_statusCodePending.store(1);
}

void LinkCounters::reportTransferFailed(const TransferFailure& why) {
    {
        std::lock_guard lock(m_failureMutex);
        // The reason is stored before the code becomes 2, so a tick that reads 2 finds this
        // failure or a later one.
        m_failure = why;
    }
    m_loseCount.fetch_add(1);
    m_statusCodePending.store(2);
}

TransferFailure LinkCounters::lastFailure() const {
    std::lock_guard lock(m_failureMutex);
    return m_failure;
}

void LinkCounters::clearCounters() {
    // Clearing the pending code too means the next tick reports Nothing rather than an outcome
    // from before the reset.
    m_statusCodePending.store(0);
    m_okCount.store(0);
    m_loseCount.store(0);
    emit countersCleared();
}

void LinkCounters::refreshStatus() {
    // Taken and reset in one step, so an outcome reported between reading and
    // resetting is shown at the next tick instead of being lost.
    const int pending = m_statusCodePending.exchange(0);
    TransferStatus status;
    if (pending == 1) {
        status.latest = TransferStatus::Latest::BlockAcknowledged;
    } else if (pending == 2) {
        status.latest = TransferStatus::Latest::TransferFailed;
        status.failure = lastFailure();
    }
    status.failedTransfers = m_loseCount.load();
    status.acknowledgedBlocks = m_okCount.load();
    emit statusReported(status);
}

}  // namespace lumivex
